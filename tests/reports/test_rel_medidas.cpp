// The measurement and demand preparation on a real database: the rows of TMP_REL_MED
// for hand-computed register sets.
#include "BancoTeste.h"
#include "RelMedidas.h"
#include "motor/InstantaneoRelatorio.h"

#include "data/Dialeto.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <vector>

using namespace modRelat;

namespace {

// One MEDIDAS row, seconds after Monday 04/03/2024 00:00.
struct Reg {
    int seg;
    double vr, cr, fpr, vs = 0, cs = 0, fps = 0, vt = 0, ct = 0, fpt = 0;
    int geracS = 0;
    double demA = 0, demR = 0, consA = 0;
};

struct Esperado {
    int linha;
    const char* coluna;
    std::optional<double> valor;  // none: NULL
};

struct CasoMed {
    const char* nome;
    std::function<void(PedidoMedidas&)> ajusta;
    std::vector<Reg> regs;
    int linhas;
    std::vector<Esperado> esperados;
};

void PrintTo(const CasoMed& c, std::ostream* os) { *os << c.nome; }

const QDateTime kBase(QDate(2024, 3, 4), QTime(0, 0));

PedidoMedidas Base()
{
    PedidoMedidas p;
    p.codEquip = 7;
    p.inicio = kBase;
    p.fim = kBase.addDays(1);
    p.trifasico = false;
    p.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
    p.setP = 0.92;
    p.vSel = QString(32, u'0');
    return p;
}

void Marca(PedidoMedidas& p, std::initializer_list<int> flags)
{
    for (int n : flags)
        p.vSel[n - 1] = u'1';
}

// Every minute from 00:00, V 1000, FP 1 and (minute + 1) A: the active power in kW is minute + 1.
std::vector<Reg> CadaMinuto(int n)
{
    std::vector<Reg> r;
    for (int m = 0; m < n; ++m)
        r.push_back({m * 60, 1000, double(m + 1), 1, 0, 0, 1, 0, 0, 1});
    return r;
}

std::vector<Esperado> DemandaQuinze()
{
    std::vector<Esperado> e{{16, "POTAT_R", 8.5}, {16, "POTAT_TOT", 8.5}, {16, "POTREAT_R", 0.0},
                            {16, "POTAT_R_PT", 0.0}, {31, "POTAT_R", 24.0}, {31, "POTAT_TOT", 24.0}};
    for (int l : {0, 1, 15, 17, 30})
        e.push_back({l, "POTAT_R", std::nullopt});
    e.push_back({20, "POTREAT_TOT_PT", std::nullopt});
    return e;
}

const Reg k220{0, 220, 10, 0.75, 220, 10, 0.75, 220, 10, 0.75};

std::vector<CasoMed> Casos()
{
    auto at = [](Reg r, int seg) { r.seg = seg; return r; };
    return {
        {"Monofasico", [](PedidoMedidas&) {},
         {{0, 220, 10, 0.75, 220, 5, 0.5, 220, 5, 0.5}}, 1,
         {{0, "POTAP_R", 2.2}, {0, "POTAP_S", 0.0}, {0, "POTAP_T", 0.0}, {0, "POTAP_TOT", 2.2},
          {0, "POTAT_R", 1.65}, {0, "POTAT_S", 0.0}, {0, "POTAT_TOT", 1.65}, {0, "POTREAT_R", 1.45},
          {0, "POTREAT_TOT", 1.45}, {0, "FATPOT_TOT", 0.75}, {0, "POTAT_R_PT", std::nullopt},
          {0, "POTREAT_TOT_PT", std::nullopt}, {0, "FPONTA", 1.0}, {0, "PONTA", 0.0}}},
        {"Triangulo", [](PedidoMedidas& p) { p.trifasico = true; p.delta = true; }, {k220}, 1,
         {{0, "POTAP_R", 1.27}, {0, "POTAP_T", 1.27}, {0, "POTAT_S", 0.95}, {0, "POTAP_TOT", 3.81},
          {0, "FATPOT_TOT", 0.75}}},
        {"TensoesDeLinha", [](PedidoMedidas& p) { p.trifasico = true; },
         {{0, 220, 0, 1, 230, 0, 1, 210, 0, 1}}, 1,
         {{0, "TFASERS", 389.71}, {0, "TFASEST", 381.05}, {0, "TFASERT", 372.39}, {0, "FATPOT_TOT", 1.0},
          {0, "POTAP_TOT", 0.0}}},
        {"KM7600C", [](PedidoMedidas& p) { p.km7600 = true; },
         {{0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 1000, 300, 123.45}}, 1,
         {{0, "POTAP_R", 2.0}, {0, "POTAT_R", 1.0}, {0, "POTREAT_R", 0.3}, {0, "POTAP_S", 0.0},
          {0, "KWH_R", 123.45}, {0, "KWH_TOT", 123.45}}},
        {"FaseGeradora", [](PedidoMedidas& p) { p.trifasico = true; p.geracao = true; },
         {[] { Reg r = k220; r.geracS = 1; return r; }()}, 1,
         {{0, "POTAP_S", 0.0}, {0, "POTAT_S", 0.0}, {0, "G_POTAP_S", 2.2}, {0, "G_POTAT_S", 1.65},
          {0, "G_POTREAT_S", 1.45}, {0, "G_POTAP_R", 0.0}, {0, "POTAP_R", 2.2}, {0, "G_POTAT_TOT", 1.65},
          {0, "POTAT_TOT", 3.3}}},
        {"GeracaoSemModeloCapaz", [](PedidoMedidas& p) { p.trifasico = true; },
         {[] { Reg r = k220; r.geracS = 1; return r; }()}, 1,
         {{0, "POTAP_S", 2.2}, {0, "G_POTAP_S", 0.0}}},
        // The first record counts one second; peak energy stays 0 without separation.
        {"EnergiaSemSeparacao", [](PedidoMedidas&) {},
         {{18 * 3600, 1000, 1000, 0.75}, {18 * 3600 + 60, 1000, 1000, 0.75}}, 2,
         {{0, "KWH_R", 0.2}, {1, "KWH_R", 12.7}, {1, "KWH_TOT", 12.7}, {1, "KWHP_R", 0.0}, {1, "KWHP_TOT", 0.0},
          {1, "G_KWHP_TOT", 0.0}, {1, "KVARHP_TOT", 0.0}, {1, "PONTA", 1.0}, {1, "FPONTA", 0.0}}},
        // 21:00 comes three hours after 18:01: a gap, no energy; the half hour after it
        // is off-peak.
        {"EnergiaComSeparacao", [](PedidoMedidas& p) { Marca(p, {9}); },
         {{18 * 3600, 1000, 1000, 0.75}, {18 * 3600 + 60, 1000, 1000, 0.75}, {21 * 3600, 1000, 1000, 0.75},
          {21 * 3600 + 1800, 1000, 1000, 0.75}},
         4,
         {{0, "KWHP_R", 0.2}, {1, "KWHP_R", 12.7}, {1, "KWH_R", 0.0}, {2, "PONTA", 0.0}, {2, "KWHP_R", 12.7},
          {2, "KWH_R", 0.0}, {3, "KWH_R", 375.0}, {3, "KWHP_R", 12.7}}},
        // Total factor cut to 0.482 would give 1098.68 kWh: the total is held at the phases' sum.
        {"TotalNuncaAbaixoDasFases", [](PedidoMedidas& p) { p.trifasico = true; },
         {{0, 1000, 1000, 1, 1000, 1000, 0.1, 1000, 1000, 0}, {3600, 1000, 1000, 1, 1000, 1000, 0.1, 1000, 1000, 0}},
         2,
         {{1, "KWH_R", 1000.27}, {1, "KWH_S", 100.02}, {1, "KWH_T", 0.0}, {1, "KWH_TOT", 1100.3}}},
        {"FatorHorario", [](PedidoMedidas&) {},
         {{600, 220, 10, -0.75}, {1200, 220, 10, -0.75}, {1800, 220, 10, -0.75}, {3600, 220, 10, 0.75},
          {5400, 220, 10, 0.75}, {7200, 220, 10, 0}, {9060, 220, 10, 0.75}},
         7,
         {{0, "FPH", std::nullopt}, {1, "FPH", std::nullopt}, {2, "FPH", -0.75}, {2, "FATPOT_TOT", -0.75},
          {3, "FPH", std::nullopt}, {4, "FPH", 0.75}, {5, "FPH", std::nullopt}, {6, "FPH", 0.0}}},
        {"Demanda15", [](PedidoMedidas& p) { p.demanda = true; Marca(p, {1}); }, CadaMinuto(32), 32,
         DemandaQuinze()},
        {"Demanda15SoFechamentos", [](PedidoMedidas& p) { p.demanda = true; Marca(p, {4}); }, CadaMinuto(32), 2,
         {{0, "POTAT_R", 8.5}, {1, "POTAT_R", 24.0}}},
        {"Demanda0", [](PedidoMedidas& p) { p.demanda = true; p.integra = 0; Marca(p, {1}); }, CadaMinuto(3), 3,
         {{0, "POTAT_R", 0.0}, {1, "POTAT_R", 1.0}, {2, "POTAT_R", 2.0}}},
        {"DemandaKM7600C", [](PedidoMedidas& p) { p.demanda = true; p.km7600 = true; },
         {at({0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 1000, 300, 10}, 0), at({0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 2000, 300, 20}, 60)},
         2,
         {{0, "POTAT_R", 1000.0}, {1, "POTAT_R", 2000.0}, {1, "POTREAT_R", 300.0}}},
    };
}

class RelMedidasTeste : public TesteComBanco {
protected:
    void insere(const Reg& r, qint32 cod = 7)
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,"
                                              "CT,FPT,GERAC_S,DEM_ATIVA,DEM_REATIVA,CONS_ATIVO) "
                                              "VALUES (?,'000',?,'01',?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                               {cod, kBase.addSecs(r.seg), r.vr, r.cr, r.fpr, r.vs, r.cs, r.fps, r.vt, r.ct, r.fpt,
                                r.geracS, r.demA, r.demR, r.consA}));
    }
    QList<QSqlRecord> linhas()
    {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM TMP_REL_MED ORDER BY COD_EQUIP, DATA")));
        QList<QSqlRecord> l;
        while (q.next())
            l << q.record();
        return l;
    }
};

class RelMedidasCasos : public RelMedidasTeste, public ::testing::WithParamInterface<CasoMed> {};

TEST_P(RelMedidasCasos, Linhas)
{
    const CasoMed& c = GetParam();
    for (const Reg& r : c.regs)
        insere(r);
    PedidoMedidas p = Base();
    c.ajusta(p);
    ASSERT_TRUE(Cria_RMed(p, *dialogos));
    const QList<QSqlRecord> l = linhas();
    ASSERT_EQ(l.size(), c.linhas);
    for (const Esperado& e : c.esperados) {
        SCOPED_TRACE(std::string(e.coluna) + " row " + std::to_string(e.linha));
        ASSERT_LT(e.linha, l.size());
        const QVariant v = l[e.linha].value(QString::fromLatin1(e.coluna));
        ASSERT_TRUE(l[e.linha].indexOf(QString::fromLatin1(e.coluna)) >= 0);
        if (!e.valor) {
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        } else {
            EXPECT_FALSE(v.isNull());
            EXPECT_NEAR(v.toDouble(), *e.valor, 1e-9);
        }
    }
}

// The rows handed to the report in memory are the rows it read from the work table
// joined to the registers: every column, nulls, texts and instants alike.
TEST_P(RelMedidasCasos, LinhasEmMemoriaIguaisAsDaTabelaDeTrabalho)
{
    const CasoMed& c = GetParam();
    for (const Reg& r : c.regs)
        insere(r);
    // the register's own columns the report shows beside the computed ones
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("UPDATE MEDIDAS SET CARGAS1='10100000',LIGACAO='Y',TP=2.5,"
                                                       "FREQ=60.01,TN=3,MODO=1 WHERE DATA=?"),
                           {kBase.addSecs(c.regs.front().seg)}));
    PedidoMedidas p = Base();
    c.ajusta(p);
    const auto tabela = TabelaRMed(p, *dialogos);
    ASSERT_TRUE(tabela);
    ASSERT_TRUE(Cria_RMed(p, *dialogos));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT T.*,M.GERAC_R,M.GERAC_S,M.GERAC_T,M.TP,M.FREQ,M.VR,M.CR,M.FPR,M.VS,M.CS,M.FPS,M.VT,M.CT,M.FPT,"
        "M.DEM_ATIVA,M.DEM_REATIVA,M.CONS_ATIVO,M.CONS_REATIVO,M.CARGAS1,M.CARGAS2,M.TN,M.LIGACAO,M.MODO "
        "FROM TMP_REL_MED T JOIN MEDIDAS M ON M.COD_EQUIP=T.COD_EQUIP AND M.DATA=T.DATA AND M.CODIGO=T.CODIGO "
        "ORDER BY T.CLIENTE,T.DATA,T.CODIGO")));
    const QStringList colunas = ColunasRelMed();
    ASSERT_EQ(int(tabela->colunas.size()), colunas.size());
    ASSERT_EQ(q.record().count(), colunas.size());
    qint64 linha = 0;
    while (q.next()) {
        for (int i = 0; i < colunas.size(); ++i) {
            SCOPED_TRACE(colunas[i].toStdString() + " row " + std::to_string(linha));
            const motor::Coluna& col = *tabela->colunas[size_t(i)];
            EXPECT_EQ(col.nome, q.record().fieldName(i));
            const motor::Valor v = col.valor(linha);
            const QVariant esperado = q.value(i);
            if (esperado.isNull()) {
                EXPECT_TRUE(v.ehNulo());
            } else if (esperado.typeId() == QMetaType::QDateTime) {
                ASSERT_EQ(v.tipo, motor::Valor::DataHora);
                const QDateTime t = esperado.toDateTime();
                EXPECT_EQ(v.msecs, QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch());
            } else if (esperado.typeId() == QMetaType::QString) {
                ASSERT_EQ(v.tipo, motor::Valor::Texto);
                EXPECT_EQ(v.texto, esperado.toString());
            } else {
                ASSERT_EQ(v.tipo, motor::Valor::Numero);
                EXPECT_EQ(v.numero, esperado.toDouble());  // the same double, not a near one
            }
        }
        ++linha;
    }
    EXPECT_EQ(linha, tabela->linhas);
    EXPECT_EQ(linha, c.linhas);
}

// A table built with only the columns a layout reads holds exactly those, each equal value
// for value to the whole table's: the numbers left out are not computed, and nothing the
// kept ones show depends on them. Odd and even columns in turn, so every column is built
// once with its neighbours left out.
TEST_P(RelMedidasCasos, SoAsColunasPedidasIguaisAsDaTabelaInteira)
{
    const CasoMed& c = GetParam();
    for (const Reg& r : c.regs)
        insere(r);
    PedidoMedidas p = Base();
    c.ajusta(p);
    const auto inteira = TabelaRMed(p, *dialogos);
    ASSERT_TRUE(inteira);
    const QStringList colunas = ColunasRelMed();
    for (int paridade : {0, 1}) {
        QSet<QString> pedidas;
        for (int i = paridade; i < colunas.size(); i += 2)
            pedidas.insert(colunas[i].toUpper());
        const auto parte = TabelaRMed(p, *dialogos, {}, pedidas);
        ASSERT_TRUE(parte);
        ASSERT_EQ(int(parte->colunas.size()), pedidas.size());
        ASSERT_EQ(parte->linhas, inteira->linhas);
        for (const auto& col : parte->colunas) {
            SCOPED_TRACE(col->nome.toStdString());
            EXPECT_TRUE(pedidas.contains(col->nome.toUpper()));
            const int k = inteira->coluna(col->nome);
            ASSERT_GE(k, 0);
            const motor::Coluna& todo = *inteira->colunas[size_t(k)];
            for (qint64 linha = 0; linha < parte->linhas; ++linha) {
                const motor::Valor a = col->valor(linha), b = todo.valor(linha);
                ASSERT_EQ(a.ehNulo(), b.ehNulo()) << "row " << linha;
                if (a.ehNulo())
                    continue;
                ASSERT_EQ(a.tipo, b.tipo);
                EXPECT_EQ(a.numero, b.numero) << "row " << linha;
                EXPECT_EQ(a.msecs, b.msecs) << "row " << linha;
                EXPECT_EQ(a.texto, b.texto) << "row " << linha;
            }
        }
    }
}

// The register's own columns in memory are the stored ones row by row, as the driver
// reads them, when a text repeats the row before's, changes, turns empty or null and
// comes back, and when a number is null, negative or of another scale.
TEST_F(RelMedidasTeste, ColunasDoRegistroLinhaALinha)
{
    struct Linha {
        const char *cliente, *codigo;
        QVariant cargas1, cargas2, ligacao, tp, tn, vr, fpr;
    };
    const QVariant nulo;
    const QString acento = QString::fromUtf8("Aç ã");
    const Linha linhas[] = {
        {"000", "01", QStringLiteral("10100000"), nulo, QStringLiteral("Y"), 2.5, 3, 220.0, 0.75},
        {"000", "01", QStringLiteral("10100000"), nulo, QStringLiteral("Y"), 2.5, 3, 220.0, 0.75},
        {"000", "05", QStringLiteral("10100001"), QStringLiteral(""), QStringLiteral("Y"), nulo, -4, -219.99, -0.5},
        {"000", "01", nulo, QStringLiteral(""), QStringLiteral("D"), 1234567890123.45, 0, nulo, nulo},
        {"000", "01", QStringLiteral(""), nulo, nulo, -0.01, nulo, 0.0, 0.001},
        {"000", "01", QStringLiteral("10100000"), acento, nulo, 0.0, 2147483647, 221.0, -0.999},
        {"A01", "01", QStringLiteral("10100000"), acento, QStringLiteral("Y"), 2.5, 3, 220.0, 0.75},
        {"A01", "02", QStringLiteral("10100000"), QStringLiteral("AC A"), QStringLiteral("Y"), 2.5, 3, 220.0, 0.75},
    };
    int seg = 0;
    for (const Linha& l : linhas) {
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,CARGAS1,CARGAS2,LIGACAO,"
                                              "TP,TN,VR,FPR,CR) VALUES (7,?,?,?,?,?,?,?,?,?,?,10)"),
                               {QString::fromLatin1(l.cliente), kBase.addSecs(seg), QString::fromLatin1(l.codigo),
                                l.cargas1, l.cargas2, l.ligacao, l.tp, l.tn, l.vr, l.fpr}));
        seg += 60;
    }
    PedidoMedidas p = Base();
    const auto tabela = TabelaRMed(p, *dialogos);
    ASSERT_TRUE(tabela);
    const QStringList colunas{QStringLiteral("CLIENTE"), QStringLiteral("CODIGO"), QStringLiteral("CARGAS1"),
                              QStringLiteral("CARGAS2"), QStringLiteral("LIGACAO"), QStringLiteral("TP"),
                              QStringLiteral("TN"), QStringLiteral("VR"), QStringLiteral("FPR"),
                              QStringLiteral("CR"), QStringLiteral("FREQ"), QStringLiteral("MODO")};
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM MEDIDAS WHERE COD_EQUIP=7 ORDER BY CLIENTE,DATA,CODIGO")
                           .arg(colunas.join(u','))));
    qint64 linha = 0;
    while (q.next()) {
        for (int i = 0; i < colunas.size(); ++i) {
            SCOPED_TRACE(colunas[i].toStdString() + " row " + std::to_string(linha));
            const int k = tabela->coluna(colunas[i]);
            ASSERT_GE(k, 0);
            const motor::Valor v = tabela->colunas[size_t(k)]->valor(linha);
            const QVariant esperado = q.value(i);
            if (esperado.isNull()) {
                EXPECT_TRUE(v.ehNulo());
            } else if (esperado.typeId() == QMetaType::QString) {
                ASSERT_EQ(v.tipo, motor::Valor::Texto);
                EXPECT_EQ(v.texto, esperado.toString());
            } else {
                ASSERT_EQ(v.tipo, motor::Valor::Numero);
                EXPECT_EQ(v.numero, esperado.toDouble());  // the same double, not a near one
            }
        }
        ++linha;
    }
    EXPECT_EQ(linha, qint64(std::size(linhas)));
    EXPECT_EQ(tabela->linhas, linha);
    // the hand-set values themselves, past the driver: a text back after a null, the accents
    const int cargas1 = tabela->coluna(QStringLiteral("CARGAS1")), cargas2 = tabela->coluna(QStringLiteral("CARGAS2"));
    EXPECT_TRUE(tabela->colunas[size_t(cargas1)]->valor(3).ehNulo());
    EXPECT_EQ(tabela->colunas[size_t(cargas1)]->valor(4).texto, QString());
    EXPECT_FALSE(tabela->colunas[size_t(cargas1)]->valor(4).ehNulo());
    EXPECT_EQ(tabela->colunas[size_t(cargas1)]->valor(5).texto, QStringLiteral("10100000"));
    EXPECT_EQ(tabela->colunas[size_t(cargas2)]->valor(5).texto, acento);
    EXPECT_EQ(tabela->colunas[size_t(cargas2)]->valor(7).texto, QStringLiteral("AC A"));
}

INSTANTIATE_TEST_SUITE_P(Casos, RelMedidasCasos, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<CasoMed>& i) { return std::string(i.param.nome); });

TEST_F(RelMedidasTeste, PeriodoVazioLimpaOuMantemATabela)
{
    insere({0, 220, 10, 0.75});
    PedidoMedidas p = Base();
    ASSERT_TRUE(Cria_RMed(p, *dialogos));
    ASSERT_EQ(linhas().size(), 1);

    // Another equipment without records, keeping the rows: nothing is lost.
    p.codEquip = 8;
    p.naoLimpa = true;
    ASSERT_TRUE(Cria_RMed(p, *dialogos));
    EXPECT_EQ(linhas().size(), 1);

    p.naoLimpa = false;
    ASSERT_TRUE(Cria_RMed(p, *dialogos));
    EXPECT_EQ(linhas().size(), 0);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(RelMedidasTeste, CancelarDesfazEFechaOProgresso)
{
    for (int i = 0; i < 600; ++i)
        insere({i * 60, 220, 10, 0.75});
    PedidoMedidas p = Base();
    p.fim = kBase.addDays(2);
    p.titulo = QStringLiteral("Medidas");
    QList<int> gauges;
    QString ultimoTexto;
    bool cancelavel = false;
    bool cancelar = false;
    ProgressoRelatorio g;
    g.eventos = [&] { cancelar = true; };
    g.cancelado = [&] { return cancelar; };
    g.gauge = [&](int v) { gauges << v; };
    g.texto = [&](const QString& t) { ultimoTexto = t; };
    g.cancelavel = [&](bool b) { cancelavel = b; };
    EXPECT_FALSE(Cria_RMed(p, *dialogos, g));
    EXPECT_EQ(linhas().size(), 0);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas().first().texto, TextoRes(790));
    // shown at 0, then where the 500th register (8:19 of two days) stands in the period,
    // full at the end
    EXPECT_EQ(gauges, (QList<int>{0, 17, 100}));
    EXPECT_EQ(ultimoTexto, TextoRes(8285) + QStringLiteral("Medidas..."));
    EXPECT_FALSE(cancelavel);

    // Without a cancel every row is kept, whatever the program-wide stop flag says.
    cancelar = false;
    g.eventos = [] {};
    modGeral::vgCancelar = true;
    EXPECT_TRUE(Cria_RMed(p, *dialogos, g));
    EXPECT_EQ(linhas().size(), 600);
    modGeral::vgCancelar = false;
}

// The rows in memory: a cancel gives none (told with 790); a period without records gives
// a table without rows, not a failure.
TEST_F(RelMedidasTeste, LinhasEmMemoriaCanceladasOuVazias)
{
    for (int i = 0; i < 600; ++i)
        insere({i * 60, 220, 10, 0.75});
    PedidoMedidas p = Base();
    bool cancelar = false;
    ProgressoRelatorio g;
    g.eventos = [&] { cancelar = true; };
    g.cancelado = [&] { return cancelar; };
    EXPECT_FALSE(TabelaRMed(p, *dialogos, g));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas().first().texto, TextoRes(790));
    dialogos->limpa();

    cancelar = false;
    g.eventos = [] {};
    const auto todas = TabelaRMed(p, *dialogos, g);
    ASSERT_TRUE(todas);
    EXPECT_EQ(todas->linhas, 600);
    p.codEquip = 8;
    const auto vazia = TabelaRMed(p, *dialogos, g);
    ASSERT_TRUE(vazia);
    EXPECT_EQ(vazia->linhas, 0);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

}  // namespace
