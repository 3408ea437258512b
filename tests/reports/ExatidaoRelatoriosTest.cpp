// The numbers the reports write (the tariffs typed in the report dialog, the work rows of
// the digital-input costs), checked by the engine's own text on a real embedded database.
#include "BancoTeste.h"
#include "CustosEnergia.h"
#include "Dialeto.h"
#include "Tarifas.h"
#include "ValoresExatos.h"

#include <QSqlQuery>
#include <functional>

using namespace modRelat;

namespace {

using ValoresExatos::kRecusado;

class ExatidaoRelatorios : public TesteComBanco
{
protected:
    QString guardado(const char* tabela, const char* coluna, const QString& condicao)
    {
        return ValoresExatos::Guardado(banco->db(), QString::fromLatin1(tabela), QString::fromLatin1(coluna), condicao);
    }
};

// The tariffs of an electric-cost report and of the digital-input costs go in rounded in
// decimal at their six decimals; one past the column is refused and the row keeps what it
// held.
TEST_F(ExatidaoRelatorios, TarifasDoRelatorio)
{
    struct Caso {
        const char* relatorio;
        std::function<void(RegistroTarifa&, double)> poe;
        const char* coluna;
        double valor;
        const char* guardado;  // kRecusado: refused, the column keeps 0
    };
    const auto c = [](RegistroTarifa& r, double v) { r.vgTarifaC = v; };
    const auto dpt = [](RegistroTarifa& r, double v) { r.vgTarifaDPT = v; };
    const auto volume = [](RegistroTarifa& r, double v) { r.vgTarifaVolume[2] = v; };
    const Caso casos[] = {
        {"RELCUSTO", c, "TARIFA_C", 0.4567895, "0.456790"},
        {"RELCUSTO", c, "TARIFA_C", 1234567.1234565, "1234567.123457"},
        {"RELCUSTO", dpt, "TARIFA_D_PT", -0.0000005, "-0.000001"},
        {"RELCUSTO", dpt, "TARIFA_D_PT", 9223372036854.775, "9223372036854.775000"},
        {"RELCUSTO", c, "TARIFA_C", 9300000000000.0, kRecusado},
        {"CUSTODIGITAL", volume, "TARIFA_VOLUME_ED2", 2.0000005, "2.000001"},
        {"CUSTODIGITAL", volume, "TARIFA_VOLUME_ED2", -9300000000000.0, kRecusado},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.relatorio) + " " + k.coluna);
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM TAB_TARIFA")));
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO TAB_TARIFA (COD_EQUIP, CLASSIF, TARIFA_C, TARIFA_D_PT, "
                                              "TARIFA_VOLUME_ED2) VALUES (4, 3, 0, 0, 0)")));
        RegistroTarifa r;
        r.vgClassif = 3;
        k.poe(r, k.valor);
        if (k.guardado == kRecusado) {
            EXPECT_ANY_THROW(GravaTarifas(QString::fromLatin1(k.relatorio), r, 4));
        } else {
            EXPECT_NO_THROW(GravaTarifas(QString::fromLatin1(k.relatorio), r, 4));
        }
        EXPECT_EQ(guardado("TAB_TARIFA", k.coluna, QStringLiteral("COD_EQUIP=4")),
                  QString::fromLatin1(k.guardado ? k.guardado : "0.000000"));
    }
}

// The digital-input cost rows keep their volumes as whole numbers: a reading's volume is
// rounded in decimal, half away from zero, and one past a BIGINT is refused.
TEST_F(ExatidaoRelatorios, VolumesInteirosDasEntradas)
{
    struct Caso {
        QVariant volume;
        const char* guardado;
    };
    const Caso casos[] = {
        {2.5, "3"},
        {-2.5, "-3"},
        {4503599627370495.5, "4503599627370496"},
        {QVariant(qlonglong(9007199254740993)), "9007199254740993"},
        {1e19, kRecusado},
    };
    int cod = 0;
    for (const Caso& k : casos) {
        SCOPED_TRACE(ValoresExatos::Descreve({"VOLUME_INIC1", k.volume, k.guardado}));
        ++cod;
        const LinhaTabela linha{{QStringLiteral("COD_EQUIP"), cod}, {QStringLiteral("VOLUME_INIC1"), k.volume}};
        if (k.guardado == kRecusado) {
            EXPECT_ANY_THROW(InsereLinha(QStringLiteral("TMP_REL_VOLUME"), linha));
        } else {
            EXPECT_NO_THROW(InsereLinha(QStringLiteral("TMP_REL_VOLUME"), linha));
        }
        EXPECT_EQ(guardado("TMP_REL_VOLUME", "VOLUME_INIC1", QStringLiteral("COD_EQUIP=%1").arg(cod)),
                  k.guardado ? QString::fromLatin1(k.guardado) : QStringLiteral("(no row)"));
    }
}

}  // namespace
