#pragma once
// The session a window keeps: its entries, each a list of segments, where
// it is stored, and the operations that need nothing else. TFormMain
// inherits it.

#include <QString>
#include <cstdint>
#include <string>

struct SessionState {
    struct SEGMENT {
        SEGMENT* Next = nullptr;
        std::int32_t Position = 0;
        std::int32_t Length = 0;
        std::int32_t Number = 0;
        std::string Label;  // bytes as the cue list holds them
        bool CrossFade = false;
        std::int32_t SegmentIndex = 0;
    };
    struct SEQUENCE {
        SEQUENCE* Prev = nullptr;
        SEQUENCE* Next = nullptr;
        SEGMENT* Segments = nullptr;
        QString DateTime;
        QString Question;
        QString Answer;
        // The bytes each text was read from a session file with: a text
        // shown as it was read is written back with them, so that one that
        // is not UTF-8 keeps its bytes.
        std::string DateTimeRead;
        std::string QuestionRead;
        std::string AnswerRead;
    };

    QString SessionFileName;
    QString SessionWavName;
    bool SessionRecordMode = false;
    bool SequenceRecording = false;
    bool SessionModified = false;
    std::int32_t SequenceCount = 0;
    std::int32_t SequenceIndex = 0;
    SEQUENCE* SessionHead = nullptr;
    SEQUENCE* SessionTail = nullptr;
    SEQUENCE* SessionCurrent = nullptr;
    SEGMENT* SegmentTail = nullptr;
    // The folder whose "user" subfolder takes the working file of the
    // external editor; empty: the program's own folder.
    QString ProgramFolder;

    void AppendSessionSegment(std::int32_t Position, std::int32_t Length, std::int32_t Number, const std::string& Label,
                              bool CrossFade, std::int32_t SegmentIndex);
    // Frees every entry and segment and leaves the session without entries.
    void FreeSessionList();
    QString MakeDateStamp() const;
    static QString StampToDisplay(const QString& stamp);
    static QString StampToFileName(const QString& stamp);
    QString MakeExportFileName() const;
    // The working file handed to the editor: "user" beside the program, else
    // TEMP, else the current folder.
    QString EditorWorkingFile() const;
};
