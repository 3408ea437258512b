// Storing the options panel into the globals and the equipment row.
#include "BancoTeste.h"
#include "OpcoesRelatorio.h"

#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

class OpcoesBancoTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA,VFASES) "
                                                           "VALUES (7,'KM7600C','O''1','S',1,4,0,'1111')")));
        modGeral::vgRefSel = QStringLiteral("KM7600C");
        modGeral::vgSerieSel = QStringLiteral("O'1");
    }
    QString Coluna(const char* c)
    {
        QSqlQuery q(banco->db());
        if (!q.exec(QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO=7").arg(QString::fromLatin1(c))) || !q.next())
            return QStringLiteral("?");
        return q.value(0).toString();
    }
    EntradaOpcoes Entrada(const char* nome, int marcados, bool km7600)
    {
        EntradaOpcoes e;
        e.nomeRel = QString::fromLatin1(nome);
        for (int i = 1; i <= 12; ++i)
            e.campos << ItemCampo{i, i <= marcados};
        e.pontaInicio = QStringLiteral("22:00");
        e.pontaFim = QStringLiteral("02:00");
        e.km7600 = km7600;
        e.integra = QStringLiteral("15");
        return e;
    }
};

TEST_F(OpcoesBancoTeste, LimiteDeDozeBlocos)
{
    struct Caso {
        const char* nome;
        int marcados;
        bool km7600;
        bool aceita;
    } casos[] = {
        {"DEMANDA", 12, false, true},
        {"DEMANDA", 12, true, false},  // the loads fill two blocks: a thirteenth
        {"DEMANDA", 11, true, true},
        {"MED", 12, true, true},
    };
    for (const auto& c : casos) {
        dialogos->limpa();
        EXPECT_EQ(GravaOpcoes(Entrada(c.nome, c.marcados, c.km7600), *dialogos), c.aceita) << c.nome << c.marcados;
        if (!c.aceita) {
            ASSERT_EQ(dialogos->mostradas().size(), 1);
            EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(1361));
        }
    }
}

TEST_F(OpcoesBancoTeste, GravaNaLinhaDoEquipamento)
{
    EntradaOpcoes e = Entrada("MED", 9, false);
    e.trifasico = false;
    e.fases = {false, true, true, true};
    e.x3 = true;
    ASSERT_TRUE(GravaOpcoes(e, *dialogos));
    EXPECT_EQ(Coluna("VFASES"), QStringLiteral("1000"));  // single-phase: R alone
    EXPECT_EQ(Coluna("VSEL").left(12), QStringLiteral("111111111000"));
    EXPECT_EQ(modGeral::vgPT[1], QStringLiteral("22:00:00"));
    EXPECT_EQ(modGeral::vgPT[2], QStringLiteral("24:00:00"));
    EXPECT_EQ(modGeral::vgPT[3], QStringLiteral("00:00:00"));
    EXPECT_EQ(modGeral::vgPT[4], QStringLiteral("02:00:00"));
    EXPECT_EQ(modEquipamento::vgFatorX3, 3);

    e = Entrada("CH", 0, false);
    e.initCH = 15;
    e.fases = {false, false, false, true};
    ASSERT_TRUE(GravaOpcoes(e, *dialogos));
    EXPECT_EQ(Coluna("INITCH"), QStringLiteral("15"));
    EXPECT_EQ(Coluna("VFASES"), QStringLiteral("1001"));  // harmonics without a phase print R
}

}  // namespace
