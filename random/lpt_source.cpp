// The parallel-port source: 32 bits read from one status line of the port on
// an absolute time schedule, with optional unbiasing, through the port
// library loaded at start.

#include "app/main.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/port_library.h"
#include "random/parallel.h"
#include "random/sorted_combo.h"

namespace {
enum UnbiasMethod : std::int32_t { UnbiasNone = 0, UnbiasXor = 1, UnbiasVonNeumann = 2 };

// The BIOS data-area words that hold the base addresses of LPT1 to LPT3.
constexpr std::uint32_t LptBiosAddressWords[3] = {0x408, 0x40A, 0x40C};
}  // namespace

bool TFormMain::LoadPortDll() { return platform::LoadPortLibrary(platform::PortLibraryPath(), PortDll); }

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

void TFormMain::WaitNextSampleTime(long double& scheduled, long double interval) {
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
