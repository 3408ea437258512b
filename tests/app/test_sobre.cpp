// Ajuda › Sobre from the real main window: "Verificar Atualização" with no update server
// set tells the user so, and where the server is set, in the program's language; with one
// set, the check runs against a real HTTPS server the test starts while the box stays
// open, and says what it found in the program's language.
#include "JanelaPrincipalTeste.h"
#include "Principal.h"
#include "frmAbout.h"
#include "Atualizacao.h"

#include "AberturasTeste.h"
#include "OfertaTeste.h"
#include "ServidorHttpsTeste.h"
#include "platform/Caminhos.h"

#include "shell/Configuracao.h"
#include "ConfigTeste.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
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

struct CasoSobre {
    const char* nome;
    int lingua;
    bool publicado;  // the server offers a newer signed package; else it has no update.ini
    const char* inicioPortugues;
    const char* inicioEspanhol;  // how the first thing said begins, in each language
};

void PrintTo(const CasoSobre& c, std::ostream* os) { *os << c.nome; }

class SobreComServidor : public JanelaPrincipalTeste, public ::testing::WithParamInterface<CasoSobre> {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        CarregaTextos(ArquivosDeTexto());
        modGeral::vgLingua = GetParam().lingua;
        versaoAntes = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        QString erro;
        ASSERT_TRUE(oferta.prepara(QStringLiteral("1.1.0"), &erro)) << erro.toStdString();
    }
    void TearDown() override
    {
        QCoreApplication::setApplicationVersion(versaoAntes);
        modGeral::vgLingua = 0;
        JanelaPrincipalTeste::TearDown();
    }
    QString versaoAntes;
    OfertaTeste oferta;
};

// The click returns at once: the box shows "Conectando Servidor..." while the program's
// event loop carries the check on.
TEST_P(SobreComServidor, VerificarAtualizacaoNoServidorReal)
{
    const CasoSobre& c = GetParam();
    ServidorHttpsTeste servidor;
    ASSERT_TRUE(servidor.inicia(oferta.certificado, oferta.chave));
    if (c.publicado)
        oferta.publicaEm(servidor);
    ASSERT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ServidorAtualizacao"), servidor.endereco()));
    ASSERT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ChaveiroAtualizacao"), oferta.chaveiro));
    dialogos->responde({Dialogos::Sim, Dialogos::Sim});
    AberturasTeste aberturas;

    Principal p;
    p.show();
    QAction* sobre = p.acao(QStringLiteral("mnuHelpAbout"));
    ASSERT_NE(sobre, nullptr);
    bool correu = false, emCursoAposClique = false, terminou = false, botaoVoltou = false;
    QString statusAposClique, statusNoFim;
    ResultadoAtualizacao resultado;
    QTimer::singleShot(0, &p, [&] {
        correu = true;
        auto* f = p.findChild<frmAbout*>();
        if (!f) {
            ADD_FAILURE() << "Ajuda › Sobre opened no About box";
            return;
        }
        QTest::mouseClick(f->botVerUpdate, Qt::LeftButton);
        statusAposClique = f->lblStatus->text();
        QPointer<VerificaAtualizacao> v = f->findChild<VerificaAtualizacao*>();
        emCursoAposClique = v && v->emCurso();
        terminou = QTest::qWaitFor([&v] { return v && !v->emCurso(); }, 60000);
        if (v)
            resultado = v->resultado();
        botaoVoltou = f->botVerUpdate->isEnabled();
        statusNoFim = f->lblStatus->text();
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
    });
    sobre->trigger();
    ASSERT_TRUE(correu);
    EXPECT_EQ(statusAposClique, TextoRes(21561));
    EXPECT_TRUE(emCursoAposClique) << "the click waited for the check";
    ASSERT_TRUE(terminou) << "the check did not end within a minute";
    EXPECT_TRUE(statusNoFim.isEmpty()) << statusNoFim.toStdString();

    const QList<Dialogos::Mensagem>& ditas = dialogos->mostradas();
    ASSERT_FALSE(ditas.isEmpty());
    const QString inicio = QString::fromUtf8(c.lingua == 30000 ? c.inicioEspanhol : c.inicioPortugues);
    EXPECT_TRUE(ditas.at(0).texto.startsWith(inicio)) << ditas.at(0).texto.toStdString();
    // Asked for by the user: every box answers at once.
    for (const Dialogos::Mensagem& m : ditas)
        EXPECT_FALSE(m.semPedido) << m.texto.toStdString();
    if (c.publicado) {
        // Offered, fetched, verified, kept and opened in the installer after the second Yes.
        EXPECT_EQ(resultado.situacao, ResultadoAtualizacao::Baixada);
        ASSERT_EQ(ditas.size(), 2);
        EXPECT_EQ(ditas.at(0).texto, TextoRes(21684));
        const QString guardado = QDir(Caminhos::dados()).filePath(QStringLiteral("atualizacao/") + oferta.nomePacote);
        EXPECT_TRUE(ditas.at(1).texto.contains(guardado)) << ditas.at(1).texto.toStdString();
        EXPECT_EQ(aberturas.abertos(), QStringList{guardado});
        EXPECT_FALSE(botaoVoltou);
    } else {
        // No connection to the update server, then the cause and the address; the button can
        // be pressed again.
        EXPECT_EQ(resultado.situacao, ResultadoAtualizacao::ErroHttp);
        ASSERT_EQ(ditas.size(), 1);
        EXPECT_EQ(ditas.at(0).texto.section(QStringLiteral("\n\n"), 0, 0), TextoRes(21682));
        EXPECT_EQ(ditas.at(0).texto.section(QStringLiteral("\n\n"), 1, 1), TextoRes(22202).arg(404));
        EXPECT_TRUE(ditas.at(0).texto.contains(servidor.endereco())) << ditas.at(0).texto.toStdString();
        EXPECT_TRUE(aberturas.abertos().isEmpty());
        EXPECT_TRUE(botaoVoltou);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SobreComServidor,
    ::testing::Values(CasoSobre{"pacote_aberto_portugues", 0, true, "Existe uma atualização", ""},
                      CasoSobre{"pacote_aberto_espanhol", 30000, true, "", "Existe una actualización"},
                      CasoSobre{"sem_update_ini_portugues", 0, false, "Não foi possível conectar servidor Kestrom", ""},
                      CasoSobre{"sem_update_ini_espanhol", 30000, false, "", "No fue posible conectar con el servidor Kestrom"}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
