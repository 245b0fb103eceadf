#pragma once
// The main of every benchmark: Qt's core application first (file and text
// services need it), then Google Benchmark.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#define ILVOR_BENCHMARK_MAIN()                       \
    int main(int argc, char** argv)                  \
    {                                                \
        QCoreApplication app(argc, argv);            \
        benchmark::Initialize(&argc, argv);          \
        benchmark::RunSpecifiedBenchmarks();         \
        benchmark::Shutdown();                       \
        return 0;                                    \
    }
