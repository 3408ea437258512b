// The installation panels as the user runs them: the main window's Serviço menu on an
// embedded database with an installation, simulated meters on 127.0.0.1 (ModBus TCP), the
// window's own timer driving the cycle; tiles, day values in EQUIP, the settings page.
#include "ExecucaoPropria.h"
#include "../devicelink/LinkFixture.h"
#include "Banco.h"
#include "BancoTeste.h"
#include "Configuracao.h"
#include "ColetorFalso.h"
#include "ConfigTeste.h"
#include "Globais.h"
#include "Principal.h"
#include "Textos.h"
#include "frmPainel.h"
#include "DialogosRoteiro.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <set>

void RegistraJanelasCadastro();

using namespace OnLine;

namespace {

// A control of the window, found by its name as the user's tools would.
template <class T>
T* Filho(const QWidget* janela, const QString& nome)
{
    T* w = janela->findChild<T*>(nome);
    EXPECT_NE(w, nullptr) << nome.toStdString();
    return w;
}
template <class T>
T* Filho(const QWidget* janela, const char* nome)
{
    return Filho<T>(janela, QLatin1String(nome));
}

// The caption of a tile's value label.
QString Mostrado(const QWidget* tile, const char* rotulo)
{
    const QLabel* l = tile ? tile->findChild<QLabel*>(QLatin1String(rotulo)) : nullptr;
    return l ? l->text() : QString();
}

// The settings page is shown in place of the tiles.
bool Configurando(const QWidget* janela)
{
    return Filho<QWidget>(janela, "picCnf")->isVisible() && !Filho<QWidget>(janela, "picPainel")->isVisible();
}

// While the settings page is shown nothing is asked of the devices and no poll reports
// on the window, over several ticks' time.
bool NadaPedido(const QWidget* janela, std::initializer_list<const DispositivoSimulado*> dispositivos)
{
    const QString info = Filho<QLabel>(janela, "lbInfo")->text();
    int antes = 0;
    for (const DispositivoSimulado* d : dispositivos)
        antes += d->pedidos;
    QTest::qWait(4 * CicloPainel::kIntervaloMs);
    int depois = 0;
    for (const DispositivoSimulado* d : dispositivos)
        depois += d->pedidos;
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(Filho<QLabel>(janela, "lbInfo")->text(), info);
    return depois == antes && Filho<QLabel>(janela, "lbInfo")->text() == info;
}

QVariant Valor(const QString& sql)
{
    QSqlQuery q(modData::vgConexao());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

void Executa(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

void Poe32(QMap<int, quint16>& m, int reg, quint32 v)
{
    m[reg] = quint16(v >> 16);
    m[reg + 1] = quint16(v & 0xFFFF);
}

class PainelPrincipal : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            antigos.append(qgetenv(v));
            qputenv(v, pasta.path().toUtf8());
        }
        ApagaConfigTeste(QStringLiteral("CNF_PNED"));
        LeConfiguracao();
        dialogos = std::make_unique<DialogosRoteiro>(true);
        dialogos->defineSemRoteiro(Dialogos::Ok);
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        link().servicos.texto = [](int n) { return TextoRes(n); };
        defineTcpDireto(link(), false);
        RegistraJanelasPaineis(link_);
        RegistraJanelasCadastro();
        Executa(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA, DESC_INSTALA) VALUES (?, ?)"), {7, QStringLiteral("Fábrica")});
    }
    void TearDown() override
    {
        tcps.clear();
        banco.reset();
        dialogos.reset();
        ApagaConfigTeste(QStringLiteral("CNF_PNED"));
        int i = 0;
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            qputenv(v, antigos.at(i++));
        LeConfiguracao();
        LinkTeste::TearDown();
    }

    DispositivoSimulado* medidor(const char* ref, const char* serie, int codigo, int ender = 1)
    {
        auto d = std::make_unique<DispositivoSimulado>(0, 1);
        d->modelo = QLatin1String(ref);
        d->serie = QLatin1String(serie);
        d->defineRelogio(QDateTime::currentDateTime());
        d->holding[2] = 500;
        d->holding[17] = 1;
        tcps.push_back(std::make_unique<SimuladorTcp>(d.get(), SimuladorTcp::ModbusTcp));
        EXPECT_TRUE(tcps.back()->escuta());
        Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, COD_INSTALA, LOCALIZACAO) "
                               "VALUES (?, ?, ?, 'T', ?, '127.0.0.1', ?, 7, 'Sala')"),
                {codigo, QLatin1String(ref), QLatin1String(serie), ender, tcps.back()->porta()});
        dispositivos.push_back(std::move(d));
        return dispositivos.back().get();
    }

    // Opens the window from the main window's menu and runs the scenario inside its modal loop.
    // `antes` gets the main window before the menu is chosen.
    template <typename Janela>
    void pelaJanela(const char* menu, const std::function<void(Janela*)>& roteiro,
                    const std::function<void(Principal&)>& antes = {})
    {
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        p.AtivaComunica(true);
        if (antes)
            antes(p);
        bool correu = false;
        QTimer::singleShot(0, &p, [&] {
            auto* f = p.findChild<Janela*>();
            correu = true;
            if (!f) {
                ADD_FAILURE() << "the panel did not open";
                return;
            }
            roteiro(f);
            if (f->isVisible()) {
                f->close();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
            }
        });
        QAction* a = p.acao(QLatin1String(menu));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_TRUE(correu);
    }

    static void escolhe(frmPainel* f, const QString& instalacao)
    {
        const int k = Filho<QComboBox>(f, "cbInstalacao")->findText(instalacao);
        ASSERT_GE(k, 0);
        Filho<QComboBox>(f, "cbInstalacao")->setCurrentIndex(k);
        emit Filho<QComboBox>(f, "cbInstalacao")->activated(k);
    }

    bool mensagem(int texto) const
    {
        for (const Dialogos::Mensagem& m : dialogos->mostradas())
            if (m.texto.startsWith(TextoRes(texto)))
                return true;
        return false;
    }

    QTemporaryDir pasta;
    QList<QByteArray> antigos;
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;
    std::vector<std::unique_ptr<DispositivoSimulado>> dispositivos;
    std::vector<std::unique_ptr<SimuladorTcp>> tcps;
};

// Painel de Consumo: an ordinary meter and a KM4800 meter, plus devices without address
// that only widen the area; counters and day values, the kWh alarm set through the settings
// page (Gravar stores, Cancelar stores nothing), closing while polling.
TEST_F(PainelPrincipal, PainelDeConsumo)
{
    DispositivoSimulado* a = medidor("KM4300T", "100001", 11);
    Poe32(a->input, 27, 1000);
    DispositivoSimulado* b = medidor("KM4800T", "100002", 12);
    const quint16 tipos[] = {1, 2, 0, 1};
    for (int k = 0; k < 4; ++k) {
        Poe32(b->input, 67 + 4 * k, 12345);
        b->input[83 + k] = tipos[k];
    }
    for (int n = 0; n < 8; ++n)
        Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COD_INSTALA) VALUES (?, 'KM4300T', ?, 'T', 0, 7)"),
                {20 + n, QStringLiteral("2000%1").arg(n)});

    pelaJanela<frmPainelConsumo>("mnuPanConsumo", [&](frmPainelConsumo* f) {
        EXPECT_EQ(f->windowTitle(), TextoRes(6808));
        QTest::qWait(3 * CicloPainel::kIntervaloMs);
        EXPECT_EQ(a->pedidos + b->pedidos, 0) << "no installation: nothing is polled";
        escolhe(f, QStringLiteral("Fábrica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->painelConsumo(0) && Mostrado(f->painelConsumo(0), "lbConsumo") == "1000"; }, 10000))
            << Filho<QLabel>(f, "lbInfo")->text().toStdString();
        // The list comes by model and serial: the KM4800T after the nine KM4300T; its channel 2
        // in MWh shows the thousands with one decimal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Mostrado(f->painelDigital(9), "lbConsumo(2)") == "12.3"; }, 15000));
        ucPainelDigital* d = f->painelDigital(9);
        EXPECT_TRUE(Mostrado(d, "lbEquip").contains(QLatin1String("100002"))) << "tile 9 is device 12's";
        EXPECT_TRUE(Mostrado(d, "lbConsumo(3)").isEmpty()) << "a channel of type 0 is blank";
        EXPECT_EQ(Mostrado(d, "lbKw(2)"), QStringLiteral("MWh"));
        EXPECT_EQ(Mostrado(d, "lbKw(1)"), QStringLiteral("kWh"));
        EXPECT_EQ(Mostrado(f->painelConsumo(0), "lbEquip").contains(QLatin1String("100001")), true);
        // Ten tiles in columns of three: wider than the window, so the area scrolls.
        EXPECT_TRUE(Filho<QScrollArea>(f, "picPainel")->horizontalScrollBar()->maximum() > 0);
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=11")).toDouble(), 1000);
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_PRIMEIRA FROM EQUIP WHERE CODIGO=11")).toDouble(), 1000);
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH2_ULTIMA FROM EQUIP WHERE CODIGO=12")).toDouble(), 12345);
        EXPECT_TRUE(Valor(QStringLiteral("SELECT KWH3_ULTIMA FROM EQUIP WHERE CODIGO=12")).isNull());
        EXPECT_TRUE(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=20")).isNull());
        // Neither meter with an address failed: their tiles do not show the failed look (the
        // devices without one do).
        EXPECT_NE(Mostrado(f->painelConsumo(0), "lbConsumo"), "-------");
        EXPECT_NE(Mostrado(d, "lbConsumo(1)"), "- Err -");

        // Configurar stops polling; Cancelar stores nothing.
        Filho<QPushButton>(f, "botCnf")->click();
        EXPECT_TRUE(Configurando(f));
        EXPECT_TRUE(NadaPedido(f, {a, b}));
        Filho<QLineEdit>(f, "EdBox0")->setText(QStringLiteral("77"));
        Filho<QPushButton>(f, "botCancelar")->click();
        EXPECT_EQ(modGeral::vgPnAlarmeKwh, 0);
        EXPECT_EQ(Filho<QLineEdit>(f, "EdBox0")->text(), QStringLiteral("0"));
        EXPECT_EQ(LeConfig(QStringLiteral("CNF_PNED"), QStringLiteral("VlrAlmKwh"), QStringLiteral("none")),
                  QStringLiteral("none"));

        // Gravar stores the threshold and rebuilds; the meter's day value reaches it. Enter
        // after the typing only moves on: it presses no button and stores nothing yet.
        Filho<QPushButton>(f, "botCnf")->click();
        {
            auto* alarme = Filho<QLineEdit>(f, "EdBox0");
            f->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            alarme->setFocus();
            alarme->selectAll();
            QTest::keyClicks(alarme, QStringLiteral("5"));
            QTest::keyClick(alarme, Qt::Key_Return);
            EXPECT_FALSE(alarme->hasFocus());
            EXPECT_TRUE(Configurando(f));
            EXPECT_EQ(alarme->text(), QStringLiteral("5"));
            EXPECT_EQ(modGeral::vgPnAlarmeKwh, 0);
        }
        Filho<QPushButton>(f, "botGravar")->click();
        EXPECT_FALSE(Configurando(f));
        EXPECT_EQ(modGeral::vgPnAlarmeKwh, 5);
        EXPECT_EQ(LeConfig(QStringLiteral("CNF_PNED"), QStringLiteral("VlrAlmKwh")), QStringLiteral("5"));
        Poe32(a->input, 27, 1005);
        // In alarm the tile shows the day value, in yellow digits, with its lamp lit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Mostrado(f->painelConsumo(0), "lbDiaConsumo") == "5/D"; }, 10000));
        {
            const ucPainelConsumo* t = f->painelConsumo(0);
            EXPECT_TRUE(Filho<QLabel>(t, "lbDiaConsumo")->isVisibleTo(t));
            EXPECT_EQ(Filho<QLabel>(t, "lbDiaConsumo")->palette().color(QPalette::WindowText), QColor(Qt::yellow));
            EXPECT_TRUE(Filho<QWidget>(t, "shAlarme")->isVisibleTo(t));
            // The lamp swaps red and yellow while the tile stays in alarm.
            const QWidget* lampada = Filho<QWidget>(t, "shAlarme");
            const auto cor = [&] { return lampada->palette().color(QPalette::Window); };
            const QColor antes = cor();
            ASSERT_TRUE(QTest::qWaitFor([&] { return cor() != antes; }, 10000)) << "the lamp does not blink";
            const QColor depois = cor();
            EXPECT_EQ(std::set<QRgb>({antes.rgb(), depois.rgb()}), std::set<QRgb>({QColor(Qt::red).rgb(), QColor(Qt::yellow).rgb()}));
            EXPECT_TRUE(QTest::qWaitFor([&] { return cor() == antes; }, 10000)) << "the lamp does not blink";
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=11")).toDouble(), 1005);
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_PRIMEIRA FROM EQUIP WHERE CODIGO=11")).toDouble(), 1000);
        EXPECT_EQ(Valor(QStringLiteral("SELECT DATA_ENTRADA_KWH FROM EQUIP WHERE CODIGO=11")).toDate(), QDate::currentDate());

        // With an installation chosen the close waits for the next tick.
        f->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
    });
    EXPECT_TRUE(link().socketsFechados());
    EXPECT_FALSE(mensagem(1455)) << "a device without address raised a message";
}

// Painel de Entradas Digitais: the inputs of a KM4300T, the settings page (min > max
// refused, Gravar stores and rebuilds with the flow shown) and the day counted on volume.
TEST_F(PainelPrincipal, PainelDeEntradasDigitais)
{
    DispositivoSimulado* a = medidor("KM4300T", "100001", 11);
    Poe32(a->input, 57, 500);
    a->input[59] = 12;
    Poe32(a->input, 60, 800);
    a->input[62] = 3;
    Executa(QStringLiteral("UPDATE EQUIP SET DESC_ED1=? WHERE CODIGO=11"), {QStringLiteral("Caldeira")});

    pelaJanela<frmPainelDigital>("mnuPainelDigital", [&](frmPainelDigital* f) {
        EXPECT_EQ(f->windowTitle(), TextoRes(6809));
        escolhe(f, QStringLiteral("Fábrica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Mostrado(f->painelDigital(0), "lbConsumo(2)") == "800"; }, 10000))
            << Filho<QLabel>(f, "lbInfo")->text().toStdString();
        ucPainelDigital* t = f->painelDigital(0);
        EXPECT_EQ(Mostrado(t, "lbConsumo(1)"), "500");
        // The tile area is as tall as the rows the settings give (a number the screen allows).
        {
            const int linhas = Filho<QComboBox>(f, "cbLinhas")->currentIndex() + kLinhasMin;
            EXPECT_GE(linhas, kLinhasMin);
            EXPECT_LE(linhas, kLinhasMax);
            const int altura = Filho<QWidget>(f, "picInner")->height();
            EXPECT_GE(altura, linhas * t->height()) << linhas;
            EXPECT_LT(altura, (linhas + 1) * t->height()) << linhas;
        }
        EXPECT_EQ(Mostrado(t, "lblEdDesc(1)"), QStringLiteral("Caldeira"));
        EXPECT_EQ(Valor(QStringLiteral("SELECT ED1_ULTIMA FROM EQUIP WHERE CODIGO=11")).toDouble(), 500);
        EXPECT_EQ(Valor(QStringLiteral("SELECT ED2_PRIMEIRA FROM EQUIP WHERE CODIGO=11")).toDouble(), 800);
        EXPECT_TRUE(Valor(QStringLiteral("SELECT ED3_ULTIMA FROM EQUIP WHERE CODIGO=11")).isNull());

        // Settings: four tabs; a minimum above the maximum is refused with a message.
        Filho<QPushButton>(f, "botCnf")->click();
        ASSERT_TRUE(Configurando(f));
        EXPECT_EQ(Filho<QTabWidget>(f, "SSTab1")->count(), 4);
        // Input 1: variable 1's unit list and other-unit box, variable 2's minimum and maximum.
        EXPECT_FALSE(Filho<QLineEdit>(f, "EdBox21")->isEnabled());
        Filho<QComboBox>(f, "cbUnidade0")->setCurrentIndex(2);
        EXPECT_TRUE(Filho<QLineEdit>(f, "EdBox21")->isEnabled());
        EXPECT_FALSE(Filho<QLineEdit>(f, "EdBox22")->isEnabled()) << "the other variable's box stays off";
        Filho<QComboBox>(f, "cbUnidade0")->setCurrentIndex(0);
        Filho<QLineEdit>(f, "EdBox6")->setText(QStringLiteral("50"));
        Filho<QLineEdit>(f, "EdBox7")->setText(QStringLiteral("40"));
        Filho<QRadioButton>(f, "optVar1")->setChecked(true);  // input 1, variable 2
        Filho<QPushButton>(f, "botGravar")->click();
        EXPECT_TRUE(mensagem(20950));
        EXPECT_TRUE(Configurando(f));
        EXPECT_EQ(LeConfig(QStringLiteral("CNF_PNED"), QStringLiteral("VarSel1"), QStringLiteral("none")), QStringLiteral("none"));

        // Flow of input 1 between 10 and 0 (a maximum of 0 is stored as six nines), 5 rows.
        Filho<QLineEdit>(f, "EdBox6")->setText(QStringLiteral("10"));
        Filho<QLineEdit>(f, "EdBox7")->setText(QStringLiteral("0"));
        Filho<QComboBox>(f, "cbLinhas")->setCurrentIndex(5 - kLinhasMin);
        Filho<QPushButton>(f, "botGravar")->click();
        ASSERT_FALSE(Configurando(f));
        EXPECT_EQ(LeConfig(QStringLiteral("CNF_PNED"), QStringLiteral("VarSel1")), QStringLiteral("2"));
        EXPECT_EQ(LeConfig(QStringLiteral("CNF_PNED"), QStringLiteral("VlrMax12")), QStringLiteral("999999"));
        EXPECT_EQ(LeConfig(QStringLiteral("CNF_PNED"), QStringLiteral("LINHAS_PN")), QStringLiteral("5"));
        EXPECT_EQ(modGeral::vgPnVarSel[1], 2);

        // The tile shows the flow; the day still counts the volume.
        Poe32(a->input, 57, 530);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Mostrado(t, "lbConsumo(1)") == "12" && Mostrado(t, "lbDiaConsumo(1)") == "30/D"; }, 10000))
            << Mostrado(t, "lbConsumo(1)").toStdString() << " " << Mostrado(t, "lbDiaConsumo(1)").toStdString();
        EXPECT_EQ(Valor(QStringLiteral("SELECT ED1_PRIMEIRA FROM EQUIP WHERE CODIGO=11")).toDouble(), 500);
        EXPECT_EQ(Valor(QStringLiteral("SELECT ED1_ULTIMA FROM EQUIP WHERE CODIGO=11")).toDouble(), 530);

        // Choosing an installation while the settings page is open goes back to the tiles,
        // which are read again.
        Filho<QPushButton>(f, "botCnf")->click();
        ASSERT_TRUE(Configurando(f));
        escolhe(f, QStringLiteral("Fábrica"));
        EXPECT_FALSE(Configurando(f));
        Poe32(a->input, 57, 540);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Mostrado(f->painelDigital(0), "lbDiaConsumo(1)") == "40/D"; }, 10000))
            << Mostrado(f->painelDigital(0), "lbDiaConsumo(1)").toStdString();
    });
}

enum class Fecho { Esc, BotaoFechar, Encerramento };

struct CasoFecho {
    const char* menu;
    Fecho modo;
    bool instalacaoEscolhida;
};

void PrintTo(const CasoFecho& c, std::ostream* os)
{
    *os << c.menu << (c.modo == Fecho::Esc ? " Esc" : c.modo == Fecho::BotaoFechar ? " close" : " ending")
        << (c.instalacaoEscolhida ? " polling" : " idle");
}

class PainelFecho : public PainelPrincipal, public ::testing::WithParamInterface<CasoFecho> {};

// Every way of closing a panel closes it at the first try, before an installation is
// chosen as well as while its devices are polled; an ending program (a signal, a logout)
// closes it through the same Escape the main window sends.
TEST_P(PainelFecho, FechaNaPrimeiraTentativa)
{
    const CasoFecho& c = GetParam();
    DispositivoSimulado* a = medidor("KM4300T", "100001", 11);
    Poe32(a->input, 27, 1000);
    // The ending is one-way for the process: that way of closing is played in a run of its own.
    const auto fecha = [&] {
        bool fechou = false;
        pelaJanela<frmPainel>(c.menu, [&](frmPainel* f) {
            if (c.instalacaoEscolhida) {
                escolhe(f, QStringLiteral("Fábrica"));
                ASSERT_TRUE(QTest::qWaitFor([&] { return a->pedidos > 0; }, 10000))
                    << Filho<QLabel>(f, "lbInfo")->text().toStdString();
            } else {
                QTest::qWait(3 * CicloPainel::kIntervaloMs);
                ASSERT_EQ(a->pedidos, 0) << "no installation: nothing is polled";
            }
            switch (c.modo) {
            case Fecho::Esc:
                QTest::keyClick(f, Qt::Key_Escape);
                break;
            case Fecho::BotaoFechar:
                f->close();
                break;
            case Fecho::Encerramento:
                Dialogos::pedeEncerramento();
                QTest::keyClick(f, Qt::Key_Escape);
                break;
            }
            fechou = QTest::qWaitFor([&] { return !f->isVisible(); }, 5000);
            if (!fechou) {
                ADD_FAILURE() << "still open: " << Filho<QLabel>(f, "lbInfo")->text().toStdString();
                f->QDialog::done(QDialog::Rejected);
            }
        });
        EXPECT_TRUE(fechou);
        EXPECT_TRUE(link().socketsFechados());
    };
    if (c.modo == Fecho::Encerramento)
        EmExecucaoPropria(fecha);
    else
        fecha();
}

INSTANTIATE_TEST_SUITE_P(
    Modos, PainelFecho,
    ::testing::Values(CasoFecho{"mnuPanConsumo", Fecho::Esc, false}, CasoFecho{"mnuPanConsumo", Fecho::BotaoFechar, false},
                      CasoFecho{"mnuPanConsumo", Fecho::Encerramento, false}, CasoFecho{"mnuPanConsumo", Fecho::Esc, true},
                      CasoFecho{"mnuPanConsumo", Fecho::Encerramento, true},
                      CasoFecho{"mnuPainelDigital", Fecho::Esc, false},
                      CasoFecho{"mnuPainelDigital", Fecho::BotaoFechar, false},
                      CasoFecho{"mnuPainelDigital", Fecho::Esc, true},
                      CasoFecho{"mnuPainelDigital", Fecho::Encerramento, true}));

// Who holds the serial port of the panel's meter while it polls.
enum class SeguraPainel { Servico, OutroPrograma, ServicoQueAcabou };
struct CasoSeguraPainel {
    const char* nome;
    SeguraPainel quem;
    int lingua;
};
void PrintTo(const CasoSeguraPainel& c, std::ostream* os) { *os << c.nome; }

class PainelPortaSegura : public PainelPrincipal, public ::testing::WithParamInterface<CasoSeguraPainel> {};

// A meter on a serial port the collector service holds: the panel does not open the port
// and its status says, in the program's language, that the service is collecting on it;
// nothing reaches the meter. Another program's hold is named as held by that program; a
// lock left by a service that ended is no hold, and the meter is read. The message never
// resizes the window.
TEST_P(PainelPortaSegura, APortaDoServicoNaoAbre)
{
    const CasoSeguraPainel& c = GetParam();
    modGeral::vgLingua = c.lingua;
    const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
    ParPty par;
    ASSERT_TRUE(par.pronto());
    DispositivoSimulado d(0, 1);
    d.modelo = QStringLiteral("KM4300T");
    d.serie = QStringLiteral("100001");
    d.defineRelogio(QDateTime::currentDateTime());
    d.holding[2] = 500;
    d.holding[17] = 1;
    Poe32(d.input, 27, 1000);
    SimuladorSerial sim(&d);
    ASSERT_TRUE(sim.abre(par.lado(1)));
    auto portas = std::make_shared<PortasDoTeste>();
    portas->lista = [&] { return QList<PortaSistema>{{QStringLiteral("ttyUSB0"), par.lado(0), {}, {}}}; };
    link().servicos.portas = portas;
    definePortaSerial(link(), 1);
    Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COD_INSTALA, LOCALIZACAO) "
                           "VALUES (11, 'KM4300T', '100001', 'S', 1, 7, 'Sala')"),
            {});
    std::unique_ptr<ColetorFalso> programa;
    std::shared_ptr<void> trava;
    if (c.quem == SeguraPainel::ServicoQueAcabou) {
        trava = ColetorFalso::TravaDeServicoQueAcabou(par.lado(0));
        ASSERT_TRUE(trava);
    } else {
        programa = std::make_unique<ColetorFalso>(
            par.lado(0), c.quem == SeguraPainel::Servico ? QStringLiteral("quelmar-coletor") : QStringLiteral("minicom"));
        ASSERT_TRUE(programa->aberta());
    }
    const QString esperado = c.quem == SeguraPainel::Servico
                                 ? TextoRes(20870).arg(par.lado(0))
                                 : TextoRes(22767).arg(par.lado(0), QStringLiteral("minicom"));
    QString status;
    pelaJanela<frmPainelConsumo>("mnuPanConsumo", [&](frmPainelConsumo* f) {
        const QSize antes = f->size();
        escolhe(f, QStringLiteral("Fábrica"));
        if (c.quem == SeguraPainel::ServicoQueAcabou) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return f->painelConsumo(0) && Mostrado(f->painelConsumo(0), "lbConsumo") == "1000"; }, 15000));
            return;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->Painel(PainelLink::Stat) == esperado; }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        // the message never resizes the window
        QApplication::processEvents();
        EXPECT_EQ(f->width(), antes.width());
        EXPECT_EQ(f->height(), antes.height());
        // nor does its layout ask for more than it has (a window manager would grow it)
        EXPECT_LE(f->minimumSizeHint().width(), antes.width());
    });
    if (c.quem == SeguraPainel::ServicoQueAcabou) {
        EXPECT_GT(d.pedidos, 0);
    } else {
        EXPECT_EQ(d.pedidos, 0);
    }
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.first().texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Quem, PainelPortaSegura,
                         ::testing::Values(CasoSeguraPainel{"Servico", SeguraPainel::Servico, 0},
                                           CasoSeguraPainel{"ServicoEspanhol", SeguraPainel::Servico, 30000},
                                           CasoSeguraPainel{"OutroPrograma", SeguraPainel::OutroPrograma, 0},
                                           CasoSeguraPainel{"OutroProgramaEspanhol", SeguraPainel::OutroPrograma, 30000},
                                           CasoSeguraPainel{"ServicoQueAcabou", SeguraPainel::ServicoQueAcabou, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

// A device that answers who it is but not the read of its counters: the status panel shows
// the link's failure for a second (the counters' reads; a KM4800 meter's channel block in
// the consumption panel is a parameter read and shows only the cancel), then "Cancelado!";
// the tile shows the failed look, a four-channel tile on its first channel with the others
// blank. A close while the failure is shown closes the window at once.
TEST_F(PainelPrincipal, LeituraQueFalha)
{
    const struct {
        const char* menu;
        const char* ref;
        int registro;  // the input register whose read fails
        int lingua;
        bool falhaMostrada;
        bool fechaNaPausa;
    } casos[] = {
        {"mnuPanConsumo", "KM4300T", 27, 0, true, false},
        {"mnuPainelDigital", "KM4300T", 57, 30000, true, false},
        {"mnuPanConsumo", "KM4800T", 67, 30000, false, false},
        {"mnuPainelDigital", "KM4800T", 67, 0, true, false},
        {"mnuPanConsumo", "KM4300T", 27, 30000, true, true},
    };
    int codigo = 30;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.menu) + " " + c.ref + " " + std::to_string(c.lingua) + (c.fechaNaPausa ? " close" : ""));
        modGeral::vgLingua = c.lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        Executa(QStringLiteral("DELETE FROM EQUIP"), {});
        DispositivoSimulado* d = medidor(c.ref, "100001", ++codigo);
        d->falhas.excecaoPadrao = 2;
        d->falhas.quais = [r = c.registro](const QByteArray& pdu) {
            return pdu.size() >= 4 && quint8(pdu[1]) == 4 && ((quint8(pdu[2]) << 8) | quint8(pdu[3])) == r;
        };
        const QString falha = TextoRes(208) + QStringLiteral("2-");
        pelaJanela<frmPainel>(c.menu, [&](frmPainel* f) {
            // Every text the status panel takes, with when it came.
            const QLabel* stat = Filho<QLabel>(f, "stat");
            QList<QPair<QString, qint64>> vistos;
            QElapsedTimer desde;
            desde.start();
            qint64 pedidoFecho = -1;
            QTimer espia;
            espia.setInterval(1);
            QObject::connect(&espia, &QTimer::timeout, f, [&] {
                if (vistos.isEmpty() || vistos.back().first != stat->text())
                    vistos.append({stat->text(), desde.elapsed()});
                if (c.fechaNaPausa && pedidoFecho < 0 && stat->text().startsWith(falha)) {
                    pedidoFecho = desde.elapsed();
                    f->close();
                }
            });
            espia.start();
            escolhe(f, QStringLiteral("Fábrica"));
            if (c.fechaNaPausa) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return pedidoFecho >= 0; }, 15000));
                ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 5000));
                EXPECT_LT(desde.elapsed() - pedidoFecho, 500) << "the failure's pause ran on after the close";
                for (const auto& v : vistos)
                    EXPECT_NE(v.first, TextoRes(1750));
                return;
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !vistos.isEmpty() && vistos.back().first == TextoRes(1750); }, 15000))
                << stat->text().toStdString();
            espia.stop();
            qint64 falhaEm = -1;
            for (const auto& v : vistos)
                if (v.first.startsWith(falha) && v.first.size() > falha.size())
                    falhaEm = v.second;
            if (c.falhaMostrada) {
                ASSERT_GE(falhaEm, 0) << "the failure was never shown";
                EXPECT_GE(vistos.back().second - falhaEm, 900) << "the failure was not held for a second";
            } else {
                EXPECT_LT(falhaEm, 0) << "a parameter read showed the failure";
            }
            if (auto* t = f->painelConsumo(0)) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return Mostrado(t, "lbConsumo") == "-------"; }, 5000));
            } else {
                ucPainelDigital* t4 = f->painelDigital(0);
                ASSERT_NE(t4, nullptr);
                EXPECT_TRUE(QTest::qWaitFor([&] { return Mostrado(t4, "lbConsumo(1)") == "- Err -"; }, 5000));
                for (const char* n : {"lbConsumo(2)", "lbConsumo(3)", "lbConsumo(4)"})
                    EXPECT_TRUE(Mostrado(t4, n).isEmpty()) << n << ": " << Mostrado(t4, n).toStdString();
            }
            EXPECT_TRUE(Valor(QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO=%2")
                                  .arg(QLatin1String(QByteArray(c.menu) == "mnuPanConsumo" ? "KWH_ULTIMA" : "ED1_ULTIMA"))
                                  .arg(codigo))
                            .isNull())
                << "a failed read was stored";
        });
    }
}

// Under Spanish the settings pages speak Spanish: every caption with a numbered text,
// the "outros" unit of the lists, and the consumption panel's daily limit.
// A tile whose device has not been read yet stays inactive: the settings page opened right
// after the first device was read keeps the second one's tile grey.
TEST_F(PainelPrincipal, QuadroSemLeituraFicaInativo)
{
    DispositivoSimulado* a = medidor("KM4300T", "100001", 11);
    DispositivoSimulado* b = medidor("KM4300T", "100002", 12);
    Poe32(a->input, 60, 800);
    pelaJanela<frmPainelDigital>("mnuPainelDigital", [&](frmPainelDigital* f) {
        escolhe(f, QStringLiteral("Fábrica"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Mostrado(f->painelDigital(0), "lbConsumo(2)") == "800"; }, 10000));
        Filho<QPushButton>(f, "botCnf")->click();
        ASSERT_TRUE(Configurando(f));
        ucPainelDigital* t = f->painelDigital(1);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(b->pedidos, 0) << "the second device was read before the settings page";
        QTest::qWait(3500);
        const QImage img = t->grab().toImage();
        EXPECT_EQ(QColor(img.pixel(img.width() - 2, img.height() - 2)), QColor(0x80, 0x80, 0x80));
    });
}

TEST_F(PainelPrincipal, ConfiguracaoEmEspanhol)
{
    const int antes = modGeral::vgLingua;
    modGeral::vgLingua = 30000;
    struct Caso {
        const char* menu;
        QStringList espanhol;
        QStringList portugues;
    };
    const Caso casos[] = {
        {"mnuPainelDigital",
         {QStringLiteral("Descripción de la Variable 1:"), QStringLiteral("Descripción de la Variable 2:"),
          QStringLiteral("Unidad de Medida:"), QStringLiteral("Valor Mínimo 1:"), QStringLiteral("Valor Máximo 1:"),
          QStringLiteral("Valor Mínimo 2:"), QStringLiteral("Valor Máximo 2:"), QStringLiteral("Alarma/Día:"),
          QStringLiteral("Señalización Dentro del Rango:"), QStringLiteral("otros"), QStringLiteral("Utilizar esta"),
          QStringLiteral("Grabar"), QStringLiteral("Enfocar ventana al ocurrir alarma"), QStringLiteral("2 líneas"),
          QStringLiteral("Estado de la Comunicación:"), QStringLiteral("Protocolo:")},
         {QStringLiteral("Descrição da Variável 1:"), QStringLiteral("Descrição da Variável 2:"),
          QStringLiteral("Unidade de Medida:"), QStringLiteral("Alarme/Dia:"), QStringLiteral("outros"),
          QStringLiteral("Sinalização Dentro Faixa:"), QStringLiteral("Status da Comunicação:")}},
        {"mnuPanConsumo",
         {QStringLiteral("Alarma/Día:"), QStringLiteral("Grabar"), QStringLiteral("Estado de la Comunicación:"),
          QStringLiteral("Protocolo:")},
         {QStringLiteral("Alarme/Dia:"), QStringLiteral("Status da Comunicação:")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.menu);
        pelaJanela<frmPainel>(c.menu, [&](frmPainel* f) {
            Filho<QPushButton>(f, "botCnf")->click();
            ASSERT_TRUE(Configurando(f));
            QStringList textos;
            for (const QLabel* l : f->findChildren<QLabel*>())
                textos << l->text();
            for (const QAbstractButton* b : f->findChildren<QAbstractButton*>())
                textos << b->text();
            for (const QComboBox* cb : f->findChildren<QComboBox*>())
                for (int i = 0; i < cb->count(); ++i)
                    textos << cb->itemText(i);
            for (const QString& t : c.espanhol)
                EXPECT_TRUE(textos.contains(t)) << t.toStdString();
            for (const QString& t : c.portugues)
                EXPECT_FALSE(textos.contains(t)) << t.toStdString();
        });
    }
    modGeral::vgLingua = antes;
}

// Each panel is held at least as wide as its design asks and 9025 twips tall, as far as the
// screen holds it (its status bar stays in sight); the consumption panel opens in the middle
// of the screen, the digital-input panel fills it.
// The status bar names what its two panels show.
TEST_F(PainelPrincipal, TamanhoEBarraDeStatus)
{
    const struct {
        const char* menu;
        int largura;  // pixels
        bool maximizada;
    } casos[] = {
        {"mnuPanConsumo", 667, false},
        {"mnuPainelDigital", 700, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.menu);
        pelaJanela<frmPainel>(c.menu, [&](frmPainel* f) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(f, 5000));
            const QRect tela = f->screen()->availableGeometry();
            EXPECT_EQ(f->minimumWidth(), std::min(c.largura, tela.width()));
            EXPECT_EQ(f->minimumHeight(), std::min(602, tela.height()));
            EXPECT_EQ(f->isMaximized(), c.maximizada);
            if (!c.maximizada) {
                // in the middle of the screen, its title bar in sight
                const QRect r = f->frameGeometry();
                EXPECT_LE(std::abs(r.center().x() - tela.center().x()), 1) << r.x() << "," << r.y();
                EXPECT_LE(std::abs(r.center().y() - tela.center().y()), 1) << r.x() << "," << r.y();
                EXPECT_GE(r.top(), tela.top());
                f->resize(300, 200);
                EXPECT_EQ(f->size(), f->minimumSize());
            }
            EXPECT_LE(f->frameGeometry().height(), tela.height());
            const auto* barra = Filho<QWidget>(f, "sBar");
            EXPECT_TRUE(barra->isVisible());
            EXPECT_LE(barra->mapTo(f, QPoint(0, barra->height())).y(), f->height());
            EXPECT_EQ(Filho<QLabel>(f, "lbStat")->text(), TextoRes(20958));
            EXPECT_EQ(Filho<QLabel>(f, "lbProt")->text(), TextoRes(20959));
        }, [](Principal& p) {
            // the main window small, in a corner of the screen
            p.setGeometry(QRect(p.screen()->availableGeometry().topLeft() + QPoint(10, 10), QSize(400, 300)));
            p.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&p, 5000));
        });
    }
}

}  // namespace
