// Choosing the random source: the "Random source" submenu, the dispatch to
// the set-up of each source (in the source's own file), the captions of the
// file and Internet items and the tool windows that belong to a source.

#include "app/main.h"
#include "engine/reclevel.h"
#include "platform/dialogs.h"
#include "random/http_reply.h"
#include "random/manual_rng.h"

#include <QAction>

namespace {

// Menu captions take '&' as the mnemonic mark; a name shows it as typed.
QString Literal(QString text) { return text.replace('&', "&&"); }

// A tool window that belongs to a source is up while that source is current.
void ShowToolWindow(QWidget* window, bool shown) {
    if (!window) return;
    if (shown) {
        window->show();
        window->raise();
    } else {
        window->close();
    }
}

}  // namespace

void TFormMain::ConnectRandomCommands() {
    // The dialog flag matters to the fractal and parallel-port kinds only. The file and Internet
    // kinds ask because the handler passes them an empty name and address.
    const struct {
        QAction* item;
        RandomSourceKind kind;
        bool dialog;
    } radios[] = {
        {MenuPrefRndSrcProgram, RndSrcProgram, false}, {MenuPrefRndSrcFractal, RndSrcFractal, true},
        {MenuPrefRndSrcSoundcard, RndSrcSoundcard, false}, {MenuPrefRndSrcFile, RndSrcFile, false},
        {MenuPrefRndSrcHttp, RndSrcHttp, false},       {MenuPrefRndSrcManual, RndSrcManual, false},
        {MenuPrefRndSrcLPT, RndSrcLPT, true},
    };
    for (const auto& r : radios)
        connect(r.item, &QAction::triggered, this, [this, kind = r.kind, dialog = r.dialog] {
            // A click does not check the item by itself: the selection does.
            UpdateRandomSourceCaptions();
            // The call above has already put the check back on the source in force, so the menu
            // stays right while a dialog is open or if it is cancelled.
            SelectRandomSource(kind, QString(), QString(), dialog);
        });
    // The four option items keep their own check, which Qt toggles.

    connect(MenuExtrasProtRN, &QAction::triggered, this, [this] { MenuExtrasProtRNClick(); });
    connect(MenuExtrasWriteRN, &QAction::triggered, this, [this] { MenuExtrasWriteRNClick(); });
}

void TFormMain::SelectRandomSource(RandomSourceKind kind, const QString& fileName, const QString& url,
                                   bool showDialog) {
    if (!fileName.isEmpty()) {
        RandomSourceFile = fileName;
        OpenDialogRandom.fileName = fileName;
    }
    if (!url.isEmpty()) RandomSourceHttp = url;

    const bool chosen = [&] {
        switch (kind) {
        case RndSrcProgram: return SetUpProgramSource();
        case RndSrcSoundcard: return SetUpNoiseSource();
        case RndSrcFile: return SetUpFileSource(fileName);
        case RndSrcFractal: return SetUpFractalSource(showDialog);
        case RndSrcHttp: return SetUpHttpSource(url);
        case RndSrcManual: return SetUpManualSource();
        case RndSrcLPT: return SetUpLptSource(showDialog);
        }
        return false;
    }();
    if (chosen) RandomSource = kind;

    UpdateRandomSourceCaptions();

    ShowToolWindow(FormManualRandom, RandomSource == RndSrcManual);
    ShowToolWindow(FormRecLevel, RandomSource == RndSrcSoundcard);
}

void TFormMain::UpdateRandomSourceCaptions() {
    // RandomSource is the index here, so the order must follow the numeric values of the source
    // kinds; it differs from the table in ConnectRandomCommands.
    QAction* const radios[] = {MenuPrefRndSrcProgram, MenuPrefRndSrcSoundcard, MenuPrefRndSrcFile,
                               MenuPrefRndSrcFractal, MenuPrefRndSrcHttp,      MenuPrefRndSrcManual,
                               MenuPrefRndSrcLPT};
    // setChecked doesn't emit triggered, so this can't start another selection.
    if (RandomSource >= 0 && RandomSource < 7) radios[RandomSource]->setChecked(true);

    // A file named "a&b.txt" gives "F&ile [a&&b.txt] ...", which keeps the i as the only mnemonic.
    MenuPrefRndSrcFile->setText(RandomSourceFile.isEmpty()
                                    ? QString("F&ile...")
                                    : "F&ile [" + Literal(platform::ExtractFileName(RandomSourceFile)) + "] ...");
    MenuPrefRndSrcHttp->setText(
        RandomSourceHttp.isEmpty()
            ? QString("I&nternet...")
            : "I&nternet [" + Literal(QString::fromStdString(ServiceHost(RandomSourceHttp.toStdString()))) + "] ...");
}
