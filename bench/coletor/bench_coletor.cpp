// The collector service's communication lines side by side: simulated meters behind
// gateways (each a TCP address of its own), the service program collecting them from a
// database on the Firebird server of this machine. The time from the service's start
// until every meter's attempt is over, with the meters on several addresses (a line
// each, collected side by side) against all of them behind one address (one line: one
// meter after another, as the collection window goes). Every record must be stored once.
//   bench_coletor [--medidores 20] [--linhas 4] [--registros 672]
#include "MedidorSimulado.h"
#include "PonteUnidades.h"

#include "BancoTeste.h"
#include "Dialeto.h"
#include "Filhos.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// One run is a single Roda call: it builds a database and its gateways, registers the meters,
// starts the service program as a child process and polls the database until the collection is
// over, then stops the service and counts what was stored. main starts the simulators once and
// passes them to two Roda calls, first with one gateway, then with several, so both runs read the
// same meters. Each Roda call hands back its outcome in this struct, and main prints a ratio only
// when both runs succeeded. The meter's number ties everything together: simulator, gateway unit
// and EQUIP row must agree on it.
struct Resultado {
    bool ok = false;
    double segundos = 0;
    int registrosUmaVez = 0;  // meters whose every record is stored once
    int maximoEmVoo = 0;      // most requests in flight at once on one address
    QString falha;
};

// An SQL error or an empty result gives -1, which cannot equal the counts compared here, since the
// meters and records asked for are at least 1. A failed query therefore reads as "not yet" or
// "wrong", not as a match.
int Conta(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// One run: a fresh database, the meters spread over `linhas` gateways (the simulators are
// the same each run: a collection reads the memory and changes nothing in it).
Resultado Roda(const std::vector<std::unique_ptr<MedidorSimulado>>& medidores, int linhas, int registros,
               const QString& usuario, const QString& senha)
{
    Resultado r;
    BancoTeste banco(QString(), BancoTeste::Via::Servidor);
    if (!banco.ok()) {
        r.falha = banco.erro();
        return r;
    }
    const int n = int(medidores.size());
    std::vector<std::unique_ptr<PonteUnidades>> pontes;
    for (int l = 0; l < linhas; ++l)
        pontes.push_back(std::make_unique<PonteUnidades>());
    // Meters are dealt round the gateways in turn: with 20 meters and 4 gateways, the first gets
    // units 1, 5, 9, 13 and 17. The EQUIP insert below uses the same m % linhas, and both must
    // change together or a row would point to a gateway that does not know its unit.
    for (int m = 0; m < n; ++m)
        pontes[size_t(m % linhas)]->unidade(m + 1, medidores[size_t(m)]->porta());
    // Every gateway listens before the inserts below read its port into EQUIP.
    for (auto& p : pontes)
        if (!p->escuta()) {
            r.falha = QStringLiteral("gateway does not listen");
            return r;
        }
    for (int m = 0; m < n; ++m) {
        QSqlError e;
        const int codigo = m + 1;
        // SERIE and ENDER repeat the --serie and --endereco values main gave this meter's
        // simulator: meter 3 has series 400003 and address 3.
        if (!ExecutaSQL(banco.db(),
                        QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, "
                                       "COLETA_AUTO, COLETA_INTER) VALUES (?, 'KM4300T', ?, 'Painel', 'T', ?, '127.0.0.1', ?, 1, 15)"),
                        {codigo, QString::number(400000 + codigo), codigo, int(pontes[size_t(m % linhas)]->porta())},
                        false, &e)
            || !ExecutaSQL(banco.db(), QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {codigo}, false, &e)) {
            r.falha = e.text();
            return r;
        }
    }
    // The service reads through its own connection, so it sees these rows only once they are
    // committed.
    banco.db().commit();

    // Declared before the QProcess, so it is destroyed after it: the configuration, password file
    // and state directory stay in place while the service runs.
    QTemporaryDir pasta;
    const QString arqSenha = pasta.path() + QStringLiteral("/senha");
    QFile fs(arqSenha);
    if (!fs.open(QIODevice::WriteOnly) || fs.write(senha.toUtf8() + '\n') <= 0)
        return r;
    // Closing flushes the buffered password to disk before the service opens the file.
    fs.close();
    fs.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString conf = pasta.path() + QStringLiteral("/coletor.conf");
    QFile fc(conf);
    if (!fc.open(QIODevice::WriteOnly))
        return r;
    fc.write("[Banco]\nServidor=localhost\nBanco=" + banco.caminho().toUtf8() + "\nUsuario=" + usuario.toUtf8()
             + "\nArquivoSenha=" + arqSenha.toUtf8() + "\n[Coleta]\nModoTeste=1\n");
    fc.close();

    QProcess servico;
    MorreComOTeste(servico);
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("STATE_DIRECTORY"), pasta.path());
    // These two variables come from systemd. If the benchmark itself runs under a unit, the child
    // would inherit them and could notify that unit's manager or take its output for the journal.
    amb.remove(QStringLiteral("NOTIFY_SOCKET"));
    amb.remove(QStringLiteral("JOURNAL_STREAM"));
    servico.setProcessEnvironment(amb);
    servico.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    // The clock starts before the process does, so the service's own start-up counts in the
    // result.
    t.start();
    servico.start(QStringLiteral(QUELMAR_COLETOR), {QStringLiteral("--config"), conf});
    if (!servico.waitForStarted(10000)) {
        r.falha = QStringLiteral("the service did not start");
        return r;
    }
    QByteArray saida;
    bool terminou = false;
    // The wait ends when every meter is done, when the service exits by itself or after 30
    // minutes; only the first sets terminou.
    while (t.elapsed() < 1800 * 1000LL && servico.state() == QProcess::Running) {
        // Ends the previous transaction so that the next count sees what the service has committed
        // since; a snapshot transaction would go on returning the old number.
        banco.db().commit();
        // A result matches either as the bare code or as the code followed by '|', so a longer
        // number that merely starts with the same digits is not counted.
        if (Conta(banco.db(), QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE (COLETA_RESULT = '#20110' OR COLETA_RESULT STARTING WITH '#20110|' OR COLETA_RESULT STARTING WITH '#22761|')"))
            == n) {
            terminou = true;
            break;
        }
        // Serves both as the pause between polls, at most 200 ms, and as the drain of the
        // service's output; a pipe left full would block the service and distort the time.
        servico.waitForReadyRead(200);
        saida += servico.readAll();
    }
    // Taken before the SIGTERM, so the service's shutdown is not measured.
    r.segundos = double(t.elapsed()) / 1000.0;
    ::kill(pid_t(servico.processId()), SIGTERM);
    // The service gets 20 seconds to end by itself before it is killed; the counts below are made
    // after that.
    if (!servico.waitForFinished(20000)) {
        servico.kill();
        servico.waitForFinished(5000);
    }
    saida += servico.readAll();
    banco.db().commit();
    for (int m = 1; m <= n; ++m) {
        const int linhasM = Conta(banco.db(), QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=%1").arg(m));
        const int instantes =
            Conta(banco.db(), QStringLiteral("SELECT COUNT(DISTINCT DATA) FROM MEDIDAS WHERE COD_EQUIP=%1").arg(m));
        // Both counts are needed. With 672 records, 673 rows over 672 instants means one was
        // stored twice, and 672 rows over 671 instants means one is doubled and another missing.
        if (linhasM == registros && instantes == registros)
            ++r.registrosUmaVez;
    }
    for (auto& p : pontes) {
        // The highest value of any one gateway, not a sum over them.
        r.maximoEmVoo = std::max(r.maximoEmVoo, p->maximoEmVoo());
        p->para();
    }
    r.ok = terminou && r.registrosUmaVez == n;
    // If the collection never finished, the last 3000 bytes of the service's output stand as the
    // reason.
    if (!r.ok)
        r.falha = terminou ? QStringLiteral("records missing or doubled") : QString::fromUtf8(saida.right(3000));
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::atexit(EncerraFilhos);
    int nMedidores = 20, nLinhas = 4, registros = 672;
    const QStringList args = QCoreApplication::arguments();
    // Arguments are read in name and value pairs. Unknown names and a last name without a value
    // are ignored, and a value that is not a number becomes 0, which the check below rejects.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int v = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--medidores"))
            nMedidores = v;
        else if (args.at(i) == QLatin1String("--linhas"))
            nLinhas = v;
        else if (args.at(i) == QLatin1String("--registros"))
            registros = v;
    }
    if (nMedidores < 1 || nLinhas < 1 || registros < 1) {
        std::fprintf(stderr, "usage: bench_coletor [--medidores N] [--linhas N] [--registros N]\n");
        return 2;
    }
    const QString falta = ServidorFirebird::Falta();
    QString usuario, senha;
    if (!falta.isEmpty() || !ServidorFirebird::Credenciais(usuario, senha)) {
        std::fprintf(stderr, "no Firebird server: %s\n", qPrintable(falta));
        return 1;
    }
    const QDateTime agora = QDateTime::currentDateTime();
    // The last full hour, less one hour: at 14:37 the records end at 13:00, so they are always at
    // least an hour old.
    const QDateTime fim = QDateTime(agora.date(), QTime(agora.time().hour(), 0)).addSecs(-3600);
    std::vector<std::unique_ptr<MedidorSimulado>> medidores;
    for (int m = 1; m <= nMedidores; ++m) {
        // The seed is the meter's number, so each meter has its own and keeps it from one
        // execution to the next.
        auto s = std::make_unique<MedidorSimulado>();
        // the meter's unit id is its number, whatever gateway it is behind
        if (!s->inicia({"--modelo", "KM4300T", "--serie", QString::number(400000 + m), "--endereco", QString::number(m),
                        "--medidas", "1000:5399", "--gera",
                        QString::number(registros), "--semente", QString::number(m), "--passo", "900", "--fim",
                        fim.toString(Qt::ISODate), "--relogio", "agora", "--tensao-nominal", "220", "--ponteira", "0",
                        "--relacao-tp", "1", "--corrente", "80"})) {
            std::fprintf(stderr, "simulator %d did not start\n", m);
            return 1;
        }
        medidores.push_back(std::move(s));
    }
    std::printf("%d meters, %d records each\n", nMedidores, registros);
    const Resultado serie = Roda(medidores, 1, registros, usuario, senha);
    std::printf("%-50s %7.1f s  records once: %d/%d  most in flight on an address: %d%s%s\n",
                "1 address (a line: one meter after another):", serie.segundos, serie.registrosUmaVez, nMedidores, serie.maximoEmVoo, serie.ok ? "" : "  FAILED: ",
                qPrintable(serie.falha));
    const Resultado lado = Roda(medidores, nLinhas, registros, usuario, senha);
    const QByteArray rotulo = QStringLiteral("%1 addresses (lines side by side):").arg(nLinhas).toUtf8();
    std::printf("%-50s %7.1f s  records once: %d/%d  most in flight on an address: %d%s%s\n", rotulo.constData(),
                lado.segundos, lado.registrosUmaVez, nMedidores, lado.maximoEmVoo, lado.ok ? "" : "  FAILED: ",
                qPrintable(lado.falha));
    // Below 1 means the parallel lines are faster. With 20 meters on 4 lines each line has 5, so
    // the ideal is 5/20 = 0.25; the goal leaves room for costs that do not shrink with the lines,
    // such as start-up.
    if (serie.ok && lado.ok && serie.segundos > 0)
        std::printf("side by side / one after another: %.2f (goal <= 0.35)\n", lado.segundos / serie.segundos);
    return serie.ok && lado.ok ? 0 : 1;
}
