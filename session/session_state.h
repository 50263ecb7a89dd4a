#pragma once
// The session a window keeps: its entries, each a list of segments, where
// it is stored, and the operations that need nothing else. TFormMain
// inherits it.

#include "session/session_format.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

// The bytes a text typed into the program is stored with.
inline std::string TypedText(const QString& text) { return text.toUtf8().toStdString(); }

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
        // Bytes as the session file holds them: as read, or as UTF-8 once
        // typed. Only what is shown is decoded (DisplayText), so a text that
        // is not UTF-8 keeps its bytes and a text of megabytes is not copied.
        std::string DateTime;
        std::string Question;
        std::string Answer;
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
    // The largest session file that is read, and so the largest one that is
    // written: what is saved always opens again.
    std::size_t MaxSessionFileBytes = kMaxSessionFileBytes;
    // The folder whose "user" subfolder takes the working file of the
    // external editor; empty: the program's own folder.
    QString ProgramFolder;

    void AppendSessionSegment(std::int32_t Position, std::int32_t Length, std::int32_t Number, const std::string& Label,
                              bool CrossFade, std::int32_t SegmentIndex);
    // Frees every entry and segment and leaves the session without entries.
    void FreeSessionList();
    std::string MakeDateStamp() const;
    static QString StampToDisplay(const std::string& stamp);
    static QString StampToFileName(const std::string& stamp);
    QString MakeExportFileName() const;
    // The working file handed to the editor: "user" beside the program, else
    // TEMP, else the current folder.
    QString EditorWorkingFile() const;
};
