// The tariff row and panel check on a real database.
#include "BancoTeste.h"
#include "Tarifas.h"

#include "data/Dialeto.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

// Exercises the tariff record from load to save against TAB_TARIFA. CarregaTarifas returns the row
// of a code, creating it with default values when there is none, and ValidaTarifas then checks the
// typed boxes against that record, either showing a message and returning false or storing the
// values. The tests read the table back with their own query, so they see what was stored and not
// just what the record in memory holds.
class TarifasTeste : public TesteComBanco {
protected:
    // The column name is spliced in because SQL can't bind identifiers, so pass literals only. A
    // failed query and a missing row both give an invalid QVariant, whose toInt() is 0; an
    // expected 0 therefore needs a second column to prove that the row exists.
    QVariant Coluna(qint32 cod, const char* coluna)
    {
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT %1 FROM TAB_TARIFA WHERE COD_EQUIP=?").arg(QString::fromLatin1(coluna)));
        q.addBindValue(cod);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }
};

TEST_F(TarifasTeste, LinhaPadraoUmaVez)
{
    // Differs from the code loaded below, so a load that used the selection instead of its
    // argument would show up as a row 99.
    modGeral::vgCodEquip = 99;
    const RegistroTarifa r = CarregaTarifas(5);
    EXPECT_EQ(r.vgClassif, 3);
    EXPECT_EQ(r.vgDemandaContrato, 50);
    EXPECT_EQ(r.vgDemandaContPT, 30);
    EXPECT_EQ(r.vgDemandaContFP, 20);
    EXPECT_EQ(modGeral::vgCodEquip, 99);  // the selection is not changed by the load
    EXPECT_EQ(Coluna(5, "CLASSIF").toInt(), 3);
    EXPECT_FALSE(Coluna(99, "CLASSIF").isValid());
}

TEST_F(TarifasTeste, SemLinhaPossivelDaErroEmVezDeRepetir)
{
    // The constraint makes the database refuse a row for code 6, so the default row can't be
    // created and the load has to end in an exception.
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("ALTER TABLE TAB_TARIFA ADD CONSTRAINT CK_TESTE CHECK (COD_EQUIP<>6)")));
    EXPECT_THROW(CarregaTarifas(6), ErroQuelmar);
}

TEST_F(TarifasTeste, ValidaPorGrupoECodigo)
{
    struct Caso {
        const char* codigo;
        int grupo;
        QMap<int, QString> caixas;
        // Text id of the one expected message; 0 means the entry is accepted.
        int mensagem;
    } casos[] = {
        {"RELCUSTO", -1, {{10, "1"}}, 490},
        {"RELCUSTO", 0, {{10, ""}}, 492},
        {"RELCUSTO", 0, {{10, "0,55"}, {11, "40000"}}, 491},  // 16-bit contracted demand
        {"RELCUSTO", 0, {{10, "0,55"}, {11, "-1"}}, 491},
        {"RELCUSTO", 0, {{10, "0,55"}, {11, "32767"}}, 0},
        {"RELCUSTO", 1, {{10, "1"}, {14, "-1"}}, 494},
        {"RELCUSTO", 1, {{10, "1"}, {15, "-1"}}, 496},
        {"RELCUSTO", 2, {{13, "0"}}, 497},
        {"RELCUSTO", 2, {{13, "-1"}}, 0},  // only zero is refused there
        {"RELCUSTO", 2, {{13, "1"}, {21, "-2"}}, 501},
        {"RELCUSTO", 3, {{12, "-1"}}, 493},
        {"RELCUSTO", 3, {{11, "40000"}}, 0},  // the peak demand column is 32-bit
        {"RELCUSTO", 3, {{24, "-1"}}, 503},
        {"RELCUSTO", 3, {{22, "-1"}}, 506},
        {"CUSTODIGITAL", -1, {{10, "1"}}, 490},
        {"CUSTODIGITAL", 1, {{10, "0"}}, 492},
        {"CUSTODIGITAL", 1, {{10, "2,5"}}, 0},
        {"CUSTODIGITAL_INST", -1, {{23, "1"}, {15, "0"}}, 492},
        {"CUSTODIGITAL_INST", -1, {{23, "1"}, {15, "1"}}, 0},
    };
    for (const auto& c : casos) {
        dialogos->limpa();
        // Loaded afresh for each case, but the table isn't emptied here, so values saved by an
        // accepted RELCUSTO case are still in row 7 for the next ones.
        RegistroTarifa r = CarregaTarifas(7);
        EntradaTarifas e;
        e.grupo = c.grupo;
        e.entrada = c.grupo;
        for (auto it = c.caixas.cbegin(); it != c.caixas.cend(); ++it)
            e.caixas.insert(it.key(), it.value());
        e.pontaInicio = QStringLiteral("18:00");
        e.pontaFim = QStringLiteral("21:00");
        const bool ok = ValidaTarifas(QString::fromLatin1(c.codigo), e, r, 7, *dialogos);
        EXPECT_EQ(ok, c.mensagem == 0) << c.codigo << " " << c.grupo << " " << c.mensagem;
        if (c.mensagem) {
            // Must stop the test on a wrong count, since the next line indexes the first message.
            ASSERT_EQ(dialogos->mostradas().size(), 1);
            EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(c.mensagem)) << c.codigo << " " << c.grupo;
        }
    }
}

TEST_F(TarifasTeste, GravaOQueFoiDigitado)
{
    struct Caso {
        const char* codigo;
        int grupo;
        // Row loaded and read back. RELCUSTO3 uses row 0 although the call below still passes 7,
        // so its save must not go to the equipment's row.
        qint32 linha;
        const char* coluna;
        double valor;
        int classifGravado;
    } casos[] = {
        {"RELCUSTO", 0, 7, "TARIFA_C", 0.55, 0},
        {"RELCUSTO", 2, 7, "TARIFA_D_FP", 1.25, 2},  // green: off-peak copy of the demand tariff
        {"RELCUSTO", 3, 7, "TARIFA_D", 1.25, 3},     // blue: the single tariff copies off-peak
        {"RELCUSTO2", 0, 7, "TARIFA_C", 0.55, 3},    // group B priced, the stored group stays
        {"RELCUSTO3", 0, 0, "TARIFA_C", 0.55, 3},
    };
    for (const auto& c : casos) {
        // Forces the load to recreate the default row with CLASSIF 3. The cases that expect the
        // stored group to stay at 3 then don't depend on what the previous case saved.
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM TAB_TARIFA")));
        RegistroTarifa r = CarregaTarifas(c.linha);
        EntradaTarifas e;
        e.grupo = c.grupo;
        // One set of boxes serves all the cases: "0,55" in box 10 is expected as 0.55 in TARIFA_C,
        // and "1,25" in box 17 as 1.25 in the demand columns.
        e.caixas = {{10, QStringLiteral("0,55")}, {11, QStringLiteral("100")}, {13, QStringLiteral("1")},
                    {17, QStringLiteral("1,25")}};
        // The peak period crosses midnight, which is why vgPT[2] is expected to hold 24:00:00 and
        // not the typed end.
        e.pontaInicio = QStringLiteral("22:00");
        e.pontaFim = QStringLiteral("02:00");
        ASSERT_TRUE(ValidaTarifas(QString::fromLatin1(c.codigo), e, r, 7, *dialogos)) << c.codigo;
        EXPECT_NEAR(Coluna(c.linha, c.coluna).toDouble(), c.valor, 1e-9) << c.codigo << " " << c.coluna;
        EXPECT_EQ(Coluna(c.linha, "CLASSIF").toInt(), c.classifGravado) << c.codigo;
        EXPECT_EQ(modGeral::vgPT[2], QStringLiteral("24:00:00"));
    }
}

}  // namespace
