// GeraCH per call (goal: under 0.2 ms at 512 samples).
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cmath>

#include "Harmonicas.h"

namespace {
std::vector<double> onda(int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        x[i] = 2000 + 1000 * std::sin(t) + 100 * std::sin(3 * t) + 50 * std::sin(5 * t);
    }
    return x;
}

void BM_GeraCH(benchmark::State& st)
{
    const auto original = onda(int(st.range(0)));
    std::vector<float> h(49);
    for (auto _ : st) {
        auto x = original;
        benchmark::DoNotOptimize(GeraCH(x, h));
    }
}
BENCHMARK(BM_GeraCH)->Arg(128)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
