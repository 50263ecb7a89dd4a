// The help items, the web page, the mixer items and the font of the cue-label
// field. What the desktop cannot open or start is passed over in silence.

#include "app/help_commands.h"

#include "app/main.h"
#include "platform/byte_text.h"
#include "platform/port_library.h"
#include "platform/shell.h"

#include <QDir>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>

const char* const kWebSiteAddress = "https://tromvale.example.org/";

const std::vector<MixerProgram>& KnownMixers() {
    // pavucontrol opens on a tab of its own for each role: 3 is the output
    // devices, 4 the input devices.
    static const std::vector<MixerProgram> mixers = {
        {"pavucontrol", {"--tab=3"}, {"--tab=4"}},
        {"pavucontrol-qt", {}, {}},
        {"pwvucontrol", {}, {}},
        {"mate-volume-control", {}, {}},
    };
    return mixers;
}

QString HelpDocumentPath(const QString& programFolder, const QString& name) {
    return QDir(programFolder).filePath(name);
}

namespace {

void StartMixer(bool recording) {
    for (const MixerProgram& mixer : KnownMixers()) {
        const QString path = platform::FindProgramOnPath(mixer.Program);
        if (path.isEmpty()) continue;
        platform::ShellStartProgram(path, recording ? mixer.RecordingArguments : mixer.PlaybackArguments);
        return;
    }
}

void OpenHelpDocument(const QString& name) {
    platform::ShellOpenDocument(HelpDocumentPath(platform::TextFromBytes(platform::ProgramFolder()), name));
}

// The right button on the cue-label field; the viewport gets the clicks.
class CueLabelMouse : public QObject {
public:
    explicit CueLabelMouse(TFormMain* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            form_->MemoCueLabelsMouseDown(static_cast<QMouseEvent*>(event)->button());
        return QObject::eventFilter(watched, event);
    }

private:
    TFormMain* form_;
};

}  // namespace

void TFormMain::ConnectHelpCommands() {
    connect(MenuHelpManual, &QAction::triggered, this, [] { OpenHelpDocument("manual.html"); });
    connect(QuickstartGuide1, &QAction::triggered, this, [] { OpenHelpDocument("quickstart.html"); });
    connect(MenuHelpDownload, &QAction::triggered, this,
            [] { platform::ShellOpenDocument(QString::fromLatin1(kWebSiteAddress)); });
    connect(MenuPrefMixerPlayback, &QAction::triggered, this, [] { StartMixer(false); });
    connect(MenuPrefMixerRecordig, &QAction::triggered, this, [] { StartMixer(true); });
    MemoCueLabels->viewport()->installEventFilter(new CueLabelMouse(this));
}

void TFormMain::MemoCueLabelsMouseDown(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    if (const std::optional<QFont> chosen =
            FontDialogCueLabels.Choose(this, platform::DrawnFont(MemoCueLabels->font())))
        MemoCueLabels->setFont(*chosen);
}
