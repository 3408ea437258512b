// The program's start-up on a real embedded database: the main window shown, a
// second start refused, the restart after the settings dialog is accepted, and a start
// with an update server set that does not wait for the update check.
#include "ArranqueTeste.h"
#include "AberturasTeste.h"
#include "OfertaTeste.h"
#include "ServidorHttpsTeste.h"
#include "platform/Caminhos.h"
#include "shell/Textos.h"
#include "platform/Dialogos.h"
#include "data/edicao/ServicosPrincipal.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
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

// The boxes the program shows, each noted with whether it came once the start had ended
// and with no other box or modal window open.
class DialogosDoArranque : public DialogosRoteiro {
public:
    DialogosDoArranque() : DialogosRoteiro(true) { defineSemRoteiro(Dialogos::Sim); }
    Resposta mostra(const Mensagem& m) override
    {
        aposArranqueSemModal.append(modGeral::vgIniciado && !QApplication::activeModalWidget());
        return DialogosRoteiro::mostra(m);
    }
    QList<bool> aposArranqueSemModal;
};

struct CasoArranqueAtualizacao {
    const char* nome;
    // The server answers while the user has Ajuda › Sobre open (else once the start has
    // ended).
    bool caixaAberta;
};

class ArranqueComAtualizacao : public ::testing::TestWithParam<CasoArranqueAtualizacao> {};

// With an update server set, the start reaches its main window while the server still
// holds its answer: the check goes on in the background and speaks only once the start
// has ended and no box is open. The newer signed package is offered, fetched and opened in
// the installer after the Yes.
TEST_P(ArranqueComAtualizacao, ArranqueNaoEsperaAVerificacao)
{
    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    const QString versaoAntes = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    auto devolveVersao = qScopeGuard([&] { QCoreApplication::setApplicationVersion(versaoAntes); });
    OfertaTeste oferta;
    QString erro;
    ASSERT_TRUE(oferta.prepara(QStringLiteral("1.1.0"), &erro)) << erro.toStdString();
    ServidorHttpsTeste servidor;
    ASSERT_TRUE(servidor.inicia(oferta.certificado, oferta.chave));
    oferta.publicaEm(servidor);
    servidor.retem();
    ASSERT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ServidorAtualizacao"), servidor.endereco()));
    ASSERT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ChaveiroAtualizacao"), oferta.chaveiro));
    DialogosDoArranque dialogos;
    AberturasTeste aberturas;

    Aplicacao a;
    ASSERT_TRUE(a.inicia());
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(modGeral::vgIniciado);
    EXPECT_TRUE(aberturas.abertos().isEmpty());

    const QString descricao = QStringLiteral("/materiais-download/update.ini");
    EXPECT_TRUE(QTest::qWaitFor([&] { return servidor.pedidos().contains(descricao); }, 60000))
        << "the check never asked the server";
    if (GetParam().caixaAberta) {
        bool correu = false;
        QTimer::singleShot(0, p, [&] {
            correu = true;
            auto* sobre = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!sobre) {
                ADD_FAILURE() << "Ajuda › Sobre opened no box";
                return;
            }
            // The answer reaches the program while the box is open: the check keeps it.
            servidor.libera();
            EXPECT_TRUE(QTest::qWaitFor([&] { return servidor.entregues() > 0; }, 60000));
            QTest::qWait(1000);
            EXPECT_TRUE(dialogos.mostradas().isEmpty());
            sobre->accept();
        });
        p->acao(QStringLiteral("mnuHelpAbout"))->trigger();
        EXPECT_TRUE(correu);
    } else {
        servidor.libera();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !aberturas.abertos().isEmpty(); }, 60000))
        << "the package was never offered to the installer";
    const QString guardado = QDir(Caminhos::dados()).filePath(QStringLiteral("atualizacao/") + oferta.nomePacote);
    EXPECT_EQ(aberturas.abertos(), QStringList{guardado});
    // The offer and the installer's question, both after the start.
    QStringList textos;
    for (const Dialogos::Mensagem& m : dialogos.mostradas())
        textos << m.texto;
    ASSERT_EQ(textos.size(), 2) << textos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(textos.at(0), TextoRes(21684));
    EXPECT_TRUE(textos.at(1).contains(guardado));
    EXPECT_EQ(dialogos.aposArranqueSemModal, (QList<bool>{true, true}));
    p->fechaPorCodigo();
}

INSTANTIATE_TEST_SUITE_P(Atualizacao, ArranqueComAtualizacao,
                         ::testing::Values(CasoArranqueAtualizacao{"servidor_lento", false},
                                           CasoArranqueAtualizacao{"resposta_com_caixa_aberta", true}),
                         [](const auto& info) { return std::string(info.param.nome); });
