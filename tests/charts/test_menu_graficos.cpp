// The measurement chart screens as the operator reaches them: through the real main
// window's "Gráfico" menu, over a database with a star, a delta, a single-phase ×3, a
// generating portable KM8700R with its collections; printing and saving through the
// main window's own commands.
#include "BancoTeste.h"
#include "Captura.h"
#include "Dialeto.h"
#include "DialogoImpressao.h"
#include "Equipamento.h"
#include "Periodos.h"
#include "Globais.h"
#include "GravadorPintura.h"
#include "LegendaGravada.h"
#include "MouseGrafico.h"
#include "PdfGrafico.h"
#include "Principal.h"
#include "RegistroJanelas.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "RespondeConfig.h"
#include "TelaGraficoVista.h"
#include "Textos.h"
#include "frmAdapta.h"
#include "frmCnfRel.h"
#include "frmGrafCH.h"
#include "frmGrafCH2.h"
#include "frmGrafDem.h"
#include "frmGrafMed.h"
#include "frmGrafSPMed1.h"

#include <QAction>
#include <functional>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

void RegistraJanelasGraficos();

namespace {

// The main window whose save command writes where the test says.
class PrincipalTeste : public Principal
{
public:
    QString arquivoSalvar;
    QString nomeArquivoSalvar(const QString&, const QString&) override { return arquivoSalvar; }
};

struct Equip { int codigo; const char* ref; const char* serie; const char* ligacao; int x3; const char* versao; };
const Equip kEquips[] = {
    {7, "KM4300T", "ESTRELA", "Y", 0, ""},
    {8, "KM4300T", "DELTA", "D", 0, ""},
    {9, "KM4800T", "MONO", " ", 1, ""},
    {10, "KM8700R", "GERA", "Y", 0, "10.00"},
};

class MenuGraficos : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
        modGeral::vgImpressoraOk = true;
        modEquipamento::MontaDescricoes();
        dialogos->defineSemRoteiro(Dialogos::Ok);
        QSqlDatabase db = banco->db();
        const QString vsel = QStringLiteral("11101") + QString(27, u'0');
        for (const Equip& e : kEquips)
            ASSERT_TRUE(ExecutaSQL(db,
                                   QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VSEL,VFASES,INITCH,INTEGRA,X3,"
                                                  "VERSAO,PROTOCOLO) VALUES (?,?,?,?,?,'1111',3,15,?,?,'N')"),
                                   {e.codigo, QString::fromLatin1(e.ref), QString::fromLatin1(e.serie),
                                    QString::fromLatin1(e.ligacao), vsel, e.x3, QString::fromLatin1(e.versao)}));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Cliente Um')")));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) "
                                                  "VALUES (10,'001','Subestacao',?,?,'Y')"),
                               {QDateTime(QDate(2024, 3, 1), QTime(6, 0)), QDateTime(QDate(2024, 3, 1), QTime(18, 0))}));
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,FREQ,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,GERAC_R,GERAC_S,GERAC_T) "
            "VALUES (?,?,?,'01',60,?,10,-0.92,?,10,-0.9,?,10,-0.95,0,?,0)")));
        db.transaction();
        const QDateTime t0(QDate(2024, 3, 1), QTime(0, 0));
        for (const Equip& e : kEquips)
            for (int i = 0; i < 96; ++i) {
                const double v = 215 + e.codigo + (i % 10);
                q.addBindValue(e.codigo);
                q.addBindValue(e.codigo == 10 ? QStringLiteral("001") : QString());
                q.addBindValue(t0.addSecs(i * 900));
                q.addBindValue(v);
                q.addBindValue(v);
                q.addBindValue(v);
                q.addBindValue(e.codigo == 10 ? 1 : 0);
                ASSERT_TRUE(q.exec());
            }
        db.commit();
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QStringLiteral("ESTRELA");

        RegistraJanelasGraficos();
        principal = std::make_unique<PrincipalTeste>();
        principal->servicos.configuracoes = [] {};
        principal->HabilitaMenus();
        principal->resize(1200, 900);
        principal->show();
    }
    void TearDown() override
    {
        principal.reset();
        RegistroLocal::instala(nullptr);
        modGeral::vgLingua = 0;
        TesteComBanco::TearDown();
    }

    template <class T>
    T* menu(const char* item, const char* nome)
    {
        principal->acao(QString::fromLatin1(item))->trigger();
        QApplication::processEvents();
        // The newest window of that name (a closed one may wait for its deletion).
        QMdiSubWindow* achada = nullptr;
        for (QMdiSubWindow* s : principal->areaMdi()->subWindowList())
            if (s->widget() && s->widget()->objectName() == QLatin1String(nome) && s->widget()->isVisible())
                achada = s;
        if (!achada)
            return nullptr;
        achada->resize(1000, 750);
        QApplication::processEvents();
        return dynamic_cast<T*>(achada->widget());
    }
    static void escolhe(TelaGrafico& t, const char* serie)
    {
        for (int i = 0; i < t.cbEquip->count(); ++i)
            if (t.cbEquip->itemText(i).startsWith(QString::fromLatin1(serie)))
                t.cbEquip->setCurrentIndex(i);
    }
    static void periodo(TelaGrafico& t, const QDate& d0, const QString& h0, const QDate& d1, const QString& h1)
    {
        t.cbPer->setCurrentIndex(0);
        t.DTPick[0]->setDate(d0);
        t.EdBox3->setText(h0);
        t.DTPick[1]->setDate(d1);
        t.EdBox4->setText(h1);
    }
    static void dia(TelaGrafico& t)
    {
        periodo(t, QDate(2024, 3, 1), QStringLiteral("00:00:00"), QDate(2024, 3, 1), QStringLiteral("23:59:59"));
    }
    // Prints the active window through the main window's menu into the PDF file pdf typed in
    // the print dialog: one landscape page.
    void imprimeUmaPaginaDeitada(const QString& pdf)
    {
        RespondeImpressao impressao(pdf);
        dialogos->responde(Dialogos::Sim);
        ASSERT_TRUE(principal->acao(QStringLiteral("mnuImprimir"))->isEnabled());
        principal->acao(QStringLiteral("mnuImprimir"))->trigger();
        EXPECT_EQ(impressao.abertos, 1);
        confereUmaPaginaDeitada(pdf);
    }
    // Both windows take input again.
    void devolvidas(QWidget* t)
    {
        EXPECT_TRUE(t->isEnabled());
        EXPECT_TRUE(principal->isEnabled());
    }

    RegistroMemoria registro;
    std::unique_ptr<PrincipalTeste> principal;
};

TEST_F(MenuGraficos, EveryEquipmentKindPeriodMonthAndYear)
{
    auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->cbEquip->count(), 4);
    EXPECT_EQ(t->codEquip(), 7);
    for (const Equip& e : kEquips) {
        SCOPED_TRACE(e.serie);
        escolhe(*t, e.serie);
        ASSERT_EQ(t->codEquip(), e.codigo);
        // the period mode and its caption are for the dates, not for a collection
        EXPECT_EQ(t->lbGrafico->isEnabled(), e.codigo != 10);
        EXPECT_EQ(t->cbPer->isEnabled(), e.codigo != 10);
        if (e.codigo == 10) {
            // Portable: client and collection give the period.
            ASSERT_TRUE(t->cbCliente->isVisibleTo(t));
            ASSERT_EQ(t->cbCliente->count(), 2);
            t->cbCliente->setCurrentIndex(1);
            ASSERT_EQ(t->cbColeta->count(), 2);
            t->cbColeta->setCurrentIndex(1);
            EXPECT_EQ(t->EdBox3->text(), QStringLiteral("06:00:00"));
        } else {
            dia(*t);
        }
        t->botExecutar->click();
        devolvidas(t);
        for (int i : {1, 2, 3, 5}) {
            EXPECT_EQ(QuadroDe(*t, i)->Tag, QStringLiteral("1")) << i;
            EXPECT_NE(t->grafico(i).Tag, QStringLiteral("SD")) << i;
        }
        EXPECT_EQ(t->grafico(4).Tag, QStringLiteral("CL"));
        for (int i : {9, 11})
            EXPECT_TRUE(QuadroDe(*t, i)->Tag.isEmpty()) << i;
    }

    // Month and year of the star equipment: a point per day, a point per month.
    escolhe(*t, "ESTRELA");
    for (int modo : {1, 2}) {
        t->cbPer->setCurrentIndex(modo);
        t->DTPick[0]->setDate(QDate(2024, 3, 1));
        t->botExecutar->click();
        devolvidas(t);
        EXPECT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1")) << modo;
        EXPECT_EQ(t->grafico(1).qPontos(), modo == 1 ? 31 : 12) << modo;

        // A drag by mouse does not zoom a month or a year: its dotted rectangle stays over
        // the chart (never in the chart saved) until the chart is drawn again.
        QuadroGrafico* q = QuadroDe(*t, 1);
        const Moldura m = MolduraNaTela(*q);
        const double passo = PassoNaTela(*t, 1);
        const QPoint a = emPixels(q, m.esquerda + passo * 2, m.topo + 50);
        const QPoint b = emPixels(q, m.esquerda + passo * 9, m.base - 50);
        const QDate inicio = t->DTPick[0]->date();
        const QImage antes = q->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTest::mousePress(q, Qt::LeftButton, {}, a);
        QTest::mouseMove(q, b);
        QTest::mouseRelease(q, Qt::LeftButton, {}, b);
        QApplication::processEvents();
        EXPECT_FALSE(t->botVoltarZ->isEnabled()) << modo;
        EXPECT_EQ(t->DTPick[0]->date(), inicio) << modo;
        EXPECT_EQ(t->grafico(1).qPontos(), modo == 1 ? 31 : 12) << modo;
        EXPECT_NE(q->grab().toImage().convertToFormat(QImage::Format_RGB32), antes) << modo;
        EXPECT_EQ(FiguraSalva(*t), antes) << modo;
        ClicaAba(*t, 2);
        ClicaAba(*t, 1);
        EXPECT_EQ(q->grab().toImage().convertToFormat(QImage::Format_RGB32), FiguraSalva(*t)) << modo;
    }

    // A period without rows.
    periodo(*t, QDate(2023, 1, 1), QStringLiteral("00:00:00"), QDate(2023, 1, 2), QStringLiteral("00:00:00"));
    t->botExecutar->click();
    EXPECT_EQ(t->grafico(1).Tag, QStringLiteral("SD"));
    devolvidas(t);
}

// A portable meter's client with a single collection: the measurement screen chooses it at
// once, its period following; the demand and digital-input screens keep the prompt until
// the user picks the collection, which then gives the period.
TEST_F(MenuGraficos, ASingleCollectionIsChosenAtOnceOnlyWhereTheScreenDoesSo)
{
    struct Caso {
        const char* item;
        const char* nome;
        bool escolhida;
    };
    for (const Caso& c : {Caso{"mnuGrafMed", "frmGrafMed", true}, Caso{"mnuGrafDem", "frmGrafDem", false},
                          Caso{"mnuGrafED", "frmGrafED", false}}) {
        SCOPED_TRACE(c.nome);
        auto* t = menu<TelaGrafico>(c.item, c.nome);
        ASSERT_TRUE(t);
        escolhe(*t, "GERA");
        ASSERT_EQ(t->codEquip(), 10);
        ASSERT_TRUE(t->cbCliente->isVisibleTo(t));
        ASSERT_EQ(t->cbCliente->count(), 2);
        t->cbCliente->setCurrentIndex(1);
        ASSERT_EQ(t->cbColeta->count(), 2);
        EXPECT_EQ(t->cbColeta->currentIndex(), c.escolhida ? 1 : 0);
        EXPECT_EQ(t->EdBox3->text() == QStringLiteral("06:00:00"), c.escolhida) << t->EdBox3->text().toStdString();
        t->cbColeta->setCurrentIndex(1);
        EXPECT_EQ(t->EdBox3->text(), QStringLiteral("06:00:00"));
    }
}

// The period's controls as the keyboard meets them: Enter moves on to the next control,
// from a date picker too (never into the picker's own day, month and year), and changes
// nothing typed; Escape closes the screen. The template's screens (the harmonic screen
// with its voltage and current options too) and the momentary harmonic screen alike.
TEST_F(MenuGraficos, EnterMovesOnAndEscapeClosesTheScreen)
{
    struct Periodo {
        QWidget* tela;
        QComboBox* equip;  // nullptr: Enter is not the list's
        QDateEdit** datas;
        QLineEdit* horaIni;
        QLineEdit* horaFim;
        std::vector<QWidget*> outros;  // the screen's own filter controls
    };
    const std::function<Periodo()> telas[] = {
        [&] {
            auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
            if (!t)
                return Periodo{};
            dia(*t);
            return Periodo{t, t->cbEquip, t->DTPick, t->EdBox3, t->EdBox4, {}};
        },
        [&] {
            auto* t = menu<frmGrafCH>("mnuGrafCH", "frmGrafCH");
            if (!t)
                return Periodo{};
            dia(*t);
            return Periodo{t, t->cbEquip, t->DTPick, t->EdBox3, t->EdBox4, {t->opQual[0], t->opQual[1]}};
        },
        [&] {
            // opened on the day queried last, from 00:00:00 to 23:59:59
            modGeral::vgDataMov = QDate(2024, 3, 1);
            modGeral::vgHoraMov = QTime();
            QWidget* w = RegistroJanelas::cria(QStringLiteral("frmGrafCH2"), principal.get());
            auto* t = dynamic_cast<frmGrafCH2*>(w);
            if (!t)
                return Periodo{};
            QMdiSubWindow* sub = principal->areaMdi()->addSubWindow(w);
            sub->resize(1000, 750);
            w->show();
            principal->areaMdi()->setActiveSubWindow(sub);
            QApplication::processEvents();
            return Periodo{t, nullptr, t->DTPick, t->EdBox3, t->EdBox4, {}};
        },
    };
    for (const auto& abre : telas) {
        const Periodo p = abre();
        ASSERT_TRUE(p.tela);
        SCOPED_TRACE(p.tela->objectName().toStdString());
        principal->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(principal.get()));
        std::vector<QWidget*> campos{p.datas[0], p.horaIni, p.datas[1], p.horaFim};
        if (p.equip)
            campos.insert(campos.begin(), p.equip);
        campos.insert(campos.end(), p.outros.begin(), p.outros.end());
        for (QWidget* w : campos) {
            SCOPED_TRACE(w->metaObject()->className());
            w->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }, 2000));
            QTest::keyClick(w, Qt::Key_Return);
            EXPECT_FALSE(w->hasFocus());
            EXPECT_TRUE(p.tela->isVisible());
        }
        EXPECT_EQ(p.datas[0]->date(), QDate(2024, 3, 1));
        EXPECT_EQ(p.horaIni->text(), QStringLiteral("00:00:00"));
        EXPECT_EQ(p.horaFim->text(), QStringLiteral("23:59:59"));
        QPointer<QWidget> tela(p.tela);
        p.horaFim->setFocus();
        QTest::keyClick(p.horaFim, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return tela.isNull() || !tela->isVisible(); }, 5000));
    }
}

// The demand screen selects its equipment again whenever it comes back to the front: after
// another window chose another equipment it starts afresh on its own (new charts, the
// period its registers give), after a window that kept it its charts and period stay.
TEST_F(MenuGraficos, TheDemandScreenStartsAfreshOnlyAfterAnotherEquipmentWasChosen)
{
    struct Caso {
        const char* nome;
        const char* outraSerie;  // the equipment the other screen is set to
        bool reinicia;
    };
    const Caso casos[] = {{"another equipment", "DELTA", true}, {"the same equipment", "ESTRELA", false}};
    QMdiArea* area = principal->areaMdi();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QStringLiteral("ESTRELA");
        auto* d = menu<frmGrafDem>("mnuGrafDem", "frmGrafDem");
        ASSERT_TRUE(d);
        ASSERT_EQ(d->codEquip(), 7);
        dia(*d);
        d->botExecutar->click();
        ASSERT_EQ(QuadroDe(*d, 1)->Tag, QStringLiteral("1"));
        const SysGraf* desenhado = &d->grafico(1);
        QMdiSubWindow* subDem = area->activeSubWindow();
        ASSERT_TRUE(subDem && subDem->widget() == d);

        auto* m = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
        ASSERT_TRUE(m);
        escolhe(*m, c.outraSerie);
        ASSERT_EQ(modGeral::vgSerieSel, QString::fromLatin1(c.outraSerie));
        area->setActiveSubWindow(subDem);
        QApplication::processEvents();

        // the program's equipment is the screen's own again
        EXPECT_EQ(modGeral::vgCodEquip, 7);
        EXPECT_EQ(modGeral::vgSerieSel, QStringLiteral("ESTRELA"));
        EXPECT_EQ(d->codEquip(), 7);
        EXPECT_EQ(&d->grafico(1) == desenhado, !c.reinicia);
        // without registers the period is today's, from midnight
        EXPECT_EQ(d->DTPick[0]->date(), c.reinicia ? QDate::currentDate() : QDate(2024, 3, 1));
        EXPECT_EQ(d->EdBox3->text(), QStringLiteral("00:00:00"));
        if (!c.reinicia) {
            EXPECT_EQ(d->EdBox4->text(), QStringLiteral("23:59:59"));
        }
        area->closeAllSubWindows();
        QApplication::processEvents();
    }
}

namespace {
// A drag by mouse over the chart of t on view, from its 101st point to its 501st.
void arrastaSobre(TelaGrafico& t)
{
    QuadroGrafico* q = QuadroDe(t, 1);
    const Moldura m = MolduraNaTela(*q);
    const double passo = PassoNaTela(t, 1);
    const QPoint a = emPixels(q, m.esquerda + passo * 100, m.topo + 50);
    const QPoint b = emPixels(q, m.esquerda + passo * 500, m.base - 50);
    mouse(q, QEvent::MouseButtonPress, a, Qt::LeftButton);
    mouse(q, QEvent::MouseMove, b, Qt::LeftButton);
    mouse(q, QEvent::MouseButtonRelease, b, Qt::NoButton);
}
}  // namespace

TEST_F(MenuGraficos, ZoomBackZoomCopyAndTheMainWindowsPrintAndSave)
{
    auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
    ASSERT_TRUE(t);
    t->ckTodos->setChecked(true);
    dia(*t);
    t->botExecutar->click();
    QuadroGrafico* q = QuadroDe(*t, 1);
    ASSERT_TRUE(q->isVisible());
    const QDateTime ini0 = inicioNaTela(*t);
    // Seventeen drags by mouse, each a slice of the chart on view: sixteen are kept.
    for (int n = 0; n < 17; ++n) {
        arrastaSobre(*t);
        devolvidas(t);
    }
    EXPECT_GT(inicioNaTela(*t), ini0);
    for (int n = 0; n < 15; ++n)
        t->botVoltarZ->click();
    // With "all charts" the other built charts followed: one step back is left on each.
    for (int i : {2, 1}) {
        ClicaAba(*t, i);
        EXPECT_TRUE(t->botVoltarZ->isEnabled()) << i;
        EXPECT_GT(inicioNaTela(*t), ini0) << i;
    }
    t->botVoltarZ->click();
    for (int i : {2, 1}) {
        ClicaAba(*t, i);
        EXPECT_FALSE(t->botVoltarZ->isEnabled()) << i;
        EXPECT_EQ(inicioNaTela(*t), ini0) << i;
    }
    // The unbuilt chart took no zoom and stays off view.
    EXPECT_EQ(QuadroDe(*t, 4)->Tag, QStringLiteral("0"));
    ClicaAba(*t, 4);
    EXPECT_EQ(t->TabStrip1->currentIndex(), 0);

    QApplication::clipboard()->clear();
    t->botCopiar->click();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());

    // Print through the main window: one landscape page.
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(imprimeUmaPaginaDeitada(dir.filePath(QStringLiteral("grafico.pdf"))));
    devolvidas(t);

    // Save through the main window: a bitmap.
    principal->arquivoSalvar = dir.filePath(QStringLiteral("grafico"));
    ASSERT_TRUE(principal->acao(QStringLiteral("mnuGravar"))->isEnabled());
    principal->acao(QStringLiteral("mnuGravar"))->trigger();
    QImage lida;
    ASSERT_TRUE(lida.load(dir.filePath(QStringLiteral("grafico.BMP")), "BMP"));
    EXPECT_EQ(lida.size(), t->pPict->size());
}

TEST_F(MenuGraficos, CancelAndAbortGiveBothWindowsBack)
{
    // A day of rows every 3 seconds for the build to work on.
    QSqlDatabase db = banco->db();
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,FREQ,VR,CR,FPR,VS,CS,FPS,"
                                         "VT,CT,FPT) VALUES (7,'',?,'01',60,220,10,-0.9,220,10,-0.9,220,10,-0.9)")));
    db.transaction();
    const QDateTime t0(QDate(2024, 3, 5), QTime(0, 0));
    for (int i = 0; i < 28800; ++i) {
        q.addBindValue(t0.addSecs(i * 3));
        ASSERT_TRUE(q.exec());
    }
    db.commit();
    auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
    ASSERT_TRUE(t);
    periodo(*t, QDate(2024, 3, 5), QStringLiteral("00:00:00"), QDate(2024, 3, 5), QStringLiteral("23:59:59"));
    QElapsedTimer desde;
    bool principalTravada = false;
    // Cancel is pressed once the build is under way (its gauge has moved), as an
    // operator would.
    QTimer relogio;
    relogio.setInterval(1);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmAdapta*>(w); p && p->isVisible() && p->SGauge->value() > 0 && !desde.isValid()) {
                principalTravada = !principal->isEnabled() && !t->isEnabled();
                p->Command1->click();
                desde.start();
                relogio.stop();
            }
    });
    relogio.start();
    t->botExecutar->click();
    ASSERT_TRUE(desde.isValid()) << "the build never let the cancel button act";
    // The build stops at its next progress step: well within two seconds even on a
    // loaded machine (the latency itself is measured in the charts benchmark).
    EXPECT_LT(desde.elapsed(), 2000);
    RecordProperty("ms_after_cancel", int(desde.elapsed()));
    EXPECT_TRUE(principalTravada);
    EXPECT_EQ(t->grafico(1).Tag, QStringLiteral("CL"));
    devolvidas(t);

    // A build that fails, answered Abort: both windows back, no progress window left.
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("ALTER TABLE MEDIDAS DROP FREQ")));
    ExecutaSQL(db, QStringLiteral("UPDATE EQUIP SET VSEL=? WHERE CODIGO=7"),
               {(QStringLiteral("111010000001") + QString(20, u'0'))});
    escolhe(*t, "DELTA");
    escolhe(*t, "ESTRELA");
    ASSERT_EQ(modEquipamento::vgVSel.mid(11, 1), QStringLiteral("1"));
    dia(*t);
    dialogos->limpa();
    dialogos->responde(Dialogos::Abortar);
    t->botExecutar->click();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().first().botoes, Dialogos::AbortarRepetirIgnorar);
    devolvidas(t);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<frmAdapta*>(w)) {
            EXPECT_FALSE(p->isVisible());
        }
    }
}

// With another window open, every build (Executar, a zoom by mouse, Voltar Zoom) leaves
// the chart window the active one, in front of the other.
TEST_F(MenuGraficos, TheChartStaysInFrontAfterEveryBuild)
{
    QApplication::setActiveWindow(principal.get());
    auto* outra = menu<frmGrafSPMed1>("mnuGrafSPMed", "frmGrafSPMed1");
    ASSERT_TRUE(outra);
    auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
    ASSERT_TRUE(t);
    QMdiArea* area = principal->areaMdi();
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : area->subWindowList())
        if (s->widget() == t)
            sub = s;
    ASSERT_TRUE(sub);
    area->setActiveSubWindow(sub);
    QApplication::processEvents();
    ASSERT_TRUE(principal->isActiveWindow());
    auto naFrente = [&](const char* passo) {
        QApplication::processEvents();
        SCOPED_TRACE(passo);
        EXPECT_EQ(area->activeSubWindow(), sub);
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), sub);
        EXPECT_TRUE(principal->isActiveWindow())
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        EXPECT_TRUE(t->isEnabled());
    };
    dia(*t);
    // the operator types the start time and presses the button
    t->EdBox3->clear();
    t->EdBox3->setFocus();
    QTest::keyClicks(t->EdBox3, QStringLiteral("00:00:00"));
    QTest::mouseClick(t->botExecutar, Qt::LeftButton);
    naFrente("Executar");
    arrastaSobre(*t);
    naFrente("zoom");
    ASSERT_TRUE(t->botVoltarZ->isEnabled());
    QTest::mouseClick(t->botVoltarZ, Qt::LeftButton);
    EXPECT_FALSE(t->botVoltarZ->isEnabled());
    naFrente("Voltar Zoom");
}

TEST_F(MenuGraficos, SuperposedTakesTwoToFourQuantities)
{
    struct Caso { const char* vsel; const char* mensagem; };
    const Caso casos[] = {
        {"1", "Selecione no mínimo 2 gráficos para sobreposição!"},
        {"11111", "Selecione no máximo 4 gráficos para sobreposição!"},
        {"1101", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.vsel);
        ExecutaSQL(banco->db(), QStringLiteral("UPDATE EQUIP SET VSEL=? WHERE CODIGO=7"),
                   {QString::fromLatin1(c.vsel).leftJustified(32, u'0')});
        auto* t = menu<frmGrafSPMed1>("mnuGrafSPMed", "frmGrafSPMed1");
        ASSERT_TRUE(t);
        RespondeConfig cancela;
        dia(*t);
        dialogos->limpa();
        t->botExecutar->click();
        if (*c.mensagem) {
            ASSERT_FALSE(dialogos->mostradas().isEmpty());
            EXPECT_EQ(dialogos->mostradas().first().texto, QString::fromUtf8(c.mensagem));
            EXPECT_NE(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
        } else {
            EXPECT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
        }
        // The settings dialog comes up when the choice is refused, so that it can be mended.
        EXPECT_EQ(cancela.vezes(), *c.mensagem ? 1 : 0);
        devolvidas(t);
        t->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Another equipment chosen in the window: one whose quantities were never chosen takes
// those the window showed (and keeps them), so Executar draws them; one whose choice is
// none says so and offers the settings, in the program's language.
TEST_F(MenuGraficos, AnotherEquipmentKeepsTheQuantitiesOrSaysThereAreNone)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VSEL,VFASES,INITCH,INTEGRA,X3,"
                                              "VERSAO,PROTOCOLO) VALUES (11,'KM4300T','NOVO','Y',NULL,'1111',3,15,0,'','N')")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VSEL,VFASES,INITCH,INTEGRA,X3,"
                                              "VERSAO,PROTOCOLO) VALUES (12,'KM4300T','NENHUMA','Y',?,'1111',3,15,0,'','N')"),
                           {QString(32, u'0')}));
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,FREQ,VR,CR,FPR,VS,CS,FPS,"
                                         "VT,CT,FPT) VALUES (?,'',?,'01',60,220,10,-0.9,220,10,-0.9,220,10,-0.9)")));
    for (int codigo : {11, 12})
        for (int i = 0; i < 96; ++i) {
            q.addBindValue(codigo);
            q.addBindValue(QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(i * 900));
            ASSERT_TRUE(q.exec());
        }
    const QString escolhidas = QStringLiteral("11101") + QString(27, u'0');
    struct Caso {
        int lingua;
        const char* nenhuma;
    } casos[] = {{0, "Você não selecionou nenhuma Medida"}, {30000, "Usted no seleccionó ninguna Medida"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        modEquipamento::MontaDescricoes();
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("UPDATE EQUIP SET VSEL=NULL WHERE CODIGO=11")));
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QStringLiteral("ESTRELA");
        auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
        ASSERT_TRUE(t);
        ASSERT_EQ(t->codEquip(), 7);
        RespondeConfig cancela;
        escolhe(*t, "NOVO");
        ASSERT_EQ(t->codEquip(), 11);
        EXPECT_EQ(modEquipamento::vgVSel, escolhidas);
        for (int i : {1, 2, 3, 5})
            EXPECT_FALSE(t->TabStrip1->tabText(i - 1).isEmpty()) << i;
        dia(*t);
        dialogos->limpa();
        t->botExecutar->click();
        EXPECT_TRUE(dialogos->mostradas().isEmpty());
        for (int i : {1, 2, 3, 5})
            EXPECT_EQ(QuadroDe(*t, i)->Tag, QStringLiteral("1")) << i;
        // kept as the equipment's own
        QSqlQuery v(db);
        ASSERT_TRUE(v.exec(QStringLiteral("SELECT VSEL FROM EQUIP WHERE CODIGO=11")) && v.next());
        EXPECT_EQ(v.value(0).toString().trimmed(), escolhidas);

        // A choice of none stays the equipment's, and Executar says so.
        escolhe(*t, "NENHUMA");
        ASSERT_EQ(t->codEquip(), 12);
        EXPECT_EQ(modEquipamento::vgVSel, QString(32, u'0'));
        dia(*t);
        t->botExecutar->click();
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        EXPECT_EQ(dialogos->mostradas().first().texto, QString::fromUtf8(c.nenhuma));
        EXPECT_EQ(cancela.vezes(), 1);
        devolvidas(t);
        t->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opened on an equipment whose quantities were never chosen: every quantity listed.
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("UPDATE EQUIP SET VSEL=NULL WHERE CODIGO=11")));
    modGeral::vgLingua = 0;
    modEquipamento::MontaDescricoes();
    modGeral::vgSerieSel = QStringLiteral("NOVO");
    auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->codEquip(), 11);
    for (int i : {1, 2, 3, 5})
        EXPECT_FALSE(t->TabStrip1->tabText(i - 1).isEmpty()) << i;
    dia(*t);
    dialogos->limpa();
    t->botExecutar->click();
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
}

// The window proposes the equipment chosen last in the program when it has registers
// stored; one that has none (a choice that reached no device) gives way to the equipment
// whose registers end last, with its stored period.
TEST_F(MenuGraficos, ProposesAnEquipmentWithRegisters)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VSEL,VFASES,INITCH,INTEGRA,X3,"
                                              "VERSAO,PROTOCOLO) VALUES (11,'KM4300T','AUSENTE','Y',NULL,'1111',3,15,0,'','N')")));
    // the single-phase meter's registers end a day later than the others'
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,FREQ,VR,CR,FPR) "
                                              "VALUES (9,'',?,'01',60,220,10,-0.9)"),
                           {QDateTime(QDate(2024, 3, 2), QTime(12, 0))}));
    RecalcPeriodos(db);
    struct Caso {
        const char* escolhido;  // the program's choice
        int proposto;
        QDate fim;
    } casos[] = {{"AUSENTE", 9, QDate(2024, 3, 2)}, {"DELTA", 8, QDate(2024, 3, 1)}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.escolhido);
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QString::fromLatin1(c.escolhido);
        auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->codEquip(), c.proposto);
        EXPECT_EQ(t->DTPick[0]->date(), QDate(2024, 3, 1));
        EXPECT_EQ(t->DTPick[1]->date(), c.fim);
        t->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MenuGraficos, CaptionsInPortugueseAndSpanish)
{
    struct Caso { int lingua; const char *med, *sob, *aba1; } casos[] = {
        {0, "Gráfico - Medidas Elétricas", "Gráfico Sobrepostos - Medidas Elétricas", "Tensão (Vac)"},
        {30000, "Gráfico - Medidas Eléctricas", "Gráfico Superpuestos - Medidas Eléctricas", "Tensión (Vac)"},
    };
    for (const auto& c : casos) {
        modGeral::vgLingua = c.lingua;
        modEquipamento::MontaDescricoes();
        auto* m = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
        ASSERT_TRUE(m);
        EXPECT_EQ(m->windowTitle(), QString::fromUtf8(c.med));
        EXPECT_EQ(m->TabStrip1->tabText(0), QString::fromUtf8(c.aba1));
        auto* s = menu<frmGrafSPMed1>("mnuGrafSPMed", "frmGrafSPMed1");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->windowTitle(), QString::fromUtf8(c.sob));
        m->close();
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every tool button of the chart windows shows what it is: a picture that draws, a
// style's arrow, or a text each character of which a font on this machine draws (the
// button's own or one Qt falls back on); the copy button a picture, with its tooltip.
TEST_F(MenuGraficos, ToolButtonsShowAPictureOrADrawnText)
{
    const QStringList familias = QFontDatabase::families();
    const auto desenhado = [&](char32_t c, const QFont& f) {
        if (QFontMetrics(f).inFontUcs4(c))
            return true;
        for (const QString& familia : familias)
            if (QFontMetrics(QFont(familia)).inFontUcs4(c))
                return true;
        return false;
    };
    const auto tinta = [](const QPixmap& p) {
        const QImage i = p.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x)
                if (qAlpha(i.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    const auto confere = [&](QWidget* w) {
        const QList<QToolButton*> botoes = w->findChildren<QToolButton*>();
        EXPECT_FALSE(botoes.isEmpty());
        for (QToolButton* b : botoes) {
            SCOPED_TRACE(b->objectName().toStdString());
            if (!b->isVisibleTo(w) || b->arrowType() != Qt::NoArrow)
                continue;  // not shown, or an arrow the style draws (a tab bar's scroll buttons)
            if (!b->icon().isNull()) {
                EXPECT_TRUE(tinta(b->icon().pixmap(b->iconSize())));
                continue;
            }
            ASSERT_FALSE(b->text().isEmpty());
            for (char32_t c : b->text().toUcs4())
                EXPECT_TRUE(desenhado(c, b->font())) << "U+" << std::hex << unsigned(c);
        }
    };
    const char* janelas[][2] = {{"mnuGrafMed", "frmGrafMed"},   {"mnuGrafSPMed", "frmGrafSPMed1"},
                                {"mnuGrafDem", "frmGrafDem"},   {"mnuGrafSim", "frmGrafSim"},
                                {"mnuGrafCH", "frmGrafCH"},     {"mnuGrafConsCol", "frmGrafConsCol"},
                                {"mnuGrafED", "frmGrafED"}};
    for (const auto& j : janelas) {
        SCOPED_TRACE(j[1]);
        auto* t = menu<TelaGrafico>(j[0], j[1]);
        ASSERT_TRUE(t);
        confere(t);
        EXPECT_FALSE(t->botCopiar->icon().isNull());
        EXPECT_EQ(t->botCopiar->toolTip(), QStringLiteral("Copiar"));
        t->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The momentary harmonics, which the menu opens only from the on-line window.
    QWidget* w = RegistroJanelas::cria(QStringLiteral("frmGrafCH2"), principal.get());
    ASSERT_TRUE(w);
    principal->areaMdi()->addSubWindow(w);
    w->show();
    QApplication::processEvents();
    confere(w);
    w->close();
}

// On screen: the voltage chart of a star meter, at the window's size and the screen's
// resolution, a tall window and a low one, has each phase's square beside its name.
TEST_F(MenuGraficos, LegendSquaresBesideThePhaseNamesOnScreen)
{
    auto* t = menu<frmGrafMed>("mnuGrafMed", "frmGrafMed");
    ASSERT_TRUE(t);
    escolhe(*t, "ESTRELA");
    dia(*t);
    t->botExecutar->click();
    ASSERT_EQ(QuadroDe(*t, 1)->Tag, QStringLiteral("1"));
    auto* sub = qobject_cast<QMdiSubWindow*>(t->parentWidget());
    ASSERT_TRUE(sub);
    for (const QSize tamanho : {QSize(1000, 750), QSize(900, 430)}) {
        SCOPED_TRACE(std::to_string(tamanho.width()) + "x" + std::to_string(tamanho.height()));
        sub->resize(tamanho);
        QApplication::processEvents();
        QuadroGrafico* q = QuadroDe(*t, 1);
        GravadorPintura gravador(q->width(), q->height(), q->logicalDpiX());
        SysGraf& g = t->grafico(1);
        DesenhaGravado(g, gravador);
        const auto m = MolduraDesenhada(gravador.ops());
        ASSERT_TRUE(m) << "no frame drawn";
        // The three phases, by the names the program gives them.
        const QStringList nomes{TextoRes(1270), TextoRes(1275), TextoRes(1260)};
        EXPECT_EQ(EntradasLegenda(gravador.ops(), *m), 3);
        const double largura = q->width() * 1440.0 / q->logicalDpiX();
        ConfereLegenda(LegendaDesenhada(gravador.ops(), nomes, m->topo, m->base), int(nomes.size()), largura);
    }
}

// The momentary harmonic screen has no visible menu item; opened as the menu would open
// it, the main window prints its chart control's picture (one landscape page).
TEST_F(MenuGraficos, MomentaryHarmonicsPrintThroughTheMainWindow)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHC_TR,CHC_3R) "
                                                       "VALUES (7,'',?,5,4)"),
                           {QDateTime(QDate(2024, 3, 1), QTime(10, 0))}));
    modGeral::vgDataMov = QDate(2024, 3, 1);
    modGeral::vgHoraMov = QTime();
    // Start-up leaves its menu item hidden.
    principal->AplicaEstadoInicial(false, false, false);
    EXPECT_FALSE(principal->acao(QStringLiteral("mnuGrafCH2"))->isVisible());
    QWidget* w = RegistroJanelas::cria(QStringLiteral("frmGrafCH2"), principal.get());
    ASSERT_TRUE(w);
    QMdiSubWindow* sub = principal->areaMdi()->addSubWindow(w);
    sub->resize(1000, 750);
    w->show();
    principal->areaMdi()->setActiveSubWindow(sub);
    QApplication::processEvents();
    auto* t = dynamic_cast<frmGrafCH2*>(w);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Tag, QStringLiteral("1"));

    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(imprimeUmaPaginaDeitada(dir.filePath(QStringLiteral("ch2.pdf"))));
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

}  // namespace
