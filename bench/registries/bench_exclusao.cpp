// Figures of the query windows' deletes on an embedded database in a temporary folder:
// the whole result of one equipment (10^6 MEDIDAS rows by default, two more equipment
// holding rows in the same table) as the measurement window deletes it, and 10^4 rows
// picked by key among 10^5 of a fourth equipment. Exits non-zero when the rows gone are
// not exactly those expected.
//   bench_exclusao [linhas]          (rows of the whole result; default 1000000)
#include "ConsultaRegistros.h"

#include "Banco.h"
#include "BancoBench.h"
#include "Dialogos.h"
#include "Estrutura.h"
#include "Globais.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int kOutros = 50000;      // rows of each of the two equipment that stay
constexpr int kLinhasChave = 100000; // rows of the equipment whose rows are picked by key
constexpr int kPasso = 10;          // one row in ten is picked
constexpr int kResto = 3;           // ... the one whose number ends in 3

const QDateTime kOrigem(QDate(1990, 1, 1), QTime(0, 0));

void Executa(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    db.transaction();
    if (!q.exec(sql))
        FalhaBench("statement failed", q.lastError());
    db.commit();
}

// Rows of one equipment made by the engine itself: row i is at 1990-01-01 + 15 i minutes.
void Gera(QSqlDatabase db, int equip, int linhas)
{
    Executa(db, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                               "WHILE (I < %1) DO BEGIN "
                               "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, VR, CR) VALUES (%2, 'C01', "
                               "DATEADD(15 * :I MINUTE TO TIMESTAMP '1990-01-01 00:00:00'), '01', MOD(:I, 1000), "
                               "220 + MOD(:I, 13), MOD(:I * 7, 501) / 10.0); "
                               "I = I + 1; END END")
                    .arg(linhas)
                    .arg(equip));
}

qint64 Conta(QSqlDatabase db, const QString& condicao, const QVariantList& valores = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE ") + condicao);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        FalhaBench("count failed", q.lastError());
    return q.value(0).toLongLong();
}

int Ponteiro(QSqlDatabase db, int equip)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT GRAND_L FROM REG_POS WHERE COD_EQUIP=?"));
    q.addBindValue(equip);
    if (!q.exec() || !q.next())
        FalhaBench("pointer read failed", q.lastError());
    return q.value(0).toInt();
}

int erros = 0;

void Confere(const char* oque, qint64 obtido, qint64 esperado)
{
    if (obtido == esperado)
        return;
    std::fprintf(stderr, "  WRONG: %s is %lld, expected %lld\n", oque, static_cast<long long>(obtido),
                 static_cast<long long>(esperado));
    ++erros;
}

const char* Nome(ResultadoExclusao r)
{
    switch (r) {
    case ResultadoExclusao::Excluido:
        return "deleted";
    case ResultadoExclusao::Falhou:
        return "failed";
    case ResultadoExclusao::Mudou:
        return "changed";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;

    const int linhas = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 1000000;
    if (linhas < 1) {
        std::fprintf(stderr, "usage: bench_exclusao [rows]\n");
        return 2;
    }
    int rc = 0;
    {
        QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("exclusao.fdb")));
        QElapsedTimer t;
        t.start();
        Gera(db, 2, kOutros);
        Gera(db, 1, linhas);
        Gera(db, 3, kOutros);
        Gera(db, 4, kLinhasChave);
        Executa(db, QStringLiteral("INSERT INTO REG_POS (COD_EQUIP, GRAND_L, OCORRE_L, GRAND_P, OCORRE_P) "
                                   "SELECT 1, 5, 5, 5, 5 FROM RDB$DATABASE UNION ALL SELECT 2, 5, 5, 5, 5 "
                                   "FROM RDB$DATABASE UNION ALL SELECT 3, 5, 5, 5, 5 FROM RDB$DATABASE"));
        std::printf("made %d MEDIDAS rows of equipment 1, %d of equipment 2 and 3, %d of equipment 4: %.1f s\n",
                    linhas, kOutros, kLinhasChave, Ms(t) / 1000);
        std::fflush(stdout);

        // Rows picked in the grid: one in ten over the fourth equipment's rows, handed over
        // last selected first, as the window does.
        QList<QVariantList> chaves;
        for (int i = kLinhasChave - 1; i >= 0; --i)
            if (i % kPasso == kResto)
                chaves << QVariantList{4, kOrigem.addSecs(qint64(i) * 15 * 60), QStringLiteral("01")};
        QSqlError erro;
        t.restart();
        const ResultadoExclusao porChave = ExcluiLinhas(db, TabelaMedidas(), chaves, &erro);
        const double msChave = Ms(t);
        std::printf("delete of %lld rows by key among %d: %.1f ms (%s)\n", static_cast<long long>(chaves.size()),
                    kLinhasChave, msChave, Nome(porChave));
        if (porChave != ResultadoExclusao::Excluido)
            std::fprintf(stderr, "  %s\n", qPrintable(erro.text()));
        Confere("delete by key result", int(porChave), int(ResultadoExclusao::Excluido));
        Confere("rows of equipment 4 left", Conta(db, QStringLiteral("COD_EQUIP=4")),
                kLinhasChave - kLinhasChave / kPasso);
        Confere("picked rows of equipment 4 left",
                Conta(db, QStringLiteral("COD_EQUIP=4 AND MOD(DATEDIFF(MINUTE FROM TIMESTAMP '1990-01-01 00:00:00' "
                                         "TO DATA) / 15, %1) = %2")
                              .arg(kPasso)
                              .arg(kResto)),
                0);

        // The whole result of the measurement window: equipment 1 over the period of its rows,
        // with the count the user confirmed.
        const QDateTime inicio = kOrigem;
        const QDateTime fim = kOrigem.addSecs(qint64(linhas - 1) * 15 * 60);
        const FiltroConsulta filtro = MontaFiltro(1, inicio, fim);
        t.restart();
        const qint64 total = Conta(db, filtro.condicao, filtro.valores);
        const double msConta = Ms(t);
        Confere("rows of the period", total, linhas);
        t.restart();
        const ResultadoExclusao inteiro =
            ExcluiResultado(db, TabelaMedidas(), 1, filtro, total, std::nullopt, &erro);
        const double msInteiro = Ms(t);
        std::printf("count of the period %.1f ms (%lld rows); delete of the whole result: %.1f ms (%s)\n", msConta,
                    static_cast<long long>(total), msInteiro, Nome(inteiro));
        if (inteiro != ResultadoExclusao::Excluido)
            std::fprintf(stderr, "  %s\n", qPrintable(erro.text()));
        Confere("whole delete result", int(inteiro), int(ResultadoExclusao::Excluido));
        // The next read of the table also sweeps the deleted versions away.
        t.restart();
        Confere("rows of equipment 1 left", Conta(db, QStringLiteral("COD_EQUIP=1")), 0);
        const double msVarre = Ms(t);
        Confere("rows of equipment 2 left", Conta(db, QStringLiteral("COD_EQUIP=2")), kOutros);
        Confere("rows of equipment 3 left", Conta(db, QStringLiteral("COD_EQUIP=3")), kOutros);
        Confere("rows of equipment 4 left", Conta(db, QStringLiteral("COD_EQUIP=4")),
                kLinhasChave - kLinhasChave / kPasso);
        Confere("pointer of equipment 1", Ponteiro(db, 1), -1);
        Confere("pointer of equipment 2", Ponteiro(db, 2), 5);
        std::printf("first read of equipment 1 after the delete (sweeps the old versions): %.1f ms\n", msVarre);
        rc = erros == 0 ? 0 : 1;
        if (rc == 0)
            std::printf("rows checked: exactly the expected rows went\n");
        else
            std::printf("rows checked: %d faults\n", erros);
        db = QSqlDatabase();
        FechaBanco();
    }
    return rc;
}
