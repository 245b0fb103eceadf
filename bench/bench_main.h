#pragma once
// The main of every benchmark: Qt's core application first (file and text
// services need it), then Google Benchmark.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#define ILVOR_BENCHMARK_MAIN()                       \
    int main(int argc, char** argv)                  \
    {                                                \
        QCoreApplication app(argc, argv);            \
        benchmark::Initialize(&argc, argv);          \
        benchmark::RunSpecifiedBenchmarks();         \
        benchmark::Shutdown();                       \
        return 0;                                    \
    }

namespace ilvor::bench {

// Times body once per turn of the benchmark loop, runs tidy untimed after it,
// and reports the median and 95th percentile of the turns in milliseconds.
template <typename Body, typename Tidy>
void time_turns(benchmark::State& state, Body&& body, Tidy&& tidy)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        state.PauseTiming();
        tidy();
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
}

}  // namespace ilvor::bench
