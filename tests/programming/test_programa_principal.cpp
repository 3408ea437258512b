// Programming as the operator runs it: the main window's Serviço › Programação on an
// embedded database, the simulated device on 127.0.0.1 (ModBus TCP) and on a pty pair,
// one model of each family: read, edit, send, read back, and the refusals.
#include "Banco.h"
#include "Dialeto.h"
#include "ExecucaoPropria.h"
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "Bancos.h"
#include "ColetorFalso.h"
#include "LinkFixture.h"
#include "PortaRecusada.h"
#include "Principal.h"
#include "Regional.h"
#include "RegistroLocal.h"
#include "SimuladorPrograma.h"
#include "Globais.h"
#include "Textos.h"
#include "frmProgram.h"
#include "ProgramaPeloMenu.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Programacao;

namespace {

class ProgramaPrincipal : public ProgramaPeloMenuTeste
{
protected:
    // The device behind the medium, registered as equipment 1 with the given model and
    // serial; its programme registers are those of its model.
    void registra(Meio meio, const QString& ref, const QString& serie)
    {
        poeNoMeio(meio, ref, serie);
        if (HasFatalFailure())
            return;
        const std::optional<SelecaoEquip> s = LeSelecaoEquip(modData::vgConexao(), 1);
        ASSERT_TRUE(s.has_value());
        d = DadosDaSelecao(*s);
        d.versao = dev.versao;
        forma = DefineProgramaDoModelo(prog, d);
    }

    // Chooses the only equipment, switches communication on and waits for the
    // identification.
    static bool conecta(frmProgram* f)
    {
        EXPECT_EQ(f->cbEquip->count(), 1);
        f->cbEquip->setCurrentIndex(0);
        emit f->cbEquip->activated(0);
        f->ckComm->setChecked(true);
        return QTest::qWaitFor([&] { return Identificado(*f); }, 20000);
    }

    static QString texto(frmProgram* f, const QString& controle)
    {
        auto* tx = qobject_cast<QLineEdit*>(Controle(*f, controle));
        return tx ? tx->text() : QString();
    }

    RegionalVirgula regional;
    DadosModelo d;
    EstadoForma forma;
};

struct Caso {
    const char* ref;
    Meio meio;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.ref << (c.meio == Meio::Pty ? "/pty" : "/tcp"); }

class ProgramaFamilias : public ProgramaPrincipal, public ::testing::WithParamInterface<Caso> {};

// Read → edit → send → read back from the menu. The send writes, in the order and with
// the functions of the plain send of the same values, the values read with the one edit;
// a register the device refuses stops the send with nothing stored.
TEST_P(ProgramaFamilias, LerEditarEnviarELerDeNovo)
{
    const Caso& k = GetParam();
    dev.modelo = QLatin1String(k.ref);
    dev.serie = QStringLiteral("000123");
    dev.versao = QStringLiteral("2.10");
    registra(k.meio, dev.modelo, dev.serie);
    if (HasFatalFailure())
        return;
    QMap<int, quint16> antes;
    for (int r : prog.registros())
        antes[r] = prog.valor(r);

    pelaJanela([&](frmProgram* f) {
        ASSERT_TRUE(conecta(f)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_FALSE(f->botEnviar->isEnabled()) << "nothing read or loaded yet";

        ASSERT_TRUE(le(f)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(texto(f, "TxBox(3)"), QString::number(antes.value(3)));
        const QString primeiro = gravado();
        EXPECT_TRUE(primeiro.startsWith("FMT=2|VERSAO=2.10|"))
            << "the first complete read is kept, under the version the device identified";
        ASSERT_TRUE(f->botEnviar->isEnabled());

        // The edit as typed; everything else as read.
        digita(f, "TxBox(3)", "93");
        EXPECT_EQ(spinner(f, 3), 93);
        const QMap<QString, QString> noEnvio = Formulario(*f);
        // The plain send of the same values to a twin of the device: its programme read
        // straight, with the typed text confirmed as a field confirms it.
        DispositivoSimulado espelho{0, 1};
        ProgramaSimulado esperado{espelho};
        QRandomGenerator g(11);
        DefineRegistrosModelo(esperado, d, forma, &g);
        esperado.exclusivo = false;
        DispositivoFalso direto(espelho);
        ValoresForma enviados = ValoresForma::Vazia();
        // The form of the identified device as the window builds it, then as the values
        // read reshape it.
        EstadoForma formaLida = FormaDoEquipamento(d);
        ASSERT_TRUE(LeProgramaEquip(direto, d, formaLida, enviados, QDate::currentDate()).concluida);
        AplicaListasLidas(d, enviados, formaLida);
        ConfirmaDigitado(enviados, *f, QStringLiteral("TxBox(3)"), QStringLiteral("93"));
        PerguntasRoteiro perguntas;
        ASSERT_TRUE(EnviaProgramaEquip(direto, perguntas, d, formaLida, enviados, 1).concluida);

        prog.diario.clear();
        ASSERT_TRUE(envia(f)) << f->Painel(PainelLink::Stat).toStdString();
        ASSERT_FALSE(prog.diario.isEmpty());
        EXPECT_EQ(prog.diario, esperado.diario);
        for (const auto& e : prog.diario) {
            if (e.registro != 3) {
                EXPECT_EQ(e.valor, antes.value(e.registro)) << "register " << e.registro;
            }
        }
        EXPECT_EQ(prog.valor(3), 93);
        const QString depois = gravado();
        EXPECT_NE(depois, primeiro) << "a full send replaces the stored programme";

        // Read back: the device's values are the form's.
        digita(f, "TxBox(3)", "91");
        ASSERT_TRUE(le(f));
        EXPECT_EQ(texto(f, "TxBox(3)"), "93");
        EXPECT_EQ(Diferencas(noEnvio, Formulario(*f)), "");
        EXPECT_EQ(gravado(), depois) << "later reads do not replace it";

        // Refused: the send stops, shows the failure, stores nothing.
        prog.falhas[3] = ProgramaSimulado::Falha::ExcecaoFabricante;
        digita(f, "TxBox(3)", "95");
        EXPECT_FALSE(envia(f));
        // The send stopped at the refused register: it was the last one asked for.
        const auto [primeiroPedido, ultimoPedido] = UltimaEscritaPedida(dev);
        EXPECT_LE(primeiroPedido, 3);
        EXPECT_GE(ultimoPedido, 3);
        EXPECT_NE(f->Painel(PainelLink::Stat), TextoRes(5225));
        EXPECT_EQ(prog.valor(3), 93);
        EXPECT_EQ(gravado(), depois);
    });
}

INSTANTIATE_TEST_SUITE_P(Familias, ProgramaFamilias,
                         ::testing::Values(Caso{"KM7300C", Meio::Tcp}, Caso{"KM7300C", Meio::Pty},
                                           Caso{"KM7600C", Meio::Tcp}, Caso{"KM7600C", Meio::Pty},
                                           Caso{"KM8330R", Meio::Tcp}, Caso{"KM8330R", Meio::Pty},
                                           Caso{"KM4300T", Meio::Tcp}, Caso{"KM4300T", Meio::Pty},
                                           Caso{"KM8700R", Meio::Tcp}, Caso{"KM8700R", Meio::Pty}));

// A device that is not the registered one: refused with the message (its labels in the
// program's language), communication off, nothing read. Nothing listening is said as no
// communication.
TEST_F(ProgramaPrincipal, OutroModeloOuSerieOuNenhumERecusado)
{
    struct {
        const char* modeloDev;
        const char* serieDev;
        int lingua;
        bool escuta;
        const char* mensagem;
    } casos[] = {{"KM8300R", "000123", 0, true, "Equipamento conectado não corresponde ao selecionado:\n\nREF: \nSÉRIE: "},
                 {"KM8330R", "000124", 0, true, "Equipamento conectado não corresponde ao selecionado:\n\nREF: \nSÉRIE: "},
                 {"KM8330R", "000124", 30000, true, "El equipo conectado no corresponde al seleccionado:\n\nREF: \nSERIE: "},
                 {"KM8330R", "000123", 0, false, "Não foi possível comunicar com equipamento."},
                 {"KM8330R", "000123", 30000, false, "No fue posible comunicar con el equipo."}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.serieDev) + " " + std::to_string(c.lingua) + (c.escuta ? "" : " ninguem"));
        modGeral::vgLingua = c.lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        dev.modelo = QLatin1String(c.modeloDev);
        dev.serie = QLatin1String(c.serieDev);
        dev.versao = QStringLiteral("2.10");
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP"));
        simTcp.reset();
        registra(Meio::Tcp, QStringLiteral("KM8330R"), QStringLiteral("000123"));
        if (HasFatalFailure())
            return;
        PortaRecusada recusada;
        if (!c.escuta) {
            ASSERT_NE(recusada.porta(), 0);
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                                   QStringLiteral("UPDATE EQUIP SET PORTA = %1").arg(recusada.porta())));
        }
        dialogos->limpa();
        pelaJanela([&](frmProgram* f) {
            f->cbEquip->setCurrentIndex(0);
            emit f->cbEquip->activated(0);
            f->ckComm->setChecked(true);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f->ckComm->isChecked(); }, 30000));
            EXPECT_FALSE(f->botReceber->isEnabled());
            ASSERT_EQ(dialogos->mostradas().size(), 1);
            EXPECT_EQ(dialogos->mostradas().last().texto, QString::fromUtf8(c.mensagem));
            if (!c.escuta) {
                EXPECT_EQ(f->Painel(PainelLink::Stat), QString::fromUtf8(c.mensagem));
            }
        });
        EXPECT_EQ(prog.leituras, 0);
    }
}

// Who holds the device's serial port as the window connects.
enum class Segura { Servico, OutroPrograma, ServicoQueAcabou };
struct CasoSegura {
    const char* nome;
    Segura quem;
    int lingua;
};
void PrintTo(const CasoSegura& c, std::ostream* os) { *os << c.nome; }

class ProgramaPortaSegura : public ProgramaPrincipal, public ::testing::WithParamInterface<CasoSegura> {};

// The collector service holds the device's port: the window does not open it and says,
// in the program's language, that the service is collecting on it; communication goes
// off with no other box, and nothing reaches the device. Another program's hold is named
// as held by that program, alike; a lock left by a service that ended is no hold, and the
// device is identified. The message never resizes the window.
TEST_P(ProgramaPortaSegura, APortaDoServicoNaoAbre)
{
    const CasoSegura& c = GetParam();
    modGeral::vgLingua = c.lingua;
    const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
    dev.modelo = QStringLiteral("KM8330R");
    dev.serie = QStringLiteral("000123");
    dev.versao = QStringLiteral("2.10");
    registra(Meio::Pty, dev.modelo, dev.serie);
    if (HasFatalFailure())
        return;
    // While the program's box is up the window lays itself out for what it shows then.
    link().servicos.mensagem = [this](const QString& t, const QString& ti, int i) {
        mensagens.append({t, ti, i});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    std::unique_ptr<ColetorFalso> programa;
    std::shared_ptr<void> trava;
    if (c.quem == Segura::ServicoQueAcabou) {
        trava = ColetorFalso::TravaDeServicoQueAcabou(par->lado(0));
        ASSERT_TRUE(trava);
    } else {
        programa = std::make_unique<ColetorFalso>(
            par->lado(0), c.quem == Segura::Servico ? QStringLiteral("quelmar-coletor") : QStringLiteral("minicom"));
        ASSERT_TRUE(programa->aberta());
    }
    dialogos->limpa();
    pelaJanela([&](frmProgram* f) {
        if (c.quem == Segura::ServicoQueAcabou) {
            EXPECT_TRUE(conecta(f)) << f->Painel(PainelLink::Stat).toStdString();
            EXPECT_TRUE(dialogos->mostradas().isEmpty()) << dialogos->mostradas().first().texto.toStdString();
            EXPECT_TRUE(mensagens.isEmpty()) << mensagens.first().texto.toStdString();
            return;
        }
        const QSize antes = f->size();
        f->cbEquip->setCurrentIndex(0);
        emit f->cbEquip->activated(0);
        f->ckComm->setChecked(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->ckComm->isChecked(); }, 30000)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_FALSE(f->botReceber->isEnabled());
        // The link's box, once.
        EXPECT_TRUE(dialogos->mostradas().isEmpty()) << dialogos->mostradas().first().texto.toStdString();
        ASSERT_EQ(mensagens.size(), 1);
        EXPECT_EQ(mensagens.first().texto, c.quem == Segura::Servico
                                               ? TextoRes(20870).arg(par->lado(0))
                                               : TextoRes(22767).arg(par->lado(0), QStringLiteral("minicom")));
        EXPECT_EQ(mensagens.first().icone, int(kIconeExclamacao));
        QApplication::processEvents();
        EXPECT_EQ(f->width(), antes.width());
        EXPECT_EQ(f->height(), antes.height());
        // nor does its layout ask for more than it has (a window manager would grow it)
        EXPECT_LE(f->minimumSizeHint().width(), antes.width());
    });
    if (c.quem == Segura::ServicoQueAcabou) {
        EXPECT_GT(dev.pedidos, 0);
    } else {
        EXPECT_EQ(dev.pedidos, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Quem, ProgramaPortaSegura,
                         ::testing::Values(CasoSegura{"Servico", Segura::Servico, 0},
                                           CasoSegura{"ServicoEspanhol", Segura::Servico, 30000},
                                           CasoSegura{"OutroPrograma", Segura::OutroPrograma, 0},
                                           CasoSegura{"OutroProgramaEspanhol", Segura::OutroPrograma, 30000},
                                           CasoSegura{"ServicoQueAcabou", Segura::ServicoQueAcabou, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

// A new ModBus address, confirmed, goes to the device and then to the equipment record;
// the rest of the send follows the device to it.
TEST_F(ProgramaPrincipal, NovoEnderecoVaiParaOCadastro)
{
    dev.modelo = QStringLiteral("KM8330R");
    dev.serie = QStringLiteral("000123");
    dev.versao = QStringLiteral("2.10");
    registra(Meio::Tcp, dev.modelo, dev.serie);
    if (HasFatalFailure())
        return;
    pelaJanela([&](frmProgram* f) {
        ASSERT_TRUE(conecta(f));
        ASSERT_TRUE(le(f));
        digita(f, "TxBox(2)", "7");
        dialogos->responde(Dialogos::Sim);
        ASSERT_TRUE(envia(f));
        EXPECT_EQ(prog.valor(4), 7);
        EXPECT_EQ(link().selecao().ender, 7);
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec("SELECT ENDER FROM EQUIP WHERE CODIGO = 1") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 7);
        ASSERT_TRUE(le(f)) << "the device answers at its new address";
    });
}

// An equipment registered at address 0 on a bus: choosing it says so, and with
// communication on every tick shows the link's failure and asks nothing of the device;
// communication stays on for the operator to switch off.
TEST_F(ProgramaPrincipal, EnderecoZeroNaoChegaAoEquipamento)
{
    dev.modelo = QStringLiteral("KM8330R");
    dev.serie = QStringLiteral("000123");
    dev.versao = QStringLiteral("2.10");
    registra(Meio::Tcp, dev.modelo, dev.serie);
    if (HasFatalFailure())
        return;
    ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE EQUIP SET ENDER = 0 WHERE CODIGO = 1"));
    dialogos->limpa();
    pelaJanela([&](frmProgram* f) {
        f->cbEquip->setCurrentIndex(0);
        emit f->cbEquip->activated(0);
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        EXPECT_EQ(dialogos->mostradas().first().texto,
                  TextoRes(1450) + dev.serie + QStringLiteral(" - ") + dev.modelo + TextoRes(1455));
        f->ckComm->setChecked(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->Painel(PainelLink::Stat).startsWith(TextoRes(208)); }, 10000))
            << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_TRUE(f->ckComm->isChecked());
        EXPECT_EQ(dev.pedidos, 0) << "never identified";
    });
    EXPECT_EQ(dev.pedidos, 0);
}

// The device clock: 100 s off passes, 101 s asks once; Yes sets it.
TEST_F(ProgramaPrincipal, RelogioDe100SegundosPassa101Pergunta)
{
    dev.modelo = QStringLiteral("KM8330R");
    dev.serie = QStringLiteral("000123");
    dev.versao = QStringLiteral("2.10");
    registra(Meio::Tcp, dev.modelo, dev.serie);
    if (HasFatalFailure())
        return;
    link().servicos.agora = [] { return Relogio::atual().agora(); };
    for (int desvio : {100, -100, 101, -101}) {
        SCOPED_TRACE(desvio);
        dev.defineRelogio(QDateTime::currentDateTime());
        RelogioDesviado relogio(dev, desvio);
        dialogos->limpa();
        dialogos->responde(Dialogos::Sim);
        pelaJanela([&](frmProgram* f) {
            ASSERT_TRUE(conecta(f));
            QTest::qWait(300);
            const bool perguntou = std::any_of(dialogos->mostradas().cbegin(), dialogos->mostradas().cend(),
                                               [](const auto& m) { return m.texto.startsWith(TextoRes(1575)); });
            EXPECT_EQ(perguntou, std::abs(desvio) > 100);
            if (perguntou) {
                // Set to the computer's time.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return std::llabs(dev.relogio().secsTo(QDateTime::currentDateTime().addSecs(desvio))) <= 3; },
                    10000));
            }
        });
    }
}

// Types a text into a field key by key and leaves it.
void Tecla(frmProgram* f, const QString& controle, const QString& texto)
{
    QLineEdit* x = CaixaTexto(*f, controle);
    ASSERT_NE(x, nullptr) << controle.toStdString();
    x->selectAll();
    QTest::keyClicks(x, texto);
    emit x->editingFinished();
}

// The banks page of a power-factor controller after a read: the step-sequence list holds
// "Usuário" and the sequences of the device's bank count, on the device's sequence, and
// the banks it computes are locked; the device's clock reaches the status bar. "Usuário"
// frees the banks; with a sequence, typing bank 1 computes the others; a new bank count
// rebuilds the list and keeps the position.
TEST_F(ProgramaPrincipal, SequenciaDeBancosERelogioDoEquipamento)
{
    dev.modelo = QStringLiteral("KM7300C");
    dev.serie = QStringLiteral("000123");
    dev.versao = QStringLiteral("2.10");
    registra(Meio::Tcp, dev.modelo, dev.serie);
    if (HasFatalFailure())
        return;
    // Four banks of 2,5 kVAr × 1, 2, 4 and 8 on sequence 7 ("1248"); raw values are half kVAr.
    prog.define(2100, 4);
    prog.define(2103, 7);
    for (int k = 0; k < 4; ++k)
        prog.define(2110 + k, quint16(5 << k));
    dev.defineRelogio(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 0)));
    RelogioDesviado relogio(dev, 0);
    pelaJanela([&](frmProgram* f) {
        ASSERT_TRUE(conecta(f)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->Painel(PainelLink::Dhc).startsWith("14/03/2026 10:2"); }, 5000))
            << f->Painel(PainelLink::Dhc).toStdString();
        ASSERT_TRUE(le(f)) << f->Painel(PainelLink::Stat).toStdString();
        auto* seq = qobject_cast<QComboBox*>(Controle(*f, "cbSeq"));
        ASSERT_NE(seq, nullptr);
        ASSERT_EQ(seq->count(), 1 + SequenciasBancos(4).size());
        EXPECT_EQ(seq->itemText(0), TextoRes(5265));
        EXPECT_EQ(seq->itemText(7), "1248");
        EXPECT_EQ(seq->currentIndex(), 7);
        const auto travado = [&](int k) { return CaixaTexto(*f, QStringLiteral("TxBox(%1)").arg(28 + k))->isReadOnly(); };
        const auto spin = [&](int k) { return Controle(*f, QStringLiteral("Upd1(%1)").arg(28 + k)); };
        EXPECT_EQ(texto(f, "TxBox(29)"), "2,5");
        EXPECT_EQ(texto(f, "TxBox(32)"), "20") << "read values stay as the device has them";
        EXPECT_FALSE(travado(1));
        EXPECT_TRUE(spin(1)->isEnabled());
        for (int k = 2; k <= 4; ++k) {
            EXPECT_TRUE(travado(k)) << k;
            EXPECT_FALSE(spin(k)->isEnabled()) << k;
        }
        EXPECT_FALSE(CaixaTexto(*f, "TxBox(33)")->isEnabled()) << "bank 5 is beyond the bank count";

        // "Usuário": every bank is the operator's, values kept.
        f->SSTabCtl->setCurrentIndex(4);
        QTest::keyClick(seq, Qt::Key_Home);
        ASSERT_EQ(seq->currentIndex(), 0);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_FALSE(travado(k)) << k;
            EXPECT_TRUE(spin(k)->isEnabled()) << k;
        }
        EXPECT_EQ(texto(f, "TxBox(31)"), "10");

        // Back on "1248" and bank 1 typed as 5: banks 2 to 4 become 10, 20 and 40 kVAr.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(seq, Qt::Key_Down);
        ASSERT_EQ(seq->currentIndex(), 7);
        Tecla(f, "TxBox(29)", "5");
        EXPECT_EQ(spinner(f, 29), 10);
        const QList<int> esperados{20, 40, 80};
        for (int k = 2; k <= 4; ++k)
            EXPECT_EQ(spinner(f, 28 + k), esperados.at(k - 2)) << k;
        EXPECT_EQ(texto(f, "TxBox(32)"), "40");
        EXPECT_TRUE(travado(4));

        // Six banks: the list is rebuilt for six and keeps position 7 ("122224").
        Tecla(f, "TxBox(16)", "6");
        ASSERT_EQ(seq->count(), 1 + SequenciasBancos(6).size());
        EXPECT_EQ(seq->currentIndex(), 7);
        EXPECT_EQ(seq->currentText(), "122224");
        for (const auto& [k, bruto] : std::initializer_list<std::pair<int, int>>{{2, 20}, {3, 20}, {4, 20}, {5, 20}, {6, 40}})
            EXPECT_EQ(spinner(f, 28 + k), bruto) << k;
        EXPECT_TRUE(CaixaTexto(*f, "TxBox(34)")->isEnabled());
        EXPECT_FALSE(CaixaTexto(*f, "TxBox(35)")->isEnabled());

        // What is sent is what the page shows.
        ASSERT_TRUE(envia(f)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(prog.valor(2100), 6);
        EXPECT_EQ(prog.valor(2103), 7);
        EXPECT_EQ(prog.valor(2115), 40);
    });
}

// An ending program (a signal, a logout): the main window's Escape closes the window at
// once, communication ends and the link is closed.
TEST_F(ProgramaPrincipal, EncerramentoFechaAJanela)
{
    dev.modelo = QStringLiteral("KM8330R");
    dev.serie = QStringLiteral("000123");
    dev.versao = QStringLiteral("2.10");
    registra(Meio::Tcp, dev.modelo, dev.serie);
    if (HasFatalFailure())
        return;
    EmExecucaoPropria([&] {
        bool fechou = false;
        pelaJanela([&](frmProgram* f) {
            ASSERT_TRUE(conecta(f));
            ASSERT_FALSE(link().socketsFechados());
            Dialogos::pedeEncerramento();
            QTest::keyClick(f, Qt::Key_Escape);
            fechou = QTest::qWaitFor([&] { return !f->isVisible(); }, 5000);
            if (!fechou)
                f->QDialog::done(QDialog::Rejected);
        });
        EXPECT_TRUE(fechou);
        EXPECT_TRUE(link().socketsFechados());
    });
}

}  // namespace
