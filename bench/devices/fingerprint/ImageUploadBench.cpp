/* One image upload (PeloUpImage) from the emulated fingerprint module on
 * each channel.
 *
 * The emulated transports cost what they cost: a pseudo-terminal moves
 * bytes at memory speed, umockdev makes every usbfs request a socket round
 * trip to the emulator. Beside each library upload a bare client moves the
 * same bytes over the same transport with the fewest requests a hand-written
 * client needs (large reads on the pseudo-terminal, one transfer per USB
 * data phase): beyond_ms is the library's time beyond that emulated
 * transfer. wire_ms is what the serial upload takes on a real 57,600-baud
 * line (10 bits a byte): 36,864 image bytes in 288 packages of 139 bytes
 * and the acknowledge. */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "FingerModule.h"
#include "PtyLink.h"
#include "UsbLink.h"
#include "WmkProtocol.h"

namespace emu = vexo_finger_emu;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kSerialBytes = 12 + 288 * (128 + 11);  // acknowledge and data packages
constexpr double kByteMs = 10.0 * 1000.0 / 57600.0;
constexpr int kUsbUploads = 20;
const unsigned char kUpImage[] = {0xEF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x03, 0x0A, 0x00, 0x0E};

double CpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

emu::ModuleOptions Serial() {
    emu::ModuleOptions o;
    o.channel = emu::Channel::Serial;
    o.fingers = {17};
    return o;
}

/* The bare floor on the pseudo-terminal: the command, then large reads
 * until the acknowledge and all data packages are in. */
double BareSerialUploadMs(int fd) {
    std::vector<unsigned char> buffer(65536);
    const auto start = Clock::now();
    if (write(fd, kUpImage, sizeof kUpImage) != ssize_t(sizeof kUpImage)) return -1;
    size_t got = 0;
    while (got < kSerialBytes) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0) return -1;
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) got += size_t(n);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_UpImageSerial(benchmark::State& state) {
    emu::FingerModule module(Serial());
    emu::PtyLink link(module);
    if (PeloOpenDeviceEx(nullptr, 1, link.slavePath().c_str(), 6, 2) != 0 || PeloGetImage(0, 0xFFFFFFFF) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<unsigned char> image(73728);
    double libraryMs = 0;
    const double cpuStart = CpuMs();
    for (auto _ : state) {
        int length = 0;
        const auto start = Clock::now();
        if (PeloUpImage(0, 0xFFFFFFFF, image.data(), &length) != 0 || length != 36864) {
            state.SkipWithError("upload failed");
            break;
        }
        libraryMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const double cpuMs = CpuMs() - cpuStart;
    PeloCloseDeviceEx(0);
    /* The floor, on a fresh open of the same line. */
    const int fd = open(link.slavePath().c_str(), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    double bareMs = 0;
    const int bareRuns = 5;
    for (int i = 0; i < bareRuns; ++i) bareMs += BareSerialUploadMs(fd);
    close(fd);
    const double perUpload = libraryMs / double(state.iterations());
    state.counters["bare_ms"] = bareMs / bareRuns;
    state.counters["beyond_ms"] = perUpload - bareMs / bareRuns;
    state.counters["wire_ms"] = kSerialBytes * kByteMs;
    state.counters["cpu_ms"] = cpuMs / double(state.iterations());
    state.counters["bytes_per_s"] = benchmark::Counter(double(kSerialBytes), benchmark::Counter::kIsIterationInvariantRate);
}

/* USB and mass storage: the client runs under umockdev-wrapper, timing its
 * library and bare uploads itself. */
void UsbUpload(benchmark::State& state, bool massStorage) {
    emu::ModuleOptions o;
    o.channel = massStorage ? emu::Channel::UDisk : emu::Channel::Usb;
    o.fingers = {17};
    emu::FingerModule module(o);
    emu::UsbIdentity id;
    id.massStorage = massStorage;
    if (massStorage) {
        id.vendorId = 0x0483;
        id.productId = 0x5720;
        id.outEndpoint = 0x01;
    }
    emu::UsbLink link(module, id);
    char out[] = "/tmp/pelofinger-bench-XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) {
        state.SkipWithError("mkstemp failed");
        return;
    }
    close(fd);
    double library = 0, bare = 0;
    for (auto _ : state) {
        const int status = link.Run({UPLOAD_CLIENT, massStorage ? "udisk" : "usb", std::to_string(kUsbUploads), out});
        std::ifstream in(out);
        if (status != 0 || !(in >> library >> bare)) {
            state.SkipWithError("the upload client failed");
            break;
        }
        state.SetIterationTime(library / 1e6);
    }
    std::remove(out);
    state.counters["bare_ms"] = bare / 1000;
    state.counters["beyond_ms"] = (library - bare) / 1000;
}

void BM_UpImageUsb(benchmark::State& state) { UsbUpload(state, false); }
void BM_UpImageMassStorage(benchmark::State& state) { UsbUpload(state, true); }

}  // namespace

BENCHMARK(BM_UpImageSerial)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UpImageUsb)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_UpImageMassStorage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
