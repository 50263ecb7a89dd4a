// The real port library on Linux. The port list comes from the kernel's
// parallel-port drivers (/proc/sys/dev/parport/parportN/base-addr); the status
// register is read through the port's ppdev device (/dev/parportN), which the
// user must be allowed to open (usually the group "lp"). Nothing here touches
// I/O ports directly, so the program needs no privileges.

#include "portlib/port_api.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kMaxPorts = 3;

struct Port {
    int number = -1;          // N of /dev/parportN
    std::uint16_t base = 0;   // base I/O address
    int fd = -1;              // opened and claimed on first use
    bool failed = false;      // opening failed once; not retried at every reading
};

std::mutex g_mutex;
std::vector<Port> g_ports;
bool g_listed = false;

std::uint16_t ReadBase(int number) {
    const std::string path = "/proc/sys/dev/parport/parport" + std::to_string(number) + "/base-addr";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    unsigned long base = 0;
    const int got = std::fscanf(f, "%lu", &base);
    std::fclose(f);
    return got == 1 && base > 0 && base <= 0xFFFF ? std::uint16_t(base) : 0;
}

void ListPorts() {
    if (g_listed) return;
    g_listed = true;
    // Port numbers may have gaps (a removed card); the first three found count.
    for (int n = 0; n < 16 && int(g_ports.size()) < kMaxPorts; ++n) {
        const std::uint16_t base = ReadBase(n);
        if (base) g_ports.push_back(Port{n, base});
    }
}

Port* PortWithBase(std::uint16_t base) {
    for (Port& p : g_ports)
        if (p.base == base) return &p;
    return nullptr;
}

bool Open(Port& p) {
    if (p.fd >= 0) return true;
    if (p.failed) return false;
    const std::string device = "/dev/parport" + std::to_string(p.number);
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::ioctl(fd, PPCLAIM) != 0) {
        if (fd >= 0) ::close(fd);
        p.failed = true;
        return false;
    }
    p.fd = fd;
    return true;
}

}  // namespace

extern "C" {

std::uint16_t ReadMemShort(std::uint32_t address) {
    std::lock_guard lock(g_mutex);
    ListPorts();
    if (address < 0x408 || address > 0x40C || (address & 1)) return 0;
    const std::size_t index = (address - 0x408) / 2;
    return index < g_ports.size() ? g_ports[index].base : 0;
}

std::uint16_t Inp32(std::uint16_t port) {
    std::lock_guard lock(g_mutex);
    ListPorts();
    Port* p = PortWithBase(std::uint16_t(port - 1));
    if (!p || !Open(*p)) return 0;
    unsigned char status = 0;
    if (::ioctl(p->fd, PPRSTATUS, &status) != 0) return 0;
    return status;
}

void Out32(std::uint16_t port, std::uint16_t value) {
    std::lock_guard lock(g_mutex);
    ListPorts();
    Port* p = PortWithBase(port);
    if (!p || !Open(*p)) return;
    unsigned char data = static_cast<unsigned char>(value);
    ::ioctl(p->fd, PPWDATA, &data);
}

}  // extern "C"
