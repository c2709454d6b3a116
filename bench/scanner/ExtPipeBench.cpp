/* CExtPipe throughput: one writer thread and one reader thread move 1 GiB in
 * pieces of 64 KiB, 1 MiB and 2 MiB, in memory mode and in (forced) temporary
 * file mode, against a plain mutex/condition-variable byte ring that also
 * copies outside its lock, sized like the pipe's starting ring (4 MiB) and like
 * its largest ring (66 MiB). The counter ring_MiB is the pipe's final ring. */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "CExtPipe.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;
// A whole multiple of each piece size used below (512 pieces of 2 MiB, 16384 of 64 KiB), so writer
// and reader move the same number of pieces and neither is left waiting.
constexpr uint64_t kStream = 1024 * kMiB;
constexpr int64_t kMinimum = 4 * kMiB;
constexpr int64_t kMaximum = 64 * kMiB;

/* The baseline: a fixed byte ring, whole pieces, copies outside the lock. */
class PlainRing {
public:
    explicit PlainRing(size_t capacity) : data_(capacity) {}
    // Holds for one writer and one reader only: the position is taken under the lock but advanced
    // after the copy, so two writers could fill the same bytes. A piece larger than the ring would
    // wait forever.
    void Write(size_t n, const uint8_t* source) {
        size_t at;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            freeReady_.wait(lock, [&] { return data_.size() - used_ >= n; });
            at = write_;
        }
        Copy(at, n, [&](size_t offset, size_t piece) {
            memcpy(&data_[offset], source, piece);
            source += piece;
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            write_ = (write_ + n) % data_.size();
            // Raised only after the copy, so the reader never sees a piece that is still being
            // filled.
            used_ += n;
        }
        dataReady_.notify_one();
    }
    void Read(size_t n, uint8_t* target) {
        size_t at;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            dataReady_.wait(lock, [&] { return used_ >= n; });
            at = read_;
        }
        Copy(at, n, [&](size_t offset, size_t piece) {
            memcpy(target, &data_[offset], piece);
            target += piece;
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            read_ = (read_ + n) % data_.size();
            // Lowered only after the copy out; until then the writer cannot reuse these bytes.
            used_ -= n;
        }
        freeReady_.notify_one();
    }

private:
    template <class F>
    void Copy(size_t at, size_t n, F f) {
        // Splits a piece at the ring's end: 2 MiB at offset 3 MiB of a 4 MiB ring gives 1 MiB
        // there and 1 MiB from offset 0. The callbacks advance their own pointer between the two
        // calls.
        size_t first = std::min(n, data_.size() - at);
        f(at, first);
        if (n > first) f(0, n - first);
    }
    std::vector<uint8_t> data_;
    std::mutex mutex_;
    std::condition_variable dataReady_, freeReady_;
    // With read_ equal to write_ the ring is either empty or full; used_ tells which.
    size_t read_ = 0, write_ = 0, used_ = 0;
};

// The calling thread is the reader. The join keeps the pipe and the source buffer alive until the
// writer has finished.
template <class Pipe>
void Move(benchmark::State& state, Pipe& pipe) {
    const size_t piece = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> source(piece, 0x5A), target(piece);
    std::thread writer([&] {
        for (uint64_t done = 0; done < kStream; done += piece) pipe.Write(static_cast<uint32_t>(piece), source.data());
    });
    for (uint64_t done = 0; done < kStream; done += piece) pipe.Read(static_cast<uint32_t>(piece), target.data());
    writer.join();
    benchmark::DoNotOptimize(target.data());
}

void BM_ExtPipe(benchmark::State& state, bool fileMode) {
    ovrshared::dwPipeMemoryUsageDivider = 2;
    // File mode puts the limit below kMinimum (2 against 4 MiB), memory mode above kMaximum (512
    // against 64 MiB).
    ovrshared::i64PipeDiskModeHardLimit = fileMode ? 2 * kMiB : 0x20000000;
    for (auto _ : state) {
        state.PauseTiming();
        ovrshared::CExtPipe pipe(kMinimum, kMaximum);
        if (pipe.IsFileMode() != fileMode) state.SkipWithError("unexpected pipe mode");
        state.ResumeTiming();
        Move(state, pipe);
        state.counters["ring_MiB"] = static_cast<double>(pipe.GetTotalBufferSize() / kMiB);
    }
    // Each byte counts once, though it is copied in and out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStream));
}

void BM_ExtPipeMemory(benchmark::State& state) { BM_ExtPipe(state, false); }
void BM_ExtPipeFile(benchmark::State& state) { BM_ExtPipe(state, true); }

void BM_PlainRing(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PlainRing ring(static_cast<size_t>(state.range(1) * kMiB));
        state.ResumeTiming();
        Move(state, ring);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStream));
}

}  // namespace

// Wall time, since the writer's work runs on another thread.
#define OPTIONS ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
BENCHMARK(BM_ExtPipeMemory)->Arg(64 * 1024)->Arg(kMiB)->Arg(2 * kMiB) OPTIONS;
BENCHMARK(BM_ExtPipeFile)->Arg(64 * 1024)->Arg(kMiB)->Arg(2 * kMiB) OPTIONS;
BENCHMARK(BM_PlainRing)->ArgsProduct({{64 * 1024, kMiB, 2 * kMiB}, {4, 66}}) OPTIONS;
