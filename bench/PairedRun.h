/* A routine and its peer timed in turn within each iteration, so that both
 * meet the same load: the benchmark's time is the routine's, and the counters
 * give the peer's time and the ratio peer time / own time (above 1: the own
 * routine is faster). `prepare` runs untimed before each pair. */
#ifndef VEXO_BENCH_PAIREDRUN_H
#define VEXO_BENCH_PAIREDRUN_H

#include <benchmark/benchmark.h>

#include <chrono>

template <class Prepare, class Own, class Peer>
void PairedRun(benchmark::State& state, Prepare prepare, Own own, Peer peer) {
    using Clock = std::chrono::steady_clock;
    double ownTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        prepare();
        const auto t0 = Clock::now();
        own();
        const auto t1 = Clock::now();
        peer();
        const auto t2 = Clock::now();
        const double ownSeconds = std::chrono::duration<double>(t1 - t0).count();
        ownTotal += ownSeconds;
        peerTotal += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(ownSeconds);
    }
    const double n = double(state.iterations());
    state.counters["peer_ms"] = n > 0 ? peerTotal / n * 1e3 : 0;
    state.counters["vs_peer"] = ownTotal > 0 ? peerTotal / ownTotal : 0;
}

#endif
