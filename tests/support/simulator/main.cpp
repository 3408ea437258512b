// The device simulator as a program: one device on a serial port (a pty end) and/or on
// a 127.0.0.1 TCP port, until stopped.
//   quelmar-simulador [--serial PATH] [--tcp PORT] [--rtu-tcp] [--servidor-ativo PORT] [--familia N]
//                     [--endereco N] [--modelo REF] [--serie N]
//                     [--medidas EI:QR[:BANCOS]] [--ocorrencias EI:QR]
//                     [--harmonicos EI:QR:AMOSTRAS] [--consumo] [--gera N] [--semente S]
//                     [--passo S] [--fim QUANDO] [--relogio QUANDO]
//                     [--tensao-nominal V] [--ponteira N] [--relacao-tp N] [--corrente A]
//                     [--online] [--corrente-ponteira A]
// --gera fills the measurement ring with N seeded periodic records, --passo seconds apart,
// from 1 January 2024 or, with --fim, ending at that instant. QUANDO is "agora" (the
// computer's time), "agora" plus or minus an amount ("agora-3d", "agora+90m"; s, m, h or
// d) or a date and time ("2026-03-05T09:00:00"). The facts (nominal voltage, probe, TP
// ratio) go to the holding registers the collection reads before it decodes the records;
// the records are generated with them. --online serves the live registers the on-line
// supervision reads, with values that move a little every second. --servidor-ativo puts
// the device behind an active server on that port: its relay after a "C" command, and the
// server's own collection of the device's memory.
#include "MemoriaSimulada.h"
#include "OnLineSimulado.h"
#include "Simuladores.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// "agora", "agora-3d", "agora+90m" or an ISO date and time; nothing when unreadable.
std::optional<QDateTime> Quando(const QString& texto)
{
    const QDateTime agora = QDateTime::currentDateTime();
    static const QRegularExpression relativo(QStringLiteral("^agora(?:([+-])(\\d+)([smhd]))?$"));
    const QRegularExpressionMatch m = relativo.match(texto.trimmed());
    if (m.hasMatch()) {
        if (m.captured(1).isEmpty())
            return agora;
        static const QHash<QString, qint64> unidade{
            {QStringLiteral("s"), 1}, {QStringLiteral("m"), 60}, {QStringLiteral("h"), 3600}, {QStringLiteral("d"), 86400}};
        const qint64 s = m.captured(2).toLongLong() * unidade.value(m.captured(3));
        return agora.addSecs(m.captured(1) == QLatin1String("-") ? -s : s);
    }
    const QDateTime t = QDateTime::fromString(texto.trimmed(), Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// Live values around a load of `corrente` amperes at `tensao` volts, moving a little on
// every call; the energy counters go on from where they were.
class CargaViva {
public:
    CargaViva(double tensao, double corrente, quint32 semente) : tensao_(tensao), corrente_(corrente), rng_(semente) {}

    ValoresOnLine proxima(double segundos)
    {
        ValoresOnLine v;
        const double fp = 0.85 + rng_.bounded(10) / 100.0;
        for (size_t f = 0; f < 3; ++f) {
            v.v[f] = tensao_ * (0.98 + rng_.bounded(41) / 1000.0);
            v.i[f] = corrente_ * (0.8 + rng_.bounded(41) / 100.0);
            v.fp[f] = -fp;
            v.s[f] = v.v[f] * v.i[f] / 1000;
            v.p[f] = v.s[f] * fp;
            v.q[f] = std::sqrt(std::max(0.0, v.s[f] * v.s[f] - v.p[f] * v.p[f]));
        }
        v.pTot = v.p[0] + v.p[1] + v.p[2];
        v.qTot = v.q[0] + v.q[1] + v.q[2];
        v.sTot = v.s[0] + v.s[1] + v.s[2];
        v.fpTot = -fp;
        v.freq = 59.9 + rng_.bounded(3) / 10.0;
        kwh_ += v.pTot * segundos / 3600;
        kvarh_ += v.qTot * segundos / 3600;
        v.kwh = kwh_;
        v.kvarh = kvarh_;
        v.demAtiva = v.pTot;
        v.demReativa = v.qTot;
        return v;
    }

private:
    double tensao_, corrente_;
    QRandomGenerator rng_;
    double kwh_ = 40000, kvarh_ = 20000;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOptions({{"serial", "Serial port (pty end) to answer on.", "caminho"},
                  {"tcp", "TCP port on 127.0.0.1 (0: any).", "porta"},
                  {"rtu-tcp", "RTU frames over TCP instead of ModBus TCP."},
                  {"servidor-ativo", "TCP port on 127.0.0.1 of an active server the device stands behind (0: any).", "porta"},
                  {"familia", "Protocol family 0-3.", "n", "0"},
                  {"endereco", "ModBus address.", "n", "1"},
                  {"modelo", "Model code.", "ref"},
                  {"serie", "Serial number.", "n"},
                  {"medidas", "Measurement ring: first record, size, banks.", "ei:qr[:bancos]"},
                  {"ocorrencias", "Occurrence ring: first record, size.", "ei:qr"},
                  {"harmonicos", "Harmonic ring: first record, size, samples.", "ei:qr:amostras"},
                  {"consumo", "Consumption and digital-input area from 8737."},
                  {"gera", "Seeded periodic records written to the measurement ring.", "n", "0"},
                  {"semente", "Seed of the generated records.", "s", "1"},
                  {"passo", "Seconds between generated records.", "s", "900"},
                  {"fim", "Instant of the last generated record (agora, agora-1d, ISO date).", "quando"},
                  {"relogio", "The device clock (agora, agora-3d, ISO date).", "quando"},
                  {"tensao-nominal", "Nominal voltage (holding register 1), also of the generated records.", "v"},
                  {"ponteira", "Probe code (holding register 2).", "n"},
                  {"relacao-tp", "Voltage-transformer ratio (holding register 17).", "n"},
                  {"corrente", "Highest load current of the generated records; the live values run at about half of it (A).", "a", "50"},
                  {"online", "Serve the live registers of the on-line supervision."},
                  {"corrente-ponteira", "Probe rating the live currents are scaled by (A).", "a", "500"}});
    p.process(app);
    const auto falha = [](const QString& t) {
        std::fprintf(stderr, "%s\n", qPrintable(t));
        return 1;
    };
    // Options given as numbers must read as numbers: a typing error is not a zero.
    for (const char* opcao : {"familia", "endereco", "gera", "semente", "passo", "tensao-nominal", "ponteira",
                              "relacao-tp", "corrente", "corrente-ponteira"}) {
        bool ok = true;
        if (p.isSet(opcao))
            p.value(opcao).toDouble(&ok);
        if (!ok)
            return falha(QStringLiteral("--%1: not a number: %2").arg(QLatin1String(opcao), p.value(opcao)));
    }
    std::optional<QDateTime> fim, relogio;
    if (p.isSet("fim") && !(fim = Quando(p.value("fim"))))
        return falha(QStringLiteral("--fim: not an instant: ") + p.value("fim"));
    if (p.isSet("relogio") && !(relogio = Quando(p.value("relogio"))))
        return falha(QStringLiteral("--relogio: not an instant: ") + p.value("relogio"));

    DispositivoSimulado d(p.value("familia").toInt(), p.value("endereco").toInt());
    if (p.isSet("modelo"))
        d.modelo = p.value("modelo");
    if (p.isSet("serie"))
        d.serie = p.value("serie");
    if (relogio)
        d.defineRelogio(*relogio);
    const double tensao = p.isSet("tensao-nominal") ? p.value("tensao-nominal").toDouble() : 127;
    const double corrente = p.value("corrente").toDouble();

    std::unique_ptr<MemoriaSimulada> mem;
    const auto numeros = [&](const char* opcao) {
        QList<int> v;
        for (const QString& x : p.value(opcao).split(QLatin1Char(':')))
            v.append(x.toInt());
        return v;
    };
    if (p.isSet("medidas") || p.isSet("ocorrencias") || p.isSet("harmonicos") || p.isSet("consumo")) {
        mem = std::make_unique<MemoriaSimulada>(d);
        if (p.isSet("medidas")) {
            const QList<int> v = numeros("medidas");
            mem->defineMedidas(v.value(0), v.value(1), v.value(2, 1));
            const int n = p.value("gera").toInt();
            const int passo = std::max(1, p.value("passo").toInt());
            const QDateTime inicio = fim ? fim->addSecs(-qint64(passo) * std::max(0, n - 1))
                                         : QDateTime(QDate(2024, 1, 1), QTime(0, 0));
            GeradorMedidas g(p.value("semente").toUInt(), inicio, passo);
            g.tensaoNominal = tensao;
            g.correnteMaxima = corrente;
            mem->gravaMedidas(g, n);
        }
        if (p.isSet("ocorrencias")) {
            const QList<int> v = numeros("ocorrencias");
            mem->defineOcorrencias(v.value(0), v.value(1));
        }
        if (p.isSet("harmonicos")) {
            const QList<int> v = numeros("harmonicos");
            mem->defineHarmonicos(v.value(0), v.value(1), v.value(2, 120));
        }
        if (p.isSet("consumo"))
            mem->defineConsumo();
    }

    std::unique_ptr<OnLineSimulado> online;
    std::unique_ptr<CargaViva> carga;
    QTimer passoOnLine;
    if (p.isSet("online")) {
        online = std::make_unique<OnLineSimulado>(d);
        online->correntePonteira = p.value("corrente-ponteira").toInt();
        online->tensaoNominal = int(tensao);
        online->indicePonteira = p.value("ponteira").toInt();
        online->relacaoTP = std::max(1, p.value("relacao-tp").toInt());
        for (int onda = 0; onda < 6; ++onda)
            online->defineOnda(onda, 64, onda < 3 ? 1500 : 900);
        carga = std::make_unique<CargaViva>(tensao * online->relacaoTP, corrente / 2, p.value("semente").toUInt());
        online->define(carga->proxima(0));
        QObject::connect(&passoOnLine, &QTimer::timeout, [&] { online->define(carga->proxima(1)); });
        passoOnLine.start(1000);
    }
    // The facts last: the live registers' defaults must not hide the ones asked for.
    // A value is only written when asked for, so the device keeps its plain map otherwise.
    const auto fato = [&](const char* opcao, int registrador) {
        if (p.isSet(opcao))
            d.holding[registrador] = quint16(p.value(opcao).toInt());
    };
    fato("tensao-nominal", RegMemoria::Tensao);
    fato("ponteira", RegMemoria::Corrente);
    fato("relacao-tp", RegMemoria::RelTP);

    std::unique_ptr<SimuladorSerial> serial;
    std::unique_ptr<SimuladorTcp> tcp;
    if (p.isSet("serial")) {
        serial = std::make_unique<SimuladorSerial>(&d);
        if (!serial->abre(p.value("serial")))
            return falha(QStringLiteral("cannot open ") + p.value("serial"));
    }
    if (p.isSet("tcp")) {
        tcp = std::make_unique<SimuladorTcp>(&d, p.isSet("rtu-tcp") ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
        if (!tcp->escuta(quint16(p.value("tcp").toUInt())))
            return falha(QStringLiteral("cannot listen"));
        std::printf("listening on 127.0.0.1:%u\n", tcp->porta());
        std::fflush(stdout);
    }
    std::unique_ptr<ServidorAtivoFalso> ativo;
    if (p.isSet("servidor-ativo")) {
        ativo = std::make_unique<ServidorAtivoFalso>();
        ativo->dispositivo = &d;
        ativo->memoria = mem.get();
        if (!ativo->escuta(quint16(p.value("servidor-ativo").toUInt())))
            return falha(QStringLiteral("cannot listen"));
        std::printf("active server listening on 127.0.0.1:%u\n", ativo->porta());
        std::fflush(stdout);
    }
    if (!serial && !tcp && !ativo) {
        p.showHelp(1);
    }
    return app.exec();
}
