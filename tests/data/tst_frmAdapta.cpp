#include "Globais.h"
#include "Textos.h"
#include "frmAdapta.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(frmAdapta, CancelarPedeEAberturaLimpa)
{
    modGeral::vgCancelar = true;  // left by an earlier job
    frmAdapta janela;
    EXPECT_FALSE(modGeral::vgCancelar);
    EXPECT_EQ(janela.Label1->text(), TextoRes(61));
    EXPECT_EQ(janela.Command1->text(), TextoRes(60));
    EXPECT_FALSE(janela.isVisible());
    EXPECT_FALSE(janela.vgCarregado);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_TRUE(QTest::qWaitFor([&] { return janela.vgCarregado; }, 5000));  // painted
    EXPECT_EQ(frmAdapta::atual(), &janela);
    QTest::mouseClick(janela.Command1, Qt::LeftButton);
    QTest::mouseClick(janela.Command1, Qt::LeftButton);
    EXPECT_TRUE(modGeral::vgCancelar);
    EXPECT_TRUE(janela.isVisible());  // the job closes it, not the button
    janela.defineMensagem(QStringLiteral("Indexando"));
    EXPECT_EQ(janela.Label1->text(), QStringLiteral("Indexando"));
    modGeral::vgCancelar = false;
}

TEST(frmAdapta, AlturaMostraOuEscondeBotoes)
{
    frmAdapta janela;
    janela.defineAltura(810);
    const int pequena = janela.height();
    janela.defineAltura(1800);
    EXPECT_GT(janela.height(), pequena);
    EXPECT_GT(janela.height(), janela.Command1->geometry().bottom());
    EXPECT_LT(pequena, janela.SGauge->geometry().bottom());
}

TEST(frmMsgCol, TituloEFechamento)
{
    auto* janela = new frmMsgCol;
    EXPECT_EQ(janela->windowTitle(), TextoRes(9855));
    janela->show();
    QPointer<frmMsgCol> vivo(janela);
    QTest::mouseClick(janela->botOk, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull());
}
