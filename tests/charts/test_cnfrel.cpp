// The chart settings dialog: its rules as tables, and the dialog over a real database
// storing into the globals, the equipment row and the "CNF_REL" settings.
#include "BancoTeste.h"
#include "ConfigGrafico.h"
#include "Configuracao.h"
#include "Dialeto.h"
#include "Equipamento.h"
#include "Globais.h"
#include "frmCnfRel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// ----- the dialog over a database -----

class DialogoCnfRel : public TesteComBanco
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the lines below need its database.
        TesteComBanco::SetUp();
        QSqlQuery q(banco->db());
        // Takes the reference of a three-phase model already in the database, so the phase rules
        // for three phases apply.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT FIRST 1 REF FROM DET_EQUIP WHERE FASE=3")) && q.next());
        tri = q.value(0).toString();
        // A quote in the serial must reach the row as a value.
        serie = QStringLiteral("A'1");
        // The row starts with only the first quantity selected, all phases on, harmonic start 3
        // and integration 0. The tests tell a write from no write by these values.
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,VSEL,VFASES,INITCH,INTEGRA,VSELDEM) "
                                              "VALUES (7,?,?,?,'1111',3,0,'1111')"),
                               QVariantList{tri, serie, QStringLiteral("1") + QString(31, u'0')}));
        // The dialog gets no equipment as an argument; these globals name the row it works on, so
        // they must be set before it is built.
        modGeral::vgRefSel = tri;
        modGeral::vgSerieSel = serie;
        modGeral::vgCodEquip = 7;
        modGeral::vgCHInit = 3;
    }
    // Reads one column of the row afresh. A column name cannot be a bound value, so it is put into
    // the text; a failed query gives an invalid QVariant.
    QVariant coluna(const char* nome)
    {
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO=7").arg(QLatin1String(nome)));
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    QString tri, serie;
};

TEST_F(DialogoCnfRel, StoresSelectionPhasesAndPeakIntoGlobalsRowAndSettings)
{
    frmCnfRel d;
    // The flags choose what the dialog offers, so they are set before show.
    d.opcoes.bMed = d.opcoes.bSetPoint = d.opcoes.bPonta = d.opcoes.bOmitSelPt = d.opcoes.bFaseFase = true;
    d.show();
    ASSERT_GT(d.lsCampos->count(), 3);
    for (int r = 0; r < d.lsCampos->count(); ++r) {
        // The quantity's position is kept in the item's data. It can differ from the list row, as
        // 9 is left out.
        const int pos = d.lsCampos->item(r)->data(Qt::UserRole).toInt();
        EXPECT_NE(pos, 9);
        // Positions 2 and 5 become the second and fifth characters, hence 010010 below.
        d.lsCampos->item(r)->setSelected(pos == 2 || pos == 5);
    }
    // With every phase unmarked, the first is stored all the same, giving 1000.
    for (auto* ck : d.ckFase)
        ck->setChecked(false);
    // A peak from 22:00 to 02:00 crosses midnight and is split: the first part ends at 24:00:00
    // and the second at 02:00:00.
    d.DTPick[0]->setTime(QTime(22, 0));
    d.DTPick[1]->setTime(QTime(2, 0));
    d.EdBox[0]->setText(QStringLiteral("92"));
    d.botOk->click();

    EXPECT_EQ(modEquipamento::vgVSel.left(6), QStringLiteral("010010"));
    EXPECT_EQ(coluna("VSEL").toString().left(6), QStringLiteral("010010"));
    EXPECT_EQ(modEquipamento::vgVFases, QStringLiteral("1000"));
    EXPECT_EQ(coluna("VFASES").toString(), QStringLiteral("1000"));
    EXPECT_EQ(modGeral::vgPT[2], QStringLiteral("24:00:00"));
    EXPECT_EQ(modGeral::vgPT[4], QStringLiteral("02:00:00"));
    // The box takes a percentage: the global holds 0.92, while the setting keeps 92.
    EXPECT_DOUBLE_EQ(modGeral::vgSetP, 0.92);
    EXPECT_EQ(LeConfig(QStringLiteral("CNF_REL"), QStringLiteral("PT4")), QStringLiteral("02:00:00"));
    EXPECT_EQ(LeConfig(QStringLiteral("CNF_REL"), QStringLiteral("SETP")).toDouble(), 92);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(DialogoCnfRel, ThirteenItemsAreRefusedAndNothingStored)
{
    frmCnfRel d;
    d.opcoes.bMed = d.opcoes.bFaseFase = true;
    d.show();
    ASSERT_GE(d.lsCampos->count(), 13);
    // Thirteen is the smallest number over the limit of 12.
    for (int r = 0; r < 13; ++r)
        d.lsCampos->item(r)->setSelected(true);
    d.botOk->click();
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas().first().texto, QStringLiteral("Você deve selecionar no máximo 12 itens"));
    // The row still has the selection SetUp gave it, and the dialog stays open for a correction.
    EXPECT_EQ(coluna("VSEL").toString().left(6), QStringLiteral("100000"));
    EXPECT_TRUE(d.isVisible());
}

TEST_F(DialogoCnfRel, HarmonicRangeStoresTheChoiceAndIntegrationIsHeld)
{
    frmCnfRel d;
    d.opcoes.bCH = true;
    d.opcoes.bDemanda = true;
    d.show();
    // Integration 0 in the row shows 60.
    EXPECT_EQ(d.Upd1[3]->value(), 60);
    // Found by its data rather than its label, so the wording of the list does not matter.
    d.cbCH->setCurrentIndex(d.cbCH->findData(15));
    d.EdBox[3]->setText(QStringLiteral("90"));
    // Setting the text from code does not emit editingFinished, so the test emits it to have 90
    // held to 60.
    emit d.EdBox[3]->editingFinished();
    EXPECT_EQ(d.Upd1[3]->value(), 60);
    d.botOk->click();
    EXPECT_EQ(modGeral::vgCHInit, 15);
    EXPECT_EQ(coluna("INITCH").toInt(), 15);
    EXPECT_EQ(LeConfig(QStringLiteral("CNF_REL"), QStringLiteral("CHINIT")), QStringLiteral("15"));
    EXPECT_EQ(coluna("INTEGRA").toInt(), 60);
}

TEST_F(DialogoCnfRel, FailedEquipmentWriteIsReported)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("CREATE EXCEPTION E_TRAVADO 'travado'")));
    // The trigger rejects each UPDATE of EQUIP. It comes after the INSERT in SetUp and needs the
    // exception above to exist.
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("CREATE TRIGGER T_TRAVA FOR EQUIP BEFORE UPDATE AS "
                                                       "BEGIN EXCEPTION E_TRAVADO; END")));
    frmCnfRel d;
    d.opcoes.bDemanda = true;
    d.show();
    // The answer is lined up before the click, since the message appears while the click is being
    // handled.
    dialogos->responde(Dialogos::Abortar);
    d.botOk->click();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().botoes, Dialogos::AbortarRepetirIgnorar);
    EXPECT_TRUE(d.result() != QDialog::Accepted);
}

}  // namespace
