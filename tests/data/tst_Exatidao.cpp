// Numbers written into exact columns through the data layer's general write paths (the
// write statement, ExecutaSQL with values, the Recordset's new and changed rows), the
// text import and the flow computation, on a real embedded database. Every check reads
// the engine's own text of the stored value.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Gravacao.h"
#include "ImportaTexto.h"
#include "Recordset.h"
#include "ValoresExatos.h"
#include "Vazao.h"

#include "Cp1252.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

namespace {

using ValoresExatos::Caso;
using ValoresExatos::Guardado;

class ExatidaoDados : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(ExecutaSQL(banco->db(), ValoresExatos::TabelaExata()));
    }
    // A write path: stores valor in the column of row id (the row may already exist
    // with the column Null); false when the value was refused.
    using Caminho = std::function<bool(int id, const QString& coluna, const QVariant& valor)>;

    // Every case through one path: the stored text where it fits, nothing where it is
    // refused.
    void Confere(const Caminho& grava, bool linhaAntes)
    {
        int id = 0;
        for (const Caso& c : ValoresExatos::Casos()) {
            SCOPED_TRACE(ValoresExatos::Descreve(c));
            ++id;
            const QString coluna = QString::fromLatin1(c.coluna);
            if (linhaAntes) {
                ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EX_COLUNAS (ID) VALUES (%1)").arg(id)));
            }
            const bool gravou = grava(id, coluna, c.valor);
            const QString guardado = Guardado(banco->db(), QStringLiteral("EX_COLUNAS"), coluna,
                                              QStringLiteral("ID=%1").arg(id));
            if (c.guardado == ValoresExatos::kRecusado) {
                EXPECT_FALSE(gravou) << "stored " << guardado.toStdString();
                EXPECT_EQ(guardado, linhaAntes ? QStringLiteral("NULL") : QStringLiteral("(no row)"));
            } else {
                EXPECT_TRUE(gravou);
                EXPECT_EQ(guardado, QString::fromLatin1(c.guardado));
            }
        }
    }
};

// The write statement, prepared once per column and run again for every value with the
// values bound by position; and the same by name, inside the connection's transaction.
TEST_F(ExatidaoDados, GravacaoPorPosicaoEPorNome)
{
    std::map<QString, std::unique_ptr<modData::Gravacao>> insercoes;
    Confere(
        [&](int id, const QString& coluna, const QVariant& valor) {
            auto& g = insercoes[coluna];
            if (!g) {
                g = std::make_unique<modData::Gravacao>(banco->db());
                EXPECT_TRUE(g->nativa());
                EXPECT_TRUE(g->prepare(QStringLiteral("INSERT INTO EX_COLUNAS (ID, %1) VALUES (?, ?)").arg(coluna)))
                    << g->lastError().text().toStdString();
            }
            g->addBindValue(id);
            g->addBindValue(valor);
            return g->exec();
        },
        false);
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM EX_COLUNAS")));
    Confere(
        [&](int id, const QString& coluna, const QVariant& valor) {
            EXPECT_TRUE(banco->db().transaction());
            modData::Gravacao g(banco->db());
            g.prepare(QStringLiteral("UPDATE EX_COLUNAS SET %1=:valor WHERE ID=:id").arg(coluna));
            g.bindValue(QStringLiteral(":valor"), valor);
            g.bindValue(QStringLiteral(":id"), id);
            const bool ok = g.exec() && g.numRowsAffected() == 1;
            EXPECT_TRUE(ok ? banco->db().commit() : banco->db().rollback());
            return ok;
        },
        true);
}

// A number typed as text (a record window's box) into an exact column: read exactly with
// either decimal separator, rounded half away from zero at the column's scale as the
// restore reads a text, refused only past the column's range; a text that is no plain
// decimal is the engine's to read.
TEST_F(ExatidaoDados, TextoDigitadoArredondadoComoNoRestauro)
{
    const struct {
        const char* coluna;
        const char* texto;
        const char* guardado;  // kRecusado: refused
    } casos[] = {
        {"I", "2147483647.4", "2147483647"},
        {"I", "2147483647,4", "2147483647"},
        {"I", "-2147483648.4", "-2147483648"},
        {"I", "2147483647.5", ValoresExatos::kRecusado},
        {"I", "-2147483648,5", ValoresExatos::kRecusado},
        {"I", "3000000000", ValoresExatos::kRecusado},
        {"I", "2,5", "3"},
        {"I", "-2.5", "-3"},
        {"I", " 12 ", "12"},
        {"I", "1e3", "1000"},
        {"I", "doze", ValoresExatos::kRecusado},
        {"S", "32767.4", "32767"},
        {"S", "32767,5", ValoresExatos::kRecusado},
        {"B", "9223372036854775807.4", "9223372036854775807"},
        {"B", "9223372036854775807.5", ValoresExatos::kRecusado},
        {"N152", "1,005", "1.01"},
        {"N92", "21474836.474", "21474836.47"},
        {"N92", "21474836.475", ValoresExatos::kRecusado},
        {"N183", "281470681677825.0005", "281470681677825.001"},
    };
    int id = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + " <- " + c.texto);
        ++id;
        modData::Gravacao g(banco->db());
        ASSERT_TRUE(g.prepare(QStringLiteral("INSERT INTO EX_COLUNAS (ID, %1) VALUES (?, ?)").arg(QLatin1String(c.coluna))));
        g.addBindValue(id);
        g.addBindValue(QString::fromLatin1(c.texto));
        const bool gravou = g.exec();
        const QString guardado =
            Guardado(banco->db(), QStringLiteral("EX_COLUNAS"), QLatin1String(c.coluna), QStringLiteral("ID=%1").arg(id));
        if (c.guardado == ValoresExatos::kRecusado) {
            EXPECT_FALSE(gravou) << "stored " << guardado.toStdString();
            EXPECT_EQ(guardado, QStringLiteral("(no row)"));
        } else {
            EXPECT_TRUE(gravou) << g.lastError().text().toStdString();
            EXPECT_EQ(guardado, QString::fromLatin1(c.guardado));
        }
    }
}

TEST_F(ExatidaoDados, ExecutaSQLComValores)
{
    Confere(
        [&](int id, const QString& coluna, const QVariant& valor) {
            return ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EX_COLUNAS (ID, %1) VALUES (?, ?)").arg(coluna),
                              {id, valor});
        },
        false);
}

TEST_F(ExatidaoDados, RecordsetLinhaNovaELinhaAlterada)
{
    Confere(
        [&](int id, const QString& coluna, const QVariant& valor) {
            Recordset rs;
            EXPECT_TRUE(rs.Open(QStringLiteral("SELECT * FROM EX_COLUNAS")));
            rs.AddNew();
            rs.SetValor(QStringLiteral("ID"), id);
            rs.SetValor(coluna, valor);
            const bool ok = rs.Update();
            if (!ok)
                rs.CancelUpdate();
            return ok;
        },
        false);
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM EX_COLUNAS")));
    Confere(
        [&](int id, const QString& coluna, const QVariant& valor) {
            Recordset rs;
            EXPECT_TRUE(rs.Open(QStringLiteral("SELECT * FROM EX_COLUNAS WHERE ID=%1").arg(id)));
            rs.SetValor(coluna, valor);
            const bool ok = rs.Update();
            if (!ok)
                rs.CancelUpdate();
            return ok;
        },
        true);
}

// A number the Recordset wrote is found again when the same column changes once more:
// the row's check compares the stored value with the one the first change wrote,
// rounded the same way.
TEST_F(ExatidaoDados, RecordsetAlteraDeNovoOQueGravou)
{
    struct Mudanca {
        const char* coluna;
        double primeiro, segundo;
        const char* guardado;
    };
    const Mudanca casos[] = {{"N152", 1.005, 2.5, "2.50"},
                             {"N92", -1.005, 3.125, "3.13"},
                             {"N183", 1.0005, 281470681677825.0, "281470681677825.000"},
                             {"N183", 9000000000000.125, -0.0005, "-0.001"}};
    int id = 0;
    for (const Mudanca& c : casos) {
        SCOPED_TRACE(c.coluna);
        ++id;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EX_COLUNAS (ID) VALUES (%1)").arg(id)));
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM EX_COLUNAS WHERE ID=%1").arg(id)));
        rs.SetValor(QString::fromLatin1(c.coluna), c.primeiro);
        ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
        rs.SetValor(QString::fromLatin1(c.coluna), c.segundo);
        ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
        EXPECT_EQ(Guardado(banco->db(), QStringLiteral("EX_COLUNAS"), QString::fromLatin1(c.coluna),
                           QStringLiteral("ID=%1").arg(id)),
                  QString::fromLatin1(c.guardado));
    }
}

// A whole number past its column's range in a condition is refused: it never wraps into
// another row's key.
TEST_F(ExatidaoDados, CondicaoComNumeroForaDaFaixa)
{
    for (int id : {1, 2})
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EX_COLUNAS (ID, S) VALUES (%1, 0)").arg(id)));
    struct Condicao {
        const char* sql;
        QVariant valor;
    };
    const Condicao casos[] = {
        {"DELETE FROM EX_COLUNAS WHERE ID=?", QVariant(qlonglong(4294967297))},  // 2^32 + 1
        {"UPDATE EX_COLUNAS SET S=1 WHERE ID=?", QVariant(qlonglong(-4294967294))},
        {"DELETE FROM EX_COLUNAS WHERE ID=?", 4294967298.0},
    };
    for (const Condicao& c : casos) {
        SCOPED_TRACE(c.sql);
        modData::Gravacao g(banco->db());
        ASSERT_TRUE(g.prepare(QString::fromLatin1(c.sql)));
        g.addBindValue(c.valor);
        EXPECT_FALSE(g.exec());
        EXPECT_EQ(ClassificaErro(g.lastError()), TipoErroBanco::Truncamento) << g.lastError().text().toStdString();
    }
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, S FROM EX_COLUNAS ORDER BY ID")));
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString() + u':' + q.value(1).toString();
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("1:0"), QStringLiteral("2:0")}));
}

// An unsigned 64-bit number past the signed range is refused like any other number past
// its column, never wrapped (2^64 - 1 stored as -1, 2^63 as -2^63).
TEST_F(ExatidaoDados, SemSinalForaDaFaixaRecusado)
{
    for (const quint64 v : {std::numeric_limits<quint64>::max(), quint64(1) << 63}) {
        SCOPED_TRACE(v);
        modData::Gravacao g(banco->db());
        ASSERT_TRUE(g.prepare(QStringLiteral("INSERT INTO EX_COLUNAS (ID, B) VALUES (1, ?)")));
        g.addBindValue(QVariant::fromValue(v));
        EXPECT_FALSE(g.exec());
        EXPECT_EQ(Guardado(banco->db(), QStringLiteral("EX_COLUNAS"), QStringLiteral("B"), QStringLiteral("ID=1")),
                  QStringLiteral("(no row)"));
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM EX_COLUNAS")));
    }
}

// A double in a DOUBLE PRECISION column keeps every bit, whatever its size.
TEST_F(ExatidaoDados, DoubleGuardadoComoE)
{
    const double valores[] = {281470681677825.0, 9000000000000.125, 4503599627370495.5, -1.0005, 1e300, 5e-324};
    int id = 0;
    for (double v : valores) {
        SCOPED_TRACE(v);
        ++id;
        modData::Gravacao g(banco->db());
        ASSERT_TRUE(g.prepare(QStringLiteral("INSERT INTO EX_COLUNAS (ID, D) VALUES (?, ?)")));
        g.addBindValue(id);
        g.addBindValue(v);
        ASSERT_TRUE(g.exec()) << g.lastError().text().toStdString();
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT D FROM EX_COLUNAS WHERE ID=%1").arg(id)) && q.next());
        EXPECT_EQ(q.value(0).toDouble(), v);
    }
}

// A statement that fails to prepare keeps its own error through exec, so the caller
// still tells a missing column from anything else.
TEST_F(ExatidaoDados, ErroDoPreparoChegaAoExec)
{
    modData::Gravacao g(banco->db());
    EXPECT_FALSE(g.prepare(QStringLiteral("UPDATE EX_COLUNAS SET NAO_HA=? WHERE ID=?")));
    g.addBindValue(1);
    g.addBindValue(1);
    EXPECT_FALSE(g.exec());
    EXPECT_EQ(ClassificaErro(g.lastError()), TipoErroBanco::ColunaDesconhecida) << g.lastError().text().toStdString();
}

// On an SQLite file the write statement is the driver's own.
TEST(ExatidaoSQLite, GravacaoNumArquivoSQLite)
{
    QTemporaryDir pasta;
    const QString nome = QStringLiteral("exatidao-sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(pasta.filePath(QStringLiteral("t.db")));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, V REAL, N TEXT)")));
        modData::Gravacao g(db);
        EXPECT_FALSE(g.nativa());
        ASSERT_TRUE(g.prepare(QStringLiteral("INSERT INTO T (ID, V, N) VALUES (:id, :v, :n)")));
        for (int id : {1, 2}) {
            g.bindValue(QStringLiteral(":id"), id);
            g.bindValue(QStringLiteral(":v"), 281470681677825.0 + id);
            g.bindValue(QStringLiteral(":n"), QStringLiteral("n%1").arg(id));
            ASSERT_TRUE(g.exec()) << g.lastError().text().toStdString();
        }
        ASSERT_TRUE(g.prepare(QStringLiteral("UPDATE T SET N=? WHERE ID>?")));
        g.addBindValue(QStringLiteral("x"));
        g.addBindValue(0);
        ASSERT_TRUE(g.exec());
        EXPECT_EQ(g.numRowsAffected(), 2);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT SUM(V), GROUP_CONCAT(N) FROM T")) && q.next());
        EXPECT_EQ(q.value(0).toDouble(), 2 * 281470681677825.0 + 3);
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("x,x"));
    }
    QSqlDatabase::removeDatabase(nome);
}

// The text import: each number cut to two decimals as its text says (with the fifteen
// significant digits the import's reading keeps), stored exactly; a line whose number the
// column cannot hold is reported and, ignored, leaves the others.
TEST_F(ExatidaoDados, ImportaTextoGuardaOsDecimaisDoArquivo)
{
    struct Linha {
        const char* campo;     // VR as the file holds it
        const char* guardado;  // VR stored; kRecusado: the line refused
    };
    const Linha linhas[] = {
        {"281470681677825", "281470681677825.00"},
        {"9000000000000.125", "9000000000000.12"},
        {"-9000000000000.125", "-9000000000000.12"},
        {"4503599627370495.5", "4503599627370500.00"},
        {"-4503599627370495,5", "-4503599627370500.00"},
        {"123456789012.345", "123456789012.34"},
        {"0,29", "0.29"},
        {"92233720368547758", ValoresExatos::kRecusado},
        {"-1e17", ValoresExatos::kRecusado},
    };
    QString texto = QStringLiteral("cabecalho\r\n");
    int recusadas = 0;
    for (int i = 0; i < int(std::size(linhas)); ++i) {
        texto += QStringLiteral("01/03/2024 10:%1:00;01;60;%2;1;1;1;1;1;1;1;1\r\n")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(QString::fromLatin1(linhas[i].campo));
        recusadas += linhas[i].guardado == ValoresExatos::kRecusado ? 1 : 0;
    }
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("medidas.txt"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ParaCp1252(texto));
    }
    dialogos->defineSemRoteiro(Dialogos::Ignorar);
    ImportaTxtKestrom(arquivo, 7);
    EXPECT_EQ(dialogos->mostradas().size(), recusadas);
    for (int i = 0; i < int(std::size(linhas)); ++i) {
        SCOPED_TRACE(linhas[i].campo);
        const QString guardado =
            Guardado(banco->db(), QStringLiteral("MEDIDAS"), QStringLiteral("VR"),
                     QStringLiteral("COD_EQUIP=7 AND DATA='2024-03-01 10:%1:00'").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(guardado, linhas[i].guardado ? QString::fromLatin1(linhas[i].guardado) : QStringLiteral("(no row)"));
    }
}

// Flows are rounded in decimal at their column's six decimals, from the shortest text of
// the volume's rise / 3600: a rise of 9.22·10^15 in an hour gives 2561111111111.111300,
// where the double times 10^6 would end in binary noise.
TEST_F(ExatidaoDados, VazaoGuardadaComSeisDecimais)
{
    const char* volumes[] = {"9220000000000000.000", "1.800", "12345678901.234", "4.500"};
    const char* vazoes[] = {"2561111111111.111300", "0.000500", "3429355.250343", "0.001250"};
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,"
                                                       "VOLUME_3,VOLUME_4) VALUES (3,'','2024-06-15 10:00',0,0,0,0)")));
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,"
                                                       "VOLUME_3,VOLUME_4) VALUES (3,'','2024-06-15 11:00',%1,%2,%3,%4)")
                                            .arg(QString::fromLatin1(volumes[0]), QString::fromLatin1(volumes[1]),
                                                 QString::fromLatin1(volumes[2]), QString::fromLatin1(volumes[3]))));
    ProcessaVazao(3, false);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(volumes[k]);
        EXPECT_EQ(Guardado(banco->db(), QStringLiteral("MOV_ED"), QStringLiteral("VAZAO_%1").arg(k + 1),
                           QStringLiteral("COD_EQUIP=3 AND DATA='2024-06-15 11:00'")),
                  QString::fromLatin1(vazoes[k]));
    }
}

}  // namespace
