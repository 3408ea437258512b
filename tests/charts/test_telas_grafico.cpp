// The measurement chart screens over a real database: execution, the screen's own
// equipment, zoom and back zoom, copy, save, print, and the superposed screen's limits.
#include "RespondeConfig.h"
#include "BancoTeste.h"
#include "Captura.h"
#include "Dialeto.h"
#include "DialogoImpressao.h"
#include "Equipamento.h"
#include "Globais.h"
#include "MouseGrafico.h"
#include "PdfGrafico.h"
#include "RegistroJanelas.h"
#include "TelaGraficoVista.h"
#include "frmAdapta.h"
#include "frmCnfRel.h"
#include "ModelosEquipamento.h"
#include "frmGrafCH.h"
#include "frmGrafMed.h"
#include "frmGrafSPMed1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QRegularExpression>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

void RegistraJanelasGraficos();

namespace {

class TelasGrafico : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        dialogos->defineSemRoteiro(Dialogos::Ok);
        QSqlDatabase db = banco->db();
        // Equipment 7 (the one charted) at 220 V; equipment 8 at 400 V.
        const QString vsel = QStringLiteral("11101") + QString(27, u'0');
        for (auto [codigo, serie] : {std::pair{7, "S7"}, std::pair{8, "S8"}})
            ASSERT_TRUE(ExecutaSQL(db,
                                   QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VSEL,VFASES,INITCH,INTEGRA) "
                                                  "VALUES (?,'KM4300T',?,'Y',?,'1111',3,15)"),
                                   {codigo, QString::fromLatin1(serie), vsel}));
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,FREQ,VR,CR,FPR,VS,CS,FPS,"
                                             "VT,CT,FPT) VALUES (?,'',?,'01',60,?,10,-0.92,?,10,-0.9,?,10,-0.95)")));
        const QDateTime t0(QDate(2024, 3, 1), QTime(0, 0));
        for (int codigo : {7, 8})
            for (int i = 0; i < 96; ++i) {
                const double v = codigo == 7 ? 215 + (i % 10) : 400;
                q.addBindValue(codigo);
                q.addBindValue(t0.addSecs(i * 900));
                q.addBindValue(v);
                q.addBindValue(v);
                q.addBindValue(v);
                ASSERT_TRUE(q.exec());
            }
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QStringLiteral("S7");
    }

    template <class T>
    std::unique_ptr<T> abre()
    {
        auto t = std::make_unique<T>();
        t->setAttribute(Qt::WA_DeleteOnClose, false);
        t->resize(900, 650);
        t->show();
        QApplication::processEvents();
        return t;
    }
    void periodo(TelaGrafico& t, const QDate& d0, const QString& h0, const QDate& d1, const QString& h1)
    {
        t.cbPer->setCurrentIndex(0);
        t.DTPick[0]->setDate(d0);
        t.EdBox3->setText(h0);
        t.DTPick[1]->setDate(d1);
        t.EdBox4->setText(h1);
    }
    // The picture as the screen shows it.
    static QImage naTela(QWidget* q) { return q->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Largest valid value of a chart's series 1.
    double maiorValor(SysGraf& g)
    {
        double m = -1e300;
        g.Serie = 1;
        g.Group = 1;
        for (int p = 1; p <= g.qPontos(); ++p) {
            g.Ponto = p;
            if (g.Grafia())
                m = std::max(m, g.Valor());
        }
        return m;
    }
};

TEST_F(TelasGrafico, RegisteredForTheChartMenu)
{
    RegistraJanelasGraficos();
    for (const char* nome : {"frmGrafMed", "frmGrafSPMed1"}) {
        ASSERT_TRUE(RegistroJanelas::existe(QString::fromLatin1(nome)));
        std::unique_ptr<QWidget> w(RegistroJanelas::cria(QString::fromLatin1(nome), nullptr));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(nome));
    }
}

TEST_F(TelasGrafico, ExecutionBuildsSelectedTabsAndNeverTheSourcelessOnes)
{
    auto t = abre<frmGrafMed>();
    ASSERT_EQ(t->codEquip(), 7);
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    t->botExecutar_Click();
    EXPECT_TRUE(t->isEnabled());
    // Selected quantities 1, 2, 3 and 5: built and showable.
    for (int i : {1, 2, 3, 5}) {
        EXPECT_EQ(QuadroDe(*t, i)->Tag, QStringLiteral("1")) << i;
        EXPECT_EQ(t->grafico(i).Tag, QString()) << i;
        EXPECT_FALSE(t->TabStrip1->tabText(i - 1).isEmpty()) << i;
    }
    // Quantity 4 not selected: drawn as cancelled, not showable.
    EXPECT_EQ(QuadroDe(*t, 4)->Tag, QStringLiteral("0"));
    EXPECT_EQ(t->grafico(4).Tag, QStringLiteral("CL"));
    // Quantities without a source are never built and their tabs are hidden.
    for (int i : {9, 11, 14, 23}) {
        EXPECT_TRUE(QuadroDe(*t, i)->Tag.isEmpty()) << i;
        EXPECT_FALSE(t->TabStrip1->isTabVisible(i - 1)) << i;
    }
    // Every chart is drawn at the size of the chart area, on view or not.
    EXPECT_GT(QuadroDe(*t, 5)->width(), 500);
    EXPECT_GT(maiorValor(t->grafico(1)), 200);
    EXPECT_LT(maiorValor(t->grafico(1)), 300);
    // A tab whose chart is not built does not come forward: the tab bar goes back to the
    // chart on view.
    const int antes = t->TabStrip1->currentIndex();
    ASSERT_TRUE(QuadroDe(*t, antes + 1)->isVisible());
    ClicaAba(*t, 4);
    EXPECT_EQ(t->TabStrip1->currentIndex(), antes);
    EXPECT_TRUE(QuadroDe(*t, antes + 1)->isVisible());
    EXPECT_FALSE(QuadroDe(*t, 4)->isVisible());
    ClicaAba(*t, 2);
    EXPECT_EQ(t->TabStrip1->currentIndex(), 1);
    EXPECT_TRUE(QuadroDe(*t, 2)->isVisible());
}

TEST_F(TelasGrafico, PeriodWithoutRowsShowsNoData)
{
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2023, 1, 1), "00:00:00", QDate(2023, 1, 2), "00:00:00");
    t->botExecutar_Click();
    EXPECT_EQ(t->grafico(1).Tag, QStringLiteral("SD"));
    EXPECT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
}

TEST_F(TelasGrafico, ReversedPeriodIsRefusedAndNothingBuilt)
{
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2024, 3, 2), "00:00:00", QDate(2024, 3, 1), "00:00:00");
    t->botExecutar_Click();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, QStringLiteral("Período Inválido"));
    EXPECT_TRUE(QuadroDe(*t, 1)->Tag.isEmpty());
    EXPECT_TRUE(t->isEnabled());
}

TEST_F(TelasGrafico, QueriesItsOwnEquipmentWhateverTheGlobalSays)
{
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    // Another window picks equipment 8 meanwhile.
    modGeral::vgCodEquip = 8;
    t->botExecutar_Click();
    EXPECT_LT(maiorValor(t->grafico(1)), 300);
}

// The harmonic screen lists the equipment whose model keeps harmonic contents in memory, as
// the database's row says; the measurement screen lists every one.
TEST_F(TelasGrafico, HarmonicScreenListsOnlyModelsWithHarmonicMemory)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VFASES) "
                                                       "VALUES (9,'KM4100T','S9','Y','1111')")));
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("UPDATE DET_EQUIP SET CH_EI=0, CH_QR=0 WHERE REF='KM4100T'")));
    Modelos::Releia(banco->db());
    auto itens = [](TelaGrafico& t) {
        QStringList l;
        for (int i = 0; i < t.cbEquip->count(); ++i)
            l << t.cbEquip->itemText(i).simplified();
        return l;
    };
    const QStringList ch = itens(*abre<frmGrafCH>());
    EXPECT_EQ(ch, (QStringList{"S7 - KM4300T", "S8 - KM4300T"})) << ch.join(u'|').toStdString();
    const QStringList med = itens(*abre<frmGrafMed>());
    EXPECT_TRUE(med.contains(QStringLiteral("S9 - KM4100T"))) << med.join(u'|').toStdString();
}

TEST_F(TelasGrafico, ZoomNarrowsThePeriodAndBackZoomRestoresIt)
{
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    t->botExecutar_Click();
    SysGraf& g = t->grafico(1);
    const double yMin0 = g.YMin, yMax0 = g.YMax;
    const QDateTime ini0 = inicioNaTela(*t), fim0 = fimNaTela(*t);
    const Moldura geo = MolduraNaTela(*QuadroDe(*t, 1));
    const double passo = PassoNaTela(*t, 1);
    const double x1 = geo.esquerda + passo * 100, x2 = geo.esquerda + passo * 300;
    t->AplicaZoom(QPointF(x1, geo.topo + 10), QPointF(x2, geo.topo + 10));
    // A flat rectangle does not zoom.
    EXPECT_FALSE(t->botVoltarZ->isEnabled());
    EXPECT_EQ(inicioNaTela(*t), ini0);
    t->AplicaZoom(QPointF(x1, geo.topo + 10), QPointF(x2, geo.base - 10));
    EXPECT_TRUE(t->botVoltarZ->isEnabled());
    const QDateTime ini1 = inicioNaTela(*t), fim1 = fimNaTela(*t);
    EXPECT_GT(ini1, ini0);
    EXPECT_LT(fim1, fim0);
    EXPECT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
    EXPECT_TRUE(t->isEnabled());
    // A flat rectangle over the zoomed chart keeps nothing to go back to: one back zoom
    // reaches the first period.
    t->AplicaZoom(QPointF(x1, geo.topo + 10), QPointF(x2, geo.topo + 10));
    EXPECT_EQ(inicioNaTela(*t), ini1);
    EXPECT_EQ(fimNaTela(*t), fim1);
    t->botVoltarZ_Click();
    EXPECT_FALSE(t->botVoltarZ->isEnabled());
    EXPECT_EQ(inicioNaTela(*t), ini0);
    EXPECT_EQ(fimNaTela(*t), fim0);
    EXPECT_DOUBLE_EQ(t->grafico(1).YMin, yMin0);
    EXPECT_DOUBLE_EQ(t->grafico(1).YMax, yMax0);
}

TEST_F(TelasGrafico, ZoomOnAllChartsLeavesUnbuiltOnesAlone)
{
    auto t = abre<frmGrafMed>();
    t->ckTodos->setChecked(true);
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    t->botExecutar_Click();
    const Moldura geo = MolduraNaTela(*QuadroDe(*t, 1));
    const double passo = PassoNaTela(*t, 1);
    const QDateTime ini0 = inicioNaTela(*t);
    t->AplicaZoom(QPointF(geo.esquerda + passo * 50, geo.topo + 10), QPointF(geo.esquerda + passo * 400, geo.base - 10));
    const QDateTime ini1 = inicioNaTela(*t);
    EXPECT_GT(ini1, ini0);
    // Every built chart took the zoom: on view, each shows the new period and can go back.
    for (int i : {2, 3, 5, 1}) {
        ClicaAba(*t, i);
        ASSERT_TRUE(QuadroDe(*t, i)->isVisible()) << i;
        EXPECT_EQ(inicioNaTela(*t), ini1) << i;
        EXPECT_TRUE(t->botVoltarZ->isEnabled()) << i;
    }
    // The unbuilt one stayed unbuilt and cannot come forward.
    EXPECT_EQ(t->grafico(4).Tag, QStringLiteral("CL"));
    EXPECT_EQ(QuadroDe(*t, 4)->Tag, QStringLiteral("0"));
    ClicaAba(*t, 4);
    EXPECT_EQ(t->TabStrip1->currentIndex(), 0);
}

TEST_F(TelasGrafico, CopySaveAndPrintTheCurrentChart)
{
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    t->botExecutar_Click();
    ASSERT_TRUE(t->botCopiar->isEnabled());
    QApplication::clipboard()->clear();
    t->botCopiar_Click();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());

    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("grafico.bmp"));
    ASSERT_TRUE(t->SalvaFigura(bmp));
    QImage lida;
    ASSERT_TRUE(lida.load(bmp, "BMP"));
    EXPECT_EQ(lida.size(), t->pPict->size());

    const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
    {
        RespondeImpressao impressao(pdf);
        t->ImprimeGrafico();
        EXPECT_EQ(impressao.abertos, 1);
    }
    ASSERT_NO_FATAL_FAILURE(confereUmaPaginaDeitada(pdf));
    // The screen shows the chart again afterwards.
    EXPECT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
}

TEST_F(TelasGrafico, PrintFailureIsReportedAndTheChartKept)
{
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    t->botExecutar_Click();
    // The folder of the file chosen in the print dialog is gone when printing starts (a
    // removable disk taken out, a network folder lost).
    QTemporaryDir dir;
    const QString pasta = dir.filePath(QStringLiteral("saida"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    RespondeImpressao impressao(pasta + QStringLiteral("/grafico.pdf"));
    impressao.aoConfirmar = [&] { QDir(pasta).removeRecursively(); };
    dialogos->limpa();
    EXPECT_FALSE(t->grafico(1).Imprimir());
    EXPECT_EQ(impressao.abertos, 1);
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/grafico.pdf")));
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_TRUE(dialogos->mostradas().last().texto.startsWith(QStringLiteral("Ocorreu um erro na impressão do gráfico.")));
    EXPECT_EQ(dialogos->mostradas().last().icone, Dialogos::Critico);
}

struct CasoSobreposto {
    const char* vsel;
    const char* mensagem;  // empty: built
    int series;
};

class Sobrepostos : public TelasGrafico, public ::testing::WithParamInterface<CasoSobreposto> {};

TEST_P(Sobrepostos, TwoToFourQuantities)
{
    const CasoSobreposto c = GetParam();
    ExecutaSQL(banco->db(), QStringLiteral("UPDATE EQUIP SET VSEL=? WHERE CODIGO=7"),
               {QString::fromLatin1(c.vsel).leftJustified(32, u'0')});
    auto t = abre<frmGrafSPMed1>();
    RespondeConfig configs;
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    dialogos->limpa();
    t->botExecutar_Click();
    if (*c.mensagem) {
        ASSERT_FALSE(dialogos->mostradas().isEmpty());
        EXPECT_EQ(dialogos->mostradas().first().texto, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(configs.vezes(), 1);
        EXPECT_NE(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
    } else {
        EXPECT_EQ(configs.vezes(), 0);
        EXPECT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
        // One series per quantity and phase shown, at most 16: each has its entry in the
        // legend of the chart drawn (in colour, as the window starts).
        ASSERT_TRUE(t->findChild<QCheckBox*>(QStringLiteral("ckCor"))->isChecked());
        QuadroGrafico* q = QuadroDe(*t, 1);
        GravadorPintura gravador(q->width(), q->height(), q->logicalDpiX());
        DesenhaGravado(t->grafico(1), gravador);
        const auto m = MolduraDesenhada(gravador.ops());
        ASSERT_TRUE(m) << "no frame drawn";
        EXPECT_GE(EntradasLegenda(gravador.ops(), *m), c.series);
        EXPECT_LE(EntradasLegenda(gravador.ops(), *m), 16);
    }
    EXPECT_TRUE(t->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Quantidades, Sobrepostos,
    ::testing::Values(CasoSobreposto{"1", "Selecione no mínimo 2 gráficos para sobreposição!", 0},
                      CasoSobreposto{"0", "Selecione no mínimo 2 gráficos para sobreposição!", 0},
                      CasoSobreposto{"11111", "Selecione no máximo 4 gráficos para sobreposição!", 0},
                      CasoSobreposto{"11", "", 2}, CasoSobreposto{"1101100000000", "", 4}));

}  // namespace

namespace {

TEST_F(TelasGrafico, DragZoomByMouseAndNoZoomInMonthlyMode)
{
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "23:59:59");
    t->botExecutar_Click();
    QuadroGrafico* q = QuadroDe(*t, 1);
    ASSERT_TRUE(q->isVisible());
    const Moldura geo = MolduraNaTela(*q);
    const double passo = PassoNaTela(*t, 1);
    const QPoint a = emPixels(q, geo.esquerda + passo * 100, geo.topo + 100);
    const QPoint b = emPixels(q, geo.esquerda + passo * 400, geo.base - 100);
    const QDateTime ini0 = inicioNaTela(*t);
    const QImage antes = naTela(q);
    mouse(q, QEvent::MouseButtonPress, a, Qt::LeftButton);
    mouse(q, QEvent::MouseMove, b, Qt::LeftButton);
    EXPECT_NE(naTela(q), antes) << "the rectangle follows the mouse";
    mouse(q, QEvent::MouseButtonRelease, b, Qt::NoButton);
    // On screen the zoomed chart alone, as it is saved: no rectangle left over it.
    EXPECT_EQ(naTela(q), FiguraSalva(*t));
    EXPECT_TRUE(t->botVoltarZ->isEnabled());
    EXPECT_GT(inicioNaTela(*t), ini0);

    // Monthly: the release does not zoom; the rectangle stays over the chart until the
    // chart is drawn again.
    t->cbPer->setCurrentIndex(1);
    t->DTPick[0]->setDate(QDate(2024, 3, 1));
    t->botExecutar_Click();
    ASSERT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
    const QImage mensal = naTela(q);
    const Moldura g2 = MolduraNaTela(*q);
    const double passo2 = PassoNaTela(*t, 1);
    const QPoint c = emPixels(q, g2.esquerda + passo2 * 2, g2.topo + 100);
    const QPoint d = emPixels(q, g2.esquerda + passo2 * 20, g2.base - 100);
    mouse(q, QEvent::MouseButtonPress, c, Qt::LeftButton);
    mouse(q, QEvent::MouseMove, d, Qt::LeftButton);
    mouse(q, QEvent::MouseButtonRelease, d, Qt::NoButton);
    EXPECT_NE(naTela(q), mensal);
    EXPECT_EQ(FiguraSalva(*t), mensal);
    // Still the whole month on view, a point per day.
    EXPECT_EQ(t->DTPick[0]->date(), QDate(2024, 3, 1));
    EXPECT_EQ(t->grafico(1).qPontos(), 31);
    ClicaAba(*t, 2);
    ClicaAba(*t, 1);
    EXPECT_EQ(naTela(q), FiguraSalva(*t));
    // The monthly drag kept nothing to go back to: one back zoom undoes the day's zoom and
    // leaves none.
    ASSERT_TRUE(t->botVoltarZ->isEnabled());
    t->botVoltarZ_Click();
    EXPECT_FALSE(t->botVoltarZ->isEnabled());
}

TEST_F(TelasGrafico, CancelStopsTheBuildQuicklyAndGivesTheScreenBack)
{
    // A day of rows every 3 seconds for the build to work on.
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,FREQ,VR,CR,FPR,VS,CS,FPS,"
                                         "VT,CT,FPT) VALUES (7,'',?,'01',60,220,10,-0.9,220,10,-0.9,220,10,-0.9)")));
    QSqlDatabase db = banco->db();
    db.transaction();
    const QDateTime t0(QDate(2024, 3, 5), QTime(0, 0));
    for (int i = 0; i < 28800; ++i) {
        q.addBindValue(t0.addSecs(i * 3));
        ASSERT_TRUE(q.exec());
    }
    db.commit();
    auto t = abre<frmGrafMed>();
    periodo(*t, QDate(2024, 3, 5), "00:00:00", QDate(2024, 3, 5), "23:59:59");
    QElapsedTimer desde;
    // The cancel button is pressed as soon as the build lets events through.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmAdapta*>(w)) {
                EXPECT_FALSE(t->isEnabled());
                p->Command1->click();
                desde.start();
            }
    });
    t->botExecutar_Click();
    ASSERT_TRUE(desde.isValid()) << "the build never let the cancel button act";
    // The build stops within milliseconds; the redraw of the chart on view follows.
    EXPECT_LT(desde.elapsed(), 1000);
    RecordProperty("ms_after_cancel", int(desde.elapsed()));
    EXPECT_TRUE(t->isEnabled());
    EXPECT_EQ(t->grafico(1).Tag, QStringLiteral("CL"));
    // The charts keep what was read (the period's points), marked cancelled: the one on
    // view, and another when it comes forward.
    EXPECT_GT(t->grafico(1).qPontos(), 1);
    ClicaAba(*t, 2);
    EXPECT_EQ(t->grafico(2).Tag, QStringLiteral("CL"));
    EXPECT_GT(t->grafico(2).qPontos(), 1);
}

TEST_F(TelasGrafico, TabCaptionsFromTheLoadUntilTheFirstActivation)
{
    modEquipamento::vgVSel = QString(32, u'0');
    frmGrafMed m;
    const QTabBar* abas = m.TabStrip1;
    EXPECT_EQ(abas->tabText(0), QStringLiteral("Tensão"));
    EXPECT_EQ(abas->tabText(2), QStringLiteral("Fator de Potência"));
    EXPECT_EQ(abas->tabText(11), QStringLiteral("Freqüência"));
    EXPECT_EQ(abas->tabText(12), QStringLiteral("Exc. KVAr"));
    EXPECT_EQ(abas->tabText(14), QStringLiteral("T.Fase RS"));
    EXPECT_EQ(abas->tabText(16), QStringLiteral("T.Fase RT"));
    EXPECT_TRUE(abas->tabText(17).isEmpty());
    for (int i : {9, 11, 14, 23})
        EXPECT_FALSE(abas->isTabVisible(i - 1)) << i;
    // From the first activation the equipment's selection decides.
    m.setAttribute(Qt::WA_DeleteOnClose, false);
    m.show();
    QApplication::processEvents();
    EXPECT_FALSE(abas->tabText(0).isEmpty());
    EXPECT_TRUE(abas->tabText(3).isEmpty());
    m.close();
}

TEST_F(TelasGrafico, LeavingTheStartTimeMovesTheEndOnceAPeriodWasQueried)
{
    auto t = abre<frmGrafMed>();
    const auto sai = [&] {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(t->EdBox3, &e);
    };
    periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "06:00:00");
    // Before any query the end stays where it is.
    t->EdBox3->setText(QStringLiteral("01:00:00"));
    sai();
    EXPECT_EQ(t->EdBox4->text(), QStringLiteral("06:00:00"));

    t->EdBox3->setText(QStringLiteral("00:00:00"));
    t->botExecutar_Click();
    t->EdBox3->setText(QStringLiteral("20:30:00"));
    sai();
    // Six hours on from the new start.
    EXPECT_EQ(t->DTPick[1]->date(), QDate(2024, 3, 2));
    EXPECT_EQ(t->EdBox4->text(), QStringLiteral("02:30:00"));
}

// Each change of the start or the end leaves a period the chart can be drawn on: before a
// query the end moves only when the start reaches it, by the length the period had; after
// a query it follows the start at the queried length; a change of the end never moves the
// start.
TEST_F(TelasGrafico, PeriodStaysDrawableAfterEachChangeOfStartOrEnd)
{
    enum Campo { DataInicio, HoraInicio, DataFim, HoraFim, Executa };
    struct Passo {
        Campo campo;
        const char* valor = "";  // dd/MM/yyyy or HH:mm:ss
    };
    struct Caso {
        const char* nome;
        std::vector<Passo> passos;
        const char *inicio, *fim;  // dd/MM/yyyy HH:mm:ss
    };
    const Caso casos[] = {
        {"start date earlier", {{DataInicio, "29/02/2024"}}, "29/02/2024 00:00:00", "01/03/2024 06:00:00"},
        {"start date later, still before the end", {{DataFim, "05/03/2024"}, {DataInicio, "03/03/2024"}},
         "03/03/2024 00:00:00", "05/03/2024 06:00:00"},
        {"start date past the end", {{DataInicio, "03/03/2024"}}, "03/03/2024 00:00:00", "03/03/2024 06:00:00"},
        {"start time before the end", {{HoraInicio, "05:00:00"}}, "01/03/2024 05:00:00", "01/03/2024 06:00:00"},
        {"start time past the end", {{HoraInicio, "08:00:00"}}, "01/03/2024 08:00:00", "01/03/2024 14:00:00"},
        {"start time on the end", {{HoraInicio, "06:00:00"}}, "01/03/2024 06:00:00", "01/03/2024 12:00:00"},
        {"end date later, then the start past it",
         {{DataFim, "02/03/2024"}, {DataInicio, "04/03/2024"}}, "04/03/2024 00:00:00", "05/03/2024 06:00:00"},
        {"end time earlier, then the start past it",
         {{HoraFim, "03:00:00"}, {DataInicio, "02/03/2024"}}, "02/03/2024 00:00:00", "02/03/2024 03:00:00"},
        {"end date earlier leaves the start", {{DataFim, "29/02/2024"}}, "01/03/2024 00:00:00", "29/02/2024 06:00:00"},
        {"after a query the end follows the start", {{Executa}, {DataInicio, "05/03/2024"}},
         "05/03/2024 00:00:00", "05/03/2024 06:00:00"},
    };
    const QString formato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto t = abre<frmGrafMed>();
        periodo(*t, QDate(2024, 3, 1), "00:00:00", QDate(2024, 3, 1), "06:00:00");
        for (const Passo& p : c.passos) {
            const QString v = QString::fromLatin1(p.valor);
            QLineEdit* hora = p.campo == HoraInicio ? t->EdBox3 : t->EdBox4;
            switch (p.campo) {
            case DataInicio:
            case DataFim:
                t->DTPick[p.campo == DataInicio ? 0 : 1]->setDate(QDate::fromString(v, QStringLiteral("dd/MM/yyyy")));
                break;
            case HoraInicio:
            case HoraFim: {
                // typed into the box, which the user then leaves
                hora->setText(v);
                QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(hora, &e);
                break;
            }
            case Executa:
                t->botExecutar_Click();
                break;
            }
        }
        EXPECT_EQ(QDateTime(t->DTPick[0]->date(), QTime::fromString(t->EdBox3->text())).toString(formato).toStdString(),
                  c.inicio);
        EXPECT_EQ(QDateTime(t->DTPick[1]->date(), QTime::fromString(t->EdBox4->text())).toString(formato).toStdString(),
                  c.fim);
    }
}

TEST_F(TelasGrafico, CaptionsInEitherLanguage)
{
    struct Caso { int lingua; const char *titulo, *todos, *sobrepostos; } casos[] = {
        {0, "Gráfico - Medidas Elétricas", "Aplicar Zoom em todos gráficos", "Gráfico Sobrepostos - Medidas Elétricas"},
        {30000, "Gráfico - Medidas Eléctricas", "Aplicar Zoom en todos los gráficos",
         "Gráfico Superpuestos - Medidas Eléctricas"},
    };
    for (const auto& c : casos) {
        modGeral::vgLingua = c.lingua;
        frmGrafMed m;
        frmGrafSPMed1 s;
        EXPECT_EQ(m.windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(m.ckTodos->text(), QString::fromUtf8(c.todos));
        EXPECT_EQ(s.windowTitle(), QString::fromUtf8(c.sobrepostos));
    }
    modGeral::vgLingua = 0;
}

}  // namespace
