// The collector service at rest on a big site, and its stop: meters on TCP lines where
// nothing answers (each tried once, then not due for its interval), the service program
// against a database on the Firebird server of this machine. Measured once every meter was
// tried: the page fetches each process of the service makes on the server in a minute at
// rest (its reading of the plan), from the server's own counters of its attachment; then,
// every meter's period marked for recalculation, a SIGTERM: how long the service takes to
// end, and how many workers it had to kill.
//   bench_coletor_repouso [--medidores 100] [--linhas 4] [--minuto 60] [--marca 1]
// (--marca 0: the stop with no period marked)
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Filhos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace {

int Conta(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// Page fetches by the process at the other end of each attachment to the database.
std::map<qint64, qint64> Leituras(QSqlDatabase db)
{
    db.commit();  // the monitoring tables are a snapshot of the transaction
    std::map<qint64, qint64> r;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT A.MON$REMOTE_PID, I.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I "
                              "ON I.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION")))
        while (q.next())
            r[q.value(0).toLongLong()] += q.value(1).toLongLong();
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::atexit(EncerraFilhos);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int nMedidores = 100, nLinhas = 4, minuto = 60, marca = 1;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int v = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--medidores"))
            nMedidores = v;
        else if (args.at(i) == QLatin1String("--linhas"))
            nLinhas = v;
        else if (args.at(i) == QLatin1String("--minuto"))
            minuto = v;
        else if (args.at(i) == QLatin1String("--marca"))
            marca = v;
    }
    if (nMedidores < 1 || nLinhas < 1 || nLinhas > nMedidores || minuto < 1) {
        std::fprintf(stderr, "usage: bench_coletor_repouso [--medidores N] [--linhas N] [--minuto S] [--marca 0|1]\n");
        return 2;
    }
    const QString falta = ServidorFirebird::Falta();
    QString usuario, senha;
    if (!falta.isEmpty() || !ServidorFirebird::Credenciais(usuario, senha)) {
        std::fprintf(stderr, "no Firebird server: %s\n", qPrintable(falta));
        return 1;
    }
    BancoTeste banco(QString(), BancoTeste::Via::Servidor);
    if (!banco.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(banco.erro()));
        return 1;
    }
    // a port just free for each line: nothing answers there
    std::vector<int> portas;
    for (int l = 0; l < nLinhas; ++l) {
        QTcpServer livre;
        if (!livre.listen(QHostAddress::LocalHost))
            return 1;
        portas.push_back(livre.serverPort());
    }
    for (int m = 1; m <= nMedidores; ++m) {
        QSqlError e;
        if (!ExecutaSQL(banco.db(),
                        QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, "
                                       "COLETA_AUTO, COLETA_INTER) VALUES (?, 'KM4300T', ?, 'Painel', 'T', ?, '127.0.0.1', ?, 1, 15)"),
                        {m, QString::number(400000 + m), m % 247 + 1, portas[size_t(m % nLinhas)]}, false, &e)
            || !ExecutaSQL(banco.db(), QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {m}, false, &e)) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
    }
    banco.db().commit();

    QTemporaryDir pasta;
    const QString arqSenha = pasta.path() + QStringLiteral("/senha");
    QFile fs(arqSenha);
    if (!fs.open(QIODevice::WriteOnly) || fs.write(senha.toUtf8() + '\n') <= 0)
        return 1;
    fs.close();
    fs.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString conf = pasta.path() + QStringLiteral("/coletor.conf");
    QFile fc(conf);
    if (!fc.open(QIODevice::WriteOnly))
        return 1;
    fc.write("[Banco]\nServidor=localhost\nBanco=" + banco.caminho().toUtf8() + "\nUsuario=" + usuario.toUtf8()
             + "\nArquivoSenha=" + arqSenha.toUtf8() + "\n[Coleta]\nModoTeste=1\n");
    fc.close();

    QProcess servico;
    MorreComOTeste(servico);
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("STATE_DIRECTORY"), pasta.path());
    amb.remove(QStringLiteral("NOTIFY_SOCKET"));
    amb.remove(QStringLiteral("JOURNAL_STREAM"));
    servico.setProcessEnvironment(amb);
    servico.setProcessChannelMode(QProcess::MergedChannels);
    servico.start(QStringLiteral(QUELMAR_COLETOR), {QStringLiteral("--config"), conf});
    if (!servico.waitForStarted(10000))
        return 1;
    QByteArray saida;
    QElapsedTimer t;
    t.start();
    bool tentados = false;
    while (t.elapsed() < 900 * 1000LL && servico.state() == QProcess::Running && !tentados) {
        banco.db().commit();
        tentados = Conta(banco.db(), QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE COLETA_DATA IS NOT NULL AND "
                                                    "COLETA_RESULT <> '#20832'"))
                   == nMedidores;
        servico.waitForReadyRead(500);
        saida += servico.readAll();
    }
    if (!tentados) {
        std::fprintf(stderr, "not every meter was tried:\n%s\n", saida.right(3000).constData());
        return 1;
    }
    std::printf("%d meters on %d lines, every one tried in %.1f s\n", nMedidores, nLinhas, double(t.elapsed()) / 1000.0);
    // the attempts' own reads over, a minute at rest; what the service says read meanwhile
    // (as the journal reads it: a full pipe would stop its writers)
    const auto drena = [&](int segundos) {
        QElapsedTimer d;
        d.start();
        while (d.elapsed() < segundos * 1000LL) {
            servico.waitForReadyRead(200);
            saida += servico.readAll();
        }
    };
    drena(5);
    const std::map<qint64, qint64> antes = Leituras(banco.db());
    drena(minuto);
    const std::map<qint64, qint64> depois = Leituras(banco.db());
    const qint64 principal = servico.processId();
    qint64 trabalhadores = 0, maior = 0, doPrincipal = 0;
    int n = 0;
    for (const auto& [pid, fetches] : depois) {
        const auto a = antes.find(pid);
        const qint64 d = fetches - (a == antes.end() ? 0 : a->second);
        if (pid == principal) {
            doPrincipal = d;
            continue;
        }
        ++n;
        trabalhadores += d;
        maior = std::max(maior, d);
    }
    std::printf("at rest, page fetches in %d s: main process %lld; %d workers %lld in all, %lld the most of one\n", minuto,
                static_cast<long long>(doPrincipal), n, static_cast<long long>(trabalhadores), static_cast<long long>(maior));
    saida += servico.readAll();
    // every meter's stored period to be recalculated, as after the collections of a day or
    // a restore: what each worker does at its end
    if (marca) {
        ExecutaSQL(banco.db(), QStringLiteral("UPDATE REG_POS SET RECALC=1"), {}, false, nullptr);
        banco.db().commit();
    }
    t.restart();
    ::kill(pid_t(principal), SIGTERM);
    bool terminou = false;
    while (!terminou && t.elapsed() < 30000) {
        terminou = servico.waitForFinished(100);
        saida += servico.readAll();
    }
    const qint64 ms = t.elapsed();
    saida += servico.readAll();
    const int mortos = int(saida.count(QByteArray("não terminou a tempo")));
    std::printf("SIGTERM: %s in %lld ms, status %d, workers killed for being late: %d\n", terminou ? "ended" : "still running",
                static_cast<long long>(ms), servico.exitCode(), mortos);
    return terminou && servico.exitCode() == 0 && mortos == 0 ? 0 : 1;
}
