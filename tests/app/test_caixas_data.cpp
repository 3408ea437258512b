// Typed digits in the program's date and time boxes, as a user types them: the program
// started on an empty home (it creates its own database), a window opened from its menu,
// a mouse click inside a section of the box (between its digits) and the digits typed.
// The digits replace the section clicked, whatever kind of box it is.
#include "ArranqueTeste.h"

#include "archive/frmArqWiz.h"
#include "data/Banco.h"
#include "charts/frmGrafMed.h"
#include "platform/Dialogos.h"
#include "reports/frmRelatorio.h"
#include "shell/Globais.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimeEdit>
#include <QWizard>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The text box that shows the box's text: the box itself or the editor inside a spin box.
QLineEdit* Editor(QWidget* caixa)
{
    if (auto* l = qobject_cast<QLineEdit*>(caixa))
        return l;
    return caixa->findChild<QLineEdit*>();
}

// A point of the box where a click leaves the cursor at text position pos.
QPoint PontoDaPosicao(QLineEdit* l, int pos)
{
    int primeiro = -1, ultimo = -1;
    for (int x = 0; x < l->width(); ++x)
        if (l->cursorPositionAt(QPoint(x, l->height() / 2)) == pos) {
            if (primeiro < 0)
                primeiro = x;
            ultimo = x;
        }
    return QPoint(primeiro < 0 ? -1 : (primeiro + ultimo) / 2, l->height() / 2);
}

struct Digitacao {
    QWidget* caixa;
    int posicao;         // the click: text position between two digits of a section
    const char* teclas;  // typed after the click
    QString esperado;    // the box's text afterwards
};

// Clicks with the mouse inside the section, types the digits and compares the text.
void Confere(const Digitacao& d)
{
    ASSERT_TRUE(d.caixa);
    SCOPED_TRACE(d.caixa->objectName().toStdString() + " typed " + d.teclas);
    QLineEdit* l = Editor(d.caixa);
    ASSERT_TRUE(l);
    ASSERT_TRUE(d.caixa->isVisible() && d.caixa->isEnabled());
    // The window in front, the box without the focus: the click brings it there as a
    // user's would.
    QWidget* janela = d.caixa->window();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela, 10000));
    d.caixa->clearFocus();
    const QPoint ponto = PontoDaPosicao(l, d.posicao);
    ASSERT_GE(ponto.x(), 0) << "no point of the box at position " << d.posicao << " of " << l->text().toStdString();
    QTest::mouseClick(l, Qt::LeftButton, {}, ponto);
    ASSERT_TRUE(d.caixa->hasFocus() || l->hasFocus());
    QTest::keyClicks(d.caixa, QString::fromLatin1(d.teclas));
    EXPECT_EQ(l->text().toStdString(), d.esperado.toStdString());
}

// The program on its first start, with one meter in its database.
class CaixasDeData : public CasaVazia {
protected:
    void SetUp() override
    {
        CasaVazia::SetUp();
        app_ = Arranca(true);
        ASSERT_FALSE(HasFailure()) << "the program did not start";
        p_ = app_->principal();
        ASSERT_TRUE(p_);
        // One meter, for the windows that list the equipment.
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VSEL,VFASES,INITCH,INTEGRA) "
                                          "VALUES (7,'KM4300T','S7','Y','11101000000000000000000000000000','1111',3,15)")));
        modData::vgConexao().commit();
    }
    void TearDown() override
    {
        if (p_)
            p_->fechaPorCodigo();
        app_.reset();
        CasaVazia::TearDown();
    }
    std::unique_ptr<Aplicacao> app_;
    Principal* p_ = nullptr;
};

// Relatório › Demanda: the peak hours ("HH:mm" time boxes) and the period's dates.
TEST_F(CaixasDeData, RelatorioDeDemanda)
{
    bool visto = false;
    ComModal(QStringLiteral("frmRelatorio"), [&](QWidget* w) {
        auto* f = qobject_cast<frmRelatorio*>(w);
        ASSERT_TRUE(f);
        visto = true;
        f->DTPick2->setTime(QTime(17, 30));
        f->DTPick3->setTime(QTime(18, 0));
        f->DTPick0->setDate(QDate(2024, 3, 15));
        const Digitacao casos[] = {
            {f->DTPick3, 1, "19", QStringLiteral("19:00")},  // the "Final" hour
            {f->DTPick2, 4, "45", QStringLiteral("17:45")},  // the start's minutes
            {f->DTPick0, 4, "07", QStringLiteral("15/07/2024")},
        };
        for (const Digitacao& d : casos)
            Confere(d);
        static_cast<QDialog*>(f)->reject();
    });
    Menu(p_, "mnuRelDemanda");
    EXPECT_TRUE(visto);
}

// Gráfico › Medidas Elétricas: the period's dates and the masked time boxes beside them.
TEST_F(CaixasDeData, GraficoDeMedidas)
{
    Menu(p_, "mnuGrafMed");
    frmGrafMed* g = nullptr;
    for (QMdiSubWindow* s : p_->areaMdi()->subWindowList())
        if (auto* w = qobject_cast<frmGrafMed*>(s->widget()))
            g = w;
    ASSERT_TRUE(g);
    g->cbPer->setCurrentIndex(0);
    g->DTPick[1]->setDate(QDate(2024, 12, 31));
    g->DTPick[0]->setDate(QDate(2024, 3, 15));
    g->EdBox3->setText(QStringLiteral("00:00:00"));
    g->EdBox4->setText(QStringLiteral("23:59:00"));
    const Digitacao casos[] = {
        {g->DTPick[0], 1, "28", QStringLiteral("28/03/2024")},  // "Início": the day
        {g->DTPick[0], 4, "06", QStringLiteral("28/06/2024")},  // the month
        {g->EdBox3, 4, "45", QStringLiteral("00:45:00")},       // the start's minutes
        {g->EdBox4, 1, "18", QStringLiteral("18:59:00")},       // the end's hour
    };
    for (const Digitacao& d : casos)
        Confere(d);

    // Keyboard focus on a masked time box selects its first section, not the whole text
    // the typed digits could not fill.
    g->EdBox3->setFocus(Qt::MouseFocusReason);
    g->EdBox4->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(g->EdBox4, QStringLiteral("07"));
    EXPECT_EQ(g->EdBox4->text().toStdString(), "07:59:00");
    EXPECT_TRUE(g->EdBox4->hasAcceptableInput());
}

// The archive wizard's period.
TEST_F(CaixasDeData, AssistenteDeArquivamento)
{
    bool visto = false;
    ComModal(QStringLiteral("frmArqWiz"), [&](QWidget* w) {
        auto* wz = qobject_cast<QWizard*>(w);
        ASSERT_TRUE(wz);
        visto = true;
        wz->findChild<QRadioButton*>(QStringLiteral("opTipo%1").arg(int(modArquivo::TipoArquivo::Transporte)))->click();
        wz->findChild<QCheckBox*>(QStringLiteral("ckConfig"))->setChecked(false);
        wz->next();
        wz->findChild<QCheckBox*>(QStringLiteral("ckTdEquip"))->setChecked(true);
        wz->next();
        auto* inicio = wz->findChild<QDateEdit*>(QStringLiteral("dtInicio"));
        ASSERT_TRUE(inicio);
        inicio->setDate(QDate(2024, 3, 15));
        const Digitacao casos[] = {
            {inicio, 1, "09", QStringLiteral("09/03/2024")},
            {inicio, 8, "2025", QStringLiteral("09/03/2025")},
        };
        for (const Digitacao& d : casos)
            Confere(d);
        static_cast<QDialog*>(wz)->done(QDialog::Rejected);
    });
    Menu(p_, "mnuArqTransp");
    EXPECT_TRUE(visto);
}

}  // namespace
