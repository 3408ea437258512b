// The program's start-up on a real embedded database: the main window shown, a
// second start refused, the restart after the settings dialog is accepted, and a start
// with an update server set that does not wait for the update check.
#include "ArranqueTeste.h"
#include "AberturasTeste.h"
#include "OfertaTeste.h"
#include "frmAbout.h"
#include "ServidorHttpsTeste.h"
#include "platform/Caminhos.h"
#include "shell/Textos.h"
#include "platform/Dialogos.h"
#include "data/edicao/RegistroJanelas.h"
#include "data/edicao/ServicosPrincipal.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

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
        // The steps run inside the box's own loop; should the box never open, the guard
        // ends with this block and takes the pending steps (and their references) with it.
        QObject guarda;
        QTimer::singleShot(0, &guarda, [&] {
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
    // Nobody asked for them: a key typed into the main window as they appear answers neither.
    for (const Dialogos::Mensagem& m : dialogos.mostradas())
        EXPECT_TRUE(m.semPedido) << m.texto.toStdString();
    p->fechaPorCodigo();
}

INSTANTIATE_TEST_SUITE_P(Atualizacao, ArranqueComAtualizacao,
                         ::testing::Values(CasoArranqueAtualizacao{"servidor_lento", false},
                                           CasoArranqueAtualizacao{"resposta_com_caixa_aberta", true}),
                         [](const auto& info) { return std::string(info.param.nome); });

static QByteArray Le(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What earlier sessions leave behind when a start's check finds a newer signed package.
enum class Historia {
    Nenhuma,
    // A package of that version already downloaded and kept (the installer was not opened).
    PacoteNaPasta,
    // The program was switched to Spanish.
    LinguaTrocada,
    // Switched to Spanish through Opções in the session whose start check still waited for
    // the server (the settings' restart runs the start again).
    LinguaTrocadaNaSessao,
    // In an earlier session, Ajuda › Sobre › Verificar Atualização ran while that session's
    // start check held its offer (the box was open): both fetched and kept the package.
    SobreDuranteOferta,
};

struct CasoHistoria {
    const char* nome;
    Historia historia;
};

void PrintTo(const CasoHistoria& c, std::ostream* os) { *os << c.nome; }

class OfertaNoArranque : public ::testing::TestWithParam<CasoHistoria> {};

// A user who reads each box for a while: the box is a real modal window, with its own
// event loop, as on a screen, answered as scripted after 400 ms.
class DialogosLentos : public DialogosRoteiro {
public:
    DialogosLentos() : DialogosRoteiro(true) { defineSemRoteiro(Dialogos::Sim); }
    Resposta mostra(const Mensagem& m) override
    {
        const Resposta r = DialogosRoteiro::mostra(m);
        QDialog caixa(QApplication::activeWindow());
        caixa.setObjectName(QStringLiteral("caixaLenta"));
        caixa.setWindowTitle(m.titulo);
        QTimer::singleShot(400, &caixa, [&caixa] { caixa.accept(); });
        caixa.exec();
        return r;
    }
};

// Each start offers the newer package once the main window is up, whatever earlier
// sessions left: the offer comes within the start check's own pace (the server answers at
// once here), in the program's language, and the package is fetched and opened after the Yes.
TEST_P(OfertaNoArranque, OfereceEmCadaArranque)
{
    const CasoHistoria& c = GetParam();
    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    DialogosLentos dialogos;
    const QString versaoAntes = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    const int linguaAntes = modGeral::vgLingua;
    auto devolve = qScopeGuard([&] {
        QCoreApplication::setApplicationVersion(versaoAntes);
        modGeral::vgLingua = linguaAntes;
    });
    OfertaTeste oferta;
    QString erro;
    ASSERT_TRUE(oferta.prepara(QStringLiteral("1.1.0"), &erro)) << erro.toStdString();
    ServidorHttpsTeste servidor;
    ASSERT_TRUE(servidor.inicia(oferta.certificado, oferta.chave));
    oferta.publicaEm(servidor);
    ASSERT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ServidorAtualizacao"), servidor.endereco()));
    ASSERT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ChaveiroAtualizacao"), oferta.chaveiro));
    const QString pasta = QDir(Caminhos::dados()).filePath(QStringLiteral("atualizacao"));
    const QString guardado = QDir(pasta).filePath(oferta.nomePacote);
    const QString descricao = QStringLiteral("/materiais-download/update.ini");
    AberturasTeste aberturas;

    if (c.historia == Historia::PacoteNaPasta) {
        ASSERT_TRUE(QDir().mkpath(pasta));
        QFile f(guardado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(oferta.pacote), oferta.pacote.size());
    } else if (c.historia == Historia::LinguaTrocada) {
        ASSERT_TRUE(GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QStringLiteral("30000")));
    } else if (c.historia == Historia::LinguaTrocadaNaSessao) {
        servidor.retem();
        Aplicacao a;
        ASSERT_TRUE(a.inicia());
        Principal* p = a.principal();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return servidor.pedidos().contains(descricao); }, 60000));
        QTimer::singleShot(0, [] {
            if (auto* cfg = qobject_cast<frmConfig*>(QApplication::activeModalWidget())) {
                cfg->cbLingua->setCurrentIndex(1);
                cfg->botOk->click();
            }
        });
        p->acao(QStringLiteral("mnuOpcoes"))->trigger();
        ASSERT_TRUE(EsperaReinicio());
        EXPECT_EQ(modGeral::vgLingua, 30000);
        dialogos.limpa();
        servidor.libera();
        // The offer of this session, in the new language, once the answer comes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !aberturas.abertos().isEmpty(); }, 60000))
            << "no offer after the restart";
        ASSERT_FALSE(dialogos.mostradas().isEmpty());
        EXPECT_TRUE(dialogos.mostradas().at(0).texto.startsWith(QStringLiteral("Existe una actualización")))
            << dialogos.mostradas().at(0).texto.toStdString();
        Menu(p, "mnuSair");
        QTest::qWait(100);
        modGeral::vgIniciado = false;
    } else if (c.historia == Historia::SobreDuranteOferta) {
        // The earlier session: its start check's answer arrives while the About box is
        // open, and the box's own check runs then.
        servidor.retem();
        Aplicacao a;
        ASSERT_TRUE(a.inicia());
        Principal* p = a.principal();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return servidor.pedidos().contains(descricao); }, 60000));
        bool correu = false;
        // The steps run inside the box's own loop; should the box never open, the guard
        // ends with this block and takes the pending steps (and their references) with it.
        QObject guarda;
        QTimer::singleShot(0, &guarda, [&] {
            correu = true;
            auto* sobre = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (!sobre) {
                ADD_FAILURE() << "Ajuda › Sobre opened no box";
                return;
            }
            servidor.libera();
            EXPECT_TRUE(QTest::qWaitFor([&] { return servidor.entregues() > 0; }, 60000));
            QTest::qWait(500);
            const qsizetype antes = aberturas.abertos().size();
            QTest::mouseClick(sobre->botVerUpdate, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return aberturas.abertos().size() > antes; }, 60000))
                << "the About box's check never offered the package to the installer";
            sobre->accept();
        });
        p->acao(QStringLiteral("mnuHelpAbout"))->trigger();
        ASSERT_TRUE(correu);
        // The start check's turn, once the box is closed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return aberturas.abertos().size() >= 2; }, 60000))
            << "the start's check did not go on after the About box";
        Menu(p, "mnuSair");
        QTest::qWait(100);
        modGeral::vgIniciado = false;
        ASSERT_TRUE(QFile::exists(guardado));
    }

    // The start under test.
    dialogos.limpa();
    const qsizetype abertosAntes = aberturas.abertos().size();
    const qsizetype pedidosAntes = servidor.pedidos().size();
    Aplicacao a;
    ASSERT_TRUE(a.inicia());
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);
    QElapsedTimer desde;
    desde.start();
    const bool ofereceu = QTest::qWaitFor(
        [&] {
            for (const Dialogos::Mensagem& m : dialogos.mostradas())
                if (m.botoes == Dialogos::SimNao)
                    return true;
            return false;
        },
        60000);
    ASSERT_TRUE(ofereceu) << "no offer within a minute of the start; the server was asked for "
                          << servidor.pedidos().mid(pedidosAntes).join(QLatin1Char(' ')).toStdString();
    // The server answers at once: the offer waits only for the start to end and for the
    // check's next look (a quarter of a second), on a loaded machine a few seconds at most.
    EXPECT_LT(desde.elapsed(), 10000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aberturas.abertos().size() > abertosAntes; }, 60000))
        << "the package was never offered to the installer";
    EXPECT_EQ(aberturas.abertos().mid(abertosAntes), QStringList{guardado});
    QStringList textos;
    for (const Dialogos::Mensagem& m : dialogos.mostradas())
        textos << m.texto;
    ASSERT_EQ(textos.size(), 2) << textos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(textos.at(0), TextoRes(21684));
    if (c.historia == Historia::LinguaTrocada || c.historia == Historia::LinguaTrocadaNaSessao) {
        EXPECT_TRUE(textos.at(0).startsWith(QStringLiteral("Existe una actualización"))) << textos.at(0).toStdString();
    }
    EXPECT_TRUE(textos.at(1).contains(guardado));
    EXPECT_EQ(Le(guardado), oferta.pacote);
    p->fechaPorCodigo();
}

INSTANTIATE_TEST_SUITE_P(Atualizacao, OfertaNoArranque,
                         ::testing::Values(CasoHistoria{"primeira_vez", Historia::Nenhuma},
                                           CasoHistoria{"pacote_ja_na_pasta", Historia::PacoteNaPasta},
                                           CasoHistoria{"lingua_trocada", Historia::LinguaTrocada},
                                           CasoHistoria{"lingua_trocada_na_sessao", Historia::LinguaTrocadaNaSessao},
                                           CasoHistoria{"sobre_durante_a_oferta", Historia::SobreDuranteOferta}),
                         [](const auto& info) { return std::string(info.param.nome); });

struct CasoClientesAposConfiguracao {
    const char* nome;
    // A box is open when the start that follows the settings ends (the start's update offer
    // comes then when the server has already answered).
    bool caixaNoFimDoArranque;
};

void PrintTo(const CasoClientesAposConfiguracao& c, std::ostream* os) { *os << c.nome; }

class ClientesAposConfiguracao : public ::testing::TestWithParam<CasoClientesAposConfiguracao> {};

// Accepted settings open the clients window once, after the start they run again. It never
// opens under a box still open: the box would be left covered by the window (and by the
// grid's first-time tip, a box of its own over it) and unpainted until that tip is answered.
TEST_P(ClientesAposConfiguracao, AbreDepoisDaCaixaAberta)
{
    const CasoClientesAposConfiguracao& c = GetParam();
    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    int criadas = 0;
    QStringList sobCaixa;  // the box open when the window was made, if any
    RegistroJanelas::registra(QStringLiteral("frmCliente"), [&](QWidget*, const QVariantMap&) {
        ++criadas;
        if (QWidget* m = QApplication::activeModalWidget())
            sobCaixa << m->objectName();
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmCliente"));
        return w;
    });
    auto remove = qScopeGuard([] { RegistroJanelas::remove(QStringLiteral("frmCliente")); });

    Aplicacao a;
    ASSERT_TRUE(a.inicia());
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);

    // The box opens as the start ends (the main window enabled again) and is read for a
    // second.
    bool caixaFechada = !c.caixaNoFimDoArranque;
    int criadasAntesDoFim = -1;
    struct AoHabilitar : QObject {
        std::function<void()> f;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::EnabledChange && f && w && w->isEnabled() && modGeral::vgIniciado)
                std::exchange(f, nullptr)();
            return false;
        }
    } filtro;
    if (c.caixaNoFimDoArranque) {
        filtro.f = [&] {
            QDialog caixa(p);
            caixa.setObjectName(QStringLiteral("caixaNoFimDoArranque"));
            QTimer::singleShot(1000, &caixa, &QDialog::accept);
            caixa.exec();
            criadasAntesDoFim = criadas;
            caixaFechada = true;
        };
    }

    QTimer::singleShot(0, [&] {
        if (auto* cfg = qobject_cast<frmConfig*>(QApplication::activeModalWidget())) {
            cfg->EdBox[3]->setText(QStringLiteral("ACME Energia"));
            p->installEventFilter(&filtro);
            cfg->botOk->click();
        }
    });
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
    ASSERT_TRUE(EsperaReinicio());
    ASSERT_TRUE(QTest::qWaitFor([&] { return caixaFechada && criadas > 0; }, 30000))
        << "the clients window was not opened after the settings: box closed " << caixaFechada << ", windows made "
        << criadas << ", started " << modGeral::vgIniciado << ", database open " << modGeral::vgBancoAberto
        << ", main window enabled " << p->isEnabled() << ", modal open "
        << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName().toStdString() : "none");
    // Its turn has passed; nothing opens it again.
    QTest::qWait(300);
    EXPECT_EQ(criadas, 1);
    EXPECT_TRUE(sobCaixa.isEmpty()) << "opened under " << sobCaixa.join(QLatin1Char(' ')).toStdString();
    if (c.caixaNoFimDoArranque) {
        EXPECT_EQ(criadasAntesDoFim, 0);
    }
    p->removeEventFilter(&filtro);
    p->fechaPorCodigo();
}

INSTANTIATE_TEST_SUITE_P(Configuracao, ClientesAposConfiguracao,
                         ::testing::Values(CasoClientesAposConfiguracao{"sem_caixa", false},
                                           CasoClientesAposConfiguracao{"caixa_no_fim_do_arranque", true}),
                         [](const auto& info) { return std::string(info.param.nome); });
