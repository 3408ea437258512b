// Timed support tools of the link; prints its figures.
//  - the log interpreter over a 10 MB communication log: MB/s, and the peak memory before
//    and after (it reads line by line, so the peak must not grow with the log);
//  - registering 200 devices found behind gateways on an embedded database, in one
//    transaction (no device exchanges involved).
#include "BancoBench.h"
#include "PortaLink.h"
#include "ContextoLink.h"
#include "Dialogos.h"
#include "InterpretaMlog.h"
#include "JanelaMemoria.h"
#include "PortaDispositivo.h"
#include "QualificaGateway.h"
#include "Relogio.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>

namespace {

QByteArray hexLinha(const QByteArray& b)
{
    QByteArray r;
    for (char c : b)
        r += QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper() + ' ';
    return r;
}

// A collection's traffic: a function-4 request and its answer of 7 records, repeated.
QString escreveLog(const QString& nome, qint64 bytes)
{
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray registro = QByteArray::fromHex("018F03180A141E");
    registro.resize(32, '\x11');
    QByteArray resposta = QByteArray::fromHex("0104E0");
    for (int i = 0; i < 7; ++i)
        resposta += registro;
    const QByteArray bloco = "10:00:00,123 Snd: " + hexLinha(QByteArray::fromHex("010403E80070")) + "\r\n" +
                             "10:00:00,180 Rcv: " + hexLinha(resposta) + "\r\n";
    while (f.size() < bytes)
        f.write(bloco);
    return nome;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto enlace = std::make_shared<ContextoLink>();
    AmbienteBench ambiente;

    const long picoAntes = PicoKb();
    const QString log = escreveLog(ambiente.arquivo(QStringLiteral("MLOG_2025-01-01.TXT")), 10'000'000);
    const qint64 tamanho = QFile(log).size();
    QElapsedTimer t;
    t.start();
    const ResultadoInterpretacao r = InterpretaArquivo(log);
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("interpreter: %.1f MB in %.3f s = %.1f MB/s (goal >= 10), peak %ld -> %ld KiB, %s\n", tamanho / 1e6, s,
                tamanho / 1e6 / s, picoAntes, PicoKb(),
                r.estado == ResultadoInterpretacao::Terminado ? "done" : "FAILED");

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("servico.fdb")));
    JanelaLinkMemoria janela;
    PortaLink porta(enlace, &janela);
    QualificaGateway q(porta, porta, porta, Relogio::atual(), Dialogos::atual(), db);
    QList<QualificaGateway::Dispositivo> ds;
    for (int i = 0; i < 200; ++i)
        ds.append({QStringLiteral("KM4300T"), QString::number(300000 + i), 1 + i % 247,
                   QStringLiteral("127.0.0.%1").arg(1 + i / 50), 502});
    // Half of them registered already.
    for (int i = 0; i < 100; ++i) {
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE) VALUES (?, 'KM4300T', ?)"));
        ins.addBindValue(1000 + i);
        ins.addBindValue(QString::number(300000 + 2 * i));
        if (!ins.exec())
            FalhaBench("insert", ins.lastError());
    }
    t.restart();
    const bool ok = q.registra(ds);
    std::printf("registering 200 gateway devices: %.0f ms (goal < 1000) %s\n", Ms(t), ok ? "done" : "FAILED");
    return 0;
}
