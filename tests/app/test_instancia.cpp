// A second start while the program runs with its window minimised: the second program
// returns at once and the running one's window is restored and active. On an X server of
// the test's own (the launcher starts it); the second start is the real program.
#include "ArranqueTeste.h"
#include "Filhos.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

TEST(SegundaPartida, RestauraEAtivaAJanelaMinimizada)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through run-with-tray.sh";
    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());

    Aplicacao a;
    ASSERT_FALSE(a.outraInstancia());
    ASSERT_TRUE(a.inicia());
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p, 10000));
    p->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([p] { return p->isMinimized() && !p->isActiveWindow(); }, 10000));

    // The program itself, in the same home (this process's folders): it finds this one
    // running and returns.
    QProcess segundo;
    segundo.setProcessChannelMode(QProcess::ForwardedChannels);
    MorreComOTeste(segundo);
    QElapsedTimer t;
    t.start();
    segundo.start(QStringLiteral(QUELMAR_PROGRAMA), {});
    ASSERT_TRUE(segundo.waitForStarted(10000));
    // This process's loop must run meanwhile to answer the call.
    const bool voltou = QTest::qWaitFor([&] { return segundo.state() == QProcess::NotRunning; }, 30000);
    if (!voltou) {
        segundo.kill();
        segundo.waitForFinished(5000);
    }
    ASSERT_TRUE(voltou) << "the second start did not return";
    EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segundo.exitCode(), 0);
    std::cout << "[ second start: " << t.elapsed() << " ms ]" << std::endl;

    EXPECT_TRUE(QTest::qWaitFor([p] { return !p->isMinimized() && p->isActiveWindow(); }, 10000))
        << "minimised: " << p->isMinimized() << ", active: " << p->isActiveWindow();
    EXPECT_TRUE(p->isVisible());
    p->fechaPorCodigo();
}
