/* A full ID-card read (find, select, text, photo and fingerprint) over a
 * pseudo-terminal at 115200 baud.
 *
 * A pseudo-terminal carries bytes at memory speed, so the measured time is
 * the time spent outside the wire: in the libraries, the emulator and the
 * kernel. The counter wire_ms gives what the same bytes take on a real
 * 115200-baud line (10 bits a byte), and cpu_ms the processor time of this
 * process, which a receive loop that spins would drive up to the wall time.
 * BM_BareTermiosExchange sends the same request frames with a hand-written
 * poll loop: the floor for the time outside the wire. */
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "CardData.h"
#include "CardTerminal.h"

namespace emu = vexo_card_emu;

namespace {

typedef unsigned long ULen;
constexpr double kByteMs = 10.0 * 1000.0 / 115200.0;

double CpuMs() {
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back((uint8_t)std::stoul(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct Bench {
    char sysroot[64] = "/tmp/telvane-bench-XXXXXX";
    emu::CardTerminal terminal{emu::TerminalOptions{}};
    emu::PtyLink link{terminal};
    Bench() {
        if (!mkdtemp(sysroot)) std::abort();
        link.LinkInto(sysroot);
        setenv("VEXO_SYSROOT", sysroot, 1);
    }
    ~Bench() {
        std::string cmd = std::string("rm -rf ") + sysroot;
        if (std::system(cmd.c_str()) != 0) std::abort();
    }
};

/* Bytes of one read: the requests the terminal logged and the replies. */
size_t WireBytes(const emu::CardTerminal& terminal, size_t from, size_t replyBytes) {
    size_t n = replyBytes;
    std::vector<std::string> requests = terminal.Requests();
    for (size_t i = from; i < requests.size(); ++i) n += requests[i].size() / 2;
    return n;
}

void BM_IdCardReadThroughTheLibraries(benchmark::State& state) {
    Bench bench;
    void* lib = dlopen(TELVANE_FRAMED_SO, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        state.SkipWithError(dlerror());
        return;
    }
    auto open = reinterpret_cast<long (*)(const char*, const char*, const char*)>(dlsym(lib, "OpenDevice"));
    auto find = reinterpret_cast<long (*)()>(dlsym(lib, "IdFindCard"));
    auto select = reinterpret_cast<long (*)()>(dlsym(lib, "IdSelectCard"));
    auto read = reinterpret_cast<long (*)(unsigned char*, ULen*, unsigned char*, ULen*, unsigned char*, ULen*)>(
        dlsym(lib, "IdReadBaseFpMsg"));
    if (open("COM/dev/ttyUSB0", "115200", "") <= 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<unsigned char> ch(2048), ph(2048), fp(2048);
    ULen chLen, phLen, fpLen;
    size_t wire = 0, from = 0;
    double cpuStart = CpuMs();
    for (auto _ : state) {
        from = bench.terminal.Requests().size();
        if (find() != 0 || select() != 0 || read(ch.data(), &chLen, ph.data(), &phLen, fp.data(), &fpLen) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        // Replies: find and select frames of 15 bytes, the read's frame around its data.
        wire = WireBytes(bench.terminal, from, 15 + 15 + 15 + 16 + chLen + phLen + fpLen + 11);
    }
    state.counters["wire_ms"] = wire * kByteMs;
    state.counters["cpu_ms"] = benchmark::Counter((CpuMs() - cpuStart), benchmark::Counter::kAvgIterations);
    dlclose(lib);
}

void BM_BareTermiosExchange(benchmark::State& state) {
    Bench bench;
    // The three request frames of the read, as the library sends them.
    const char* requests[] = {"516254727A000000000413008AE0", "516254727A000000000413019AC1",
                              "516254727A00000000041304CA64"};
    int fd = open(bench.link.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    struct termios tio;
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    tcsetattr(fd, TCSANOW, &tio);
    // The first find also selects type B in the library; the terminal does not need it here.
    std::vector<unsigned char> buffer(8192);
    size_t wire = 0;
    double cpuStart = CpuMs();
    for (auto _ : state) {
        wire = 0;
        for (const char* hex : requests) {
            std::vector<uint8_t> frame = FromHex(hex);
            if (write(fd, frame.data(), frame.size()) != (ssize_t)frame.size()) std::abort();
            size_t got = 0, want = 10;
            while (got < want) {
                struct pollfd p = {fd, POLLIN, 0};
                if (poll(&p, 1, 3000) <= 0) {
                    state.SkipWithError("no reply");
                    return;
                }
                ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
                if (n > 0) got += (size_t)n;
                if (got >= 10) want = 10 + ((size_t)buffer[8] << 8 | buffer[9]);
            }
            wire += frame.size() + got;
        }
    }
    state.counters["wire_ms"] = wire * kByteMs;
    state.counters["cpu_ms"] = benchmark::Counter((CpuMs() - cpuStart), benchmark::Counter::kAvgIterations);
    close(fd);
}

}  // namespace

BENCHMARK(BM_IdCardReadThroughTheLibraries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTermiosExchange)->Unit(benchmark::kMillisecond)->UseRealTime();
