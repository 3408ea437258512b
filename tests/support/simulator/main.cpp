// The device simulator as a program: one device on a serial port (a pty end) and/or on
// a 127.0.0.1 TCP port, until stopped.
//   quelmar-simulador [--serial PATH] [--tcp PORT] [--rtu-tcp] [--familia N]
//                     [--endereco N] [--modelo REF] [--serie N]
//                     [--medidas EI:QR[:BANCOS]] [--ocorrencias EI:QR]
//                     [--harmonicos EI:QR:AMOSTRAS] [--consumo] [--gera N] [--semente S]
// --gera fills the measurement ring with N seeded periodic records.
#include "MemoriaSimulada.h"
#include "Simuladores.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOptions({{"serial", "Serial port (pty end) to answer on.", "caminho"},
                  {"tcp", "TCP port on 127.0.0.1 (0: any).", "porta"},
                  {"rtu-tcp", "RTU frames over TCP instead of ModBus TCP."},
                  {"familia", "Protocol family 0-3.", "n", "0"},
                  {"endereco", "ModBus address.", "n", "1"},
                  {"modelo", "Model code.", "ref"},
                  {"serie", "Serial number.", "n"},
                  {"medidas", "Measurement ring: first record, size, banks.", "ei:qr[:bancos]"},
                  {"ocorrencias", "Occurrence ring: first record, size.", "ei:qr"},
                  {"harmonicos", "Harmonic ring: first record, size, samples.", "ei:qr:amostras"},
                  {"consumo", "Consumption and digital-input area from 8737."},
                  {"gera", "Seeded periodic records written to the measurement ring.", "n", "0"},
                  {"semente", "Seed of the generated records.", "s", "1"}});
    p.process(app);
    DispositivoSimulado d(p.value("familia").toInt(), p.value("endereco").toInt());
    if (p.isSet("modelo"))
        d.modelo = p.value("modelo");
    if (p.isSet("serie"))
        d.serie = p.value("serie");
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
            GeradorMedidas g(p.value("semente").toUInt(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
            mem->gravaMedidas(g, p.value("gera").toInt());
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
    std::unique_ptr<SimuladorSerial> serial;
    std::unique_ptr<SimuladorTcp> tcp;
    if (p.isSet("serial")) {
        serial = std::make_unique<SimuladorSerial>(&d);
        if (!serial->abre(p.value("serial"))) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(p.value("serial")));
            return 1;
        }
    }
    if (p.isSet("tcp")) {
        tcp = std::make_unique<SimuladorTcp>(&d, p.isSet("rtu-tcp") ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
        if (!tcp->escuta(quint16(p.value("tcp").toUInt()))) {
            std::fprintf(stderr, "cannot listen\n");
            return 1;
        }
        std::printf("listening on 127.0.0.1:%u\n", tcp->porta());
        std::fflush(stdout);
    }
    if (!serial && !tcp) {
        p.showHelp(1);
    }
    return app.exec();
}
