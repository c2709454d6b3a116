/* One whole card read (Authenticate, then ReadCard with the text, the photo
 * records and the BMP) through FqxRarod from the emulated reader.
 *
 * Serial: the reader on a pseudo-terminal writes its replies at 115200 baud
 * (10 bits a byte), as the line would carry them. wire_ms is the time the
 * read's frames take on that line: three requests of 10 bytes, the find
 * (15 bytes), select (19) and base message (1,295) replies; beyond_ms is the
 * library's time beyond it (its polling and the photo decode), cpu_ms the
 * CPU time it spent.
 *
 * USB: a client process runs under umockdev-wrapper, where every usbfs
 * request is a socket round trip to the emulator, and times its reads
 * itself; read_ms is its mean read, fastest_ms its fastest. Kinds 1 and 2
 * (and kind 3, which runs as kind 2) wait 800 ms in every read. wire_ms is
 * what the same frames take on a full-speed bus: the HID kinds move one
 * 64-byte report a 1-ms frame (kind 1 64 frame bytes a report, the bridges
 * 63 behind the count byte), the bulk kinds at most 19 packets of 64 bytes
 * a frame (the converter's serial line behind kind 5 is not emulated);
 * beyond_ms = read_ms - wire_ms. */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FqxRarod.h"
#include "IdReader.h"
#include "ReaderPty.h"
#include "ReaderUsb.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace emu = vexo_idreader_emu;

constexpr int kBaud = 115200;
constexpr int kRequests = 3, kRequestBytes = 10;
constexpr int kReplies[] = {15, 19, 1295};
constexpr int kWireBytes = kRequests * kRequestBytes + 15 + 19 + 1295;

/* The read's time on a full-speed bus (see above). */
double UsbWireMs(int kind) {
    if (kind >= 4) return kWireBytes / (19.0 * 64.0);
    const int perReport = kind == 1 ? 64 : 63;
    int reports = kRequests;
    for (int reply : kReplies) reports += (reply + perReport - 1) / perReport;
    return reports;
}

/* The CPU time of the calling thread, the library's (the emulator's
 * pseudo-terminal runs in a thread of its own). */
double CpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void BM_ReadCardSerial115200(benchmark::State& state) {
    emu::IdReader reader{emu::ReaderOptions{}};
    emu::ReaderPty pty(reader);
    pty.SetLineSpeed(kBaud);
    if (InitTtyDev(pty.slavePath().c_str(), kBaud) != 1) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<char> text(512);
    std::vector<unsigned char> photo(2048), bmp(38862);
    const size_t requestsBefore = reader.Requests().size();
    const double cpuStart = CpuMs();
    double readMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Authenticate();
        if (ReadCard(text.data(), photo.data(), bmp.data()) != 1) {
            state.SkipWithError("read failed");
            break;
        }
        readMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const double cpuMs = CpuMs() - cpuStart;
    CloseComm();
    const double iterations = double(state.iterations());
    const double wireMs = kWireBytes * 10 * 1000.0 / kBaud;
    state.counters["requests"] = double(reader.Requests().size() - requestsBefore) / iterations;
    state.counters["wire_ms"] = wireMs;
    state.counters["beyond_ms"] = readMs / iterations - wireMs;
    state.counters["cpu_ms"] = cpuMs / iterations;
}

void BM_ReadCardUsb(benchmark::State& state) {
    const int kind = int(state.range(0));
    emu::IdReader reader{emu::ReaderOptions{}};
    emu::ReaderUsb usb;
    emu::UsbReaderDevice device;
    device.kind = kind;
    usb.Add(reader, device);
    char out[] = "/tmp/idreader-bench-XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) {
        state.SkipWithError("mkstemp failed");
        return;
    }
    close(fd);
    const int reads = int(state.range(1));
    double mean = 0, fastest = 0;
    for (auto _ : state) {
        const int status = usb.Run({READ_CLIENT, std::to_string(kind), std::to_string(reads), out});
        std::ifstream in(out);
        if (status != 0 || !(in >> mean >> fastest)) {
            state.SkipWithError("the read client failed");
            break;
        }
        state.SetIterationTime(mean / 1e6);
    }
    std::remove(out);
    state.counters["read_ms"] = mean / 1000;
    state.counters["wire_ms"] = UsbWireMs(kind);
    state.counters["beyond_ms"] = mean / 1000 - UsbWireMs(kind);
    state.counters["fastest_ms"] = fastest / 1000;
    state.SetLabel("kind " + std::to_string(kind));
}

}  // namespace

BENCHMARK(BM_ReadCardSerial115200)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadCardUsb)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Args({1, 3})
    ->Args({2, 3})
    ->Args({3, 3})
    ->Args({4, 10})
    ->Args({5, 10});
