// Paged recordsets over register tables of a real embedded database: navigation with a
// tiny page size and cache (so pages are dropped and read again), bookmarks after that,
// server-side sorting, the count, searches, an empty result, refused writes, rows added
// by another attachment and two equipment in one table.
#include "BancoTeste.h"
#include "PaginasGuardadas.h"
#include "Dialeto.h"
#include "OutraEstacao.h"
#include "FormatoGrade.h"
#include "Recordset.h"

#include <QSqlQuery>
#include <functional>

namespace {

constexpr int kPagina = 7;
constexpr int kPaginas = 3;
constexpr int kInstantes = 150;  // two codes each: 300 rows of equipment 1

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
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, VR) VALUES (?,?,?,?,?,?)"));
        const QDateTime inicio(QDate(2024, 3, 1), QTime(22, 0));
        auto insere = [&](int eq, int instantes) {
            for (int k = 0; k < instantes; ++k) {
                for (int c = 1; c <= 2; ++c) {
                    const int n = 2 * k + c - 1;
                    q.addBindValue(eq);
                    q.addBindValue(QStringLiteral("C1"));
                    q.addBindValue(inicio.addSecs(900LL * k));
                    q.addBindValue(QStringLiteral("0%1").arg(c));
                    q.addBindValue(n);
                    // repeated values and Nulls, so a sort by VR has ties and Nulls to place
                    q.addBindValue(n % 50 == 0 ? QVariant(QMetaType(QMetaType::Double)) : QVariant((n * 37) % 101));
                    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
                }
            }
        };
        insere(1, kInstantes);
        insere(2, 25);
        ASSERT_TRUE(db.commit());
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
        rs.DefinePaginas(kPagina, kPaginas);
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
    ASSERT_EQ(ref.size(), 2 * kInstantes);
    Recordset rs;
    Abre(rs);
    GetParam().passos(rs);
    ASSERT_FALSE(rs.Bof());
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(ChaveAtual(rs), ref.value(int(GetParam().posicao - 1)));
    EXPECT_EQ(rs.AbsolutePosition(), GetParam().posicao);
    EXPECT_TRUE(GuardaNoMaximo(rs, banco->db(), kPaginas, kPagina));
}

const CasoNavegacao kNavegacao[] = {
    {"Primeira", [](Recordset& rs) { rs.MoveFirst(); }, 1},
    {"Ultima", [](Recordset& rs) { rs.MoveLast(); }, 300},
    {"ProximaAtravessaPagina", [](Recordset& rs) { rs.MoveFirst(); rs.Move(6); rs.MoveNext(); }, 8},
    {"AnterioresDesdeAUltima",
     [](Recordset& rs) { rs.MoveLast(); for (int i = 0; i < 10; ++i) rs.MovePrevious(); }, 290},
    {"SaltoAdianteEVolta", [](Recordset& rs) { rs.MoveFirst(); rs.Move(250); rs.Move(-100); }, 151},
    {"DaUltimaAtePrimeira", [](Recordset& rs) { rs.MoveLast(); rs.Move(-299); }, 1},
    {"EofEVolta", [](Recordset& rs) { rs.MoveLast(); rs.MoveNext(); rs.MovePrevious(); }, 300},
    {"BofEAdiante", [](Recordset& rs) { rs.MoveFirst(); rs.MovePrevious(); rs.MoveNext(); }, 1},
    {"SaltoDoBofPeloMeio", [](Recordset& rs) { rs.MoveFirst(); rs.MovePrevious(); rs.Move(200); }, 200},
    {"MarcaDepoisDeSairDaMemoria",
     [](Recordset& rs) {
         rs.MoveFirst();
         rs.Move(41);
         const Recordset::Bookmark m = rs.bookmark();
         rs.MoveLast();
         rs.Move(-100);
         rs.MoveFirst();
         rs.Move(120);
         ASSERT_TRUE(rs.IrPara(m));
     },
     42},
    {"MarcaLidaDoFim",
     [](Recordset& rs) {
         rs.MoveLast();
         rs.Move(-3);
         const Recordset::Bookmark m = rs.bookmark();
         rs.MoveFirst();
         rs.Move(150);
         rs.Move(20);
         ASSERT_TRUE(rs.IrPara(m));
     },
     297},
    {"ContagemDepoisDoFim",
     [](Recordset& rs) {
         rs.MoveLast();
         rs.Move(-10);
         ASSERT_EQ(rs.RecordCount(), 300);
         rs.Move(5);
     },
     295},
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
    for (qint64 linha : {0, 150, 299, 6, 7, 298}) {
        const Recordset::Bookmark m = rs.MarcaDaLinha(linha);
        ASSERT_GE(m, 0) << linha;
        marcas << m;
        EXPECT_EQ(ChaveLinha(1, rs.ValorDaMarca(m, data), rs.ValorDaMarca(m, codigo)), ref[int(linha)]) << linha;
    }
    EXPECT_EQ(rs.MarcaDaLinha(300), -1);
    EXPECT_EQ(rs.AbsolutePosition(), 4);  // painting rows never moves
    // every bookmark still names its row after its page went
    const QList<qint64> linhas{0, 150, 299, 6, 7, 298};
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
    EXPECT_LT(rs.LinhasConhecidas(), 300);
    EXPECT_EQ(rs.RecordCount(), 300);
    EXPECT_TRUE(rs.FimConhecido());
    EXPECT_EQ(rs.LinhasConhecidas(), 300);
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
    {"AtrasDoFim", false, [](Recordset& rs) { rs.MoveLast(); }, Recordset::Operador::Maior, 400, -1},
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
    EXPECT_EQ(q.value(0).toInt(), 300);
    EXPECT_EQ(q.value(1).toInt(), 299 * 300 / 2);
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
    EXPECT_EQ(todas.size(), 301);
    EXPECT_EQ(todas.last(), ChaveLinha(1, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), QStringLiteral("01")));
    EXPECT_EQ(rs.RecordCount(), 301);
}

TEST_F(RecordsetPaginado, SoAsLinhasDoEquipamentoEscolhido)
{
    for (int eq : {1, 2}) {
        Recordset rs;
        Abre(rs, eq, QStringLiteral("DATA DESC"));
        const QStringList ref = Referencia(eq, QStringLiteral("DATA DESC, COD_EQUIP, CODIGO"));
        EXPECT_EQ(ref.size(), eq == 1 ? 300 : 50);
        EXPECT_EQ(Frente(rs), ref) << eq;
        EXPECT_EQ(Tras(rs), ref) << eq;
        EXPECT_EQ(rs.RecordCount(), ref.size());
    }
}

// The query windows give a period on DATA: the reads after and before a row bound the
// same column, and every row of the period must still come, in both directions.
TEST_F(RecordsetPaginado, PeriodoNaCondicao)
{
    const QDateTime de(QDate(2024, 3, 2), QTime(1, 30)), ate(QDate(2024, 3, 2), QTime(20, 15));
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
    ASSERT_EQ(ref.size(), 2 * (18 * 4 + 4));
    for (const QString& ordem : {QStringLiteral("DATA DESC, CODIGO DESC"), QString()}) {
        Recordset rs;
        ASSERT_TRUE(rs.OpenPaginado(banco->db(), QStringLiteral("MEDIDAS"),
                                    QStringLiteral("COD_EQUIP = ? AND DATA BETWEEN ? AND ?"), QVariantList{1, de, ate},
                                    ordem));
        rs.DefinePaginas(kPagina, kPaginas);
        QStringList esperado = ref;
        if (ordem.isEmpty())
            std::reverse(esperado.begin(), esperado.end());
        EXPECT_EQ(Frente(rs), esperado) << ordem.toStdString();
        EXPECT_EQ(Tras(rs), esperado) << ordem.toStdString();
        rs.MoveFirst();
        rs.Move(40);
        const Recordset::Bookmark m = rs.bookmark();
        rs.MoveLast();
        rs.MoveFirst();
        ASSERT_TRUE(rs.IrPara(m));
        EXPECT_EQ(rs.AbsolutePosition(), 41);
        EXPECT_EQ(ChaveAtual(rs), esperado[40]);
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
    EXPECT_EQ(rs.RecordCount(), 300);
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

}  // namespace
