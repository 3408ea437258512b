// A dead archive of an older program's rows (a NULL generation flag in MEDIDAS, a negative
// supplied energy in MED_CONSUMO) merged into a database whose repair marks say done, the
// merge killed at ten moments of its run: whatever moment it died at, no mark stands over
// a row it wrote unrepaired (the next "Otimizar" repairs what no mark covers), and the run
// that is not killed ends with its rows repaired and the marks back.
#include "Arquivamento.h"
#include "BancoTeste.h"
#include "Filhos.h"
#include "TabelasFixas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace modArquivo;

namespace {

constexpr int kMedidas = 60000;
constexpr int kConsumos = 20000;

qint64 Conta(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Each mark that stands and the rows its repair would still change.
struct Marcas {
    bool gerac = false, fornecido = false;
    qint64 semGerac = 0, negativos = 0, medidas = 0;
};

Marcas Le(QSqlDatabase db)
{
    Marcas m;
    m.gerac = Conta(db, QStringLiteral("SELECT COUNT(*) FROM O_T2_REPAROS WHERE REPARO='MEDIDAS_GERAC'")) > 0;
    m.fornecido = Conta(db, QStringLiteral("SELECT COUNT(*) FROM O_T2_REPAROS WHERE REPARO='MED_CONSUMO_FORNECIDO'")) > 0;
    m.semGerac = Conta(db, QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE GERAC_R IS NULL OR GERAC_S IS NULL OR GERAC_T IS NULL"));
    m.negativos = Conta(db, QStringLiteral("SELECT COUNT(*) FROM MED_CONSUMO WHERE CONS_ATIVO_FORNECIDO<0"));
    m.medidas = Conta(db, QStringLiteral("SELECT COUNT(*) FROM MEDIDAS"));
    return m;
}

// The merge in a process of its own, killed ms after it begins (0: never); its time.
qint64 Mescla(const QString& banco, const QString& cabine, qint64 ms, QString* saida)
{
    QProcess filho;
    MorreComOTeste(filho);
    QElapsedTimer t;
    t.start();
    filho.start(QStringLiteral(QUELMAR_RESTAURACAO_FILHO), {QStringLiteral("mescla"), banco, cabine, QString::number(ms)});
    if (!filho.waitForFinished(300000))
        return -1;
    *saida = QString::fromUtf8(filho.readAllStandardOutput());
    return t.elapsed();
}

TEST(MarcasDeReparo, RestauroMortoEmDezMomentosNaoDeixaMarcaSobreLinhaSemReparo)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    QSqlDatabase db = banco.db();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','A')")));
    for (int e = 1; e <= 4; ++e)
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (%1,'KM4100T','%2')").arg(e).arg(100 + e)));
    // the rows an older program wrote: the generation flag NULL, the supplied energy negative
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
        "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,GERAC_R,GERAC_S,GERAC_T) VALUES (MOD(:I,4)+1,'001',"
        "DATEADD(15 * (:I / 4) MINUTE TO TIMESTAMP '2024-01-01 00:00:00'),'01',:I/7.0,NULL,NULL,NULL); I = I + 1; END END")
                           .arg(kMedidas)))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
        "INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO,CONS_ATIVO_FORNECIDO) VALUES (MOD(:I,4)+1,'001',"
        "DATEADD(15 * (:I / 4) MINUTE TO TIMESTAMP '2024-01-01 00:00:00'),1,1,-1.5); I = I + 1; END END")
                           .arg(kConsumos)))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(db.commit());
    // the dead archive takes them out; the repairs are then made (as by any "Otimizar")
    QTemporaryDir destino;
    EscolhaArquivo e;
    e.tipo = TipoArquivo::Morto;
    e.todos = true;
    e.fim = QDate(2025, 12, 31);
    Arquivamento a(db, e);
    ASSERT_EQ(a.CriaArquivo(destino.path(), QDateTime(QDate(2026, 1, 5), QTime(10, 0))), Arquivamento::Resultado::Ok)
        << a.erro().toStdString();
    ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
    const QString cabine = a.destino();
    CorrigeBanco(db);
    {
        const Marcas m = Le(db);
        ASSERT_TRUE(m.gerac && m.fornecido);
        ASSERT_EQ(m.medidas, 0);
    }
    banco.fecha();
    const QString base = banco.caminho() + QStringLiteral(".base");
    ASSERT_TRUE(QFile::copy(banco.caminho(), base));

    // the whole merge, not killed: its time, its rows repaired, the marks back
    QString saida;
    const qint64 duracao = Mescla(banco.caminho(), cabine, 0, &saida);
    ASSERT_GT(duracao, 0);
    ASSERT_EQ(saida.trimmed().toStdString(), "ok");
    ASSERT_TRUE(banco.abre());
    {
        const Marcas m = Le(banco.db());
        EXPECT_EQ(m.medidas, kMedidas);
        EXPECT_TRUE(m.gerac && m.fornecido);
        EXPECT_EQ(m.semGerac, 0);
        EXPECT_EQ(m.negativos, 0);
    }
    banco.fecha();

    // ten moments spread over the merge's own time
    int pelaMetade = 0;
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(QFile::remove(banco.caminho()));
        ASSERT_TRUE(QFile::copy(base, banco.caminho()));
        const qint64 ms = std::max<qint64>(1, duracao * i / 11);
        Mescla(banco.caminho(), cabine, ms, &saida);
        ASSERT_TRUE(banco.abre());
        const Marcas m = Le(banco.db());
        const std::string onde = "killed at " + std::to_string(ms) + " of " + std::to_string(duracao) + " ms, "
                                 + std::to_string(m.medidas) + " rows in";
        if (m.gerac) {
            EXPECT_EQ(m.semGerac, 0) << onde;
        }
        if (m.fornecido) {
            EXPECT_EQ(m.negativos, 0) << onde;
        }
        pelaMetade += m.medidas > 0 && m.medidas < kMedidas ? 1 : 0;
        banco.fecha();
    }
    // the moments fell inside the merge, not all before or after it
    EXPECT_GE(pelaMetade, 3);
    QFile::remove(base);
}

}  // namespace
