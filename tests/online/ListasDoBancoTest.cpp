// Which devices the collection window offers and which the installation's panels read is
// what the database's model rows say (an older, adapted or restored database), not the
// rows the program ships.
#include "BancoTeste.h"
#include "CicloPainel.h"
#include "EstadoColeta.h"
#include "ModelosEquipamento.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

void Executa(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

struct CasoLista {
    const char* nome;
    const char* ref;     // the one equipment of the installation
    const char* linha;   // what is done to its model's row first (empty: nothing)
    bool coleta, consumo, digital;
};

// As shipped, KM4100T and KM4300T are family 0 models that collect registers, not
// portable; KM4300T has two digital inputs; KM4800T is read without memory, its
// consumption panel goes by its four-channel series and it has four digital inputs.
const CasoLista kListas[] = {
    {"collecting model as shipped", "KM4100T", "", true, true, false},
    {"its row: family 0, no registers", "KM4100T", "UPDATE DET_EQUIP SET TIPOEQUIP=0, COLETAREG=0 WHERE REF='KM4100T'",
     false, false, false},
    {"its row: family 2, no registers", "KM4100T", "UPDATE DET_EQUIP SET TIPOEQUIP=2, COLETAREG=0 WHERE REF='KM4100T'",
     true, false, false},
    {"its row: portable", "KM4100T", "UPDATE DET_EQUIP SET PORTATIL=1 WHERE REF='KM4100T'", true, false, false},
    {"its row gone", "KM4100T", "DELETE FROM DET_EQUIP WHERE REF='KM4100T'", false, false, false},
    {"digital inputs as shipped", "KM4300T", "", true, true, true},
    {"digital inputs, its row: family 1", "KM4300T", "UPDATE DET_EQUIP SET TIPOEQUIP=1 WHERE REF='KM4300T'", true,
     true, false},
    {"digital inputs, its row: no registers", "KM4300T", "UPDATE DET_EQUIP SET COLETAREG=0 WHERE REF='KM4300T'",
     false, false, true},
    {"digital inputs, its row gone", "KM4300T", "DELETE FROM DET_EQUIP WHERE REF='KM4300T'", false, false, false},
    {"read without memory, its row: family 0, no registers", "KM4800T",
     "UPDATE DET_EQUIP SET TIPOEQUIP=0, COLETAREG=0, PORTATIL=0 WHERE REF='KM4800T'", true, true, true},
    {"read without memory, its row: portable", "KM4800T", "UPDATE DET_EQUIP SET PORTATIL=1 WHERE REF='KM4800T'",
     true, false, true},
    {"read without memory, its row gone", "KM4800T", "DELETE FROM DET_EQUIP WHERE REF='KM4800T'", false, false,
     false},
};

class ListasDoBanco : public ::testing::TestWithParam<CasoLista> {};

TEST_P(ListasDoBanco, SeguemAsLinhasDoBanco)
{
    const CasoLista& c = GetParam();
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    const QSqlDatabase db = banco.db();
    Executa(db, QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA, DESC_INSTALA) VALUES (7, 'Fabrica')"));
    Executa(db, QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COD_INSTALA) "
                               "VALUES (1, '%1', '123456', 'S', 1, 7)")
                    .arg(QLatin1String(c.ref)));
    // the catalogue is read once per attachment: read the shipped rows first, as a program
    // that had asked before would
    (void)Modelos::DoBanco(db);
    if (*c.linha) {
        Executa(db, QString::fromLatin1(c.linha));
        Modelos::Releia(db);
    }
    const QList<Coleta::ItemEquip> coleta = Coleta::ListaEquipColeta(db, true);
    EXPECT_EQ(coleta.size() == 1, c.coleta) << c.nome;
    EXPECT_EQ(CarregaEquipPainel(db, TipoPainel::Consumo, 7).size() == 1, c.consumo) << c.nome;
    EXPECT_EQ(CarregaEquipPainel(db, TipoPainel::Digital, 7).size() == 1, c.digital) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(Casos, ListasDoBanco, ::testing::ValuesIn(kListas),
                         [](const ::testing::TestParamInfo<CasoLista>& i) { return std::to_string(i.index); });

}  // namespace
