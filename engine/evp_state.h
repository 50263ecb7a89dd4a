#pragma once
// What the engine keeps between the steps of a run: the play state, the
// segments of EVP generation and the replay of session entries. TFormMain
// inherits it.

#include "engine/fade_shape.h"
#include "session/session_state.h"
#include "wave/wave_types.h"

#include <cstdint>

// Play states. psNone is the state before the window's set-up, which makes
// it psIdle.
enum TPlayState : std::int32_t {
    psNone = 0,
    psIdle = 1,
    psPlayWav = 2,
    psMakeEvp = 3,
    psPlaySequences = 4,
    psRecord = 5,
};

// How the segment, EVP and session controls are enabled: by what else is
// chosen, or all off while a device plays or records.
enum TControlMode : std::int32_t {
    cmEditable = 0,
    cmLocked = 1,
};

struct EvpState {
    TPlayState PlayState = psNone;

    // EVP generation.
    std::int32_t MinSegmentLength = 0;
    std::int32_t MaxSegmentLength = 0;
    std::int32_t PrevSegmentEnd = 0;
    std::int32_t SegmentTotal = 0;
    std::int32_t SegmentsQueued = 0;
    // fsLinear at start, then what the settings or the "X-Fade" menu choose.
    TFadeShape FadeShape = fsLinear;
    // Start frame of the previous random segment, for the manual-sweep mute.
    frame_t LastSegmentStart = 0;
    // The ring has been started: a Stop from now on cuts a recorded entry
    // back to LastHeardSegment, before it to nothing.
    bool EvpSounding = false;
    std::int32_t LastHeardSegment = 0;

    // Sequence playback.
    std::int32_t SequencesLeft = 0;
    SessionState::SEQUENCE* PlaySequence = nullptr;
    SessionState::SEGMENT* PlaySegment = nullptr;
};
