// One energy rule for the charts and every report: the same rows give the same kWh on
// the measurement chart (the running total of the Total series), in the measurement and
// demand work table, in the cost row of the equipment and of the installation, and in
// the installation consumption report. Gaps of more than an hour and intervals that end
// at an outage row add nothing. Hand-worked: 10 kW on phase R, 2.5 kWh per quarter hour.
#include "BancoTeste.h"
#include "ConsumoInstalacao.h"
#include "CustosInstalacao.h"
#include "MontaGraf.h"
#include "RelMedidas.h"

#include "data/Dialeto.h"
#include "shell/Globais.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace modRelat;

namespace {

const QDate kDiaEnergia(2024, 3, 4);  // a Monday, no peak window set

struct RegEnergia {
    QDateTime t;
    const char* codigo = "01";
    double kw = 10;  // on phase R: 1000 V and kw * 1 A at unit factor
};

struct Caso {
    const char* nome;
    std::vector<std::vector<RegEnergia>> medidores;  // the rows of each meter of the installation
    double kwh;  // hand-worked energy of each meter at its last row
    // the measurement rows carry energies cut to two decimals, the cost rows rounded to one
    double kwhLinha() const { return std::floor(kwh * 100.0) / 100.0; }
    double kwhCusto() const { return std::round(kwh * 10.0) / 10.0; }
};

QDateTime Em(int dias, int h, int m) { return QDateTime(kDiaEnergia.addDays(dias), QTime(h, m)); }

std::vector<RegEnergia> Quartos(QDateTime de, int n)
{
    std::vector<RegEnergia> r;
    for (int i = 0; i < n; ++i)
        r.push_back({de.addSecs(900 * i)});
    return r;
}

std::vector<Caso> CasosEnergia()
{
    std::vector<RegEnergia> diaELinhaTardia = Quartos(Em(0, 8, 0), 9);
    diaELinhaTardia.push_back({Em(0, 10, 0).addSecs(62 * 3600)});
    return {
        {"QuartosDeHora", {Quartos(Em(0, 8, 0), 5)}, 10.0},
        // 08:00, 08:30, then 10:00 after ninety minutes of silence: only the half hour and
        // the quarters after 10:00 count
        {"SilencioDeMaisDeUmaHora",
         {{{Em(0, 8, 0)}, {Em(0, 8, 30)}, {Em(0, 10, 0)}, {Em(0, 10, 15)}, {Em(0, 10, 30)}, {Em(0, 10, 45)},
           {Em(0, 11, 0)}}},
         15.0},
        // the interval that ends at the outage row is not bridged
        {"LinhaDeFalta", {{{Em(0, 8, 0)}, {Em(0, 8, 15)}, {Em(0, 8, 30), "32"}, {Em(0, 8, 45)}, {Em(0, 9, 0)}}}, 7.5},
        // outage, return, then a quarter of an hour at 14.85 kW: the row after the return
        // counts its interval since the return row
        {"FaltaERetorno",
         {{{Em(0, 8, 15), "01", 14.85}, {Em(0, 8, 30), "32", 14.85}, {Em(0, 8, 45), "24", 14.85},
           {Em(0, 9, 0), "01", 14.85}}},
         3.7125},
        // a worked morning and one row 62 hours later
        {"LinhaDiasDepois", {diaELinhaTardia}, 20.0},
        // two meters, a quarter of an hour in March and another in April
        {"DoisMedidoresMarcoEAbril",
         {{{Em(0, 10, 0)}, {Em(0, 10, 15)}, {Em(31, 9, 45)}, {Em(31, 10, 0)}},
          {{Em(0, 10, 0)}, {Em(0, 10, 15)}, {Em(31, 9, 45)}, {Em(31, 10, 0)}}},
         5.0},
    };
}

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class EnergiaGraficosRelatorios : public TesteComBanco, public ::testing::WithParamInterface<Caso> {
protected:
    void sql(const QString& s, const QVariantList& v = {})
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString();
    }
    double valor(const QString& s, const QVariantList& v = {})
    {
        QSqlQuery q(banco->db());
        q.prepare(s);
        for (const QVariant& x : v)
            q.addBindValue(x);
        EXPECT_TRUE(q.exec() && q.next()) << s.toStdString();
        return q.value(0).toDouble();
    }
    // The chart's running total of the Total series at its last drawn point.
    double grafico(qint32 cod, const QDateTime& ini, const QDateTime& fim)
    {
        dadosGraf::PedidoGraf p;
        p.equip.codEquip = cod;
        p.equip.modelo = QStringLiteral("KM4100T");
        p.equip.eveFalta = QStringLiteral("32");
        p.equip.eveRetorno = QStringLiteral("24");
        p.cfg.vSel = QString(32, u'1');
        p.tipo = dadosGraf::TipoPeriodo::Periodo;
        p.inicio = ini;
        p.fim = fim;
        p.quantidades = {8};
        const dadosGraf::ResultadoMontagem r = dadosGraf::MontaGrafMed(banco->db(), p);
        for (const auto& g : r.graficos) {
            if (g.quantidade != 8)
                continue;
            const dadosGraf::SerieMontada& total = g.series.at(3);
            double ultimo = -1;
            for (size_t i = 1; i < total.valor.size(); ++i)
                if (total.grafia[i])
                    ultimo = total.valor[i];
            return ultimo;
        }
        ADD_FAILURE() << "no energy chart";
        return -1;
    }
};

TEST_P(EnergiaGraficosRelatorios, OGraficoECadaRelatorioSomamOMesmo)
{
    const Caso& c = GetParam();
    sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (1,'Fábrica')"));
    QDateTime ini = c.medidores.front().front().t, fim = ini;
    for (size_t m = 0; m < c.medidores.size(); ++m) {
        const qint32 cod = 7 + qint32(m);
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,COD_INSTALA,VSEL,VFASES,INTEGRA) "
                           "VALUES (?,'KM4100T',?,'Sala',1,?,'1111',15)"),
            {cod, QStringLiteral("0010%1").arg(m), QString(32, u'1')});
        for (const RegEnergia& r : c.medidores[m]) {
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,LIGACAO) "
                               "VALUES (?,'000',?,?,1000,?,1,0,0,0,0,0,0,'Y')"),
                {cod, r.t, QString::fromLatin1(r.codigo), r.kw});
            fim = std::max(fim, r.t);
            ini = std::min(ini, r.t);
        }
    }
    ini = QDateTime(ini.date(), QTime(0, 0));
    fim = QDateTime(fim.date(), QTime(23, 59, 59));
    const std::array<QString, 5> semPonta{};
    RegistroTarifa tarifa;
    tarifa.vgClassif = 0;
    tarifa.vgTarifaC = 0.5;

    for (size_t m = 0; m < c.medidores.size(); ++m) {
        const qint32 cod = 7 + qint32(m);
        SCOPED_TRACE(cod);
        // the chart, with the second the first row stands for
        EXPECT_NEAR(grafico(cod, ini, fim), c.kwh + c.medidores[m].front().kw / 3600.0, 0.003);

        // measurement and demand preparation: the running total on the last row
        for (bool demanda : {false, true}) {
            PedidoMedidas p;
            p.codEquip = cod;
            p.inicio = ini;
            p.fim = fim;
            p.demanda = demanda;
            p.vSel = QString(32, u'1');
            p.pt = semPonta;
            ASSERT_TRUE(Cria_RMed(p, *dialogos));
            EXPECT_NEAR(valor(QStringLiteral("SELECT FIRST 1 KWH_TOT+KWHP_TOT FROM TMP_REL_MED ORDER BY DATA DESC")),
                        c.kwhLinha(), 1e-9)
                << (demanda ? "demand" : "measurement");
        }

        // the equipment's cost row
        PedidoCusto pc{{cod, QStringLiteral("0010%1").arg(m), QStringLiteral("KM4100T"), QStringLiteral("Sala")},
                       ini, fim, semPonta, tarifa};
        ASSERT_TRUE(Cria_RTarifas(pc, *dialogos));
        EXPECT_NEAR(valor(QStringLiteral("SELECT CONSUMO_FP FROM TMP_REL_CONSUMO")), c.kwhCusto(), 1e-9) << "cost";
    }

    // the installation's cost rows, one per meter
    PedidoInstalacao pi;
    pi.codInstala = 1;
    pi.descInstala = QStringLiteral("Fábrica");
    pi.inicio = ini;
    pi.fim = fim;
    pi.pt = semPonta;
    pi.tarifa = tarifa;
    ASSERT_TRUE(CriaRelCustoEx(pi, *dialogos));
    EXPECT_NEAR(valor(QStringLiteral("SELECT SUM(CONSUMO_FP) FROM TMP_REL_CONSUMO WHERE COD_EQUIP<>0")),
                c.kwhCusto() * double(c.medidores.size()), 1e-9)
        << "installation cost";

    // the installation consumption report: the running energy of its last hour
    PedidoConsumoInstalacao ci;
    ci.codInstala = 1;
    ci.descInstala = QStringLiteral("Fábrica");
    ci.inicio = ini;
    ci.fim = fim;
    ci.base.pt = semPonta;
    ASSERT_TRUE(CriaRLocalCons(ci, *dialogos));
    EXPECT_NEAR(valor(QStringLiteral("SELECT FIRST 1 KWH_TOT FROM TMP_REL_INSTALA ORDER BY DATA DESC")),
                c.kwhLinha() * double(c.medidores.size()), 1e-9)
        << "installation consumption";
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Casos, EnergiaGraficosRelatorios, ::testing::ValuesIn(CasosEnergia()),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
