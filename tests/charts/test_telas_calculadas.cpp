// The computed chart screens opened from the main window's "Gráfico" menu over a real
// database: demand (integrating model, phases left alone), power-factor simulation
// (caption of the added kVAr, zoom on both graphs), harmonic content (current-only models,
// first order), collected consumption and digital inputs (tab names).
#include "Banco.h"
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Equipamento.h"
#include "Globais.h"
#include "Principal.h"
#include "RegistroJanelas.h"
#include "RespondeConfig.h"
#include "TelaGraficoVista.h"
#include "frmCnfRel.h"
#include "frmGrafCH.h"
#include "frmGrafConsCol.h"
#include "frmGrafDem.h"
#include "frmGrafED.h"
#include "frmGrafSim.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlQuery>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTabBar>
#include <gtest/gtest.h>

// Drives one main window through the computed chart screens in turn, over a database seeded with
// three equipments and six quarter-hourly rows for each. A screen is opened by putting the
// equipment's reference and serial number in the modGeral globals and triggering its menu action;
// the test then fills in the period, builds, and reads back tab captions, tags and axis limits.
// Those globals are shared by the screens and the settings dialog, so each block depends on what
// the earlier ones left there. A separate small test checks the digital-input captions without a
// database.
void RegistraJanelasGraficos();

namespace {

// Time of the first seeded row. The rows run from 10:00 to 11:15, inside the 09:00 to 12:00 window
// that periodo() asks for.
const QDateTime kDia(QDate(2024, 3, 1), QTime(10, 0));

class TelasCalculadas : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        dialogos->defineSemRoteiro(Dialogos::Ok);
        QSqlDatabase db = banco->db();
        // One character per selectable quantity; all ones selects every one of them, so no chart
        // is left out for lack of selection.
        const QString vsel = QString(32, u'1');
        // 1 integrating demand meter, 2 harmonic meter over protocol 1 ("S"), 3 a meter
        // with named digital inputs.
        const struct {
            int codigo;
            const char *ref, *serie, *protocolo, *ed1, *ed2;
        } equips[] = {{1, "KM7600C", "D1", "N", "", ""},
                      {2, "KM7400C", "H2", "S", "", ""},
                      {3, "KM4300T", "E3", "N", "Poço", "Caixa"}};
        // A failed ASSERT here leaves SetUp at once and gtest then skips the test body, so the
        // screens never run over a half-filled database.
        for (const auto& e : equips)
            ASSERT_TRUE(ExecutaSQL(db,
                                   QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VSEL,VSELDEM,VFASES,INITCH,"
                                                  "INTEGRA,PROTOCOLO,DESC_ED1,DESC_ED2) VALUES (?,?,?,'Y',?,'1111','1111',3,15,?,?,?)"),
                                   {e.codigo, QString::fromLatin1(e.ref), QString::fromLatin1(e.serie), vsel,
                                    QString::fromLatin1(e.protocolo), QString::fromUtf8(e.ed1), QString::fromUtf8(e.ed2)}));
        // Six rows 900 s apart: the last is at 5 * 900 = 4500 s, that is 11:15. Active demand
        // climbs from 10 to 15 and reactive from 5 to 10.
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(ExecutaSQL(db,
                                   QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,DEM_ATIVA,DEM_REATIVA) "
                                                  "VALUES (1,'',?,'01',220,10,-0.8,?,?)"),
                                   {kDia.addSecs(900 * i), 10 + i, 5 + i}));
            ASSERT_TRUE(ExecutaSQL(db,
                                   QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT) "
                                                  "VALUES (3,'',?,'01',200,50,-0.8,200,50,-0.8,200,50,-0.8)"),
                                   {kDia.addSecs(900 * i)}));
            // The current and voltage totals differ on purpose (5 and 9), so the axis limit
            // checked later tells which of the two was charted.
            ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHC_TR,CHV_TR) VALUES (2,'',?,5,9)"),
                                   {kDia.addSecs(900 * i)}));
        }
        modGeral::vgCHInit = 3;
        modGeral::vgAdicKVAr = 0;
        modEquipamento::MontaDescricoes();
    }

    void TearDown() override
    {
        // The test changes both globals, directly and through the settings dialog. They outlive
        // the fixture, so they go back to their starting values for the tests that follow in the
        // same process.
        modGeral::vgCHInit = 3;
        modGeral::vgAdicKVAr = 0;
        TesteComBanco::TearDown();
    }

    // Opens a screen as the user would and returns it, or null when the action opened no window,
    // more than one, or one of another type; callers must assert the pointer before using it. The
    // selection globals are set before the trigger because the new screen takes its equipment from
    // them. The MDI subwindow owns the screen, so callers must not delete it.
    template <class T>
    T* abrePeloMenu(Principal& p, const char* acao, const char* serie, const char* ref)
    {
        modGeral::vgSerieSel = QString::fromLatin1(serie);
        modGeral::vgRefSel = QString::fromLatin1(ref);
        const int antes = int(p.areaMdi()->subWindowList().size());
        p.acao(QString::fromLatin1(acao))->trigger();
        QApplication::processEvents();
        const auto lista = p.areaMdi()->subWindowList();
        if (int(lista.size()) != antes + 1)
            return nullptr;
        // subWindowList() is in creation order by default, so the last entry is the window just
        // opened.
        return qobject_cast<T*>(lista.last()->widget());
    }

    // Sets 09:00 to 12:00 on the seeded day. The end is written after the start because a change
    // of the start date can drag the end along with it.
    static void periodo(TelaGrafico& t)
    {
        t.cbPer->setCurrentIndex(0);
        t.DTPick[0]->setDate(kDia.date());
        t.EdBox3->setText(QStringLiteral("09:00:00"));
        t.DTPick[1]->setDate(kDia.date());
        t.EdBox4->setText(QStringLiteral("12:00:00"));
    }

    // Captions of all tabs in order, read by index, so a hidden tab would be listed too.
    static QStringList abas(TelaGrafico& t)
    {
        QStringList r;
        for (int i = 0; i < t.TabStrip1->count(); ++i)
            r << t.TabStrip1->tabText(i);
        return r;
    }
};

TEST_F(TelasCalculadas, ComputedScreensFromTheChartMenu)
{
    RegistraJanelasGraficos();
    Principal p;
    p.resize(1200, 900);
    p.show();

    // Demand: an integrating meter; the phase selection of the other windows is kept.
    auto* dem = abrePeloMenu<frmGrafDem>(p, "mnuGrafDem", "D1", "KM7600C");
    ASSERT_TRUE(dem);
    EXPECT_TRUE(dem->integrador());
    EXPECT_EQ(abas(*dem), (QStringList{modEquipamento::vgDescDem[1], modEquipamento::vgDescDem[3]}));
    periodo(*dem);
    // another window selects a three-phase equipment meanwhile
    modEquipamento::vgVFases = QStringLiteral("1111");
    dem->botExecutar_Click();
    EXPECT_EQ(modEquipamento::vgVFases, QStringLiteral("1111"));
    // The frame's tag "1" means the chart was built and can be shown. The chart's own tag is empty
    // when it has data, "SD" when the period has no rows and "CL" when the build was cancelled.
    for (int i : {1, 2}) {
        EXPECT_EQ(QuadroDe(*dem, i)->Tag, QStringLiteral("1")) << i;
        EXPECT_EQ(dem->grafico(i).Tag, QString()) << i;
    }
    // The screen is disabled while a build runs; it and the main window must both be usable again
    // afterwards.
    EXPECT_TRUE(dem->isEnabled());
    EXPECT_TRUE(p.isEnabled());
    // another window chooses another equipment (its own integration interval): the demand
    // screen builds with its own equipment's settings again
    {
        // Equipment 3 was seeded with the same interval as equipment 1 (15). Changing it to 5
        // makes the later check for 15 prove that the settings were really reloaded.
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE EQUIP SET INTEGRA = 5 WHERE CODIGO = 3")));
    }
    modGeral::vgCodEquip = 3;
    modGeral::vgRefSel = QStringLiteral("KM4300T");
    modGeral::vgSerieSel = QStringLiteral("E3");
    CarregaEquipamento(EquipamentoDoPrograma());
    ASSERT_EQ(modEquipamento::vgIntegra, 5);
    dem->botExecutar_Click();
    EXPECT_EQ(modGeral::vgCodEquip, 1);
    EXPECT_EQ(modGeral::vgSerieSel, QStringLiteral("D1"));
    EXPECT_EQ(modEquipamento::vgIntegra, 15);
    for (int i : {1, 2})
        EXPECT_EQ(QuadroDe(*dem, i)->Tag, QStringLiteral("1")) << i;
    // A period without rows: both charts say so, and the other tab cannot be chosen while
    // one is shown.
    dem->DTPick[0]->setDate(kDia.date().addYears(-1));
    dem->EdBox3->setText(QStringLiteral("09:00:00"));
    dem->DTPick[1]->setDate(kDia.date().addYears(-1));
    dem->EdBox4->setText(QStringLiteral("12:00:00"));
    dem->botExecutar_Click();
    for (int i : {1, 2})
        EXPECT_EQ(dem->grafico(i).Tag, QStringLiteral("SD")) << i;
    // currentIndex() counts from 0 while ClicaAba takes tab numbers from 1: with index 0 showing,
    // tab 2 is clicked, otherwise tab 1, so the click is always on the other tab.
    const int mostrada = dem->TabStrip1->currentIndex();
    ClicaAba(*dem, mostrada == 0 ? 2 : 1);
    EXPECT_EQ(dem->TabStrip1->currentIndex(), mostrada);

    // Simulation: the second tab's caption follows the added kVAr set in the dialog.
    auto* sim = abrePeloMenu<frmGrafSim>(p, "mnuGrafSim", "E3", "KM4300T");
    ASSERT_TRUE(sim);
    // The "zoom on all" box is ticked and locked here, so the user cannot zoom one graph without
    // the other.
    EXPECT_FALSE(sim->ckTodos->isEnabled());
    EXPECT_TRUE(sim->ckTodos->isChecked());
    {
        // The responder must exist before the click: the dialog opens and is answered inside
        // click(), which is why its count can be checked right after.
        RespondeConfig resposta([](frmCnfRel& d) {
            EXPECT_TRUE(d.Upd1[1]->isEnabled());
            // The spin box holds whole steps of 0.5 kVAr: 7 * 0.5 = 3.5.
            d.Upd1[1]->setValue(7);  // 3.5 kVAr
            d.botOk->click();
        });
        sim->botConfig->click();
        EXPECT_EQ(resposta.vezes(), 1);
    }
    EXPECT_DOUBLE_EQ(modGeral::vgAdicKVAr, 3.5);
    EXPECT_EQ(sim->TabStrip1->tabText(1), QStringLiteral("Simulação Fator de Potência+3.5KVAr"));
    periodo(*sim);
    sim->botExecutar_Click();
    for (int i : {1, 2})
        EXPECT_EQ(QuadroDe(*sim, i)->Tag, QStringLiteral("1")) << i;
    // A zoom acts on both graphs.
    const Moldura geo = MolduraNaTela(*QuadroDe(*sim, 1));
    const double passo = PassoNaTela(*sim, 1);
    // The corners lie 100 and 400 horizontal steps from the left edge and differ in height as
    // well, since a flat rectangle does not zoom.
    sim->AplicaZoom(QPointF(geo.esquerda + passo * 100, geo.topo + 10),
                    QPointF(geo.esquerda + passo * 400, geo.base - 10));
    const QDateTime iniZoom = inicioNaTela(*sim);
    EXPECT_GT(iniZoom, QDateTime(kDia.date(), QTime(9, 0)));
    // The start is read from the chart on view, so each tab is brought forward in turn, ending on
    // tab 1.
    for (int i : {2, 1}) {
        ClicaAba(*sim, i);
        EXPECT_EQ(inicioNaTela(*sim), iniZoom) << i;
        EXPECT_TRUE(sim->botVoltarZ->isEnabled()) << i;
    }
    // One step back must restore both graphs and leave nothing further to undo on either.
    sim->botVoltarZ_Click();
    for (int i : {2, 1}) {
        ClicaAba(*sim, i);
        EXPECT_EQ(inicioNaTela(*sim), QDateTime(kDia.date(), QTime(9, 0))) << i;
        EXPECT_FALSE(sim->botVoltarZ->isEnabled()) << i;
    }

    // Harmonics: a KM7400C over protocol 1 gets current only; first order 37.
    modGeral::vgCHInit = 37;
    auto* ch = abrePeloMenu<frmGrafCH>(p, "mnuGrafCH", "H2", "KM7400C");
    ASSERT_TRUE(ch);
    // Quality 1 is current; the voltage option is disabled for this equipment, so current is the
    // only choice.
    EXPECT_EQ(ch->qualidade(), 1);
    EXPECT_FALSE(ch->opQual[0]->isEnabled());
    EXPECT_TRUE(ch->opQual[1]->isChecked());
    periodo(*ch);
    ch->botExecutar_Click();
    QStringList esperadas{QStringLiteral("Corrente Total")};
    // Only odd orders get a tab: 37 to 49 gives seven, after the total. Starting from 3, the same
    // seven end at 15.
    for (int n = 37; n <= 49; n += 2)
        esperadas << QStringLiteral("Corrente %1").arg(n);
    EXPECT_EQ(abas(*ch), esperadas);
    // the current total (5), not the voltage one (9)
    EXPECT_NEAR(ch->grafico(1).YMax, 5.5, 1e-9);
    // Another first order in the settings: the captions keep naming the charts shown until
    // the next build, which reads and names the new orders.
    {
        RespondeConfig resposta([](frmCnfRel& d) {
            // Looks the entry up by its harmonic order, not by its position in the list.
            d.cbCH->setCurrentIndex(d.cbCH->findData(3));
            d.botOk->click();
        });
        ch->botConfig->click();
        EXPECT_EQ(resposta.vezes(), 1);
    }
    EXPECT_EQ(modGeral::vgCHInit, 3);
    EXPECT_EQ(abas(*ch), esperadas);
    ch->botExecutar_Click();
    esperadas = QStringList{QStringLiteral("Corrente Total")};
    for (int n = 3; n <= 15; n += 2)
        esperadas << QStringLiteral("Corrente %1").arg(n);
    EXPECT_EQ(abas(*ch), esperadas);

    // Consumption: four fixed tabs, no settings.
    auto* cons = abrePeloMenu<frmGrafConsCol>(p, "mnuGrafConsCol", "E3", "KM4300T");
    ASSERT_TRUE(cons);
    EXPECT_EQ(abas(*cons), (QStringList{"Consumo Ativo Coletado", "Consumo Reativo Coletado", "Consumo Ativo Fornecido",
                                        "Consumo Reativo Fornecido"}));
    EXPECT_FALSE(cons->botConfig->isEnabled());

    // Digital inputs: tabs named after the inputs.
    auto* ed = abrePeloMenu<frmGrafED>(p, "mnuGrafED", "E3", "KM4300T");
    ASSERT_TRUE(ed);
    // Each input gives three tabs, and the third caption has no spaces around its first hyphen,
    // unlike the other two.
    EXPECT_EQ(abas(*ed), (QStringList{"Poço - Vaz", "Poço - Volume (m3)", "Poço-Vazão Média (m3/s)", "Caixa - Vaz",
                                      "Caixa - Volume (m3)", "Caixa-Vazão Média (m3/s)"}));
    EXPECT_FALSE(ed->botConfig->isEnabled());

    // subWindowList() returns a copy, so closing windows does not disturb the loop.
    for (QMdiSubWindow* s : p.areaMdi()->subWindowList())
        s->close();
    QApplication::processEvents();
    // Undoes RegistraJanelasGraficos(), including screens this test never opened, so that later
    // tests do not find them registered.
    for (const char* n : {"frmGrafMed", "frmGrafSPMed1", "frmGrafDem", "frmGrafSim", "frmGrafCH", "frmGrafConsCol", "frmGrafED"})
        RegistroJanelas::remove(QString::fromLatin1(n));
}

TEST(DescricoesED, EmptyDescriptionsFallBackToTheInputNumbers)
{
    // A null description and one made only of blanks must both count as empty.
    const auto d = frmGrafED::Descricoes(QString(), QStringLiteral("  "));
    // Captions are numbered from 1 like the charts, so element 0 is skipped.
    EXPECT_EQ(QStringList(d.begin() + 1, d.end()),
              (QStringList{"ED1 - Vaz", "ED1 - Volume (m3)", "ED1-Vazão Média (m3/s)", "ED2 - Vaz", "ED2 - Volume (m3)",
                           "ED2-Vazão Média (m3/s)"}));
}

}  // namespace
