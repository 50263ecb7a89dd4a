#include "app/program.h"

#include "app/about.h"
#include "app/main.h"
#include "app/settings.h"
#include "engine/autocut.h"
#include "engine/echodlg.h"
#include "engine/feedback.h"
#include "engine/reclevel.h"
#include "engine/recparam.h"
#include "engine/speed.h"
#include "platform/application.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "random/fractal.h"
#include "random/input.h"
#include "random/manual_rng.h"
#include "random/parallel.h"
#include "random/write_rn.h"
#include "session/sessedit.h"

#include <exception>

void CreateForms() {
    // The dialogs are owned by the main window only for their lifetime; they
    // stay top-level windows.
    FormMain = new TFormMain();
    FormSessionEdit = new TFormSessionEdit(FormMain);
    FormAbout = new TFormAbout(FormMain);
    FormFractal = new TFormFractal(FormMain);
    FormWriteRN = new TFormWriteRN(FormMain);
    FormEcho = new TFormEcho(FormMain);
    FormVisualFeedbackWindow = new TFormVisualFeedbackWindow(FormMain);
    FormSpeedControlWindow = new TFormSpeedControlWindow(FormMain);
    FormRecParam = new TFormRecParam(FormMain);
    FormSettings = new TFormSettings(FormMain);
    FormInputString = new TFormInputString(FormMain);
    FormManualRandom = new TFormManualRandom(FormMain);
    FormRecLevel = new TFormRecLevel(FormMain);
    FormParallelPort = new TFormParallelPort(FormMain);
    FormAutoCut = new TFormAutoCut(FormMain);
}

int RunProgram(int argc, char** argv) {
    platform::Application app(argc, argv);
    platform::SetApplicationTitle("Tromvale");
    try {
        CreateForms();
        for (int i = 1; i < argc; ++i) FormMain->CommandLine << platform::TextFromBytes(argv[i]);
        FormMain->show();
        app.exec();
    } catch (const std::exception& e) {
        platform::MessageBox(nullptr, QString::fromLocal8Bit(e.what()), "Tromvale",
                             platform::MB_OK | platform::MB_ICONERROR);
    }
    delete FormMain;
    return 0;
}
