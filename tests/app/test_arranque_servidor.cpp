// The program's start against a Firebird server that refuses it: a wrong password, a port
// where nothing listens, a database the server does not have. Each is said as what it is,
// naming the server, in the user's language; a refusal that no try can change is not tried
// again, and the settings are offered (the right password typed there opens the program).
#include "ArranqueTeste.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"

#include "Banco.h"
#include "PortaRecusada.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

enum class Falha { Senha, Porta, Banco };

struct CasoServidor {
    const char* nome;
    Falha falha;
    int lingua;              // 0 Portuguese, 30000 Spanish
    const char* caixa;       // the first box says this (%1 the server, %2 the database's path)
    const char* naoDiz;      // and not this (the other language's words)
    bool tentaDeNovo;        // the opening was tried again
};

void PrintTo(const CasoServidor& c, std::ostream* os) { *os << c.nome; }

class ServidorRecusa : public ::testing::TestWithParam<CasoServidor> {};

// What the splash says now.
QString StatusDoSplash()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmSplash"))
            if (auto* l = w->findChild<QLabel*>(QStringLiteral("lbStatus")))
                return l->text();
    return {};
}

TEST_P(ServidorRecusa, DizPorQueEOfereceAsConfiguracoes)
{
    const CasoServidor& c = GetParam();
    QUELMAR_PEDE_SERVIDOR();
    QString usuario, senha;
    ASSERT_TRUE(ServidorFirebird::Credenciais(usuario, senha));
    BancoTeste banco(QString(), BancoTeste::Via::Servidor);
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    banco.fecha();

    QString servidor = QStringLiteral("localhost");
    QString caminho = banco.caminho();
    QString senhaGuardada = senha;
    const PortaRecusada recusada;  // held until the test ends
    switch (c.falha) {
    case Falha::Senha:
        senhaGuardada = senha + QStringLiteral("x");
        break;
    case Falha::Porta: {
        const quint16 p = recusada.porta();
        ASSERT_NE(p, 0);
        servidor += QStringLiteral("/") + QString::number(p);
        break;
    }
    case Falha::Banco:
        caminho = QDir(ServidorFirebird::PastaDados())
                      .filePath(QStringLiteral("quelmar-nao-existe-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
        break;
    }
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), usuario);
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_PASS"), CifraSenha(senhaGuardada));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), servidor);
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), caminho);
    GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QString::number(c.lingua));
    modGeral::vgIniciado = false;

    // The pauses between tries, with what the splash said at each.
    QStringList pausas;
    const auto pausaAntes = modData::avisos().pausa;
    modData::avisos().pausa = [&pausas](int) { pausas << StatusDoSplash(); };

    DialogosRoteiro dialogos(true);
    // a box the case does not expect is answered No: nothing opens that nobody would close
    dialogos.defineSemRoteiro(Dialogos::Nao);
    if (c.falha == Falha::Senha) {
        // the refusal; then Yes, see the settings: the right password typed there opens the program
        dialogos.responde({Dialogos::Ok, Dialogos::Sim});
        ComModal(QStringLiteral("frmConfig"), [senha](QWidget* w) {
            auto* d = qobject_cast<frmConfig*>(w);
            ASSERT_TRUE(d);
            QTest::keyClicks(d->EdBox[1], senha);
            d->botOk->click();
        });
    } else if (c.falha == Falha::Porta) {
        dialogos.responde({Dialogos::Ok, Dialogos::Nao});
    } else {
        dialogos.responde({Dialogos::Nao, Dialogos::Ok, Dialogos::Nao});  // no new database; no settings
    }

    bool mostrado = false;
    {
        Aplicacao a;
        mostrado = a.inicia();
        if (mostrado && a.principal())
            a.principal()->fechaPorCodigo();
    }
    modData::avisos().pausa = pausaAntes;

    const QList<Dialogos::Mensagem> caixas = dialogos.mostradas();
    ASSERT_GE(caixas.size(), 2);
    const Dialogos::Mensagem& oferta = c.falha == Falha::Senha ? caixas[1] : caixas.last();
    const QString esperado = QString::fromUtf8(c.caixa).arg(servidor, caminho);
    EXPECT_TRUE(caixas[0].texto.contains(esperado))
        << caixas[0].texto.toStdString() << "\nexpected: " << esperado.toStdString();
    EXPECT_FALSE(caixas[0].texto.contains(QString::fromUtf8(c.naoDiz))) << caixas[0].texto.toStdString();
    // then the offer to see the settings
    EXPECT_EQ(oferta.botoes, Dialogos::SimNao);
    EXPECT_EQ(oferta.texto.toStdString(),
              (c.lingua == 0 ? QStringLiteral("Não foi possível acessar dados.\r\n\r\nDeseja verificar configuração?")
                             : QStringLiteral("No fue posible acceder a los datos.\r\n\r\n¿Desea verificar la configuración?"))
                  .toStdString());

    if (c.tentaDeNovo) {
        // tried again a bounded number of times, the splash naming the server meanwhile
        EXPECT_FALSE(pausas.isEmpty());
        EXPECT_LE(pausas.size(), 20);
        for (const QString& s : pausas)
            EXPECT_TRUE(s.contains(QStringLiteral("'") + servidor + QStringLiteral("'"))) << s.toStdString();
    } else {
        EXPECT_TRUE(pausas.isEmpty()) << "tried again a refusal no try can change: "
                                      << pausas.join(QStringLiteral(" | ")).toStdString();
    }
    if (c.falha == Falha::Senha) {
        EXPECT_TRUE(mostrado) << "the right password typed in the settings did not open the program";
        EXPECT_EQ(caixas.size(), 2);
    } else {
        EXPECT_FALSE(mostrado);
        // a database declined is reported as not opened before the offer
        EXPECT_EQ(caixas.size(), c.falha == Falha::Banco ? 3 : 2);
    }
    EXPECT_FALSE(QFileInfo::exists(caminho) && c.falha == Falha::Banco) << "a database was made unasked";
}

INSTANTIATE_TEST_SUITE_P(
    Arranque, ServidorRecusa,
    ::testing::Values(
        CasoServidor{"senha_errada", Falha::Senha, 0,
                     "O servidor Firebird em '%1' recusou o usuário 'SYSDBA' ou a sua senha.", "rechazó", false},
        CasoServidor{"senha_errada_espanhol", Falha::Senha, 30000,
                     "El servidor Firebird en '%1' rechazó el usuario 'SYSDBA' o su contraseña.", "recusou", false},
        CasoServidor{"porta_fechada", Falha::Porta, 0, "Servidor FIREBIRD não está acessível no host '%1'.", "accesible",
                     true},
        CasoServidor{"porta_fechada_espanhol", Falha::Porta, 30000,
                     "El servidor FIREBIRD no está accesible en el host '%1'.", "acessível", true},
        CasoServidor{"banco_ausente", Falha::Banco, 0,
                     "O banco de dados não foi encontrado em:\r\n\r\n%1:%2.\r\n\r\nDeseja criar um novo?", "Desea",
                     false},
        CasoServidor{"banco_ausente_espanhol", Falha::Banco, 30000,
                     "La base de datos no fue encontrada en:\r\n\r\n%1:%2.\r\n\r\n¿Desea crear una nueva?", "Deseja",
                     false}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
