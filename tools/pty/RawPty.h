#pragma once
/* The pseudo-terminal the serial-port emulators serve, and the link that
 * serves it. The pseudo-terminal is opened raw on both sides (until the
 * product sets its own line settings), the master side non-blocking, with a
 * pipe that wakes the thread serving it; every descriptor is closed on
 * exec, so the product run as a child sees only the slave side it opens by
 * name. */
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vexo_pty {

struct RawPty {
    int master = -1;
    int slave = -1;  // kept open, so that the link outlives the product closing its side
    int wake[2] = {-1, -1};
    std::string name;  // the slave side's path
};

/* Throws std::runtime_error when the pseudo-terminal or the pipe cannot be made. */
RawPty OpenRawPty();

using Clock = std::chrono::steady_clock;

/* One write of an emulated device, or its going away instead. */
struct PtyWrite {
    std::vector<uint8_t> bytes;
    bool hangup = false;
};

/* An emulated device served through StartDue: the bytes the product wrote,
 * and the writes due by a time (with the milliseconds until the next one in
 * *waitMs, -1 for none). */
struct DuePeer {
    std::function<void(const uint8_t*, size_t)> receive;
    std::function<std::vector<PtyWrite>(Clock::time_point, int* waitMs)> due;
    /* Of several writes due at once, each waits until the product has read
     * the one before (the slave's input queue ran empty). */
    bool drainBetweenWrites = false;
    /* When given and not 0, the writes go out at this line speed (bits per
     * second, 10 bits a byte), as a serial line carries them. */
    const std::atomic<int>* baud = nullptr;
};

/* The peer of a device with Receive(bytes, size) and Due(now, &waitMs), whose
 * writes have bytes and a hangup flag. */
template <class Device>
DuePeer DuePeerOf(Device& device) {
    DuePeer peer;
    peer.receive = [&device](const uint8_t* bytes, size_t size) { device.Receive(bytes, size); };
    peer.due = [&device](Clock::time_point now, int* waitMs) {
        std::vector<PtyWrite> writes;
        for (auto& o : device.Due(now, waitMs)) writes.push_back({std::move(o.bytes), o.hangup});
        return writes;
    };
    return peer;
}

/* The link of a serial-port emulator: a raw pseudo-terminal whose master
 * side one thread of the link serves, while the product opens the slave
 * path with its own line settings. The link holds the slave open itself, so
 * that the master sees no hangup when the product closes it; a hangup fault
 * closes the master instead (the slave's reads then fail with EIO). The
 * thread waits with poll on the master and the wake pipe; Stop (and the
 * destructor) wakes it and joins it. */
class PtyLink {
public:
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    /* The slave's path, e.g. /dev/pts/7. */
    const std::string& slavePath() const { return slave_; }
    /* The line settings the product has set on the slave. */
    bool SlaveSettings(termios* settings) const;
    /* Closes the master: the slave's reads fail with EIO from then on. */
    void Hangup();

protected:
    /* Throws std::runtime_error when no pseudo-terminal can be had. */
    PtyLink();
    /* Stops the thread when the derived link has not. */
    ~PtyLink();
    /* Runs serve on the link's thread. */
    void Start(std::function<void()> serve);
    /* Serves a device that hands out its writes by time until Stop. */
    void StartDue(DuePeer peer);
    /* Asks the thread to end, wakes it and waits for it. A derived link
     * whose thread uses its own members calls this first in its destructor. */
    void Stop();
    void Wake();
    /* Reads the wake pipe empty. */
    void EmptyWake();

    std::mutex mutex_;
    bool stop_ = false;
    int master_ = -1;
    int slaveKeep_ = -1;
    int wake_[2] = {-1, -1};
    std::string slave_;

private:
    void ServeDue(const DuePeer& peer);
    /* The whole write, waiting while the slave's queue is full (a host that
     * reads no more has the rest dropped). */
    void WriteAll(const std::vector<uint8_t>& bytes, int baud);
    std::thread thread_;
};


}  // namespace vexo_pty
