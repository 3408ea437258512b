// The plain grid and the grid tools over a paged recordset on a real embedded database:
// the first rows show without the count, the view grows as pages are read, and total,
// export, search and sorting by a heading walk the pages without holding them all.
#include "BancoTeste.h"
#include "PaginasGuardadas.h"
#include "Dialeto.h"
#include "FerramentasGrade.h"
#include "GradeTabela.h"
#include "OrdemGrade.h"
#include "PesquisaRegistro.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"

#include <QBuffer>
#include <QScrollBar>
#include <QSqlQuery>
#include <functional>

namespace {

// The limits come from Recordset itself, so the memory checks follow any change of page size or of
// the number of pages kept.
constexpr int kPagina = Recordset::kLinhasPorPagina;
constexpr int kPaginas = Recordset::kPaginasGuardadas;
constexpr int kLinhas = 3000;  // of equipment 1: more than the pages kept hold

class GradePaginada : public TesteComBanco
{
protected:
    // The rows are 15 minutes apart and TP counts from 0, so for equipment 1 TP equals the
    // zero-based row index; most cases rely on this. VR is null on every 40th row and otherwise TP
    // * 37 mod 101, for example 74 for TP 2, which leaves many equal values for the sorting case.
    void SetUp() override
    {
        TesteComBanco::SetUp();
        RegistroLocal::instala(&registro);
        // rows made by the server: kLinhas of equipment 1, 30 of equipment 2
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER; DECLARE E INTEGER; BEGIN "
            "E = 1; WHILE (E <= 2) DO BEGIN I = 0; "
            "WHILE (I < IIF(E = 1, %1, 30)) DO BEGIN "
            "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, VR) VALUES (:E, 'C1', "
            "DATEADD(15 * :I MINUTE TO TIMESTAMP '2024-05-01 00:00:00'), '01', :I, IIF(MOD(:I, 40) = 0, NULL, MOD(:I * 37, 101))); "
            "I = I + 1; END E = E + 1; END END").arg(kLinhas)));
        // The filter value is bound as a parameter. The 30 rows of equipment 2 must never show up
        // in a count, total or search.
        ASSERT_TRUE(rs.OpenPaginado(banco->db(), QStringLiteral("MEDIDAS"), QStringLiteral("COD_EQUIP = ?"),
                                    QVariantList{1}))
            << rs.UltimoErro().text().toStdString();
        grade.resize(600, 300);
        grade.defineDados(&rs);
    }
    void TearDown() override
    {
        // Taken apart in reverse: the grid lets go of the recordset before it closes, and the
        // recordset closes before the base class ends the database. The settings store is
        // uninstalled while registro still exists.
        grade.defineDados(nullptr, {});
        rs.Close();
        RegistroLocal::instala(nullptr);
        TesteComBanco::TearDown();
    }
    int Coluna(const QString& campo) const { return rs.IndiceCampo(campo); }
    // Returns the first column of the first row as text. A query that fails or finds no row marks
    // the test as failed and yields an empty string.
    QString Sql(const QString& sql)
    {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toString();
    }

    Recordset rs;
    GradeTabela grade;
    RegistroMemoria registro;
};

TEST_F(GradePaginada, PrimeirasLinhasSemContagemEAVistaCresce)
{
    ASSERT_TRUE(rs.Paginado());
    QAbstractItemModel* m = grade.model();
    // the first screen shows before the count is known
    EXPECT_FALSE(rs.FimConhecido());
    EXPECT_LT(m->rowCount(), kLinhas);
    EXPECT_TRUE(m->canFetchMore({}));
    EXPECT_EQ(m->data(m->index(0, Coluna(QStringLiteral("TP")))).toInt(), 0);
    const int antes = m->rowCount();
    m->fetchMore({});
    EXPECT_GT(m->rowCount(), antes);
    // The last row loaded must carry its own index as TP, which shows that the new page joins the
    // previous one without a gap or a repeated row.
    EXPECT_EQ(m->data(m->index(m->rowCount() - 1, Coluna(QStringLiteral("TP")))).toInt(), m->rowCount() - 1);
    // going to the last row brings the whole extent
    rs.MoveLast();
    grade.MostraAtual();
    EXPECT_EQ(m->rowCount(), kLinhas);
    EXPECT_EQ(grade.currentIndex().row(), kLinhas - 1);
    EXPECT_FALSE(m->canFetchMore({}));
    // Reads an early row while the recordset stands on the last one, so the model must be able to
    // fetch any page, not just the next; the check below shows that this does not make it hold
    // everything.
    EXPECT_EQ(m->data(m->index(250, Coluna(QStringLiteral("TP")))).toInt(), 250);
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
}

TEST_F(GradePaginada, ClicarNumaLinhaMoveORecordset)
{
    grade.MostraAtual();
    QAbstractItemModel* m = grade.model();
    // Row 30 has to be in the model before it can be selected. The canFetchMore test ends the loop
    // if the data run out first.
    while (m->canFetchMore({}) && m->rowCount() < 40)
        m->fetchMore({});
    grade.setCurrentIndex(m->index(30, 0));
    // Model rows count from 0 and AbsolutePosition from 1, so row 30 is position 31.
    EXPECT_EQ(rs.AbsolutePosition(), 31);
    EXPECT_EQ(rs.Valor(QStringLiteral("TP")).toInt(), 30);
}

// One use of the grid tools: usa returns its result as text and consulta computes the same result
// in the database, so the two are compared as strings.
struct CasoFerramenta {
    const char* nome;
    std::function<QString(GradeTabela&, Recordset&)> usa;
    QString consulta;  // what the engine says the result is
};
// Lets the test framework print a case by its name. It must stay in the namespace of the type to
// be found.
void PrintTo(const CasoFerramenta& c, std::ostream* os) { *os << c.nome; }


class FerramentasSobrePaginas : public GradePaginada, public ::testing::WithParamInterface<CasoFerramenta>
{
};

TEST_P(FerramentasSobrePaginas, AndaPelasPaginasSemGuardarTudo)
{
    // Starts on record 5, where TP is 4. The Total case expects to return to this position, and
    // the search without a match must still read TP 4.
    rs.MoveFirst();
    rs.Move(4);
    EXPECT_EQ(GetParam().usa(grade, rs), Sql(GetParam().consulta));
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_TRUE(rs.Paginado());
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
}

const CasoFerramenta kFerramentas[] = {
    {"Total",
     [](GradeTabela& g, Recordset& rs) {
         const int c = rs.IndiceCampo(QStringLiteral("TP"));
         g.DefineSelecaoColunas(c, c);
         const ResultadoTotal r = SomaColuna(g, nullptr);
         EXPECT_TRUE(r.feito);
         EXPECT_EQ(rs.AbsolutePosition(), 5);  // back on the row it was on
         // The total is cut to a whole number so its text matches the engine's: 0 + 1 + ... + 2999
         // = 4498500.
         return QString::number(qint64(r.total));
     },
     QStringLiteral("SELECT SUM(TP) FROM MEDIDAS WHERE COD_EQUIP = 1")},
    {"Exportacao",
     [](GradeTabela& g, Recordset& rs) {
         const int c = rs.IndiceCampo(QStringLiteral("TP"));
         g.DefineSelecaoColunas(c, c);
         QBuffer saida;
         saida.open(QIODevice::WriteOnly);
         const ResultadoExportacao r = GravaTxt(g, saida, nullptr);
         EXPECT_FALSE(r.falhou);
         const QList<QByteArray> linhas = saida.data().split('\n');
         // header, one line per row, and the empty piece after the last line end
         EXPECT_EQ(linhas.size(), r.gravados + 2);
         // The header is piece 0, so the piece at index gravados is the last row, "2999" in
         // quotes. The export started from record 5 and still has to cover all 3000 rows.
         EXPECT_TRUE(linhas.value(int(r.gravados)).startsWith(QByteArray::number(kLinhas - 1).prepend('"').append('"')))
             << linhas.value(int(r.gravados)).toStdString();
         return QString::number(r.gravados);
     },
     QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP = 1")},
    {"PesquisaDoFim",
     [](GradeTabela&, Recordset& rs) {
         const auto c = MontaCriterio(QStringLiteral("TP"), TipoCampo::Inteiro, 2, QStringLiteral("123"));
         // The criterion is tested before it is dereferenced. Operator 2 means less than, so the
         // last match for 123 is 122.
         EXPECT_TRUE(c && Pesquisa(rs, *c, BotaoPesquisa::Ultimo));
         return rs.Valor(QStringLiteral("TP")).toString();
     },
     QStringLiteral("SELECT MAX(TP) FROM MEDIDAS WHERE COD_EQUIP = 1 AND TP < 123")},
    {"PesquisaSemAchadoFicaNaLinha",
     [](GradeTabela&, Recordset& rs) {
         // 4000 is above the highest TP, 2999, so nothing can match and the current row must not
         // change.
         const auto c = MontaCriterio(QStringLiteral("TP"), TipoCampo::Inteiro, 1, QString::number(kLinhas + 1000));
         EXPECT_FALSE(c && Pesquisa(rs, *c, BotaoPesquisa::Proximo));
         return rs.Valor(QStringLiteral("TP")).toString();
     },
     QStringLiteral("SELECT 4 FROM RDB$DATABASE")},
    {"OrdenaPeloTitulo",
     [](GradeTabela& g, Recordset& rs) {
         const int c = rs.IndiceCampo(QStringLiteral("VR"));
         g.DefineSelecaoColunas(c, c);
         OrdenaColuna(g, QStringLiteral("frmTeste"));
         OrdenaColuna(g, QStringLiteral("frmTeste"));  // and then going down
         EXPECT_EQ(rs.SortAtual().value(0).campo, QStringLiteral("VR"));
         EXPECT_TRUE(rs.SortAtual().value(0).descendente);
         EXPECT_EQ(rs.AbsolutePosition(), 1);
         QStringList tps;
         // VR 100 is the highest value and occurs many times, so the key fields decide among
         // equals: the first three rows are TP 30, 131 and 232. Without that tie-break the
         // comparison with the engine would not be stable.
         for (int i = 0; i < 3; ++i, rs.MoveNext())
             tps << QString::number(rs.Valor(QStringLiteral("TP")).toInt());
         return tps.join(u',');
     },
     QStringLiteral("SELECT LIST(CAST(TP AS INTEGER), ',') FROM (SELECT FIRST 3 TP FROM MEDIDAS WHERE COD_EQUIP = 1 "
                    "ORDER BY VR DESC, COD_EQUIP, DATA, CODIGO)")},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Casos, FerramentasSobrePaginas, ::testing::ValuesIn(kFerramentas),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
