// What the registries do on a real embedded database besides the framework's row
// writes: client codes and NovoCliente, the removal of an equipment's registers,
// the statements after an equipment save, link cycles, installations and the rows of
// the record-selection dialog.
#include "BaseCadastroTeste.h"
#include "CadastroBanco.h"
#include "ContagemMotor.h"
#include "SelecaoRegistros.h"

#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "data/Dialeto.h"
#include "shell/Textos.h"

#include <QSqlQuery>

using namespace Cadastro;

namespace {

// Runs the registry functions against the fixture's database. The helpers insert and count rows by
// direct SQL, so they do not depend on the functions being tested.
class CadastroBancoTeste : public BaseCadastroTeste {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        RegistroLocal::instala(&registro);
    }
    void TearDown() override
    {
        RegistroLocal::instala(nullptr);
        TesteComBanco::TearDown();
    }
    // rel is the code of the equipment this one is linked to and instala its installation; 0 means
    // none for both.
    void equip(int codigo, const QString& ref, const QString& serie, int rel = 0, int instala = 0)
    {
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,EQUIP_REL_CONSUMO,COD_INSTALA) VALUES (?,?,?,'S',1,?,?)"),
            {codigo, ref, serie, rel, instala});
    }
    // One row of this equipment in every table that keeps rows per equipment.
    void registros(int codigo)
    {
        // Eight tables get one row each, which is the 8 that the removal tests expect from
        // linhasDe().
        const QString d = QStringLiteral("2024-01-02 03:04:05");
        sql(QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (?,'001',?)"), {codigo, d});
        sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,DATA) VALUES (?,'001',?)"), {codigo, d});
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,'001',?,'01')"), {codigo, d});
        sql(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {codigo});
        sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA) VALUES (?,'001',?)"), {codigo, d});
        sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (?,'001',?,1)"), {codigo, d});
        sql(QStringLiteral("INSERT INTO TAB_TARIFA (COD_EQUIP) VALUES (?)"), {codigo});
        sql(QStringLiteral("INSERT INTO COMUNICACAO (COD_EQUIP) VALUES (?)"), {codigo});
    }
    // Counts over the program's own table list, so a table dropped from TabelasDoEquip() would
    // lower the total and fail the tests that expect 8. The name goes in as text because SQL
    // cannot bind an identifier.
    qint64 linhasDe(int codigo)
    {
        qint64 n = 0;
        for (const TabelaEquip& t : TabelasDoEquip())
            n += conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=?").arg(QLatin1String(t.nome)), {codigo});
        return n;
    }
    RegistroMemoria registro;
};

// The next code is one above the highest numeric one, on three digits: 041 gives 042, and ABC
// beside 005 is passed over to give 006. An empty table starts at 001. After 999 no code is left,
// and the result is empty with an error set.
TEST_F(CadastroBancoTeste, ProximoCodigoDeCliente)
{
    const struct {
        QStringList existentes;
        const char* esperado;
    } casos[] = {{{}, "001"},
                 {{QStringLiteral("041")}, "042"},
                 {{QStringLiteral("ABC"), QStringLiteral("005")}, "006"},
                 {{QStringLiteral("998"), QStringLiteral("X1")}, "999"},
                 {{QStringLiteral("999")}, ""}};
    for (const auto& c : casos) {
        // Each case starts from an empty table, otherwise the 041 of one case would decide the
        // next.
        sql(QStringLiteral("DELETE FROM CLIENTES"));
        for (const QString& e : c.existentes)
            sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES (?,'x')"), {e});
        QString erro;
        EXPECT_EQ(ProximoCodigoCliente(db(), &erro), QLatin1String(c.esperado)) << c.existentes.join(u',').toStdString();
        EXPECT_EQ(erro.isEmpty(), *c.esperado != 0);
    }
    // The 999 of the last case is still in the table, so this call fails again and its message can
    // be compared.
    QString erro;
    ProximoCodigoCliente(db(), &erro);
    EXPECT_EQ(erro, TextoRes(3162));
}

TEST_F(CadastroBancoTeste, NovoClienteAplicaAsRegrasDoNome)
{
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('041','x')"));
    // Scripted answers: a leading space is refused with text 86, an apostrophe with text 87, and
    // each refusal asks again until the third name is accepted.
    QStringList respostas{QStringLiteral(" Começa com branco"), QStringLiteral("D'Avila"), QStringLiteral("Cliente Novo")};
    QStringList padroes;
    const auto pede = [&](const QString&, const QString&, const QString& padrao) {
        padroes << padrao;
        // With the answers used up, the prompt returns an empty name, which NovoCliente takes as
        // giving up.
        return respostas.isEmpty() ? QString() : respostas.takeFirst();
    };
    // The return value is the new code followed by a closing parenthesis, while the table keeps
    // the bare 042.
    EXPECT_EQ(NovoCliente(db(), pede, *dialogos), QStringLiteral("042)"));
    ASSERT_EQ(dialogos->mostradas().size(), 2);
    EXPECT_EQ(dialogos->mostradas().at(0).texto, TextoRes(86));
    EXPECT_EQ(dialogos->mostradas().at(1).texto, TextoRes(87));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE CODIGO='042' AND NOME='Cliente Novo'")), 1);
    // Given up: nothing added.
    EXPECT_EQ(NovoCliente(db(), pede, *dialogos), QString());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), 2);
}

// A client's code in one table among rows of other clients in all of them: the check
// finds it wherever it is, and the engine reads no table through, only the start of each
// table's index on CLIENTE.
struct CasoUsoCliente {
    const char* tabela;  // the one table holding client 041's row; null: none
    bool emUso;
};

class UsoDoCliente : public CadastroBancoTeste, public ::testing::WithParamInterface<CasoUsoCliente> {};

TEST_P(UsoDoCliente, AchaPeloIndiceSemLerAsTabelas)
{
    // Puts 300 rows in each of the five tables, all for clients other than 041. Blank, 040 and 042
    // codes surround the one searched for, so a lookup that reads neighbouring keys, or takes one
    // for a match, shows up in the counts or in the answer.
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D TIMESTAMP; BEGIN WHILE (I < 300) DO BEGIN "
        "D = DATEADD(15 * I MINUTE TO TIMESTAMP '2024-01-01 00:00:00'); "
        "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (1,IIF(MOD(:I,2)=0,'','040'),:D,'01'); "
        "INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (1,IIF(MOD(:I,2)=0,'','042'),:D); "
        "INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA) VALUES (1,'',:D); "
        "INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (1,'040',:D,0); "
        "INSERT INTO COLETAS (COD_EQUIP,CLIENTE,DATA) VALUES (1,'042',:D); "
        "I = I + 1; END END")));
    const CasoUsoCliente& c = GetParam();
    if (c.tabela) {
        const QString d = QStringLiteral("2030-01-01 00:00:00");
        const QString sqlLinha = QLatin1String(c.tabela) == QLatin1String("MEDIDAS")
                                     ? QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (2,'041',?,'01')")
                                 : QLatin1String(c.tabela) == QLatin1String("MED_CONSUMO")
                                     ? QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (2,'041',?,0)")
                                     : QStringLiteral("INSERT INTO %1 (COD_EQUIP,CLIENTE,DATA) VALUES (2,'041',?)")
                                           .arg(QLatin1String(c.tabela));
        sql(sqlLinha, {d});
    }
    // Placed after the inserts and before the baseline, so neither the loading nor this call
    // counts as reads of the check.
    RecalculaEstatisticas(db());
    const ContagemMotor antes(db());
    QString erro;
    EXPECT_EQ(ClienteEmUso(db(), QStringLiteral("041"), &erro), std::optional<bool>(c.emUso)) << erro.toStdString();
    for (const char* t : {"COLETAS", "MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO"}) {
        // The difference since antes, for one table. naturais must stay 0, as it counts rows read
        // by scanning, and at most one row may come through the index, since one is enough to
        // prove use.
        const LeiturasTabela l = antes.desde(QLatin1String(t));
        EXPECT_EQ(l.naturais, 0) << t << ": " << l;
        EXPECT_LE(l.porIndice, 1) << t << ": " << l;
    }
}

// The last case has no table, so 041 is nowhere and the answer must be false. The name function
// maps that null to Nenhuma, because a std::string cannot be built from a null pointer.
INSTANTIATE_TEST_SUITE_P(Casos, UsoDoCliente,
                         ::testing::Values(CasoUsoCliente{"COLETAS", true}, CasoUsoCliente{"MEDIDAS", true},
                                           CasoUsoCliente{"CH", true}, CasoUsoCliente{"MOV_ED", true},
                                           CasoUsoCliente{"MED_CONSUMO", true}, CasoUsoCliente{nullptr, false}),
                         [](const auto& i) { return std::string(i.param.tabela ? i.param.tabela : "Nenhuma"); });

TEST_F(CadastroBancoTeste, UsoDoClienteIlegivelNaoLibera)
{
    // a table the check cannot read: no answer, never "not in use"
    sql(QStringLiteral("ALTER TABLE MOV_ED ALTER COLUMN CLIENTE TO CLIENTE_X"));
    QString erro;
    EXPECT_EQ(ClienteEmUso(db(), QStringLiteral("041"), &erro), std::nullopt);
    EXPECT_FALSE(erro.isEmpty());
}

// Equipment 1 loses its eight rows and equipment 2 keeps its own, so the deletes are bound to the
// code. The callback runs once per table, eight times here. The caller opens and commits the
// transaction.
TEST_F(CadastroBancoTeste, ExclusaoDosRegistrosSoDesteEquipamento)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"));
    registros(1);
    registros(2);
    QList<int> textos;
    ASSERT_TRUE(db().transaction());
    EXPECT_EQ(ExcluiRegistrosEquip(db(), 1, [&](int t) { textos << t; }), QString());
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(linhasDe(1), 0);
    EXPECT_EQ(linhasDe(2), 8);
    EXPECT_EQ(textos.size(), 8);
}

TEST_F(CadastroBancoTeste, FalhaNumaTabelaDesfazTudo)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    registros(1);
    sql(QStringLiteral("CREATE EXCEPTION EX_TESTE 'recusado'"));
    // The trigger fires per deleted row, so the row from registros() is needed for the failure to
    // happen. The message must then name this table after text 3167.
    sql(QStringLiteral("CREATE TRIGGER TR_TESTE FOR MED_CONSUMO BEFORE DELETE AS BEGIN EXCEPTION EX_TESTE; END"));
    ASSERT_TRUE(db().transaction());
    const QString erro = ExcluiRegistrosEquip(db(), 1);
    EXPECT_TRUE(erro.startsWith(TextoRes(3167) + QStringLiteral("MED_CONSUMO"))) << erro.toStdString();
    // The undoing is left to the caller. After the rollback all eight rows are back, with any that
    // were deleted before the failure.
    db().rollback();
    EXPECT_EQ(linhasDe(1), 8);
}

TEST_F(CadastroBancoTeste, VinculoNovoCopiaInstalacaoEPlano)
{
    equip(1, QStringLiteral("KM4300T"), QStringLiteral("A"));
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"));
    sql(QStringLiteral("UPDATE EQUIP SET COD_INSTALA=7,COLETA_AUTO=1,COLETA_INTER=75,COLETA_DIAS=0,COLETA_HORAS=1,COLETA_MINUTOS=15 WHERE CODIGO=1"));
    // The last two fields are the link just saved and the link before it. Going from 0 to 2 is a
    // new link, so equipment 2 receives installation 7 and the 75-minute plan, which is also held
    // as 1 hour and 15 minutes. The empty first description is filled in, both in g and in the
    // row.
    Gravado g{1, QStringLiteral("KM4300T"), QString(), QStringLiteral("Bomba"), 2, 0};
    EXPECT_EQ(AposGravarEquip(db(), g), QString());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE CODIGO=2 AND COD_INSTALA=7 AND COLETA_AUTO=1 AND COLETA_INTER=75 AND COLETA_HORAS=1 AND COLETA_MINUTOS=15")), 1);
    EXPECT_EQ(g.ed1, TextoRes(3144));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE CODIGO=1 AND DESC_ED1=? AND DESC_ED2='Bomba'"), {TextoRes(3144)}), 1);
    // The same link saved again copies nothing.
    sql(QStringLiteral("UPDATE EQUIP SET COD_INSTALA=9 WHERE CODIGO=1"));
    // Here both links are 2. Equipment 1 now has installation 9, but 2 must keep the 7 it received
    // before.
    Gravado h{1, QStringLiteral("KM1"), QString(), QString(), 2, 2};
    EXPECT_EQ(AposGravarEquip(db(), h), QString());
    EXPECT_EQ(conta(QStringLiteral("SELECT COD_INSTALA FROM EQUIP WHERE CODIGO=2")), 7);
}

TEST_F(CadastroBancoTeste, CicloDeVinculosERefSerieRepetidos)
{
    // The stored links run from 1 to 2 and from 2 to 3, and 3 has none. Linking 1 to 3 is
    // therefore no cycle, because the walk from 3 ends at once. Abatimento follows a different
    // link, which no row here has set.
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"), 2);
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"), 3);
    equip(3, QStringLiteral("KM1"), QStringLiteral("C"));
    // 3 -> 1 closes 1 -> 2 -> 3 -> 1
    EXPECT_TRUE(FormaCiclo(db(), Vinculo::Rateio, 3, 1));
    EXPECT_FALSE(FormaCiclo(db(), Vinculo::Abatimento, 3, 1));
    EXPECT_FALSE(FormaCiclo(db(), Vinculo::Rateio, 1, 3));
    // The last argument is the equipment being saved, left out of the search: B belongs to 2, so
    // it is a duplicate for 9 and not for 2 itself.
    EXPECT_TRUE(ExisteRefSerie(db(), QStringLiteral("KM1"), QStringLiteral("B"), 9));
    EXPECT_FALSE(ExisteRefSerie(db(), QStringLiteral("KM1"), QStringLiteral("B"), 2));
    EXPECT_EQ(DescreveVinculo(db(), 2), QStringLiteral("B - KM1"));
    EXPECT_EQ(DescreveVinculo(db(), 0), TextoRes(3280));
    EXPECT_EQ(DescreveVinculo(db(), 55), TextoRes(3148));
}

TEST_F(CadastroBancoTeste, Instalacoes)
{
    Instalacoes ins(db());
    // Codes 3 and 4 stay free, yet the new installation gets 6: one above the highest, not the
    // first gap.
    for (int c : {1, 2, 5})
        sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (?,?)"), {c, QStringLiteral("I%1").arg(c)});
    qint32 codigo = 0;
    // An apostrophe is data.
    ASSERT_TRUE(ins.cria(QStringLiteral("D'Ávila"), &codigo));
    EXPECT_EQ(codigo, 6);
    EXPECT_FALSE(ins.cria(QStringLiteral("I1")));
    EXPECT_FALSE(ins.ultimoErro().isEmpty());
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"), 0, 6);
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"), 0, 2);
    equip(3, QStringLiteral("KM1"), QStringLiteral("C"));
    sql(QStringLiteral("UPDATE EQUIP SET COD_INSTALA=NULL WHERE CODIGO=3"));
    ASSERT_EQ(ins.equipamentos(6, true).size(), 1);
    const QList<ItemLista> outros = ins.equipamentos(6, false);
    ASSERT_EQ(outros.size(), 2);
    // The star marks equipment that belongs to some other installation, here 2. Equipment 1 is not
    // in this list because it is already in 6.
    EXPECT_EQ(outros.at(0).texto, QStringLiteral("KM1 - B *"));
    EXPECT_EQ(outros.at(1).texto, QStringLiteral("KM1 - C "));  // Null reads as none
    // Adds 2 and 3 to the 1 already there. Removing the installation below must set these three
    // back to 0, not delete them.
    ASSERT_TRUE(ins.move({2, 3}, 6));
    EXPECT_EQ(ins.equipamentos(6, true).size(), 3);
    ASSERT_TRUE(ins.renomeia(6, QStringLiteral("Nova ' Nome")));
    ASSERT_TRUE(ins.exclui(6));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE COD_INSTALA=0")), 3);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM INSTALACAO WHERE COD_INSTALA=6")), 0);
}

TEST_F(CadastroBancoTeste, SelecaoOrdemGuardadaEValorProcurado)
{
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Zeta')"));
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002','D''Avila')"));
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('003','Alfa')"));
    const QStringList campos{QStringLiteral("NOME"), QStringLiteral("CODIGO")};
    // A stored order that is not one of the fields (here an injection) is ignored.
    registro.grava(QStringLiteral("SelReg"), QStringLiteral("Clientes"), QStringLiteral("ANOME; DELETE FROM CLIENTES"));
    SelecaoRegistros s;
    ASSERT_TRUE(s.abre(db(), QStringLiteral("Clientes"), QStringLiteral("Nome"), {}, campos)) << s.erro().toStdString();
    // Falls back to NOME ascending. The leading A or D is the direction and the rest is the field
    // name.
    EXPECT_EQ(s.ordemAtual(), QStringLiteral("ANOME"));
    s.lista().MoveFirst();
    EXPECT_EQ(s.lista().Valor(QStringLiteral("NOME")).toString(), QStringLiteral("Alfa"));
    // Apostrophe in the key value found.
    EXPECT_TRUE(s.localiza(QStringLiteral("D'Avila")));
    EXPECT_EQ(s.lista().Valor(QStringLiteral("CODIGO")).toString(), QStringLiteral("002"));
    s.ordenaPor(0);
    EXPECT_EQ(s.ordemAtual(), QStringLiteral("DNOME"));
    EXPECT_EQ(s.lista().Valor(QStringLiteral("NOME")).toString(), QStringLiteral("Zeta"));
    s.ordenaPor(0);
    EXPECT_EQ(s.ordemAtual(), QStringLiteral("ANOME"));
    // Sorting by another field starts ascending, and sorting by it again flips the direction, so
    // DCODIGO is what gets stored.
    s.ordenaPor(1);
    s.ordenaPor(1);
    s.gravaOrdem();
    EXPECT_EQ(registro.le(QStringLiteral("SelReg"), QStringLiteral("Clientes"), {}), QStringLiteral("DCODIGO"));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), 3);

    // Only the listed tables, only their columns.
    SelecaoRegistros r;
    // Each call is refused for one reason: text that is no table name, a real table outside the
    // list, and a filter field that is no column.
    EXPECT_FALSE(r.abre(db(), QStringLiteral("CLIENTES; DROP TABLE EQUIP"), QStringLiteral("NOME"), {}, campos));
    EXPECT_FALSE(r.abre(db(), QStringLiteral("REG_POS"), QStringLiteral("COD_EQUIP"), {}, {QStringLiteral("COD_EQUIP")}));
    EXPECT_FALSE(r.abre(db(), QStringLiteral("CLIENTES"), QStringLiteral("NOME"),
                        {{QStringLiteral("1=1 OR NOME"), CondicaoSelecao::Igual, 1}}, campos));
}

TEST_F(CadastroBancoTeste, SelecaoChaveNumericaComVirgulaEFiltro)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"), 5);
    equip(3, QStringLiteral("KM1"), QStringLiteral("C"), 1);
    const QStringList campos{QStringLiteral("CODIGO"), QStringLiteral("REF"), QStringLiteral("SERIE")};
    SelecaoRegistros s;
    // Without the equipment itself (1) and those already linked back to it (3).
    ASSERT_TRUE(s.abre(db(), QStringLiteral("EQUIP"), QStringLiteral("SERIE"),
                       {{QStringLiteral("CODIGO"), CondicaoSelecao::Diferente, 1},
                        {QStringLiteral("EQUIP_REL_CONSUMO"), CondicaoSelecao::DiferenteOuNulo, 1}},
                       campos));
    // Equipment 2, linked to 5, is what remains: the first condition drops 1 and the second drops
    // 3.
    EXPECT_EQ(s.lista().RecordCount(), 1);
    SelecaoRegistros t;
    ASSERT_TRUE(t.abre(db(), QStringLiteral("EQUIP"), QStringLiteral("SERIE"), {}, campos));
    // The key is compared as a number, so 3,0 with a decimal comma finds code 3.
    EXPECT_TRUE(t.localiza(QStringLiteral("3,0")));
    EXPECT_EQ(t.lista().Valor(QStringLiteral("SERIE")).toString(), QStringLiteral("C"));
    // A miss returns false and puts the list on its first record instead of leaving it on C.
    EXPECT_FALSE(t.localiza(QStringLiteral("9")));
    EXPECT_EQ(t.lista().AbsolutePosition(), 1);
}

} // namespace
