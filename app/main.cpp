// The main window's life: creation, showing, closing, dropped files and the wait cursor.

#include "app/main.h"

#include "app/about.h"
#include "app/settings.h"
#include "engine/feedback.h"
#include "engine/speed.h"
#include "platform/application.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/paint_only_wait.h"
#include "platform/start_folder.h"
#include "random/manual_rng.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLocale>
#include <QMimeData>
#include <QStringDecoder>
#include <QShowEvent>
#include <QUrl>
#include <clocale>
#include <cstdlib>
#include <ctime>

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* owner) : QMainWindow(owner) {
    setObjectName("FormMain");
    BuildMainLayout(this);
    ConnectFileCommands();
    ConnectEngineCommands();
    ConnectSessionCommands();
    ConnectWindowCommands();
    ConnectHelpCommands();
    ConnectRandomCommands();
    ConnectRecordingCommands();
    ConnectEffectCommands();
    // Stop and the close box also end a wait for the Internet source.
    platform::SetWaitStops({this, {ButtonStop}, {MenuFileStop}});
    FormCreate();
}

TFormMain::~TFormMain() {
    CloseInputDevices();
    FreeSessionList();
}

void TFormMain::FormCreate() {
    VersionString = "2.5";
    // Every real number the program writes or reads as text uses a point.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    srandom(static_cast<unsigned>(std::time(nullptr)));
    setAcceptDrops(true);
    FormAlive = true;
    WavLoaded = false;
    WavModified = false;
    FileSampleRate = 0;
}

void TFormMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TFormMain::FormShow() {
    setWindowTitle(windowTitle() + " " + VersionString);
    MainCaption = windowTitle();
    if (FormAbout) FormAbout->LabelVersion->setText(FormAbout->LabelVersion->text() + " " + VersionString);
    AppTitle = platform::ApplicationTitle();
    for (int i = 0; i < 3; ++i) InitialPanelTexts[i] = StatusBarPanels[i]->text();

    PortDllLoaded = LoadPortDll();
    DetectParallelPorts();
    ListAudioDevices();
    LoadSettings();
    UpdateSpeedControlWindow();
    UpdateVisualFeedbackWindow();
    SetPlayState(psIdle);
    ShowSessionSequence();

    // Each argument is handled completely, with its boxes, before the next.
    for (const QString& argument : CommandLine) OpenFileByType(argument);

    // Files named on the command line are what the user asked for: the last
    // sound would replace their sound and close their session.
    if (CommandLine.isEmpty() && FormSettings && FormSettings->CheckBoxAutoOpenLastWavFile->isChecked() &&
        !LastWavFile.isEmpty() && platform::IsFile(LastWavFile))
        OpenWavFile(LastWavFile);
}

void TFormMain::FormCloseQuery(bool& CanClose) {
    // Also after a Stop whose buffers have not all come back yet.
    if (DeviceBusy()) {
        StopAudio();
        // The buffers the stop hands back are handled here.
        platform::ProcessMessages();
    }
    if (MenuExtrasLive->isChecked()) {
        SetLiveAudio(false);
        platform::ProcessMessages();
    }
    LastWavFile = WavFileName;
    CanClose = CloseWav() == 0;
    if (!CanClose) return;
    // A dump drawing from a source that waits can be running under this.
    EndRandomDump();
    FormAlive = false;
    if (FormSpeedControlWindow) FormSpeedControlWindow->close();
    if (FormVisualFeedbackWindow) FormVisualFeedbackWindow->close();
    if (FormManualRandom) FormManualRandom->close();
}

void TFormMain::FormClose() {
    SampleData.reset();
    // A failed save is ignored here; the file on disk stays whole.
    if (FormSettings && FormSettings->CheckBoxSaveOnExit->isChecked()) {
        try {
            SaveSettings();
        } catch (...) {
        }
    }
}

void TFormMain::closeEvent(QCloseEvent* e) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

bool TFormMain::event(QEvent* e) {
    if (e->type() >= QEvent::User) {
        auto* message = dynamic_cast<platform::MessageEvent*>(e);
        if (message) {
            switch (message->Message) {
                case platform::WM_DROPFILES: WMDropFiles(*message); return true;
                case platform::MM_WOM_DONE: MMWomDone(*message); return true;
                case platform::MM_WIM_DATA: MMWimData(*message); return true;
                case platform::MM_WOM_FAILED: MMWomFailed(*message); return true;
                case platform::MM_WIM_FAILED: MMWimFailed(*message); return true;
                default: break;
            }
        }
    }
    return QMainWindow::event(e);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* e) {
    QStringList files;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) files << platform::FileNameOfUrl(url);
    if (files.isEmpty()) return;
    e->acceptProposedAction();
    // Handled later as one message, like the shell's drop notice, so that the
    // drag source is not kept waiting while boxes are shown.
    auto* message = new platform::MessageEvent(platform::WM_DROPFILES, 0, 0);
    message->Files = files;
    QCoreApplication::postEvent(this, message);
}

void TFormMain::WMDropFiles(const platform::MessageEvent& message) {
    for (const QString& file : message.Files) OpenFileByType(file);
}

void TFormMain::OpenFileByType(QString path) {
    // Kept and shown as a name that holds wherever the program starts next.
    path = platform::AbsoluteFileName(path);
    const QString folder = platform::ExtractFilePath(path);
    QString extension = platform::ExtractFileExt(path);
    for (QChar& c : extension)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));

    if (extension == ".wav") {
        // A device may be playing from the sound that loading would free.
        if (MenuExtrasLive->isChecked() || DeviceBusy()) return;
        WavFolder = folder;
        OpenWavFile(path);
    } else if (extension == ".pcm") {
        RandomFileFolder = folder;
        SelectRandomSource(RndSrcFile, path, QString(), false);
    } else if (extension == ".evp") {
        // Opening frees the session entries that a device may be replaying or recording into.
        if (MenuExtrasLive->isChecked() || DeviceBusy()) return;
        SessionFolder = folder;
        OpenSessionFile(path);
    } else {
        platform::ErrorBox(this,
                           "Unknown filetype. Tromvale does accept only the\n"
                           "following types of files: EVP session files (*.evp),\n"
                           "WAV files (*.wav), and Random Source files (*.pcm)");
    }
}

QString DisplayName(const QString& name) {
    return platform::HoldsRawBytes(name) ? DisplayText(platform::BytesFromText(name)) : name;
}

QString DisplayText(const std::string& bytes) {
    // Valid UTF-8 is taken as it is, a replacement character it spells included.
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString utf8 = fromUtf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!fromUtf8.hasError()) return utf8;
    // Windows-1252: Latin-1 but for 0x80..0x9F.
    static const char16_t cp1252[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) out += (c >= 0x80 && c < 0xA0) ? QChar(cp1252[c - 0x80]) : QChar(c);
    return out;
}
