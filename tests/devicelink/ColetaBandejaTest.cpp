// The automatic collection window taken to a real tray: CTest runs this binary through
// run-with-tray.sh, which starts an X server with a tray on it (xcb). Run by hand without
// a tray, the test skips.
#include "Banco.h"
#include "Bandeja.h"
#include "Dialeto.h"
#include "JanelaPrincipalTeste.h"
#include "Principal.h"
#include "Textos.h"
#include "frmColeta.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>

void RegistraJanelasColeta(const std::shared_ptr<ContextoLink>& link);

namespace {

QWidget* janelaDeClasse(const char* classe)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), classe) == 0)
            return w;
    return nullptr;
}

class ColetaNaBandeja : public JanelaPrincipalTeste {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QUELMAR_DESKTOP_COM_BANDEJA")) {
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                GTEST_SKIP() << "no system tray here; CTest runs this through run-with-tray.sh";
        } else {
            // The tray was started just before us: give it the time to take its place.
            ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
                << "the tray started for this test never came up";
        }
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        link().servicos.texto = [](int n) { return TextoRes(n); };
        RegistraJanelasColeta(link_);
        // a meter registered: with none at all the window says so and closes
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) "
                                                                    "VALUES (9, 'KM8530R', '000009', 'S', 1)")));
    }
    void TearDown() override
    {
        Bandeja::instancia().defineIcone(QIcon());
        Bandeja::instancia().defineDica(QString());
        JanelaPrincipalTeste::TearDown();
    }
};

// "Minimizar" takes the window off the screen into the tray, with its tip and the balloon
// that says the collection goes on there; a click on the icon brings the window back.
TEST_F(ColetaNaBandeja, MinimizarMostraIconeEBalao)
{
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    QAction* menu = p.acao(QStringLiteral("mnuColeAuto"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isEnabled());
    menu->trigger();
    QPointer<frmColeta> f = p.findChild<frmColeta*>();
    ASSERT_FALSE(f.isNull());
    ASSERT_TRUE(f->bAuto);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->isVisible(); }, 10000));
    // No other window may talk over the link while it is loaded; in front it takes the
    // input, the main window none.
    const auto comunicacao = [&] {
        return p.acao(QStringLiteral("mnuServico"))->isEnabled() || p.botao(QStringLiteral("botOnLine"))->isEnabled();
    };
    EXPECT_FALSE(comunicacao());
    EXPECT_FALSE(p.isEnabled());
    EXPECT_TRUE(f->isEnabled());

    f->botMin()->click();
    EXPECT_FALSE(f->isVisible());  // hidden, not minimised: the icon brings it back
    EXPECT_TRUE(p.vgTray);
    EXPECT_TRUE(p.isEnabled());
    EXPECT_FALSE(comunicacao());
    auto* icone = Bandeja::instancia().findChild<QSystemTrayIcon*>();
    ASSERT_NE(icone, nullptr);
    EXPECT_TRUE(icone->isVisible());
    EXPECT_EQ(icone->toolTip(), TextoRes(20838));
    QWidget* balao = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (balao = janelaDeClasse("QBalloonTip")) != nullptr; }, 10000))
        << "no balloon came up beside the icon";
    QStringList textos;
    for (QLabel* l : balao->findChildren<QLabel*>())
        textos << l->text();
    EXPECT_TRUE(textos.contains(TextoRes(20839))) << textos.join(u'|').toStdString();

    emit icone->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(icone->isVisible());
    EXPECT_FALSE(p.vgTray);
    EXPECT_FALSE(p.isEnabled());
    EXPECT_TRUE(f->isEnabled());

    dialogos->responde(Dialogos::Sim);
    f->botFechar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.isEnabled() && comunicacao(); }, 10000));
}

}  // namespace
