#pragma once
// What the recording, live-input and noise-source tests share: the program
// over the simulated devices, the recording parameters answered by the test,
// and scripted input bytes that all differ.

#include "engine/reclevel.h"
#include "engine/recparam.h"
#include "engine_fixture.h"

#include <QCoreApplication>

namespace engine_test {

// Bytes that repeat only after 251, so any lost, doubled or moved byte shows.
inline std::string InputBytes(std::size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 13 + std::size_t(seed)) % 251);
    return s;
}

// The bytes of one chunk of the recording chain.
struct RecordChunkView {
    const TFormMain::RecordChunk* chunk;
    std::string bytes() const {
        return std::string(reinterpret_cast<const char*>(chunk->Header.lpData), chunk->Header.dwBufferLength);
    }
};

class InputTest : public EngineTest {
protected:
    // The program without a sound.
    void Open() {
        FormMain->show();
        FormRecParam->CheckBoxNormalize->setChecked(false);
    }

    // The next parameters dialog is confirmed with these settings.
    void AnswerParameters(const QString& rate, int channels, int bits, int liveSeconds = 10) {
        ui.AnswerModal([=](QDialog& d) {
            EXPECT_EQ(&d, FormRecParam);
            FormRecParam->ComboBoxSampleRate->setCurrentText(rate);
            FormRecParam->RadioGroupChannels->SetItemIndex(channels - 1);
            FormRecParam->RadioGroupResolution->SetItemIndex(bits / 8 - 1);
            FormRecParam->CSpinEditLiveAudioSourceTimeSeconds->SetValue(liveSeconds);
            return platform::mrOk;
        });
    }

    void Record(const QString& rate, int channels, int bits) {
        AnswerParameters(rate, channels, bits);
        ASSERT_TRUE(FormMain->ButtonRecord->isEnabled());
        FormMain->ButtonRecord->click();
        ASSERT_EQ(FormMain->PlayState, psRecord);
    }

    // Captures frames in steps no longer than a buffer, handling each
    // returned block before the next step, as a running program would.
    void Capture(std::int64_t frames, std::int64_t step) {
        while (frames > 0) {
            const std::int64_t n = std::min(frames, step);
            ASSERT_TRUE(sim->AdvanceInput(FormMain->WaveInHandle, std::uint64_t(n)));
            Deliver();
            frames -= n;
        }
    }

    std::string Sound() const {
        if (!FormMain->SampleData) return {};
        return std::string(reinterpret_cast<const char*>(FormMain->SampleData.get()), std::size_t(FormMain->DataSize));
    }

    bool NoInputOpen() const { return sim->OpenInputs().empty(); }

    bool HasLog(const std::string& line) const {
        for (const std::string& l : sim->log)
            if (l == line) return true;
        return false;
    }
};

}  // namespace engine_test
