/* A routine and its peer timed in turn within each iteration, so that both
 * meet the same load. Each runs once untimed first, so that neither pays
 * alone for first touches of its memory, tables and thread team; then every
 * iteration runs both, the own routine first in odd iterations and the peer
 * first in even ones, so that neither always meets the caches and clocks
 * the other left. `prepare` runs untimed before each iteration (and before
 * each warm-up run): it may renew the own routine's input, which the peer
 * does not share, or both sides' input alike. The OpenMP
 * team size is each side's thread count while it runs (the peers that run
 * other threads set theirs themselves, see OpenCvThreads.h). The benchmark's
 * time is the own routine's; the counters give the peer's mean time
 * (peer_ms), the ratio peer time / own time (vs_peer; above 1: the own
 * routine is faster) and each side's thread count. */
#ifndef VEXO_BENCH_PAIREDRUN_H
#define VEXO_BENCH_PAIREDRUN_H

#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <string>

/* The threads each side runs on. */
struct Sides {
    int own = 1, peer = 1;
};

/* "/ours_threads:N/peer_threads:M", the end of a paired benchmark's name. */
inline std::string SidesName(Sides sides) {
    return "/ours_threads:" + std::to_string(sides.own) + "/peer_threads:" + std::to_string(sides.peer);
}

/* A benchmark fn(state) registered as `name` + SidesName(sides), timed by
 * PairedRun in milliseconds; returned for more settings. */
template <class Fn>
benchmark::internal::Benchmark* RegisterPaired(const std::string& name, Sides sides, Fn fn) {
    return benchmark::RegisterBenchmark((name + SidesName(sides)).c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

template <class Prepare, class Own, class Peer>
void PairedRun(benchmark::State& state, Sides sides, Prepare prepare, Own own, Peer peer) {
    using Clock = std::chrono::steady_clock;
    const int before = omp_get_max_threads();
    auto timed = [&](int threads, auto& side) {
        omp_set_num_threads(threads);
        const auto t0 = Clock::now();
        side();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    prepare();
    timed(sides.own, own);
    prepare();
    timed(sides.peer, peer);
    double ownTotal = 0, peerTotal = 0;
    bool ownFirst = true;
    for (auto _ : state) {
        prepare();
        double ownSeconds, peerSeconds;
        if (ownFirst) {
            ownSeconds = timed(sides.own, own);
            peerSeconds = timed(sides.peer, peer);
        } else {
            peerSeconds = timed(sides.peer, peer);
            ownSeconds = timed(sides.own, own);
        }
        ownFirst = !ownFirst;
        ownTotal += ownSeconds;
        peerTotal += peerSeconds;
        state.SetIterationTime(ownSeconds);
    }
    omp_set_num_threads(before);
    const double n = double(state.iterations());
    state.counters["peer_ms"] = n > 0 ? peerTotal / n * 1e3 : 0;
    state.counters["vs_peer"] = ownTotal > 0 ? peerTotal / ownTotal : 0;
    state.counters["ours_threads"] = sides.own;
    state.counters["peer_threads"] = sides.peer;
}

#endif
