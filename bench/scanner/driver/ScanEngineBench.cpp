/* The driver interface library's scan engine on a batch of 50 duplex A4
 * sheets at 300 dpi colour, through the emulated scanner's network front:
 * pages (sheets) and images (sides) a minute, the engine's CPU time per
 * page, its peak memory and how far its memory grows over the batch. The
 * scanner runs in a child process, so that the figures are the engine's
 * own; its link carries about 35 MB/s (USB 2.0) or has no limit. The
 * scanner sends the raster, or JPEG that the engine decodes for the caller.
 * Built twice: ovrdrv_bench on the later build (model CSentrelD110) and
 * ovrdrv_earlier_bench on the earlier build (CRm120_DPI200with300X200, its
 * scanner answering the same transfer modes).
 *
 *   ovrdrv_bench [--benchmark_filter=...]
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "Gen2Profile.h"
#include "Gen2Scanner.h"
#include "NetLinkServer.h"
#include "OvrDrv.h"

namespace {

constexpr DWORD kApp = 191145;  // the backend's application identifier
constexpr unsigned kSheets = 50;
constexpr uint32_t kPixels = 2480, kLines = 3507;  // A4 at 300 dpi
constexpr unsigned kA4Inch100 = 1169;

/* The scanner behind the network front in a child process, with its feeder
 * loaded; it serves until the parent closes its end of the pipe. */
class ScannerProcess {
public:
    ScannerProcess(const std::string& home, bool raw, uint64_t rate) {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(hold[1]);
#ifdef OVRDRV_EARLIER_BUILD
            vexo_emu::gen2::Profile p = vexo_emu::gen2::Rm120Dpi200();
#else
            vexo_emu::gen2::Profile p = vexo_emu::gen2::SentrelD110();
#endif
            if (raw) {
                p.inquiry[52] = uint8_t(p.inquiry[52] & ~0x10);  // no JPEG colour
                p.inquiry[51] = uint8_t(p.inquiry[51] & ~0x01);  // no JPEG gray
                p.duplexMode = 0;  // both sides in one read
            } else {
                p.duplexMode = 4;  // JPEG sides come one after the other
            }
            vexo_emu::gen2::Scanner scanner(p);
            vexo_emu::gen2::FeederSheet sheet;
            sheet.lengthInch100 = kA4Inch100;
            scanner.LoadFeeder(std::vector<vexo_emu::gen2::FeederSheet>(kSheets, sheet));
            vexo_emu::gen2::NetLinkServer server(scanner);
            server.SetRateLimit(rate);
            vexo_emu::gen2::WriteNuvikFile(home, p, server.port());
            const char c = 1;
            (void)!write(ready[1], &c, 1);
            char b;
            while (read(hold[0], &b, 1) > 0) {
            }
            server.Stop();
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        hold_ = hold[1];
        char c;
        if (read(ready[0], &c, 1) != 1) std::abort();
        close(ready[0]);
    }
    ~ScannerProcess() {
        close(hold_);
        int status;
        waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
};

/* The call-back's side of a page: its bytes and its end. */
struct PageSink {
    std::mutex mutex;
    std::condition_variable cond;
    uint64_t bytes = 0;
    bool ended = false;

    static PageSink& Get() {
        static PageSink s;
        return s;
    }
    static long Callback(DWORD, void*, void* ptr, DWORD size, long, long, void* list) {
        PageSink& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        bool end = !ptr;
        const auto* l = static_cast<const STATUSLIST_VER200*>(list);
        for (int i = 0; l && i < 6; ++i) end = end || l->Status[i] != 0;
        if (ptr && size != 0xFFFFFFFFu) s.bytes += size;
        if (end) {
            s.ended = true;
            s.cond.notify_all();
        }
        return 0;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        ended = false;
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(60), [this] { return ended; });
    }
};

uint64_t StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

double CpuSeconds(int who = RUSAGE_SELF) {
    rusage u;
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/* The CPU time of each thread of this process, sampled while the batch
 * runs (a thread's last sample stands for it once it has ended): the
 * busiest one bounds the rate of the engine's pipeline. */
class ThreadSampler {
public:
    ThreadSampler() : thread_([this] { Run(); }) {}
    ~ThreadSampler() { Stop(); }
    /* The most CPU seconds of one thread other than the sampler. */
    double Busiest() {
        Stop();
        double most = 0;
        for (const auto& t : seen_) most = std::max(most, t.second);
        return most;
    }

private:
    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
    }
    void Run() {
        const long tick = sysconf(_SC_CLK_TCK);
        const std::string self = std::to_string(syscall(SYS_gettid));
        while (!stop_) {
            for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
                const std::string tid = e.path().filename();
                if (tid == self) continue;
                std::ifstream in(e.path() / "stat");
                std::string text;
                std::getline(in, text);
                const size_t close = text.rfind(')');
                if (close == std::string::npos) continue;
                std::istringstream fields(text.substr(close + 2));
                std::string f;
                unsigned long long utime = 0, stime = 0;
                for (int i = 3; i <= 15 && fields >> f; ++i) {
                    if (i == 14) utime = std::stoull(f);
                    if (i == 15) stime = std::stoull(f);
                }
                seen_[tid] = double(utime + stime) / double(tick);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::atomic<bool> stop_{false};
    std::map<std::string, double> seen_;
    std::thread thread_;
};

SCANPARAMETER_VER200 DuplexA4Colour() {
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.Width = kPixels;
    p.Length = kLines;
    p.XRes = p.YRes = 300;
    p.PixelNum = kPixels;
    p.LineNum = kLines;
    p.BytesPerLine = kPixels * 3;
    p.ScanMode = 4;
    p.BitsPerPixel = 24;
    p.ScanMethod = 4;
    return p;
}

/* Arguments: 1 the scanner sends the raster, 0 JPEG; the link's limit in
 * MB/s (0 none). */
void DuplexBatch(benchmark::State& state) {
    const bool raw = state.range(0) != 0;
    const uint64_t rate = uint64_t(state.range(1)) * 1000000u;
    for (auto _ : state) {
        char pattern[] = "/tmp/ovrdrv-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        const std::string home = pattern;
        setenv("HOME", home.c_str(), 1);
        setenv("VEXO_SYSROOT", home.c_str(), 1);  // no debug configuration: no log
        const double scannerCpuStart = CpuSeconds(RUSAGE_CHILDREN);
        double seconds = 0, cpu = 0, busiest = 0;
        uint64_t rssEarly = 0, rssLate = 0, peak = 0, images = 0;
        bool ok = false;
        PageSink& sink = PageSink::Get();
        SCANPARAMETER_VER200 p = DuplexA4Colour();
        {
            ScannerProcess scanner(home, raw, rate);
            std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again here
            int handle = 0;
            if (OvrInitializeDriver(kApp) != 0 || OvrInitializeDevice(kApp, nullptr, &handle) != 0) {
                state.SkipWithError("the driver did not open the emulated scanner");
                break;
            }
            ThreadSampler threads;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = CpuSeconds();
            ok = OvrSetParameter(kApp, &handle, &p) == 0 && OvrStartJob(kApp, &handle) == 0;
            sink.bytes = 0;
            for (unsigned i = 0; ok && i < 2 * kSheets; ++i) {
                sink.Reset();
                ok = OvrStartScan(kApp, &handle, &PageSink::Callback, 0) == 0 && sink.Wait();
                ok = OvrStopScan(kApp, &handle, 0) == 0 && ok;
                if (ok) ++images;
                /* Memory after the fifth sheet and before the last one ends. */
                if (i == 9) rssEarly = StatusKb("VmRSS:");
                if (i == 2 * kSheets - 2) rssLate = StatusKb("VmRSS:");
            }
            OvrStopJob(kApp, &handle);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpu = CpuSeconds() - cpuStart;
            busiest = threads.Busiest();
            peak = StatusKb("VmHWM:");
            OvrTerminateDevice(kApp, &handle);
            OvrTerminateDriver(kApp);
        }
        const double scannerCpu = CpuSeconds(RUSAGE_CHILDREN) - scannerCpuStart;
        std::filesystem::remove_all(home);
        if (!ok || sink.bytes != uint64_t(2) * kSheets * kLines * p.BytesPerLine) {
            std::fprintf(stderr, "%llu images, %llu bytes\n", (unsigned long long)images,
                         (unsigned long long)sink.bytes);
            state.SkipWithError("the batch did not arrive whole");
            break;
        }
        state.SetIterationTime(seconds);
        const double sheets = double(images) / 2;
        state.counters["ppm"] = sheets * 60 / seconds;
        state.counters["ipm"] = double(images) * 60 / seconds;
        state.counters["cpu_ms_per_page"] = cpu * 1000 / sheets;
        state.counters["engine_cores"] = cpu / seconds;
        /* What the engine alone could take: its busiest thread's time a page. */
        state.counters["engine_bound_ppm"] = busiest > 0 ? sheets * 60 / busiest : 0;
        state.counters["peak_rss_MB"] = double(peak) / 1024;
        state.counters["rss_growth_MB"] = (double(rssLate) - double(rssEarly)) / 1024;
        state.counters["scanner_cores"] = scannerCpu / seconds;
    }
}

BENCHMARK(DuplexBatch)
    ->ArgNames({"raw", "MBps"})
    ->Args({1, 35})
    ->Args({1, 0})
    ->Args({0, 35})
    ->Args({0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
