// The parallel-port source: 32 bits read from one status line of the port on
// an absolute time schedule, with optional unbiasing, through the port
// library loaded at start.

#include "app/main.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/port_library.h"
#include "random/parallel.h"
#include "random/random_service.h"
#include "random/random_state.h"
#include "random/sorted_combo.h"

#include <climits>

namespace {
// The status-register bit of each item of the input line list.
constexpr std::int32_t LptInputLineBits[5] = {6, 7, 5, 4, 3};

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

enum UnbiasMethod : std::int32_t { UnbiasNone = 0, UnbiasXor = 1, UnbiasVonNeumann = 2 };

// The BIOS data-area words that hold the base addresses of LPT1 to LPT3.
constexpr std::uint32_t LptBiosAddressWords[3] = {0x408, 0x40A, 0x40C};
}  // namespace

bool RandomState::LoadPortDll() { return platform::LoadPortLibrary(platform::PortLibraryPath(), PortDll); }

void TFormMain::DetectParallelPorts() {
    if (!PortDllLoaded || !FormParallelPort) return;
    QComboBox* list = FormParallelPort->ComboBoxPortAddress;
    for (std::uint32_t address : LptBiosAddressWords) {
        const std::uint16_t word = PortDll.ReadMemShort(address);
        if (word == 0) continue;
        AddSortedItem(list, QString::number(word, 16).toUpper());
        FormParallelPort->LabelErrortext->setText("");
    }
    list->setCurrentIndex(0);
}

void RandomState::WaitNextSampleTime(long double& scheduled, long double interval) {
    const long double target = scheduled + interval;
    for (;;) {
        std::int64_t now = 0;
        platform::QueryPerformanceCounter(now);
        if (static_cast<long double>(now) >= target) break;
        platform::ProcessMessages();
    }
    // Absolute: a late reading does not shift the ones after it.
    scheduled = target;
}

std::int32_t TFormMain::ReadParallelPortBits() {
    if (AbortEvp) return 0;
    // The selection refuses these; a sampler without them reads nothing.
    if (!PortDll.Inp32 || LptSampleRate < 1 || PerfFrequency <= 0) {
        AbortEvp = true;
        return 0;
    }
    const long double interval = static_cast<long double>(PerfFrequency) / LptSampleRate;
    std::int64_t start = 0;
    platform::QueryPerformanceCounter(start);
    long double t = static_cast<long double>(start);
    const auto port = static_cast<std::uint16_t>(LptPortAddress + 1);
    const std::uint16_t mask = static_cast<std::uint16_t>(1u << (LptInputBit & 15));

    std::uint32_t bits = 0;
    int i = 0;
    int tries = 256;
    while (i < 32) {
        std::uint16_t a = PortDll.Inp32(port);
        if (LptUnbiasMethod == UnbiasXor) {
            WaitNextSampleTime(t, interval);
            a ^= PortDll.Inp32(port);
        } else if (LptUnbiasMethod == UnbiasVonNeumann) {
            WaitNextSampleTime(t, interval);
            const std::uint16_t b = PortDll.Inp32(port);
            // Only the generator's line counts: another status line that
            // toggles must not make a dead generator look alive.
            if ((a & mask) == (b & mask)) {
                if (--tries <= 0) {
                    AbortEvp = true;
                    platform::ErrorBox(this,
                                       "No random bit generator seems to be connected to the parallel printer port.");
                    if (FormParallelPort && FormParallelPort->isVisible()) FormParallelPort->setFocus();
                    return 0;
                }
                WaitNextSampleTime(t, interval);
                continue;
            }
        }
        bits = (bits << 1) | ((a & mask) ? 1u : 0u);
        ++i;
        if (i < 32) WaitNextSampleTime(t, interval);
    }
    return static_cast<std::int32_t>(bits);
}

bool TFormMain::SetUpLptSource(bool showDialog) {
    const auto fail = [this](const QString& text) {
        platform::ErrorBox(this, text);
        if (RandomSource == RndSrcLPT) SelectRandomSource(RndSrcProgram, QString(), QString(), false);
        return false;
    };
    const QString cannot = "The parallel port can't be used as a random source,\nbecause ";
    const QString failed = "Failed to set up the parallel port as a random source:\n";
    if (!PortDllLoaded)
        return fail(cannot + QString("the library %1 couldn't be loaded.").arg(platform::kPortLibraryName));
    if (!platform::QueryPerformanceFrequency(PerfFrequency))
        return fail(cannot + "the system doesn't support a high-resolution performance counter.");
    if (!FormParallelPort) return false;
    if (showDialog && platform::ShowModal(*FormParallelPort) != platform::mrOk) return false;
    std::int32_t port = 0, rate = 0;
    QString error;
    const QString portText = FormParallelPort->ComboBoxPortAddress->currentText();
    const QString rateText = FormParallelPort->EditSampleRate->text();
    if (!ReadInteger(portText, 16, port, error, "0x" + portText) || !ReadInteger(rateText, 10, rate, error, rateText))
        return fail(failed + error);
    // No finite interval at 0, no waiting below it.
    if (rate < 1)
        return fail(failed + QString("The sample rate %1 Hz is too low; it must be at least 1 Hz.").arg(rate));
    const int line = FormParallelPort->ComboBoxInputLine->currentIndex();
    if (line < 0 || line > 4) return fail(failed + "Invalid parallel port input line selected.");
    LptPortAddress = port;
    LptSampleRate = rate;
    LptInputBit = LptInputLineBits[line];
    LptUnbiasMethod = FormParallelPort->RadioGroupUnbias->ItemIndex();
    return true;
}

bool TFormMain::DrawLptNumber(std::int32_t n, RandomDraw& draw) {
    const std::uint32_t bits = std::uint32_t(ReadParallelPortBits());
    // A sampler that failed has told the user; its 0 is no number drawn.
    if (AbortEvp) return false;
    draw = BitsDraw(bits, n);
    return true;
}
