// Making and destroying the program's windows, and the run of the program.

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
#include "platform/start_folder.h"
#include "random/fractal.h"
#include "random/input.h"
#include "random/manual_rng.h"
#include "random/parallel.h"
#include "random/write_rn.h"
#include "session/sessedit.h"

#include <exception>
#include <type_traits>

namespace {

// Visits the pointer of every window the main window owns, in the order they
// are made.
template <class Visit>
void ForEachOwnedForm(Visit visit) {
    visit(FormSessionEdit);
    visit(FormAbout);
    visit(FormFractal);
    visit(FormWriteRN);
    visit(FormEcho);
    visit(FormVisualFeedbackWindow);
    visit(FormSpeedControlWindow);
    visit(FormRecParam);
    visit(FormSettings);
    visit(FormInputString);
    visit(FormManualRandom);
    visit(FormRecLevel);
    visit(FormParallelPort);
    visit(FormAutoCut);
}

}  // namespace

void CreateForms() {
    // Before any name from the command line or a drop is taken.
    platform::RememberStartFolder();
    // The dialogs are owned by the main window only for their lifetime; they
    // stay top-level windows.
    FormMain = new TFormMain();
    ForEachOwnedForm([](auto*& form) { form = new std::remove_reference_t<decltype(*form)>(FormMain); });
    FormFractal->Parameters = FormMain;
}

void DestroyForms() {
    // The dialogs are children of the main window and go with it.
    delete FormMain;
    FormMain = nullptr;
    ForEachOwnedForm([](auto*& form) { form = nullptr; });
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
    DestroyForms();
    return 0;
}
