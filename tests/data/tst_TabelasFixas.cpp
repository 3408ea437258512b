#include "BancoTeste.h"
#include "Banco.h"
#include "Dialeto.h"
#include "Globais.h"
#include "TabelasFixas.h"
#include "TrataErro.h"

#include <QSqlQuery>

namespace {

class TabelasFixasTeste : public TesteComBanco
{
protected:
    QVariant Um(const QString& sql, const QVariantList& p = {})
    {
        QSqlQuery q(banco->db());
        q.prepare(sql);
        for (const auto& v : p)
            q.addBindValue(v);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    void Executa(const QString& sql, const QVariantList& p = {})
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(), sql, p)) << sql.toStdString();
    }
};

TEST_F(TabelasFixasTeste, AtualizaTabelasGaranteLinhasSemApagarEdicoes)
{
    AtualizaTabelas();
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM PONTEIRAS")).toInt(), 14);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM TABOCORRE")).toInt(), 73);
    EXPECT_EQ(Um(QStringLiteral("SELECT MULTI FROM PONTEIRAS WHERE PONTEIRA='KM8111G' AND CORRENTE=1000")).toInt(), 3000);
    EXPECT_EQ(Um(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='20'")).toString(),
              QStringLiteral("Seqüência de Fases Invertida"));

    Executa(QStringLiteral("UPDATE TABOCORRE SET DESCRICAO='Volta da luz' WHERE CODIGO='24'"));
    Executa(QStringLiteral("UPDATE PONTEIRAS SET MULTI=7 WHERE PONTEIRA='KM8102G' AND CORRENTE=50"));
    Executa(QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('88','Do usuário')"));
    AtualizaTabelas();
    EXPECT_EQ(Um(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='24'")).toString(),
              QStringLiteral("Volta da luz"));
    EXPECT_EQ(Um(QStringLiteral("SELECT MULTI FROM PONTEIRAS WHERE PONTEIRA='KM8102G' AND CORRENTE=50")).toInt(), 100);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM TABOCORRE")).toInt(), 74);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM PONTEIRAS")).toInt(), 14);

    // a failure that is not an existing row is not taken for one
    Executa(QStringLiteral("DELETE FROM TABOCORRE WHERE CODIGO='99'"));
    Executa(QStringLiteral("ALTER TABLE TABOCORRE ADD CONSTRAINT CK_SO_NUMEROS CHECK (CODIGO < '90')"));
    EXPECT_THROW(CriaTabOcorre(), ErroQuelmar);
}

TEST_F(TabelasFixasTeste, TarifaPadrao)
{
    modGeral::vgCodEquip = 12;
    EXPECT_TRUE(CriaTarifaPadrao());
    EXPECT_TRUE(CriaTarifaPadrao());  // the row exists: nothing changes, nothing is reported
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM TAB_TARIFA")).toInt(), 1);
    EXPECT_EQ(Um(QStringLiteral("SELECT DEMANDA_CONTRATO FROM TAB_TARIFA WHERE COD_EQUIP=12")).toInt(), 50);
    EXPECT_EQ(Um(QStringLiteral("SELECT DEMANDA_CONT_FP FROM TAB_TARIFA WHERE COD_EQUIP=12")).toInt(), 20);
    EXPECT_EQ(Um(QStringLiteral("SELECT CLASSIF FROM TAB_TARIFA WHERE COD_EQUIP=12")).toInt(), 3);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(TabelasFixasTeste, ProximoCodigoEquipSemRepetir)
{
    try {
        EXPECT_EQ(ProximoCodigoEquip(), 1);
        for (int c : {1, 2, 7})
            Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (?,'KM4100T',?)"), {c, QString::number(c)});
        EXPECT_EQ(ProximoCodigoEquip(), 8);
        // a second workstation asking before the first one inserted gets another code
        EXPECT_EQ(ProximoCodigoEquip(), 9);
    } catch (const ErroQuelmar& e) {
        FAIL() << e.descricao.toStdString();
    }
}

TEST_F(TabelasFixasTeste, NovoCodigoCliente)
{
    auto insere = [&](std::initializer_list<const char*> codigos) {
        Executa(QStringLiteral("DELETE FROM CLIENTES"));
        for (const char* c : codigos)
            Executa(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES (?,'x')"), {QString::fromLatin1(c)});
    };
    insere({});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("005")), QStringLiteral("005"));
    insere({"001", "002", "003", "004", "005"});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("005")), QStringLiteral("006"));
    insere({"009", "010", "ABC"});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("009")), QStringLiteral("011"));  // by number, not by text
    insere({"002", "999"});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("999")), QStringLiteral("001"));  // never four digits
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("'--")), QStringLiteral("'--"));  // a value, not SQL
}

TEST_F(TabelasFixasTeste, MarcaRecalculoECarregaPrograma)
{
    Executa(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,RECALC) VALUES (1,0)"));
    Executa(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,RECALC) VALUES (2,0)"));
    MarcaRecalculo(2);
    EXPECT_EQ(Um(QStringLiteral("SELECT SUM(RECALC) FROM REG_POS")).toInt(), 1);
    MarcaRecalculo(0);
    EXPECT_EQ(Um(QStringLiteral("SELECT SUM(RECALC) FROM REG_POS")).toInt(), 2);
    MarcaRecalculo(5);
    EXPECT_EQ(Um(QStringLiteral("SELECT RECALC||','||GRAND_L||','||OCORRE_L||','||CH_L||','||BGRAND_L "
                                "FROM REG_POS WHERE COD_EQUIP=5")).toString(),
              QStringLiteral("1,-1,-1,-1,-1"));

    // equipment of a model that collects, not portable, marked for automatic collection
    const QString coleta = Um(QStringLiteral("SELECT FIRST 1 REF FROM DET_EQUIP WHERE COLETAREG=1 AND PORTATIL=0")).toString();
    const QString portatil = Um(QStringLiteral("SELECT FIRST 1 REF FROM DET_EQUIP WHERE PORTATIL=1")).toString();
    ASSERT_FALSE(coleta.isEmpty());
    Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,COLETA_AUTO) VALUES (1,?,'A',1)"), {coleta});
    Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,COLETA_AUTO) VALUES (2,?,'B',0)"), {coleta});
    if (!portatil.isEmpty())
        Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,COLETA_AUTO) VALUES (3,?,'C',1)"), {portatil});
    EXPECT_EQ(CarregaPrograma(), 1);
}

TEST_F(TabelasFixasTeste, CorrigeBancoPreencheSemApagar)
{
    const int modelos = Um(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP")).toInt();
    Executa(QStringLiteral("INSERT INTO DET_EQUIP (REF,FASE) VALUES ('XX1',3)"));
    Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'XX1','1')"));
    Executa(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T) "
                           "VALUES (1,'',?,'01',NULL,NULL,5)"), {QDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    Executa(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO_FORNECIDO) "
                           "VALUES (1,'',?,1,-12.5)"), {QDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    CorrigeBanco(banco->db());
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP")).toInt(), modelos + 1);
    EXPECT_EQ(Um(QStringLiteral("SELECT FASE FROM DET_EQUIP WHERE REF='XX1'")).toInt(), 3);
    EXPECT_EQ(Um(QStringLiteral("SELECT EVEFALTA FROM DET_EQUIP WHERE REF='XX1'")).toString(), QString());
    EXPECT_FALSE(Um(QStringLiteral("SELECT TIPOEQUIP FROM DET_EQUIP WHERE REF='XX1'")).isNull());
    EXPECT_EQ(Um(QStringLiteral("SELECT GERAC_R||','||GERAC_S||','||GERAC_T FROM MEDIDAS")).toString(),
              QStringLiteral("0,0,5"));
    EXPECT_DOUBLE_EQ(Um(QStringLiteral("SELECT CONS_ATIVO_FORNECIDO FROM MED_CONSUMO")).toDouble(), 12.5);
}

}  // namespace
