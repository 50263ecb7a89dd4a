#pragma once
// A sound device that stops answering, without a sound card: ALSA's "file"
// PCM over "null", whose sound goes through a FIFO that nobody reads or
// writes. The test's own ALSA configuration names it; the system's is not
// changed.
//   "tvhang_out": playback written into the FIFO "out.fifo";
//   "tvhang_in":  capture read from the FIFO "in.fifo".
// Held open by the test (without reading or writing), a FIFO lets the PCM
// open and blocks its first read, or its writes once the pipe is full;
// otherwise the PCM blocks in its open. Served, the FIFOs are read and fed
// by a thread of the test, and the device runs until the serving stops.

#include "platform/wave_alsa.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace testing_support {

class HangingPcm {
public:
    HangingPcm(const std::string& folder, bool held)
        : fifos_{folder + "/out.fifo", folder + "/in.fifo"} {
        for (const std::string& fifo : fifos_) ::mkfifo(fifo.c_str(), 0600);
        if (held) Hold();
    }
    ~HangingPcm() {
        Release();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    HangingPcm(const HangingPcm&) = delete;
    HangingPcm& operator=(const HangingPcm&) = delete;

    std::string Config() const {
        return "pcm.tvhang_out { type file slave.pcm null file \"" + fifos_[0] + "\" format raw }\n"
               "pcm.tvhang_in { type file slave.pcm null file \"/dev/null\" infile \"" + fifos_[1] +
               "\" format raw }\n";
    }

    // Bytes played into the output FIFO that nobody took.
    int Waiting() const {
        int waiting = 0;
        return fds_[0] >= 0 && ::ioctl(fds_[0], FIONREAD, &waiting) == 0 ? waiting : 0;
    }

    // Reads what is played and feeds the capture with ServedByte(0), (1) ...
    // from a thread of its own, until StopServing. The FIFOs stay held.
    void Serve() {
        if (fds_[0] < 0) Hold();
        StopServing();
        serving_ = true;
        // Full from the start, so that no read of the capture is cut short.
        Feed();
        server_ = std::thread([this] {
            char bytes[4096];
            while (serving_) {
                while (::read(fds_[0], bytes, sizeof bytes) > 0) {
                }
                Feed();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // From now on the device hangs: its writes fill the pipe, its reads find
    // nothing more.
    void StopServing() {
        serving_ = false;
        if (server_.joinable()) server_.join();
    }
    static char ServedByte(std::uint64_t i) { return char((i * 7 + 13) % 251); }

    // Stops the serving, then reads and writes the FIFOs until every thread
    // of the ALSA backend has finished, those they held included, or ms have
    // passed; false then. Runs the event loop meanwhile.
    bool Release(int ms = 10000) {
        StopServing();
        if (fds_[0] < 0) Hold();
        QElapsedTimer timer;
        timer.start();
        char bytes[4096] = {};
        while (platform::AlsaThreadsRunning() > 0 && timer.elapsed() < ms) {
            [[maybe_unused]] ssize_t n = ::write(fds_[1], bytes, sizeof bytes);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ::usleep(20000);
            while ((n = ::read(fds_[0], bytes, sizeof bytes)) > 0) {
            }
        }
        return platform::AlsaThreadsRunning() == 0;
    }

private:
    // Fills the capture's pipe, in small pieces so that it stays full.
    void Feed() {
        char bytes[256];
        for (;;) {
            for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = ServedByte(fed_ + i);
            const ssize_t n = ::write(fds_[1], bytes, sizeof bytes);
            if (n <= 0) return;
            fed_ += std::uint64_t(n);
        }
    }

    // Read-write, it needs no peer to open; never read, it lets the writes
    // stop once the pipe is full.
    void Hold() {
        // A small pipe fills soon, and what the capture has not read yet
        // after the serving stopped lasts a moment only. The capture's has
        // two pages, so that it can be fed while it is read.
        const int sizes[2] = {4096, 8192};
        for (int i = 0; i < 2; ++i) {
            fds_[i] = ::open(fifos_[i].c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fds_[i] >= 0) ::fcntl(fds_[i], F_SETPIPE_SZ, sizes[i]);
        }
    }

    const std::string fifos_[2];  // output, input
    int fds_[2] = {-1, -1};
    std::atomic<bool> serving_{false};
    std::thread server_;
    std::uint64_t fed_ = 0;  // bytes fed to the capture
};

}  // namespace testing_support
