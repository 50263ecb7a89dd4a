// Choosing the random source: the "Random source" submenu, the set-up each
// kind needs, the captions of the file and Internet items and the tool
// windows that belong to a source.

#include "app/main.h"
#include "app/settings.h"
#include "engine/reclevel.h"
#include "platform/dialogs.h"
#include "platform/port_library.h"
#include "random/fractal.h"
#include "random/http_reply.h"
#include "random/input.h"
#include "random/manual_rng.h"
#include "random/parallel.h"

#include <cmath>

namespace {

// The status-register bit of each item of the input line list.
constexpr std::int32_t LptInputLineBits[5] = {6, 7, 5, 4, 3};

// Menu captions take '&' as the mnemonic mark; a name shows it as typed.
QString Literal(QString text) { return text.replace('&', "&&"); }

// The integer a text holds, in the given base, within int32; the conversion's
// message quotes the text as it was read.
bool ReadInteger(const QString& text, int base, std::int32_t& value, QString& error, const QString& shown) {
    bool ok = false;
    const qlonglong v = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong(&ok, base);
    // toLongLong also takes a "0x" prefix in base 16; the address has none.
    if (base == 16 && text.trimmed().startsWith("0x", Qt::CaseInsensitive)) ok = false;
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        error = QString("'%1' is not a valid integer value").arg(shown);
        return false;
    }
    value = std::int32_t(v);
    return true;
}

}  // namespace

void TFormMain::ConnectRandomCommands() {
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
            SelectRandomSource(kind, QString(), QString(), dialog);
        });
    // The four option items keep their own check, which Qt toggles.

    connect(MenuExtrasProtRN, &QAction::triggered, this, [this] { MenuExtrasProtRNClick(); });
    connect(MenuExtrasWriteRN, &QAction::triggered, this, [this] { MenuExtrasWriteRNClick(); });
}

void TFormMain::SelectRandomSource(RandomSourceKind kind, const QString& fileName, const QString& url, bool showDialog) {
    if (!fileName.isEmpty()) {
        RandomSourceFile = fileName;
        OpenDialogRandom.fileName = fileName;
    }
    if (!url.isEmpty()) RandomSourceHttp = url;

    const auto select = [this](RandomSourceKind k) { RandomSource = k; };
    const auto fallBack = [this] { SelectRandomSource(RndSrcProgram, QString(), QString(), false); };

    switch (kind) {
    case RndSrcProgram:
    case RndSrcSoundcard:
    case RndSrcManual:
        select(kind);
        break;
    case RndSrcFile:
        if (fileName.isEmpty()) {
            if (FormSettings && FormSettings->CheckBoxUseSeparateFolders->isChecked())
                OpenDialogRandom.initialDir = RandomFileFolder;
            if (!OpenDialogRandom.Execute(this)) break;
            RandomFileFolder = platform::ExtractFilePath(OpenDialogRandom.fileName);
            RandomSourceFile = OpenDialogRandom.fileName;
        }
        RandomFilePosition = 0;
        RandomIndex = 0;
        RandomCount = 0;
        select(kind);
        break;
    case RndSrcFractal:
        if (showDialog && FormFractal) {
            if (platform::ShowModal(*FormFractal) != platform::mrOk) break;
            // Text that is no number, or a value the source cannot use,
            // leaves its own value; the other one still applies.
            long double v = 0;
            if (FormFractal->ParameterValue(FormFractal->EditFracGrowthConstant, v, false)) FractalGrowthConstant = v;
            if (FormFractal->ParameterValue(FormFractal->EditFracInitPopulation, v, false)) FractalPopulation = v;
        }
        select(kind);
        break;
    case RndSrcHttp:
        if (url.isEmpty() && FormInputString) {
            FormInputString->ComboBoxUrl->setEditText(RandomSourceHttp);
            if (platform::ShowModal(*FormInputString) != platform::mrOk) break;
            RandomSourceHttp = FormInputString->ComboBoxUrl->currentText();
            if (RandomSourceHttp.isEmpty()) {
                fallBack();
                break;
            }
        }
        RandomIndex = 0;
        RandomCount = 0;
        select(kind);
        break;
    case RndSrcLPT: {
        const auto fail = [this, &fallBack](const QString& text) {
            platform::MessageBox(this, text, "Error", platform::MB_OK | platform::MB_ICONERROR);
            if (RandomSource == RndSrcLPT) fallBack();
        };
        const QString cannot = "The parallel port can't be used as a random source,\nbecause ";
        const QString failed = "Failed to set up the parallel port as a random source:\n";
        if (!PortDllLoaded) {
            fail(cannot + QString("the library %1 couldn't be loaded.").arg(platform::kPortLibraryName));
            break;
        }
        if (!platform::QueryPerformanceFrequency(PerfFrequency)) {
            fail(cannot + "the system doesn't support a high-resolution performance counter.");
            break;
        }
        if (!FormParallelPort) break;
        if (showDialog && platform::ShowModal(*FormParallelPort) != platform::mrOk) break;
        std::int32_t port = 0, rate = 0;
        QString error;
        const QString portText = FormParallelPort->ComboBoxPortAddress->currentText();
        const QString rateText = FormParallelPort->EditSampleRate->text();
        if (!ReadInteger(portText, 16, port, error, "0x" + portText) ||
            !ReadInteger(rateText, 10, rate, error, rateText)) {
            fail(failed + error);
            break;
        }
        // No finite interval at 0, no waiting below it.
        if (rate < 1) {
            fail(failed + QString("The sample rate %1 Hz is too low; it must be at least 1 Hz.").arg(rate));
            break;
        }
        const int line = FormParallelPort->ComboBoxInputLine->currentIndex();
        if (line < 0 || line > 4) {
            fail(failed + "Invalid parallel port input line selected.");
            break;
        }
        LptPortAddress = port;
        LptSampleRate = rate;
        LptInputBit = LptInputLineBits[line];
        LptUnbiasMethod = FormParallelPort->RadioGroupUnbias->ItemIndex();
        select(kind);
        break;
    }
    default:
        break;
    }

    UpdateRandomSourceCaptions();

    if (FormManualRandom) {
        if (RandomSource == RndSrcManual) {
            FormManualRandom->show();
            FormManualRandom->raise();
        } else {
            FormManualRandom->close();
        }
    }
    if (FormRecLevel) {
        if (RandomSource == RndSrcSoundcard) {
            FormRecLevel->show();
            FormRecLevel->raise();
        } else {
            FormRecLevel->close();
        }
    }
}

void TFormMain::UpdateRandomSourceCaptions() {
    QAction* const radios[] = {MenuPrefRndSrcProgram, MenuPrefRndSrcSoundcard, MenuPrefRndSrcFile,
                               MenuPrefRndSrcFractal, MenuPrefRndSrcHttp,      MenuPrefRndSrcManual,
                               MenuPrefRndSrcLPT};
    if (RandomSource >= 0 && RandomSource < 7) radios[RandomSource]->setChecked(true);

    MenuPrefRndSrcFile->setText(RandomSourceFile.isEmpty()
                                    ? QString("F&ile...")
                                    : "F&ile [" + Literal(platform::ExtractFileName(RandomSourceFile)) + "] ...");
    MenuPrefRndSrcHttp->setText(
        RandomSourceHttp.isEmpty()
            ? QString("I&nternet...")
            : "I&nternet [" + Literal(QString::fromStdString(ServiceHost(RandomSourceHttp.toStdString()))) + "] ...");
}
