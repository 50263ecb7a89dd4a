#pragma once
// The session a window keeps: its entries, each a list of segments, and
// where it is stored. TFormMain inherits it and holds the operations.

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
};
