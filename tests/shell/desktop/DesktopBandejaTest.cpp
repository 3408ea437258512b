// What needs a real desktop: the tray icon on a real tray, and a minimised window. CTest
// runs this binary through run-with-tray.sh, which starts an X server with a tray on it.
// Run by hand without it, the tests skip.
#include "Bandeja.h"
#include "CMdiBackground.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QWidget* janelaDeClasse(const char* classe)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), classe) == 0)
            return w;
    return nullptr;
}

class DesktopBandeja : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QUELMAR_DESKTOP_COM_BANDEJA")) {
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                GTEST_SKIP() << "no system tray here; CTest runs these through run-with-tray.sh";
        } else {
            // The tray was started just before us: give it the time to take its place.
            ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
                << "the tray started for this test never came up";
        }
        ASSERT_TRUE(Bandeja::instancia().disponivel());
    }
    void TearDown() override
    {
        Bandeja::instancia().defineIcone(QIcon());
        Bandeja::instancia().defineDica(QString());
    }

    // The icon as the tray holds it (created on the first AdicionaIconeBandeja).
    static QSystemTrayIcon* iconeNaBandeja() { return Bandeja::instancia().findChild<QSystemTrayIcon*>(); }
};

TEST_F(DesktopBandeja, IconeEBalaoComBandeja)
{
    Bandeja& b = Bandeja::instancia();
    QWidget janela;
    janela.show();
    b.defineDica(QStringLiteral("Coleta"));
    b.AdicionaIconeBandeja(&janela);
    OcultaJanela(&janela);
    EXPECT_FALSE(janela.isVisible());  // hidden, not minimised: the icon brings it back

    QSystemTrayIcon* t = iconeNaBandeja();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->toolTip(), QStringLiteral("Coleta"));
    // Taken into the tray: it has a place there.
    EXPECT_TRUE(QTest::qWaitFor([t] { return t->geometry().isValid() && !t->geometry().isEmpty(); }, 10000));

    b.MostraBalao(QString(300, u'x'));
    // The balloon really comes up beside the icon, with the text cut to its size.
    QWidget* balao = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (balao = janelaDeClasse("QBalloonTip")) != nullptr; }, 10000));
    if (balao) {
        bool achou = false;
        for (QLabel* l : balao->findChildren<QLabel*>())
            achou = achou || l->text() == QString(Bandeja::TamanhoBalao, u'x');
        EXPECT_TRUE(achou) << "the balloon does not show the message";
    }

    MostraJanela(&janela);
    b.RemoveIconeBandeja(&janela);
    EXPECT_FALSE(t->isVisible());
    EXPECT_TRUE(janela.isVisible());
}

// The tray never shows an empty slot: without an icon of its own nor a program icon
// the user would have nothing to click to bring a hidden window back.
TEST_F(DesktopBandeja, IconeNuncaVazio)
{
    struct Caso
    {
        const char* nome;
        QIcon definido;
    };
    QPixmap verde(16, 16);
    verde.fill(Qt::green);
    const Caso casos[] = {
        {"no icon set and no program icon", QIcon()},
        {"an icon set", QIcon(verde)},
    };
    Bandeja& b = Bandeja::instancia();
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        b.defineIcone(c.definido);
        b.AdicionaIconeBandeja(&janela);
        QSystemTrayIcon* t = iconeNaBandeja();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isVisible());
        EXPECT_FALSE(t->icon().isNull());
        if (!c.definido.isNull()) {
            EXPECT_EQ(t->icon().cacheKey(), c.definido.cacheKey());
        }
        // Clearing the icon while it is up leaves a usable one too.
        b.defineIcone(QIcon());
        EXPECT_FALSE(t->icon().isNull());
        b.RemoveIconeBandeja(&janela);
    }
}

// A click on the icon in the tray tells the program to bring its window back.
TEST_F(DesktopBandeja, CliqueNoIconeAtiva)
{
    Bandeja& b = Bandeja::instancia();
    QWidget janela;
    b.AdicionaIconeBandeja(&janela);
    int ativacoes = 0;
    auto c = QObject::connect(&b, &Bandeja::ativado, [&] { ++ativacoes; });

    QWidget* icone = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (icone = janelaDeClasse("QSystemTrayIconSys")) != nullptr; }, 10000));
    if (icone) {
        QTest::mouseClick(icone, Qt::LeftButton, {}, icone->rect().center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ativacoes == 1; }, 5000));
    }
    QObject::disconnect(c);
    b.RemoveIconeBandeja(&janela);
}

TEST(DesktopFundo, JanelaMinimizadaNaoRepinta)
{
    QMainWindow janela;
    auto* area = new QMdiArea;
    janela.setCentralWidget(area);
    janela.resize(300, 200);
    janela.show();
    CMdiBackground fundo;
    fundo.setClient(area);
    const QSize antes = area->background().textureImage().size();
    janela.showMinimized();
    area->viewport()->resize(50, 50);
    QApplication::processEvents();
    if (!janela.isMinimized()) {
        if (!qEnvironmentVariableIsEmpty("QUELMAR_DESKTOP_COM_BANDEJA"))
            FAIL() << "the window was not minimised on the X server started for this test";
        GTEST_SKIP() << "the platform does not minimise windows";
    }
    EXPECT_EQ(area->background().textureImage().size(), antes);
}

}  // namespace
