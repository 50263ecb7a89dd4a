// The in-place edits of the Extras menu: reverse, echo, normalize and
// auto-cut, each over the pure computation in engine/effects/.

#include "app/main.h"
#include "app/wait_cursor.h"
#include "engine/autocut.h"
#include "engine/echodlg.h"
#include "engine/effects/echo.h"
#include "engine/effects/envelope.h"
#include "engine/effects/normalize.h"
#include "engine/effects/reverse.h"
#include "platform/dialogs.h"

#include <QAction>

#include <algorithm>
#include <string>

void TFormMain::ConnectEffectCommands() {
    connect(MenuExtrasReverse, &QAction::triggered, this, [this] { ReverseSignal(); });
    connect(MenuExtrasEcho, &QAction::triggered, this, [this] { AddEcho(); });
    connect(MenuExtrasNormalize, &QAction::triggered, this, [this] { NormalizeSignal(); });
    connect(MenuExtrasAutocut, &QAction::triggered, this, [this] { AutoCutSignal(); });
}

void TFormMain::ReverseSignal() {
    CWaitCursor wait;
    // Whole frames only: a partial frame at the end stays where it is.
    ReverseFrames(SampleData.get(), SampleCount, FrameSize);
    WavModified = true;
    SetPlayState(psIdle);
}

void TFormMain::AddEcho() {
    FormEcho->ScrollBarDelay->setValue(EchoDelay);
    FormEcho->ScrollBarDecay->setValue(EchoDecay);
    if (platform::ShowModal(*FormEcho) != platform::mrOk) return;
    EchoDelay = FormEcho->ScrollBarDelay->value();
    EchoDecay = FormEcho->ScrollBarDecay->value();

    CWaitCursor wait;
    // The sound's own rate: the speed control may have changed the device rate.
    const frame_t delay = std::min<frame_t>(frame_t{FileSampleRate} * EchoDelay / 1000, SampleCount);
    AddFeedbackEcho(SampleData.get(), SampleCount, WaveFormat.nChannels, WaveFormat.wBitsPerSample, delay,
                    EchoDecay);
    WavModified = true;
    SetPlayState(psIdle);
}

void TFormMain::NormalizeSignal() {
    CWaitCursor wait;
    if (!NormalizeSamples(SampleData.get(), SampleCount, WaveFormat.nChannels, WaveFormat.wBitsPerSample)) return;
    WavModified = true;
    SetPlayState(psIdle);
}

void TFormMain::AutoCutSignal() {
    if (platform::ShowModal(*FormAutoCut) != platform::mrOk) return;
    const frame_t n = std::uint32_t(FormAutoCut->CSpinEditFrameSize->Value()) * WaveFormat.nSamplesPerSec / 1000u;
    if (n < 1 || SampleCount / n < 1) return;

    CWaitCursor wait;
    const std::vector<std::uint16_t> envelope =
        AmplitudeEnvelope(SampleData.get(), SampleCount, WaveFormat.nChannels, WaveFormat.wBitsPerSample, n);
    int threshold = FormAutoCut->CSpinEditThreshold->Value();
    if (FormAutoCut->RadioGroupThreshold->ItemIndex() == 1) {
        threshold = EnvelopeMean(envelope);
        // The spin edit shows the threshold used; its change handler picks
        // the fixed threshold, so the automatic one is chosen again after.
        FormAutoCut->CSpinEditThreshold->SetValue(threshold);
        FormAutoCut->RadioGroupThreshold->SetItemIndex(1);
    }
    const std::vector<frame_t> cuts = CutPositions(envelope, threshold, n);

    FreeCueArray();
    // The cue after the last gap runs to the end; it is kept but not counted.
    CueArray.resize(cuts.size() + 1);
    for (std::size_t i = 0; i < CueArray.size(); ++i) {
        CUEARRAY& cue = CueArray[i];
        cue.Position = i == 0 ? 0 : static_cast<std::int32_t>(cuts[i - 1]);
        cue.Length = i < cuts.size() ? static_cast<std::int32_t>(cuts[i] - cue.Position) : 0;
        cue.Id = static_cast<std::uint32_t>(i + 1);
        cue.Label = "Auto Cue " + std::to_string(i + 1);
        cue.Purpose = "rgn";
    }
    CueCount = static_cast<std::int32_t>(cuts.size());
    StatusBarPanels[1]->setText(QString("Cues: %1").arg(CueCount));
    WavModified = true;
    SetPlayState(psIdle);
}
