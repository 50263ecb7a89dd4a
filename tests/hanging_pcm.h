#pragma once
// A sound device that stops answering, without a sound card: ALSA's "file"
// PCM over "null", whose sound goes through a FIFO that nobody reads or
// writes. The test's own ALSA configuration names it; the system's is not
// changed.
//   "tvhang_out": playback written into the FIFO "out.fifo";
//   "tvhang_in":  capture read from the FIFO "in.fifo".
// Held open by the test (without reading or writing), a FIFO lets the PCM
// open and blocks its first read, or its writes once the pipe is full;
// otherwise the PCM blocks in its open.

#include "platform/wave_alsa.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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

    // Reads and writes the FIFOs until every thread of the ALSA backend has
    // finished, those they held included, or ms have passed; false then.
    // Runs the event loop meanwhile.
    bool Release(int ms = 10000) {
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
    // Read-write, it needs no peer to open; never read, it lets the writes
    // stop once the pipe is full.
    void Hold() {
        for (int i = 0; i < 2; ++i) fds_[i] = ::open(fifos_[i].c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // A small pipe fills soon.
        if (fds_[0] >= 0) ::fcntl(fds_[0], F_SETPIPE_SZ, 4096);
    }

    const std::string fifos_[2];  // output, input
    int fds_[2] = {-1, -1};
};

}  // namespace testing_support
