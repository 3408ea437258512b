// GeraCH per call (goal: under 0.2 ms at 512 samples) and the receive framing per chunk.
#include <QBuffer>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cmath>

#include "Harmonicas.h"
#include "Recepcao.h"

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

// A stream of function-3 answers (N data bytes) cut in chunks of the given size.
QByteArray fluxo(int respostas, int n)
{
    QByteArray r;
    for (int i = 0; i < respostas; ++i) {
        r.append(char(1)).append(char(3)).append(char(n));
        r.append(QByteArray(n, char(i)));
        r.append("\xAA\xBB", 2);
    }
    return r;
}

void BM_DecisaoPorPedaco(benchmark::State& st)
{
    const int pedaco = int(st.range(0));
    const QByteArray dados = fluxo(100, 200);
    QByteArray buffer;
    qsizetype pos = 0;
    for (auto _ : st) {
        if (pos >= dados.size()) pos = 0;
        buffer.append(dados.mid(pos, pedaco));
        pos += pedaco;
        if (QuadroCompleto(buffer, 0x83, 0x43) || buffer.size() > 205) buffer.clear();
    }
    st.SetBytesProcessed(st.iterations() * pedaco);
}
BENCHMARK(BM_DecisaoPorPedaco)->Arg(1)->Arg(8)->Arg(64);

// The whole serial receive event: read from the port, append, decide.
void BM_EventoSerialPorPedaco(benchmark::State& st)
{
    const int pedaco = int(st.range(0));
    const QByteArray dados = fluxo(100, 200);
    QByteArray porta;
    QBuffer dispositivo(&porta);
    dispositivo.open(QIODevice::ReadOnly);
    BuffersRecepcao b;
    b.vgFuncaoExcecao1 = 0x83;
    b.vgFuncaoExcecao2 = 0x43;
    qsizetype pos = 0;
    for (auto _ : st) {
        if (pos >= dados.size()) pos = 0;
        porta = dados.mid(pos, pedaco);
        dispositivo.seek(0);
        pos += pedaco;
        TrataRecepcaoSerial(b, dispositivo);
        if (b.vgQuadroCompleto || b.vgBufferSerial.size() > 205) {
            b.vgBufferSerial.clear();
            b.vgQuadroCompleto = false;
        }
    }
    st.SetBytesProcessed(st.iterations() * pedaco);
}
BENCHMARK(BM_EventoSerialPorPedaco)->Arg(1)->Arg(8)->Arg(64);
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
