// A workstation's backup restore run alone, for the tests that stop it where they choose:
//   restauracao_filho troca <vivo> <novo>
//       the embedded swap (the test's rename shim may kill it between its renames);
//   restauracao_filho restaura <servidor> <usuario> <vivo> <versao> <cabine> <pasta>
//       a backup's restore through the server (the password in QUELMAR_TESTE_SENHA),
//       every change of step written to the output as "etapa <text> <bytes>", so that the
//       test can kill it (or its way to the server) at the step it wants;
//   restauracao_filho backup <banco> <pasta de trabalho> <nome> <destino>
//       an embedded backup into a cabinet at the destination (the rename shim may kill it
//       as its cabinet takes its name);
//   restauracao_filho mescla <banco> <cabine> <ms>
//       the merge of a dead archive into an embedded database, the process killed ms after
//       the merge begins (0: never).
#include "Banco.h"
#include "CopiaBanco.h"
#include "Restauracao.h"
#include "ServicosBanco.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace modArquivo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.value(1) == QLatin1String("troca") && a.size() == 4) {
        QString anterior, erro;
        const bool ok = TrocaBanco(a[2], a[3], &anterior, &erro);
        std::printf("%s\n", ok ? qPrintable(anterior) : qPrintable(erro));
        return ok ? 0 : 1;
    }
    if (a.value(1) == QLatin1String("backup") && a.size() == 6) {
        Andamento andamento;
        const std::atomic<bool> parar{false};
        const DesfechoCopia d = BackupEmCabine({}, a[2], a[3], a[4], a[5], andamento, parar);
        std::printf("%s\n", d.ok ? "ok" : qPrintable(d.erro));
        return d.ok ? 0 : 1;
    }
    if (a.value(1) == QLatin1String("mescla") && a.size() == 5) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
        db.setDatabaseName(a[2]);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
        if (!db.open()) {
            std::printf("%s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        Restauracao r(db);
        if (!r.ExtraiCab(a[3], TipoArquivo::Morto)) {
            std::printf("%s\n", qPrintable(r.erro()));
            return 1;
        }
        const int ms = a[4].toInt();
        if (ms > 0)
            std::thread([ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                std::raise(SIGKILL);
            }).detach();
        const bool ok = r.Descompacta();
        std::printf("%s\n", ok ? "ok" : qPrintable(r.erro()));
        return ok ? 0 : 1;
    }
    if (a.value(1) != QLatin1String("restaura") || a.size() != 8)
        return 2;
    const AcessoServico acesso{a[2], a[3], qEnvironmentVariable("QUELMAR_TESTE_SENHA")};
    Andamento andamento;
    RestauracaoBackup r(acesso, a[4], a[5], andamento);
    std::atomic<bool> fim{false}, parar{false};
    std::thread vigia([&] {
        int texto = -1;
        qint64 feito = -1;
        while (!fim) {
            const Andamento::Quadro q = andamento.quadro();
            if (q.texto != texto || (q.feito / (1 << 20)) != feito) {
                texto = q.texto;
                feito = q.feito / (1 << 20);
                std::printf("etapa %d %lld\n", texto, static_cast<long long>(q.feito));
                std::fflush(stdout);
            }
            QThread::msleep(10);
        }
    });
    bool ok = r.prepara(a[6], a[7], parar) && r.substitui();
    fim = true;
    vigia.join();
    std::printf("%s %d\n%s\n", ok ? "ok" : "falha", int(r.situacao()), qPrintable(r.texto()));
    std::fflush(stdout);
    return ok ? 0 : 1;
}
