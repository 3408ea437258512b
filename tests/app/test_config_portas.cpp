// The serial port as the user chooses it: the settings dialog opened from the main
// window of a running program lists the machine's ports with the device behind each
// number, keeps a stored number that has no port now, and its detection tries only the
// ports the machine has. The choice is stored with the port's identity and comes back as
// the same port while other ports come and go.
#include "ArranqueTeste.h"
#include "frmDetecta.h"

#include "ColetorFalso.h"
#include "PtyAberta.h"
#include "devicelink/ContextoLink.h"
#include "devicelink/PortasSeriais.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "ConfigTeste.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs acao once cond holds, from the event loop of whatever dialog is open then; a
// poll whose case ended first ends with it.
void Quando(std::function<bool()> cond, std::function<void()> acao)
{
    auto* t = new QTimer;
    t->setInterval(20);
    const ::testing::TestInfo* caso = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(t, &QTimer::timeout, [t, cond, acao, caso] {
        const bool noCaso = AindaNoCaso(caso);
        if (noCaso && !cond())
            return;
        t->stop();
        t->deleteLater();
        if (noCaso)
            acao();
    });
    t->start();
}

template <class T>
T* Modal()
{
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

QStringList Linhas(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l.append(c->itemText(i));
    return l;
}

std::string Texto(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

// The machine's ports as the program's link lists them (what the settings dialog and its
// detection show), for one test.
struct PortasDaMaquina : CatalogoPortas {
    QList<PortaSistema> lista;
    QList<PortaSistema> portas() const override { return NumeraPortasSeriais(lista); }
};

// The detection as the user runs it from the settings dialog the main window opens: the
// serial tab, "Automático" chosen with the keyboard, then the detection, whose list of
// the ports it tried is read once its OK shows; the port the dialog then shows chosen is
// stored with OK. aoDetectar runs just before the detection starts (the machine changing
// while the dialog is open). The case's own Deteccao takes what was seen: a poll may
// still run after this returns.
struct Deteccao {
    QString antes;       // the dialog's choice as it opened
    QString automatico;  // the choice once "Automático" was chosen
    QStringList resultado;
    QString escolhida;
};

void Detecta(Principal* p, Deteccao& r, std::function<void()> aoDetectar = {})
{
    Quando([] { return Modal<frmConfig>() != nullptr; }, [&r, aoDetectar] {
        frmConfig* c = Modal<frmConfig>();
        c->SSTab1->setCurrentIndex(2);
        r.antes = c->cbSerial->currentText();
        c->cbSerial->setFocus();
        QTest::keyClick(c->cbSerial, Qt::Key_Home);
        r.automatico = c->cbSerial->currentText();
        if (aoDetectar)
            aoDetectar();
        Quando([] { return Modal<frmDetecta>() != nullptr; }, [&r] {
            // the dialog may end before its OK shows: the poll must not outlive it
            const QPointer<frmDetecta> d = Modal<frmDetecta>();
            Quando([d] { return !d || d->botOk->isVisible(); }, [&r, d] {
                if (!d)
                    return;
                for (int i = 0; i < d->lsPort->count(); ++i)
                    r.resultado.append(d->lsPort->item(i)->text());
                QTest::mouseClick(d->botOk, Qt::LeftButton);
            });
        });
        QTest::mouseClick(c->botDetecta, Qt::LeftButton);
        r.escolhida = c->cbSerial->currentText();
        QTest::mouseClick(c->botOk, Qt::LeftButton);
    });
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
}

TEST(ConfiguracaoPortas, DialogoDaJanelaPrincipalMostraAsPortasDaMaquina)
{
    PtyAberta adaptador;
    ASSERT_FALSE(adaptador.caminho().isEmpty());
    // The machine: a built-in port that does not open and a USB adapter (a pty here, which
    // the system itself cannot list). The adapter is COM2; COM5 was stored by an earlier
    // session whose adapter is unplugged now.
    const QString traco = QStringLiteral(" \u2014 ");
    const auto maquina = std::make_shared<PortasDaMaquina>();
    maquina->lista = {{QStringLiteral("ttyUSB0"), adaptador.caminho(), QStringLiteral("FT232R USB UART")},
                      {QStringLiteral("ttyS0"), QStringLiteral("/nao/existe/ttyS0"), {}}};
    const QString com1 = "COM1" + traco + "/nao/existe/ttyS0";
    const QString com2 = "COM2" + traco + adaptador.caminho() + ", FT232R USB UART";

    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    GravaConfig(QStringLiteral("Comunicação"), QStringLiteral("Serial"), QStringLiteral("5"));
    GravaConfig(QStringLiteral("Comunicação"), QStringLiteral("PontesUsb"), QStringLiteral("1234:ABCD"));
    Aplicacao a;
    a.link()->servicos.portas = maquina;
    ASSERT_TRUE(a.inicia());
    // The link works with the settings as the start-up read them.
    EXPECT_EQ(a.link()->portaSerial(), 5);
    ASSERT_EQ(a.link()->comunicacao().idsPontes.size(), 1);
    EXPECT_EQ(a.link()->comunicacao().idsPontes.first().vendor, 0x1234);
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);
    const auto serialGuardada = [] { return LeConfig(QStringLiteral("Comunicação"), QStringLiteral("Serial")); };

    // 1. Only the machine's ports, each with its device, and the stored COM5 chosen;
    //    OK without a change keeps it.
    QStringList mostradas;
    QString escolhida;
    Quando([] { return Modal<frmConfig>() != nullptr; }, [&] {
        frmConfig* c = Modal<frmConfig>();
        c->SSTab1->setCurrentIndex(2);
        mostradas = Linhas(c->cbSerial);
        escolhida = c->cbSerial->currentText();
        c->EdBox[3]->setText(QStringLiteral("ACME Energia"));
        QTest::mouseClick(c->botOk, Qt::LeftButton);
    });
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
    ASSERT_TRUE(EsperaReinicio());
    EXPECT_EQ(Texto(mostradas), Texto({TextoRes(50), com1, com2, QStringLiteral("COM5"), QStringLiteral("USBs485")}));
    EXPECT_EQ(escolhida, QStringLiteral("COM5"));
    EXPECT_EQ(serialGuardada(), QStringLiteral("5"));
    EXPECT_EQ(modGeral::vgPortaSerial, 5);

    // 2. Chosen with the keyboard: the adapter's row stores its COM number and identity,
    //    the port the link opens.
    Quando([] { return Modal<frmConfig>() != nullptr; }, [&] {
        frmConfig* c = Modal<frmConfig>();
        c->SSTab1->setCurrentIndex(2);
        c->cbSerial->setFocus();
        QTest::keyClick(c->cbSerial, Qt::Key_Home);
        QTest::keyClick(c->cbSerial, Qt::Key_Down);
        QTest::keyClick(c->cbSerial, Qt::Key_Down);
        escolhida = c->cbSerial->currentText();
        QTest::mouseClick(c->botOk, Qt::LeftButton);
    });
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
    ASSERT_TRUE(EsperaReinicio());
    EXPECT_EQ(escolhida, com2);
    EXPECT_EQ(serialGuardada(), QStringLiteral("2"));
    EXPECT_EQ(AchaPorta(maquina->portas(), {modGeral::vgPortaSerial, modGeral::vgIdPortaSerial}).caminho,
              adaptador.caminho());
    // The dialog told the link: it opens that port.
    EXPECT_EQ(AchaPorta(maquina->portas(), {a.link()->portaSerial(), a.link()->idPortaSerial()}).caminho,
              adaptador.caminho());

    p->fechaPorCodigo();
}

// The ports of the detection's cases: a built-in port and a USB device that do not open,
// and the USB adapter (a pty here), without and with its /dev/serial/by-id link.
enum class Porta { S0, ACM0, Adaptador, AdaptadorComId };

// Esc while the detection searches stops the search, as its Cancelar does: the window
// stays up until the search has ended, never hidden with the search going on behind it
// (whose port would then reach a settings dialog that went on without it).
TEST(ConfiguracaoPortas, EscDuranteABuscaParaABuscaSemEsconderAJanela)
{
    PtyAberta adaptador;
    ASSERT_FALSE(adaptador.caminho().isEmpty());
    frmDetecta d({{QStringLiteral("ttyUSB0"), adaptador.caminho(), QStringLiteral("FT232R USB UART"), {}}});
    bool visivelAposEsc = false, testou = false;
    QTimer::singleShot(0, &d, [&] {
        // the search under way: its row shows the port being tried
        Quando([&] { return !d.botOk->isVisible() && d.lsPort->currentRow() >= 0; }, [&] {
            testou = true;
            QTest::keyClick(&d, Qt::Key_Escape);
            visivelAposEsc = d.isVisible();
        });
    });
    QElapsedTimer t;
    t.start();
    d.exec();
    EXPECT_TRUE(testou);
    EXPECT_TRUE(visivelAposEsc);
    EXPECT_LT(t.elapsed(), 20000);
}

// A port's row in the dialog and the detection: its COM number, the port, and (in the
// detection's list) whether it opened.
struct Linha {
    int com;
    Porta porta;
    bool abriu = false;
};

struct CasoDeteccao {
    const char* nome;
    // The machine as the dialog opens and as the detection runs.
    QList<Porta> maquina, naDeteccao;
    // What the detection lists, and the port the dialog shows chosen as it opens and once
    // the detection ended (stored with OK, under its identity).
    QList<Linha> resultado;
    Linha escolhida;
};

class Deteccoes : public ::testing::TestWithParam<CasoDeteccao> {};

// Settings of an earlier version hold COM2 alone. From "Automático", the detection lists
// and tries only the ports the machine has when it runs (one plugged in while the dialog
// was open among them, which may take another's number) and the dialog proposes the one
// that opened at the number it had as the dialog opened; OK stores that number with the
// port's identity.
TEST_P(Deteccoes, DoAutomaticoTentaSoAsPortasDaMaquina)
{
    const CasoDeteccao& caso = GetParam();
    PtyAberta adaptador;
    ASSERT_FALSE(adaptador.caminho().isEmpty());
    const QString idA = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
    const auto sistema = [&](Porta p) -> PortaSistema {
        switch (p) {
        case Porta::S0:
            return {QStringLiteral("ttyS0"), QStringLiteral("/nao/existe/ttyS0"), {}, {}};
        case Porta::ACM0:
            return {QStringLiteral("ttyACM0"), QStringLiteral("/nao/existe/ttyACM0"), {},
                    QStringLiteral("/dev/serial/by-id/usb-Arduino_Uno_8573-if00")};
        case Porta::Adaptador:
        case Porta::AdaptadorComId:
            return {QStringLiteral("ttyUSB0"), adaptador.caminho(), QStringLiteral("FT232R USB UART"),
                    p == Porta::AdaptadorComId ? idA : QString()};
        }
        return {};
    };
    const auto lista = [&](const QList<Porta>& l) {
        QList<PortaSistema> r;
        for (Porta p : l)
            r.append(sistema(p));
        return r;
    };
    const auto texto = [&](const Linha& l) {
        const PortaSistema s = sistema(l.porta);
        return QStringLiteral("COM%1 \u2014 ").arg(l.com) + s.caminho
               + (s.descricao.isEmpty() ? QString() : QStringLiteral(", ") + s.descricao);
    };
    const auto portas = std::make_shared<PortasDaMaquina>();
    portas->lista = lista(caso.maquina);

    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    const QString com = QStringLiteral("Comunicação");
    GravaConfig(com, QStringLiteral("Serial"), QStringLiteral("2"));
    ApagaConfigTeste(com, QStringLiteral("SerialId"));
    Aplicacao a;
    a.link()->servicos.portas = portas;
    ASSERT_TRUE(a.inicia());
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);

    Deteccao deteccao;
    Detecta(p, deteccao, [&] { portas->lista = lista(caso.naDeteccao); });
    ASSERT_TRUE(EsperaReinicio());
    QStringList resultado;
    for (const Linha& l : caso.resultado)
        resultado.append(texto(l) + (l.abriu ? QStringLiteral(" VÁLIDA!") : TextoRes(3070)));
    EXPECT_EQ(deteccao.antes, texto(caso.escolhida));
    EXPECT_EQ(deteccao.automatico, TextoRes(50));
    EXPECT_EQ(Texto(deteccao.resultado), Texto(resultado));
    EXPECT_EQ(deteccao.escolhida, texto(caso.escolhida));
    const QString identidade = IdentidadePorta(sistema(caso.escolhida.porta));
    EXPECT_EQ(LeConfig(com, QStringLiteral("Serial")) + QLatin1Char('|') + LeConfig(com, QStringLiteral("SerialId")),
              QStringLiteral("%1|COM%1 ").arg(caso.escolhida.com) + identidade);
    EXPECT_EQ(modGeral::vgPortaSerial, caso.escolhida.com);
    EXPECT_EQ(modGeral::vgIdPortaSerial, identidade);

    p->fechaPorCodigo();
}

INSTANTIATE_TEST_SUITE_P(
    ConfiguracaoPortas, Deteccoes,
    ::testing::Values(
        CasoDeteccao{"a_maquina_como_estava",
                     {Porta::Adaptador, Porta::S0},
                     {Porta::Adaptador, Porta::S0},
                     {{1, Porta::S0}, {2, Porta::Adaptador, true}},
                     {2, Porta::Adaptador}},
        CasoDeteccao{"um_adaptador_que_vem_antes_ligado_com_o_dialogo_aberto",
                     {Porta::S0, Porta::AdaptadorComId},
                     {Porta::S0, Porta::ACM0, Porta::AdaptadorComId},
                     {{1, Porta::S0}, {2, Porta::ACM0}, {3, Porta::AdaptadorComId, true}},
                     {2, Porta::AdaptadorComId}}),
    [](const auto& i) { return std::string(i.param.nome); });

// The settings hold COM2 with its adapter's identity, as the detection stores it
// (Deteccoes above). With an adapter that sorts first plugged in, the dialog shows that
// port again at its new number, and once it is unplugged shows it as gone under its
// identity.
TEST(ConfiguracaoPortas, PortaGuardadaComIdentidadeVoltaComoAMesmaPorta)
{
    PtyAberta adaptador;
    ASSERT_FALSE(adaptador.caminho().isEmpty());
    const QString traco = QStringLiteral(" \u2014 ");
    const QString idA = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
    const QString idB = QStringLiteral("/dev/serial/by-id/usb-Arduino_Uno_8573-if00");
    const PortaSistema s0{QStringLiteral("ttyS0"), QStringLiteral("/nao/existe/ttyS0"), {}, {}};
    const PortaSistema acm0{QStringLiteral("ttyACM0"), QStringLiteral("/nao/existe/ttyACM0"), {}, idB};
    const PortaSistema usb0{QStringLiteral("ttyUSB0"), adaptador.caminho(), QStringLiteral("FT232R USB UART"), idA};
    const auto portas = std::make_shared<PortasDaMaquina>();
    const auto maquina = [portas](const QList<PortaSistema>& l) { portas->lista = l; };
    const QString rotuloAdaptador = adaptador.caminho() + QStringLiteral(", FT232R USB UART");
    maquina({s0, acm0, usb0});

    ProgramaNoBancoTeste programa;
    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    const QString com = QStringLiteral("Comunicação");
    GravaConfig(com, QStringLiteral("Serial"), QStringLiteral("2"));
    GravaConfig(com, QStringLiteral("SerialId"), "COM2 " + idA);
    Aplicacao a;
    a.link()->servicos.portas = portas;
    ASSERT_TRUE(a.inicia());
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);
    const auto guardada = [&] {
        return LeConfig(com, QStringLiteral("Serial")) + QLatin1Char('|') + LeConfig(com, QStringLiteral("SerialId"));
    };

    // 1. With the other adapter before it, the dialog shows the same port, now COM3, and
    //    OK stores its number now.
    QStringList mostradas;
    QString escolhida;
    Quando([] { return Modal<frmConfig>() != nullptr; }, [&] {
        frmConfig* c = Modal<frmConfig>();
        c->SSTab1->setCurrentIndex(2);
        mostradas = Linhas(c->cbSerial);
        escolhida = c->cbSerial->currentText();
        QTest::mouseClick(c->botOk, Qt::LeftButton);
    });
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
    ASSERT_TRUE(EsperaReinicio());
    EXPECT_EQ(escolhida, "COM3" + traco + rotuloAdaptador) << Texto(mostradas);
    EXPECT_EQ(guardada(), "3|COM3 " + idA);

    // 2. Unplugged: the stored port is a row of its own named by its identity, and OK keeps
    //    it; the port that may take its number is not it.
    maquina({s0, acm0});
    Quando([] { return Modal<frmConfig>() != nullptr; }, [&] {
        frmConfig* c = Modal<frmConfig>();
        c->SSTab1->setCurrentIndex(2);
        mostradas = Linhas(c->cbSerial);
        escolhida = c->cbSerial->currentText();
        QTest::mouseClick(c->botOk, Qt::LeftButton);
    });
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
    ASSERT_TRUE(EsperaReinicio());
    const QString ausente = "COM3" + traco + idA + " (" + TextoRes(21424) + ")";
    EXPECT_EQ(Texto(mostradas), Texto({TextoRes(50), "COM1" + traco + "/nao/existe/ttyS0",
                                       "COM2" + traco + "/nao/existe/ttyACM0", ausente, QStringLiteral("USBs485")}));
    EXPECT_EQ(escolhida, ausente);
    EXPECT_EQ(guardada(), "3|COM3 " + idA);

    p->fechaPorCodigo();
}

// Who holds the first adapter while the detection runs.
enum class Segura { Servico, OutroPrograma, ServicoQueAcabou };

struct CasoSegura {
    const char* nome;
    Segura quem;
    int lingua;
};

class DeteccaoComPortaSegura : public ::testing::TestWithParam<CasoSegura> {};

// Two adapters; the first is held. The collector service's port is not opened: its row
// says that the service is collecting on it, in the program's language. Another program's
// port does not open, as before; a lock left by a service that ended is no hold and the
// port opens. The port proposed is the last that opened.
TEST_P(DeteccaoComPortaSegura, APortaDoServicoDizQueEleColeta)
{
    const CasoSegura& caso = GetParam();
    PtyAberta segura, livre;
    ASSERT_FALSE(segura.caminho().isEmpty());
    ASSERT_FALSE(livre.caminho().isEmpty());
    std::unique_ptr<ColetorFalso> programa;
    std::shared_ptr<void> trava;
    if (caso.quem == Segura::ServicoQueAcabou) {
        trava = ColetorFalso::TravaDeServicoQueAcabou(segura.caminho());
        ASSERT_TRUE(trava);
    } else {
        programa = std::make_unique<ColetorFalso>(segura.caminho(), caso.quem == Segura::Servico
                                                                         ? QStringLiteral("quelmar-coletor")
                                                                         : QStringLiteral("minicom"));
        ASSERT_TRUE(programa->aberta());
    }
    const auto portas = std::make_shared<PortasDaMaquina>();
    portas->lista = {{QStringLiteral("ttyUSB0"), segura.caminho(), QStringLiteral("FT232R USB UART"), {}},
                     {QStringLiteral("ttyUSB1"), livre.caminho(), QStringLiteral("CP2102 USB to UART"), {}}};

    ProgramaNoBancoTeste banco;
    ASSERT_NO_FATAL_FAILURE(banco.prepara());
    const QString com = QStringLiteral("Comunicação");
    GravaConfig(com, QStringLiteral("Serial"), QStringLiteral("1"));
    ApagaConfigTeste(com, QStringLiteral("SerialId"));
    GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QString::number(caso.lingua));
    const std::shared_ptr<void> volta(nullptr, [](void*) {
        GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QStringLiteral("0"));
        modGeral::vgLingua = 0;
    });
    Aplicacao a;
    a.link()->servicos.portas = portas;
    ASSERT_TRUE(a.inicia());
    ASSERT_EQ(modGeral::vgLingua, caso.lingua);
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);

    Deteccao deteccao;
    Detecta(p, deteccao);
    ASSERT_TRUE(EsperaReinicio());
    // the held port's row names who holds it, as the lists do
    const QString dono = caso.quem == Segura::Servico         ? QStringLiteral(" (") + TextoRes(22765) + QStringLiteral(")")
                         : caso.quem == Segura::OutroPrograma ? QStringLiteral(" (") + TextoRes(22766) + QStringLiteral(")")
                                                              : QString();
    const QString com1 = QStringLiteral("COM1 \u2014 ") + segura.caminho() + QStringLiteral(", FT232R USB UART") + dono;
    const QString com2 = QStringLiteral("COM2 \u2014 ") + livre.caminho() + QStringLiteral(", CP2102 USB to UART");
    const QString primeira = caso.quem == Segura::Servico ? com1 + QStringLiteral(" - ") + TextoRes(20870).arg(segura.caminho())
                             : caso.quem == Segura::OutroPrograma ? com1 + TextoRes(3070)
                                                                  : com1 + TextoRes(21563);
    EXPECT_EQ(Texto(deteccao.resultado), Texto({primeira, com2 + TextoRes(21563)}));
    EXPECT_EQ(deteccao.escolhida, com2);
    if (caso.quem == Segura::Servico) {
        EXPECT_TRUE(primeira.contains(caso.lingua ? QStringLiteral("servicio") : QStringLiteral("serviço")));
    }
    p->fechaPorCodigo();
}

INSTANTIATE_TEST_SUITE_P(ConfiguracaoPortas, DeteccaoComPortaSegura,
                         ::testing::Values(CasoSegura{"servico", Segura::Servico, 0},
                                           CasoSegura{"servico_espanhol", Segura::Servico, 30000},
                                           CasoSegura{"outro_programa", Segura::OutroPrograma, 0},
                                           CasoSegura{"servico_que_acabou", Segura::ServicoQueAcabou, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

} // namespace
