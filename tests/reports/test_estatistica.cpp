// The statistics and the consolidated installation preparations on a real database:
// TMP_REL_ESTAT and TMP_REL_INSTALA for hand-computed register sets.
#include "BancoTeste.h"
#include "ConsumoInstalacao.h"
#include "Estatistica.h"

#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <array>
#include <optional>
#include <vector>

using namespace modRelat;

namespace {

const QDateTime kDia(QDate(2024, 3, 4), QTime(0, 0));

QDateTime Hora(int h, int m) { return kDia.addSecs(h * 3600 + m * 60); }

class PreparacaoTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        modGeral::vgLingua = 0;
        modEquipamento::MontaDescricoes();
    }
    void TearDown() override
    {
        modGeral::vgSepDecimal = QStringLiteral(",");
        modGeral::vgCancelar = false;
        TesteComBanco::TearDown();
    }
    void sql(const QString& s, const QVariantList& v = {})
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString();
    }
    void equip(qint32 cod, const char* ref, const char* serie, qint32 instala = 1)
    {
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA) "
                           "VALUES (?,?,?,'Quadro','S',1,4,?)"),
            {cod, QString::fromLatin1(ref), QString::fromLatin1(serie), instala});
    }
    // A counter meter's record: demands, power factor and counters as the device gives them.
    void registro(qint32 cod, const QDateTime& t, int dem, double demR, double fpr, double cons, double consR,
                  double vr = 220)
    {
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,DEM_ATIVA,DEM_REATIVA,"
                           "CONS_ATIVO,CONS_REATIVO) VALUES (?,'000',?,'01',?,10,?,?,?,?,?)"),
            {cod, t, vr, fpr, dem, demR, cons, consR});
    }
    QList<QSqlRecord> linhas(const QString& consulta)
    {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(consulta));
        QList<QSqlRecord> l;
        while (q.next())
            l << q.record();
        return l;
    }
    PedidoMedidas base()
    {
        PedidoMedidas m;
        m.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
        m.vSel = QString(32, u'0');
        m.titulo = QStringLiteral("Relatório");
        return m;
    }
};

// ---- consolidated installation ----

TEST(TextoInstalacao, DiasContadosNasDuasPontas)
{
    struct {
        QDate fim;
        const char* texto;
    } casos[] = {
        {QDate(2024, 3, 4), "Fábrica (1 dia)"},
        {QDate(2024, 3, 6), "Fábrica (3 dias)"},
        {QDate(2024, 3, 3), "Fábrica (0 dia)"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoInstalacao(QStringLiteral("Fábrica"), QDate(2024, 3, 4), c.fim), QString::fromUtf8(c.texto));
}

// Two counter meters, one recording on the hour, the other at 09:00 and then at :07: an
// equipment counts in an hour only with a record in its first minute, else it stands for
// its remembered energy; a counter that starts again never lowers the running energy.
TEST_F(PreparacaoTeste, ConsumoInstalacaoPrimeiroRegistroDaHora)
{
    sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (1,'Fábrica')"));
    equip(7, "KM7600C", "00101");
    equip(8, "KM7600C", "00102");
    equip(9, "KM7600C", "00103", 2);  // another installation
    registro(7, Hora(10, 0), 10, 2, 0.98, 100, 20);
    registro(7, Hora(10, 30), 20, 4, 0.98, 105, 22);
    registro(7, Hora(11, 0), 12, 2, 0.98, 110, 24);
    registro(7, Hora(12, 0), 8, 2, 0.98, 5, 24);
    registro(8, Hora(9, 0), 4, 1, 0.98, 45, 8);
    registro(8, Hora(10, 7), 5, 1, 0.98, 50, 10);
    registro(8, Hora(11, 7), 6, 1, 0.98, 55, 12);
    registro(9, Hora(10, 0), 99, 9, 0.98, 999, 99);

    PedidoConsumoInstalacao p;
    p.codInstala = 1;
    p.descInstala = QStringLiteral("Fábrica");
    p.inicio = kDia;
    p.fim = kDia.addSecs(86399);
    p.base = base();
    QString ultimoTexto;
    bool cancelavel = true;
    ProgressoRelatorio g;
    g.texto = [&](const QString& t) { ultimoTexto = t; };
    g.cancelavel = [&](bool b) { cancelavel = b; };
    ASSERT_TRUE(CriaRLocalCons(p, *dialogos, g));
    EXPECT_EQ(ultimoTexto, TextoRes(8285) + QStringLiteral("Relatório..."));
    EXPECT_FALSE(cancelavel);

    struct Hora_ {
        QDateTime data;
        double fp, p, q, s, kwh, kvarh, d, dr, dmax, dmed;
    } esperadas[] = {
        // 09: only equipment 8, at 09:00 (kvarh 8 from nothing).
        {Hora(9, 0), 4 / std::sqrt(17.0), 4, 1, std::sqrt(17.0), 45, 8, 4, 1, 4, 4},
        // 10: equipment 7 at 10:00 (kvarh +20); 8 at 10:07 stands for its 45 kWh and adds
        // R - R' = 8 - 8, then remembers 50 kWh and 10 kvarh as R'.
        {Hora(10, 0), 10 / std::sqrt(104.0), 10, 2, std::sqrt(104.0), 145, 28, 10, 2, 10, 10},
        // 11: 7 adds 24 - 20; 8 stands for 50 kWh and adds 8 - 10.
        {Hora(11, 0), 12 / std::sqrt(148.0), 12, 2, std::sqrt(148.0), 160, 30, 12, 2, 12, 12},
        // 12: 7 restarted at 5 kWh (+0 kvarh); 8, without records, stands for 55 kWh and adds
        // |8 - 12|; the running energy stays at 160.
        {Hora(12, 0), 8 / std::sqrt(68.0), 8, 2, std::sqrt(68.0), 160, 34, 8, 2, 8, 8},
    };
    const QList<QSqlRecord> l = linhas(QStringLiteral("SELECT * FROM TMP_REL_INSTALA ORDER BY DATA"));
    ASSERT_EQ(l.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& e = esperadas[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(l[i].value("DATA").toDateTime(), e.data);
        EXPECT_EQ(l[i].value("COD_INSTALA").toInt(), 1);
        EXPECT_EQ(l[i].value("DESC_INSTALA").toString(), QStringLiteral("Fábrica"));
        const std::pair<const char*, double> cols[] = {
            {"FATPOT", e.fp}, {"POTAT_TOT", e.p}, {"POTREAT_TOT", e.q}, {"POTAP_TOT", e.s},
            {"KWH_TOT", e.kwh}, {"KVARH_TOT", e.kvarh}, {"DEMANDA_AT_TOT", e.d}, {"DEMANDA_RA_TOT", e.dr},
            {"DEMANTA_AT_TOT_MAX", e.dmax}, {"DEMANDA_AT_TOT_MED", e.dmed}};
        for (const auto& [c, v] : cols)
            EXPECT_NEAR(l[i].value(c).toDouble(), v, 1e-9) << c;
    }
}

TEST_F(PreparacaoTeste, ConsumoInstalacaoSemEquipamentoOuSemMedidas)
{
    sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (1,'Vazia')"));
    sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (2,'Sem medidas')"));
    equip(7, "KM7600C", "00101", 2);
    sql(QStringLiteral("INSERT INTO TMP_REL_INSTALA (COD_INSTALA,DATA) VALUES (5,?)"), {kDia});
    for (qint32 inst : {1, 2}) {
        PedidoConsumoInstalacao p;
        p.codInstala = inst;
        p.inicio = kDia;
        p.fim = kDia.addDays(1);
        p.base = base();
        ASSERT_TRUE(CriaRLocalCons(p, *dialogos));
        EXPECT_TRUE(linhas(QStringLiteral("SELECT * FROM TMP_REL_INSTALA")).isEmpty()) << inst;
    }
}

// ---- statistics ----

PedidoEstatistica Estat(const QString& itens, const QString& fases = QStringLiteral("1000"))
{
    PedidoEstatistica p;
    p.codEquip = 7;
    p.ref = QStringLiteral("KM7600C");
    p.inicio = kDia;
    p.fim = kDia.addSecs(86399);
    p.vEstat = QString(19, u'0');
    for (const QString& n : itens.split(u','))
        p.vEstat[n.toInt() - 1] = u'1';
    p.vFases = fases;
    p.desc = modEquipamento::vgDescEstat;
    p.base.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
    p.base.vSel = QString(32, u'0');
    p.base.titulo = QStringLiteral("Relatório");
    return p;
}

struct LinhaEstat {
    const char* variavel;
    double menor, maior, media;
    int qMenor;
    std::optional<QDateTime> tMenor;
    int qMaior;
    std::optional<QDateTime> tMaior;
    std::optional<double> outros;
};

class EstatisticaTeste : public PreparacaoTeste {
protected:
    void SetUp() override
    {
        PreparacaoTeste::SetUp();
        equip(7, "KM7600C", "00101");
    }
    // Power factors 0.92, -0.85, 0.99, -0.97; voltages 220, 221.5, 219, 221.5; closed
    // demands 0, 10, 25, 0 kW.
    void semeia()
    {
        const double fp[] = {0.92, -0.85, 0.99, -0.97}, v[] = {220, 221.5, 219, 221.5};
        const int d[] = {0, 10, 25, 0};
        for (int i = 0; i < 4; ++i)
            registro(7, Hora(10, 15 * i), d[i], 1, fp[i], 100 + i, 10 + i, v[i]);
    }
    void confere(const std::vector<LinhaEstat>& esperadas)
    {
        const QList<QSqlRecord> l = linhas(QStringLiteral("SELECT * FROM TMP_REL_ESTAT"));
        ASSERT_EQ(l.size(), int(esperadas.size()));
        for (int i = 0; i < l.size(); ++i) {
            const LinhaEstat& e = esperadas[i];
            SCOPED_TRACE(e.variavel);
            EXPECT_EQ(l[i].value("VARIAVEL").toString(), QString::fromUtf8(e.variavel));
            EXPECT_EQ(l[i].value("CLIENTE").toString(), QString());
            EXPECT_NEAR(l[i].value("MENOR").toDouble(), e.menor, 1e-9);
            EXPECT_NEAR(l[i].value("MAIOR").toDouble(), e.maior, 1e-9);
            EXPECT_NEAR(l[i].value("MEDIA").toDouble(), e.media, 1e-9);
            EXPECT_EQ(l[i].value("QTD_MENOR").toInt(), e.qMenor);
            EXPECT_EQ(l[i].value("QTD_MAIOR").toInt(), e.qMaior);
            if (e.tMenor)
                EXPECT_EQ(l[i].value("DTH_MENOR").toDateTime(), *e.tMenor);
            else
                EXPECT_TRUE(l[i].value("DTH_MENOR").isNull());
            if (e.tMaior)
                EXPECT_EQ(l[i].value("DTH_MAIOR").toDateTime(), *e.tMaior);
            else
                EXPECT_TRUE(l[i].value("DTH_MAIOR").isNull());
            if (e.outros)
                EXPECT_NEAR(l[i].value("OUTROS").toDouble(), *e.outros, 1e-9);
            else
                EXPECT_TRUE(l[i].value("OUTROS").isNull());
        }
    }
};

// The installed power, whatever the separator typed and the desktop's: twelve and a half.
class PotenciaInstalada : public EstatisticaTeste,
                          public ::testing::WithParamInterface<std::tuple<const char*, const char*, const char*>> {};

TEST_P(PotenciaInstalada, TabelaDoPeriodo)
{
    const auto [digitado, separador, guardado] = GetParam();
    modGeral::vgSepDecimal = QString::fromLatin1(separador);
    semeia();
    dialogos->respondeTexto(QString::fromLatin1(digitado));
    PedidoEstatistica p = Estat(QStringLiteral("15,17,18,1,3"));
    p.potInstalada = QStringLiteral("7,00");
    ASSERT_TRUE(Cria_REstat(p, *dialogos));
    EXPECT_EQ(p.potInstalada, QString::fromLatin1(guardado));
    ASSERT_EQ(dialogos->perguntasTexto().size(), 1);
    EXPECT_EQ(dialogos->perguntasTexto()[0].texto, TextoRes(395));
    confere({
        {"Demanda", 10, 25, 17.5, 1, Hora(10, 15), 1, Hora(10, 30), {}},
        {"Fator de Carga", 0, 0, 0, 0, {}, 0, {}, 0.7},
        {"Fator de Demanda", 0, 0, 0, 0, {}, 0, {}, 2},
        {"Fator de Potência /Fase R", -0.85, 0.99, 1, 1, Hora(10, 15), 1, Hora(10, 30), {}},
        {"Tensão (Vac) /Fase R", 219, 221.5, 220.5, 1, Hora(10, 30), 2, Hora(10, 15), {}},
    });
    EXPECT_EQ(FasesDoModelo(p.ref), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Separadores, PotenciaInstalada,
                         ::testing::Values(std::make_tuple("12,5", ".", "12.50"), std::make_tuple("12.5", ",", "12,50"),
                                           std::make_tuple("12,5", ",", "12,50"), std::make_tuple("12.5", ".", "12.50")));

TEST_F(EstatisticaTeste, PeriodoVazioDaZerosEInstantesNulos)
{
    registro(7, Hora(10, 0).addDays(3), 10, 1, 0.9, 1, 1);  // outside the period
    PedidoEstatistica p = Estat(QStringLiteral("15,1,3"));
    ASSERT_TRUE(Cria_REstat(p, *dialogos));
    EXPECT_TRUE(dialogos->perguntasTexto().isEmpty());
    confere({
        {"Demanda", 0, 0, 0, 0, {}, 0, {}, {}},
        {"Fator de Potência /Fase R", 0, 0, 1, 0, {}, 0, {}, {}},
        {"Tensão (Vac) /Fase R", 0, 0, 0, 0, {}, 0, {}, {}},
    });
}

// A cancel request that arrives while item 5 is computed is honoured at item 6: the rows
// written before stay, and the exit steps run.
TEST_F(EstatisticaTeste, CancelarNoItemSeisMantemAsLinhas)
{
    semeia();
    PedidoEstatistica p = Estat(QStringLiteral("3,4,5,6,7"));
    QList<int> gauges;
    QString ultimoTexto;
    bool cancelavel = true;
    bool cancelar = false;
    ProgressoRelatorio g;
    g.gauge = [&](int v) {
        gauges << v;
        if (v == 64)
            cancelar = true;
    };
    g.cancelado = [&] { return cancelar; };
    g.texto = [&](const QString& t) { ultimoTexto = t; };
    g.cancelavel = [&](bool b) { cancelavel = b; };
    g.eventos = [] {};
    EXPECT_FALSE(Cria_REstat(p, *dialogos, g));
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, TextoRes(790));
    const QList<QSqlRecord> l = linhas(QStringLiteral("SELECT VARIAVEL FROM TMP_REL_ESTAT"));
    QStringList v;
    for (const QSqlRecord& r : l)
        v << r.value(0).toString();
    EXPECT_EQ(v, (QStringList{QStringLiteral("Tensão (Vac) /Fase R"), QStringLiteral("Corrente (A) /Fase R"),
                              QStringLiteral("Potência Ativa (kW) /Fase R")}));
    EXPECT_EQ(gauges.last(), 100);
    EXPECT_TRUE(gauges.contains(55));
    EXPECT_EQ(ultimoTexto, TextoRes(8285) + QStringLiteral("Relatório..."));
    EXPECT_FALSE(cancelavel);
}

// A single-phase model gives the total and nine orders of phase R, from the first order on.
TEST_F(EstatisticaTeste, HarmonicosDaFaseRDeModeloMonofasico)
{
    for (int i = 0; i < 2; ++i)
        sql(QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHV_TR,CHV_TS,CHV_5R,CHV_21R) VALUES (7,'000',?,?,9,?,7)"),
            {Hora(10, 10 * i), 2.5 + i, 1.25 * (i + 1)});
    PedidoEstatistica p = Estat(QStringLiteral("8"), QStringLiteral("1101"));
    p.initCH = 5;
    ASSERT_TRUE(Cria_REstat(p, *dialogos));
    const QList<QSqlRecord> l = linhas(QStringLiteral("SELECT VARIAVEL,MENOR,MAIOR,MEDIA,QTD_MENOR FROM TMP_REL_ESTAT"));
    QStringList rotulos;
    for (const QSqlRecord& r : l)
        rotulos << r.value(0).toString();
    QStringList esperados{QStringLiteral("Cont.Harmônico/Tensão(Total) /Fase R")};
    for (int ordem = 5; ordem <= 21; ordem += 2)
        esperados << QStringLiteral("Cont.Harmônico/Tensão(%1) /Fase R").arg(ordem);
    EXPECT_EQ(rotulos, esperados);
    ASSERT_EQ(l.size(), 10);
    const std::array<double, 3> total{2.5, 3.5, 3.0}, quinta{1.25, 2.5, 1.875}, vazia{0, 0, 0};
    for (const auto& [i, e] : {std::pair{0, total}, std::pair{1, quinta}, std::pair{2, vazia}}) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(l[i].value(1 + k).toDouble(), e[k], 1e-9) << i << " " << k;
        EXPECT_TRUE(l[i].value(4).isNull());  // no counts on these rows
    }
    EXPECT_NEAR(l[9].value(2).toDouble(), 7, 1e-9);
}

TEST(LePotenciaInstalada, QualquerSeparador)
{
    const std::pair<const char*, double> casos[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {" 12,50 ", 12.5}, {"1.250,5", 1250.5}, {"1,250.5", 1250.5},
        {"100", 100}, {"", 0}, {"abc", 0}, {"12,5kW", 0}};
    for (const auto& [t, e] : casos)
        EXPECT_DOUBLE_EQ(LePotenciaInstalada(QString::fromLatin1(t)), e) << t;
}

TEST(ValorEstat, ArredondaACincoECortaATres)
{
    const std::pair<double, double> casos[] = {{12.3456789, 12.345}, {0.1239999, 0.124}, {-0.5678, -0.567}, {2, 2}};
    for (const auto& [v, e] : casos)
        EXPECT_DOUBLE_EQ(ValorEstat(v), e) << v;
}

}  // namespace
