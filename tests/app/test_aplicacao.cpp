// The program's start-up on a real embedded database: the main window shown, a
// second start refused, and the restart after the settings dialog is accepted.
#include "ArranqueTeste.h"
#include "platform/Dialogos.h"
#include "data/edicao/ServicosPrincipal.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Aplicacao, ArrancaRecusaSegundaEReiniciaAposConfiguracao)
{
    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());

    // Archive working files: a running instance's stay through the start, the leftover of
    // an ended one goes.
    const QString pasta = PastaTemporaria();
    const QString vivo = pasta + QStringLiteral("WT_q%1-aB3dE9.db").arg(qint64(getppid()));
    const QString morto = pasta + QStringLiteral("WD_q%1-aB3dE9.db").arg(qint64(1) << 40);
    for (const QString& n : {vivo, morto}) {
        QFile f(n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    Aplicacao a;
    ASSERT_TRUE(a.inicia());
    EXPECT_TRUE(QFile::exists(vivo));
    EXPECT_FALSE(QFile::exists(morto));
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->isEnabled());
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Quelmar - ") + modGeral::vgEmpresa + QChar(0x00A0));
    EXPECT_TRUE(modGeral::vgBancoAberto);
    EXPECT_TRUE(modGeral::vgIniciado);
    // The windows of the subsystems reach this main window, and the laboratory windows'
    // "Detectar" buttons the detection dialog.
    EXPECT_EQ(ServicosDaPrincipal(), p);
    EXPECT_TRUE(p->servicos.detectaPorta);

    // A second start returns at once.
    {
        Aplicacao b;
        EXPECT_TRUE(b.outraInstancia());
    }

    // Settings accepted from the menu: database closed, start-up runs again.
    QTimer::singleShot(0, [] {
        if (auto* c = qobject_cast<frmConfig*>(QApplication::activeModalWidget())) {
            c->EdBox[3]->setText(QStringLiteral("ACME Energia"));
            c->botOk->click();
        }
    });
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
    EXPECT_FALSE(modGeral::vgIniciado);
    EXPECT_FALSE(p->isEnabled());
    EXPECT_TRUE(EsperaReinicio());
    EXPECT_TRUE(p->isEnabled());
    EXPECT_TRUE(modGeral::vgBancoAberto);
    EXPECT_EQ(modGeral::vgEmpresa, QStringLiteral("ACME Energia"));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Quelmar - ACME Energia") + QChar(0x00A0));
    p->fechaPorCodigo();
}
