// Ajuda › Sobre from the real main window: "Verificar Atualização" with no update server
// set tells the user so, and where the server is set, in the program's language.
#include "JanelaPrincipalTeste.h"
#include "Principal.h"
#include "frmAbout.h"

#include "shell/Configuracao.h"
#include "ConfigTeste.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class Sobre : public JanelaPrincipalTeste, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        CarregaTextos(ArquivosDeTexto());
        modGeral::vgLingua = GetParam();
    }
    void TearDown() override
    {
        modGeral::vgLingua = 0;
        JanelaPrincipalTeste::TearDown();
    }
};

TEST_P(Sobre, VerificarAtualizacaoSemServidorDizOndeDefinir)
{
    ApagaConfigTeste(QStringLiteral("Geral"), QStringLiteral("ServidorAtualizacao"));
    Principal p;
    p.show();
    QAction* sobre = p.acao(QStringLiteral("mnuHelpAbout"));
    ASSERT_NE(sobre, nullptr);
    ASSERT_TRUE(sobre->isEnabled());
    bool correu = false;
    bool botaoVoltou = false;
    QString status;
    QTimer::singleShot(0, &p, [&] {
        correu = true;
        auto* f = p.findChild<frmAbout*>();
        if (!f) {
            ADD_FAILURE() << "Ajuda › Sobre opened no About box";
            return;
        }
        QTest::mouseClick(f->botVerUpdate, Qt::LeftButton);
        botaoVoltou = f->botVerUpdate->isEnabled();
        status = f->lblStatus->text();
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
    });
    sobre->trigger();
    ASSERT_TRUE(correu);
    EXPECT_EQ(p.findChild<frmAbout*>(), nullptr);

    ASSERT_EQ(dialogos->mostradas().size(), 1);
    const Dialogos::Mensagem& m = dialogos->mostradas().at(0);
    EXPECT_EQ(m.texto, TextoRes(21680) + QStringLiteral("\n\n") + ArquivoConfiguracao());
    EXPECT_TRUE(m.texto.contains(QLatin1String("ServidorAtualizacao")));
    EXPECT_TRUE(m.texto.contains(QLatin1String("[Geral]")));
    EXPECT_EQ(m.titulo, TextoRes(21681));
    EXPECT_EQ(m.icone, Dialogos::Informacao);
    // Nothing was checked: the button can be pressed again once a server is set.
    EXPECT_TRUE(botaoVoltou);
    EXPECT_TRUE(status.isEmpty());
    // In the program's language.
    EXPECT_TRUE(m.texto.startsWith(GetParam() == 30000 ? QStringLiteral("No hay") : QStringLiteral("Nenhum")))
        << m.texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Linguas, Sobre, ::testing::Values(0, 30000),
                         [](const auto& info) { return info.param == 30000 ? "espanhol" : "portugues"; });

}  // namespace
