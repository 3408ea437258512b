// Paged recordsets over register tables of a real embedded database: navigation over more
// rows than the pages kept hold (so pages are dropped and read again), bookmarks after
// that, server-side sorting, the count, searches, an empty result, refused writes, rows
// added by another attachment, two equipment in one table, and what a page costs the
// engine wherever it lies in an equipment's history.
#include "BancoTeste.h"
#include "ContagemMotor.h"
#include "PaginasGuardadas.h"
#include "Dialeto.h"
#include "OutraEstacao.h"
#include "FormatoGrade.h"
#include "Recordset.h"

#include <QSqlQuery>
#include <functional>

namespace {

constexpr int kPagina = Recordset::kLinhasPorPagina;
constexpr int kPaginas = Recordset::kPaginasGuardadas;
constexpr int kInstantes = 1500;  // two codes each: 3000 rows of equipment 1, more than the pages kept hold
constexpr int kLinhas = 2 * kInstantes;

QString ChaveLinha(const QVariant& eq, const QVariant& data, const QVariant& codigo)
{
    return QStringLiteral("%1|%2|%3").arg(eq.toInt()).arg(data.toDateTime().toString(Qt::ISODate), codigo.toString());
}

QString ChaveAtual(const Recordset& rs)
{
    return ChaveLinha(rs.Valor(QStringLiteral("COD_EQUIP")), rs.Valor(QStringLiteral("DATA")),
                      rs.Valor(QStringLiteral("CODIGO")));
}

class RecordsetPaginado : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // two codes an instant, every 15 minutes from 2024-03-01 22:00; TP the row's place;
        // VR with repeated values and Nulls, so a sort by VR has ties and Nulls to place
        for (const auto& [eq, instantes] : {std::pair{1, kInstantes}, std::pair{2, 25}})
            ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral(
                "EXECUTE BLOCK AS DECLARE K INTEGER = 0; DECLARE C INTEGER; DECLARE N INTEGER; BEGIN "
                "WHILE (K < %2) DO BEGIN C = 1; WHILE (C <= 2) DO BEGIN N = 2 * K + C - 1; "
                "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, VR) VALUES (%1, 'C1', "
                "DATEADD(15 * :K MINUTE TO TIMESTAMP '2024-03-01 22:00:00'), '0' || :C, :N, "
                "IIF(MOD(:N, 50) = 0, NULL, MOD(:N * 37, 101))); "
                "C = C + 1; END K = K + 1; END END").arg(eq).arg(instantes)));
    }

    // The keys in an order, as the engine gives them.
    QStringList Referencia(int eq, const QString& ordem = QStringLiteral("COD_EQUIP, DATA, CODIGO"))
    {
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT COD_EQUIP, DATA, CODIGO FROM MEDIDAS WHERE COD_EQUIP = ? ORDER BY ") + ordem);
        q.addBindValue(eq);
        EXPECT_TRUE(q.exec());
        QStringList chaves;
        while (q.next())
            chaves << ChaveLinha(q.value(0), q.value(1), q.value(2));
        return chaves;
    }

    void Abre(Recordset& rs, int eq = 1, const QString& ordem = {})
    {
        ASSERT_TRUE(rs.OpenPaginado(banco->db(), QStringLiteral("MEDIDAS"), QStringLiteral("COD_EQUIP = ?"),
                                    QVariantList{eq}, ordem))
            << rs.UltimoErro().text().toStdString();
    }

    static QStringList Frente(Recordset& rs)
    {
        QStringList c;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            c << ChaveAtual(rs);
        return c;
    }
    static QStringList Tras(Recordset& rs)
    {
        QStringList c;
        for (rs.MoveLast(); !rs.Bof(); rs.MovePrevious())
            c.prepend(ChaveAtual(rs));
        return c;
    }
};

struct CasoNavegacao {
    const char* nome;
    std::function<void(Recordset&)> passos;
    qint64 posicao;  // 1-based place expected at the end
};
void PrintTo(const CasoNavegacao& c, std::ostream* os) { *os << c.nome; }


class NavegacaoPaginada : public RecordsetPaginado, public ::testing::WithParamInterface<CasoNavegacao>
{
};

TEST_P(NavegacaoPaginada, ChegaNaLinhaCerta)
{
    const QStringList ref = Referencia(1);
    ASSERT_EQ(ref.size(), kLinhas);
    Recordset rs;
    Abre(rs);
    GetParam().passos(rs);
    ASSERT_FALSE(rs.Bof());
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(ChaveAtual(rs), ref.value(int(GetParam().posicao - 1)));
    EXPECT_EQ(rs.AbsolutePosition(), GetParam().posicao);
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
}

// Steps across more pages than are kept, so the page a bookmark names has left memory.
void AtravessaPaginas(Recordset& rs, int direcao)
{
    for (int i = 0; i <= kPaginas; ++i)
        rs.Move(direcao * kPagina);
}

const CasoNavegacao kNavegacao[] = {
    {"Primeira", [](Recordset& rs) { rs.MoveFirst(); }, 1},
    {"Ultima", [](Recordset& rs) { rs.MoveLast(); }, kLinhas},
    {"ProximaAtravessaPagina", [](Recordset& rs) { rs.MoveFirst(); rs.Move(kPagina - 1); rs.MoveNext(); }, kPagina + 1},
    {"AnterioresDesdeAUltima",
     [](Recordset& rs) { rs.MoveLast(); for (int i = 0; i < kPagina + 10; ++i) rs.MovePrevious(); }, kLinhas - kPagina - 10},
    {"SaltoAdianteEVolta", [](Recordset& rs) { rs.MoveFirst(); rs.Move(2500); rs.Move(-1000); }, 1501},
    {"DaUltimaAtePrimeira", [](Recordset& rs) { rs.MoveLast(); rs.Move(-(kLinhas - 1)); }, 1},
    {"EofEVolta", [](Recordset& rs) { rs.MoveLast(); rs.MoveNext(); rs.MovePrevious(); }, kLinhas},
    {"BofEAdiante", [](Recordset& rs) { rs.MoveFirst(); rs.MovePrevious(); rs.MoveNext(); }, 1},
    {"SaltoDoBofPeloMeio", [](Recordset& rs) { rs.MoveFirst(); rs.MovePrevious(); rs.Move(2000); }, 2000},
    {"MarcaDepoisDeSairDaMemoria",
     [](Recordset& rs) {
         rs.MoveFirst();
         rs.Move(41);
         const Recordset::Bookmark m = rs.bookmark();
         AtravessaPaginas(rs, +1);
         ASSERT_TRUE(rs.IrPara(m));
     },
     42},
    {"MarcaLidaDoFim",
     [](Recordset& rs) {
         rs.MoveLast();
         rs.Move(-3);
         const Recordset::Bookmark m = rs.bookmark();
         AtravessaPaginas(rs, -1);
         ASSERT_TRUE(rs.IrPara(m));
     },
     kLinhas - 3},
    {"ContagemDepoisDoFim",
     [](Recordset& rs) {
         rs.MoveLast();
         rs.Move(-10);
         ASSERT_EQ(rs.RecordCount(), kLinhas);
         rs.Move(5);
     },
     kLinhas - 5},
};

INSTANTIATE_TEST_SUITE_P(Casos, NavegacaoPaginada, ::testing::ValuesIn(kNavegacao),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(RecordsetPaginado, PercorreNosDoisSentidosComPoucasPaginas)
{
    const QStringList ref = Referencia(1);
    Recordset rs;
    Abre(rs);
    EXPECT_TRUE(rs.Paginado());
    EXPECT_EQ(Frente(rs), ref);
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
    EXPECT_EQ(Tras(rs), ref);
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
}

TEST_F(RecordsetPaginado, MarcaDaLinhaEValorDaMarcaSemMover)
{
    const QStringList ref = Referencia(1);
    Recordset rs;
    Abre(rs);
    rs.MoveFirst();
    rs.Move(3);
    const int data = rs.IndiceCampo(QStringLiteral("DATA"));
    const int codigo = rs.IndiceCampo(QStringLiteral("CODIGO"));
    QList<Recordset::Bookmark> marcas;
    const QList<qint64> linhas{0, 1500, kLinhas - 1, kPagina - 1, kPagina, kLinhas - 2};
    for (qint64 linha : linhas) {
        const Recordset::Bookmark m = rs.MarcaDaLinha(linha);
        ASSERT_GE(m, 0) << linha;
        marcas << m;
        EXPECT_EQ(ChaveLinha(1, rs.ValorDaMarca(m, data), rs.ValorDaMarca(m, codigo)), ref[int(linha)]) << linha;
    }
    EXPECT_EQ(rs.MarcaDaLinha(kLinhas), -1);
    EXPECT_EQ(rs.AbsolutePosition(), 4);  // painting rows never moves
    // every bookmark still names its row after its page went
    AtravessaPaginas(rs, +1);
    for (int i = 0; i < marcas.size(); ++i)
        EXPECT_EQ(ChaveLinha(1, rs.ValorDaMarca(marcas[i], data), rs.ValorDaMarca(marcas[i], codigo)),
                  ref[int(linhas[i])]);
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
}

struct CasoOrdem {
    const char* nome;
    QString sort;    // as the grid asks it
    QString ordem;   // the engine's order for the reference
};
void PrintTo(const CasoOrdem& c, std::ostream* os) { *os << c.nome; }


class OrdemPaginada : public RecordsetPaginado, public ::testing::WithParamInterface<CasoOrdem>
{
};

TEST_P(OrdemPaginada, OrdenaNoServidorEVolta)
{
    Recordset rs;
    Abre(rs);
    rs.MoveFirst();
    rs.Move(10);
    const QString atual = ChaveAtual(rs);
    ASSERT_TRUE(rs.Sort(GetParam().sort));
    EXPECT_EQ(ChaveAtual(rs), atual);  // the current row stays current
    const QStringList ref = Referencia(1, GetParam().ordem);
    EXPECT_EQ(rs.AbsolutePosition(), ref.indexOf(atual) + 1);
    EXPECT_EQ(Frente(rs), ref);
    EXPECT_EQ(Tras(rs), ref);
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
    ASSERT_TRUE(rs.Sort(QString()));
    EXPECT_EQ(Frente(rs), Referencia(1));
}

const CasoOrdem kOrdens[] = {
    {"ColunaComNulosSubindo", QStringLiteral("VR"), QStringLiteral("VR, COD_EQUIP, DATA, CODIGO")},
    {"ColunaComNulosDescendo", QStringLiteral("VR DESC"), QStringLiteral("VR DESC, COD_EQUIP, DATA, CODIGO")},
    {"DataDescendo", QStringLiteral("DATA DESC"), QStringLiteral("DATA DESC, COD_EQUIP, CODIGO")},
    {"CodigoEData", QStringLiteral("CODIGO DESC, DATA"), QStringLiteral("CODIGO DESC, DATA, COD_EQUIP")},
};

INSTANTIATE_TEST_SUITE_P(Casos, OrdemPaginada, ::testing::ValuesIn(kOrdens),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(RecordsetPaginado, OrdemDesconhecidaRecusada)
{
    Recordset rs;
    Abre(rs);
    EXPECT_FALSE(rs.Sort(QStringLiteral("NAO_EXISTE")));
    EXPECT_FALSE(rs.Sort(QStringLiteral("VR; DROP TABLE MEDIDAS")));
    Recordset outro;
    EXPECT_FALSE(outro.OpenPaginado(banco->db(), QStringLiteral("MEDIDAS"), QString(), {},
                                    QStringLiteral("DATA DESC, (SELECT 1 FROM RDB$DATABASE)")));
    EXPECT_FALSE(outro.OpenPaginado(banco->db(), QStringLiteral("NAO_EXISTE"), QString(), {}));
    EXPECT_FALSE(outro.IsOpen());
}

TEST_F(RecordsetPaginado, ContagemSoQuandoPedida)
{
    Recordset rs;
    Abre(rs);
    // the first rows show without the count
    EXPECT_FALSE(rs.FimConhecido());
    EXPECT_LT(rs.LinhasConhecidas(), kLinhas);
    EXPECT_EQ(rs.RecordCount(), kLinhas);
    EXPECT_TRUE(rs.FimConhecido());
    EXPECT_EQ(rs.LinhasConhecidas(), kLinhas);
}

struct CasoBusca {
    const char* nome;
    bool paraFrente;
    std::function<void(Recordset&)> antes;
    Recordset::Operador op;
    int tp;
    int esperado;  // TP of the row found, -1 none
};
void PrintTo(const CasoBusca& c, std::ostream* os) { *os << c.nome; }


class BuscaPaginada : public RecordsetPaginado, public ::testing::WithParamInterface<CasoBusca>
{
};

TEST_P(BuscaPaginada, AchaSemGuardarTudo)
{
    const CasoBusca& c = GetParam();
    Recordset rs;
    Abre(rs);
    c.antes(rs);
    const bool achou = rs.Find(Recordset::Criterio(QStringLiteral("TP"), c.op, c.tp), c.paraFrente, false);
    EXPECT_EQ(achou, c.esperado >= 0);
    if (c.esperado >= 0) {
        EXPECT_EQ(rs.Valor(QStringLiteral("TP")).toInt(), c.esperado);
        EXPECT_EQ(rs.AbsolutePosition(), c.esperado + 1);
    } else {
        EXPECT_TRUE(c.paraFrente ? rs.Eof() : rs.Bof());
    }
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
}

const CasoBusca kBuscas[] = {
    {"AdianteDoInicio", true, [](Recordset& rs) { rs.MoveFirst(); }, Recordset::Operador::Igual, 250, 250},
    {"AdianteDoMeio", true, [](Recordset& rs) { rs.MoveFirst(); rs.Move(100); }, Recordset::Operador::Menor, 50, -1},
    {"AtrasDoEof", false, [](Recordset& rs) { rs.MoveLast(); rs.MoveNext(); }, Recordset::Operador::Menor, 10, 9},
    {"AtrasDoFim", false, [](Recordset& rs) { rs.MoveLast(); }, Recordset::Operador::Maior, 4000, -1},
    {"AtrasDoMeio", false, [](Recordset& rs) { rs.MoveFirst(); rs.Move(200); }, Recordset::Operador::MenorIgual, 33, 33},
};

INSTANTIATE_TEST_SUITE_P(Casos, BuscaPaginada, ::testing::ValuesIn(kBuscas),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(RecordsetPaginado, ResultadoVazio)
{
    Recordset rs;
    Abre(rs, 99);
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_TRUE(rs.Vazio());
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.bookmark(), -1);
    EXPECT_EQ(rs.MarcaDaLinha(0), -1);
    rs.MoveLast();
    EXPECT_TRUE(rs.Eof());
    rs.MoveNext();
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.AbsolutePosition(), -1);
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_FALSE(rs.Find(Recordset::Criterio(QStringLiteral("TP"), Recordset::Operador::Nulo)));
}

TEST_F(RecordsetPaginado, EscritasRecusadas)
{
    Recordset rs;
    Abre(rs);
    rs.MoveFirst();
    rs.Move(5);
    const QString antes = ChaveAtual(rs);
    EXPECT_FALSE(rs.SetValor(QStringLiteral("TP"), 9999));
    EXPECT_TRUE(rs.UltimoErro().isValid());
    EXPECT_EQ(rs.EstadoEdicao(), Recordset::Estado::Navegando);
    EXPECT_FALSE(rs.Update());
    rs.AddNew();
    EXPECT_EQ(rs.EstadoEdicao(), Recordset::Estado::Navegando);
    EXPECT_FALSE(rs.Delete());
    EXPECT_EQ(ChaveAtual(rs), antes);
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(TP) FROM MEDIDAS WHERE COD_EQUIP = 1")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), kLinhas);
    EXPECT_EQ(q.value(1).toInt(), (kLinhas - 1) * kLinhas / 2);
}

TEST_F(RecordsetPaginado, LinhaDeOutraEstacaoDepoisDeAbrir)
{
    Recordset rs;
    Abre(rs);
    rs.MoveFirst();
    {
        OutraEstacao outra(banco->caminho(),
                           {QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP) "
                                           "VALUES (1, 'C1', '2030-01-01 00:00:00', '01', 5000)")},
                           true, 0);
        ASSERT_TRUE(outra.ok());
    }
    // a later page shows it, and the count is what the engine counts now
    const QStringList todas = Frente(rs);
    EXPECT_EQ(todas.size(), kLinhas + 1);
    EXPECT_EQ(todas.last(), ChaveLinha(1, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), QStringLiteral("01")));
    EXPECT_EQ(rs.RecordCount(), kLinhas + 1);
}

TEST_F(RecordsetPaginado, SoAsLinhasDoEquipamentoEscolhido)
{
    for (int eq : {1, 2}) {
        Recordset rs;
        Abre(rs, eq, QStringLiteral("DATA DESC"));
        const QStringList ref = Referencia(eq, QStringLiteral("DATA DESC, COD_EQUIP, CODIGO"));
        EXPECT_EQ(ref.size(), eq == 1 ? kLinhas : 50);
        EXPECT_EQ(Frente(rs), ref) << eq;
        EXPECT_EQ(Tras(rs), ref) << eq;
        EXPECT_EQ(rs.RecordCount(), ref.size());
    }
}

// The query windows give a period on DATA: the reads after and before a row bound the
// same column, and every row of the period must still come, in both directions.
TEST_F(RecordsetPaginado, PeriodoNaCondicao)
{
    const QDateTime de(QDate(2024, 3, 2), QTime(1, 30)), ate(QDate(2024, 3, 5), QTime(20, 15));
    QSqlQuery q(banco->db());
    q.prepare(QStringLiteral("SELECT COD_EQUIP, DATA, CODIGO FROM MEDIDAS WHERE COD_EQUIP = ? AND DATA BETWEEN ? AND ? "
                             "ORDER BY DATA DESC, CODIGO DESC"));
    q.addBindValue(1);
    q.addBindValue(de);
    q.addBindValue(ate);
    ASSERT_TRUE(q.exec());
    QStringList ref;
    while (q.next())
        ref << ChaveLinha(q.value(0), q.value(1), q.value(2));
    ASSERT_EQ(ref.size(), 2 * (3 * 96 + 18 * 4 + 4));
    for (const QString& ordem : {QStringLiteral("DATA DESC, CODIGO DESC"), QString()}) {
        Recordset rs;
        ASSERT_TRUE(rs.OpenPaginado(banco->db(), QStringLiteral("MEDIDAS"),
                                    QStringLiteral("COD_EQUIP = ? AND DATA BETWEEN ? AND ?"), QVariantList{1, de, ate},
                                    ordem));
        QStringList esperado = ref;
        if (ordem.isEmpty())
            std::reverse(esperado.begin(), esperado.end());
        EXPECT_EQ(Frente(rs), esperado) << ordem.toStdString();
        EXPECT_EQ(Tras(rs), esperado) << ordem.toStdString();
        rs.MoveFirst();
        rs.Move(kPagina + 40);
        const Recordset::Bookmark m = rs.bookmark();
        rs.MoveLast();
        rs.MoveFirst();
        ASSERT_TRUE(rs.IrPara(m));
        EXPECT_EQ(rs.AbsolutePosition(), kPagina + 41);
        EXPECT_EQ(ChaveAtual(rs), esperado[kPagina + 40]);
    }
}

TEST_F(RecordsetPaginado, FiltroGuardaMarcasNaoLinhas)
{
    Recordset rs;
    Abre(rs);
    rs.Filter(Recordset::Criterio(QStringLiteral("TP"), Recordset::Operador::Menor, 20));
    EXPECT_TRUE(rs.Filtrado());
    EXPECT_EQ(rs.RecordCount(), 20);
    const QStringList ref = Referencia(1).mid(0, 20);
    EXPECT_EQ(Frente(rs), ref);
    EXPECT_EQ(Tras(rs), ref);
    EXPECT_EQ(ChaveLinha(1, rs.ValorDaMarca(rs.MarcaDaLinha(19), rs.IndiceCampo(QStringLiteral("DATA"))),
                         rs.ValorDaMarca(rs.MarcaDaLinha(19), rs.IndiceCampo(QStringLiteral("CODIGO")))),
              ref.last());
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
    rs.Filter({});
    EXPECT_EQ(rs.RecordCount(), kLinhas);
}

// The grid tools' walk (total, export) over the pages: every row from the first, in
// order, and the grid's row is where it was afterwards.
TEST_F(RecordsetPaginado, PercursoDaGradeVoltaALinha)
{
    const QStringList ref = Referencia(1);
    Recordset rs;
    Abre(rs);
    rs.MoveFirst();
    rs.Move(2);
    QStringList vistas;
    EXPECT_EQ(PercorreLinhas(rs,
                             [&](qint64) {
                                 vistas << ChaveAtual(rs);
                                 return true;
                             }),
              ref.size());
    EXPECT_EQ(vistas, ref);
    EXPECT_TRUE(rs.Paginado());
    EXPECT_EQ(ChaveAtual(rs), ref[2]);
    EXPECT_EQ(rs.AbsolutePosition(), 3);
}

// A page of a query window's rows (the equipment and a period, as the window asks them)
// costs the engine the same wherever the period lies in the equipment's history: the rows
// of the pages read, through an index walked from where each page starts. The engine's own
// plan of every statement the recordset prepared reads no table through and gathers no
// second index beside the one it walks (one on the equipment alone would bring every
// entry of the equipment's history).
struct CasoPagina {
    const char* nome;
    QDateTime de;   // two days from here
    QString ordem;  // as the window opens them
};
void PrintTo(const CasoPagina& c, std::ostream* os) { *os << c.nome; }

class PaginaNoHistorico : public RecordsetPaginado, public ::testing::WithParamInterface<CasoPagina>
{
};

TEST_P(PaginaNoHistorico, LeSoAsLinhasDasPaginas)
{
    const CasoPagina& c = GetParam();
    QSqlDatabase db = banco->db();
    RecalculaEstatisticas(db);
    Recordset rs;
    ASSERT_TRUE(rs.OpenPaginado(db, QStringLiteral("MEDIDAS"), QStringLiteral("COD_EQUIP=? AND DATA>=? AND DATA<=?"),
                                {1, c.de, c.de.addDays(2).addMSecs(-1)}, c.ordem))
        << rs.UltimoErro().text().toStdString();
    const ContagemMotor antes(db);
    // the last page, and the page before it
    rs.MoveLast();
    for (int i = 0; i < kPagina + 1; ++i)
        rs.MovePrevious();
    ASSERT_FALSE(rs.Bof());
    const LeiturasTabela l = antes.desde(QStringLiteral("MEDIDAS"));
    EXPECT_EQ(rs.AbsolutePosition(), 2 * 192 - kPagina - 1);  // (the count, asked now, reads the period)
    EXPECT_EQ(l.naturais, 0) << l;
    // an order no index walks in full reads a page's rows twice: to find its last row, then sorted
    EXPECT_LE(l.porIndice, 2 * 2 * kPagina + 8) << l;
    int vistos = 0;
    for (const QString& sql : ComandosPreparados(db)) {
        if (!sql.contains(QLatin1String("FROM MEDIDAS")))
            continue;
        ++vistos;
        const QString plano = PlanoDoMotor(db, sql);
        EXPECT_FALSE(plano.contains(QLatin1String("NATURAL"))) << plano.toStdString() << "\n" << sql.toStdString();
        EXPECT_FALSE(plano.contains(QLatin1String("IX_MEDIDAS_EQ_CLIENTE"))) << plano.toStdString() << "\n"
                                                                           << sql.toStdString();
    }
    EXPECT_GT(vistos, 0);
}

const CasoPagina kPaginasNoHistorico[] = {
    {"DoInicio", QDateTime(QDate(2024, 3, 2), QTime(0, 0)), {}},
    {"DoFim", QDateTime(QDate(2024, 3, 15), QTime(0, 0)), {}},
    {"DoInicioDescendo", QDateTime(QDate(2024, 3, 2), QTime(0, 0)), QStringLiteral("DATA DESC, CODIGO DESC")},
    {"DoInicioDataDescendoCodigoSubindo", QDateTime(QDate(2024, 3, 2), QTime(0, 0)), QStringLiteral("DATA DESC")},
};

INSTANTIATE_TEST_SUITE_P(Casos, PaginaNoHistorico, ::testing::ValuesIn(kPaginasNoHistorico),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
