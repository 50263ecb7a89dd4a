#pragma once
// Tests that press keys on the main window: it must be the active window,
// and a recorded EVP enables every session button and item.

#include "engine/engine_fixture.h"

#include <QDialog>
#include <QTest>

namespace engine_test {

class KeyboardTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartMono(Ramp(8000));
        FormMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
    }

    // Records one EVP into the session; record mode stays on.
    void RecordAnEvp() {
        FormMain->ButtonSessionRec->click();
        ui.AnswerModal([](QDialog&) { return int(platform::mrOk); });
        source.defaultResult = 0;
        FormMain->ButtonRndPlay->click();
        PlayHead();
        FormMain->ButtonStop->click();
        Deliver();
        ASSERT_EQ(FormMain->SequenceCount, 1);
    }
};

}  // namespace engine_test
