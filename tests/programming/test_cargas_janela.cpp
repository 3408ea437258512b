// The loads grid of the programming window: a demand controller's loads read from the
// device, edited in the grid and sent back; a refused row writes nothing. The controller is
// simulated on 127.0.0.1 (ModBus TCP).
#include "JanelaProgramaTeste.h"
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "LinkFixture.h"
#include "Programa.h"
#include "Regional.h"
#include "SimuladorPrograma.h"
#include "Textos.h"
#include "frmProgram.h"
#include "ContextoLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Programacao;

namespace {

// Load k (from 0) in the device registers.
struct RegCarga {
    int carga, repouso, controle, hLigar, mLigar, hDesligar, mDesligar;
};
RegCarga Registros(int k)
{
    // Each field is a block of consecutive registers, one per load, so k only shifts the address:
    // load 1 has its load value at 2111, its control at 2151 and its switch-on hour at 2171.
    return {2110 + k, 2126 + k, 2150 + k, 2170 + k, 2190 + k, 2210 + k, 2230 + k};
}

struct CargaEsperada {
    // The switch-off time comes before the switch-on time here, the reverse of RegCarga. Both
    // structs are filled by position, so {20, 90, 'H', 22, 30, 7, 15} means off at 22:30 and on at
    // 07:15.
    int carga, repouso;
    char controle;
    int hDesligar, mDesligar, hLigar, mLigar;
};

// Three loads in the device: by demand, by schedule, and a default one.
void DefineCargas(ProgramaSimulado& p)
{
    // The number of loads; the grid is expected to show this many rows, and the send must write it
    // back unchanged.
    p.define(2100, 3);
    const CargaEsperada c[] = {{10, 60, 'D', 21, 0, 18, 0}, {20, 90, 'H', 22, 30, 7, 15}, {0, 30, 'D', 21, 0, 18, 0}};
    for (int k = 0; k < 3; ++k) {
        const RegCarga r = Registros(k);
        p.define(r.carga, quint16(c[k].carga));
        p.define(r.repouso, quint16(c[k].repouso));
        p.define(r.controle, quint16(c[k].controle));
        p.define(r.hDesligar, quint16(c[k].hDesligar)), p.define(r.mDesligar, quint16(c[k].mDesligar));
        p.define(r.hLigar, quint16(c[k].hLigar)), p.define(r.mLigar, quint16(c[k].mLigar));
    }
}

struct CasoCarga {
    const char* nome;
    // Counted from 0. The row doubles as the load index passed to Registros when the sent values
    // are checked.
    int linha, coluna;
    QString texto;
    int mensagem;           // 0: accepted; else the number of the refusal shown
    CargaEsperada enviada;  // what the send writes for that load afterwards
};

class GradeCargas : public LinkTeste, public ::testing::WithParamInterface<CasoCarga>
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use link().
        LinkTeste::SetUp();
        link().servicos.texto = [](int n) { return TextoRes(n); };
        dialogos.defineSemRoteiro(Dialogos::Ok);
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        CadastraModelos(banco.db(), {"KM7300C", "KM7600C"});
        // The demand controller, equipment 2, answers on the simulator's port.
        dev.modelo = QStringLiteral("KM7600C");
        dev.serie = QStringLiteral("000122");
        dev.versao = QStringLiteral("2.10");
        // A device clock more than 100 seconds from the computer's makes the cycle ask about it;
        // the current time keeps that question away.
        dev.defineRelogio(QDateTime::currentDateTime());
        ASSERT_TRUE(tcp.escuta());
        defineTcpDireto(link(), false);
        // The port is known only once the simulator listens, so it goes into the equipment's row
        // after escuta() and before the window exists.
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.prepare("UPDATE EQUIP SET PORTA = ? WHERE CODIGO = 2"));
        q.addBindValue(int(tcp.porta()));
        ASSERT_TRUE(q.exec());
        janela = std::make_unique<frmProgram>(link_, nullptr, banco.db());
        janela->tmComm->setInterval(20);
    }
    void TearDown() override
    {
        // The window works on the link it was given, so it is destroyed before the base class
        // tears the link down.
        janela.reset();
        LinkTeste::TearDown();
    }

    void escolhe(const QString& ref) { EscolheModelo(*janela, ref); }

    RegionalVirgula regional;
    DialogosRoteiro dialogos{true};
    BancoTeste banco;
    // Declared before prog and tcp, which are both built on it; members are initialised in
    // declaration order.
    DispositivoSimulado dev{0, 1};
    ProgramaSimulado prog{dev};
    SimuladorTcp tcp{&dev, SimuladorTcp::ModbusTcp};
    std::unique_ptr<frmProgram> janela;
};

TEST_P(GradeCargas, EdicaoChegaAoEnvio)
{
    const CasoCarga& k = GetParam();
    // The programme as read from the device, kept as the equipment's stored copy.
    escolhe(QStringLiteral("KM7600C"));
    const std::optional<SelecaoEquip> s = LeSelecaoEquip(banco.db(), 2);
    ASSERT_TRUE(s.has_value());
    const DadosModelo d = DadosDaSelecao(*s);
    const EstadoForma f = FormaDoEquipamento(d);
    DefineRegistrosModelo(prog, d, f);
    // Runs after the model's registers are laid out, so that these three loads are the values left
    // for the read.
    DefineCargas(prog);
    {
        // This read goes straight to the simulated device, without TCP or the window, and must be
        // complete before its text is stored as equipment 2's copy.
        DispositivoFalso c(dev);
        ValoresForma v = ValoresForma::Vazia();
        ASSERT_TRUE(LeProgramaEquip(c, d, f, v, QDate(2026, 12, 12)).concluida);
        ASSERT_TRUE(GravaProgramaGravado(banco.db(), 2, MontaTextoPrograma(ItensPrograma(v, false, QDateTime::currentDateTime()))));
    }
    // The device then holds other loads: what it holds after the send came with the send.
    DadosModelo identificado = d;
    identificado.versao = dev.versao;
    DefineProgramaDoModelo(prog, identificado);
    escolhe(QStringLiteral("KM7300C"));
    EXPECT_FALSE(janela->gridBancos->isVisibleTo(janela.get())) << "no loads on this model";
    escolhe(QStringLiteral("KM7600C"));
    janela->SSTabCtl->setCurrentIndex(2);
    QTableWidget* g = janela->gridBancos;
    ASSERT_TRUE(g->isVisibleTo(janela.get()));
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(1, 1)->text(), "20");
    // Resource text 524 is a list separated by '|'; its second piece is the name shown for control
    // 'H', which load 1 has.
    EXPECT_EQ(g->item(1, 3)->text(), TextoRes(524).section('|', 1, 1));
    EXPECT_EQ(g->item(1, 5)->text(), "07:15");
    EXPECT_FALSE(g->item(0, 4)->flags().testFlag(Qt::ItemIsEditable)) << "times of a load by demand";

    // Communication on: the copy is shown again for the identified device, and edited.
    janela->ckComm->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Identificado(*janela); }, 20000)) << janela->Painel(PainelLink::Stat).toStdString();
    janela->SSTabCtl->setCurrentIndex(2);
    ASSERT_EQ(g->rowCount(), 3);
    // Drops whatever was shown during identification, so that the count below covers the edit
    // alone.
    dialogos.limpa();
    ASSERT_NE(g->item(k.linha, k.coluna), nullptr);
    // Setting the item's text emits the table's change signals just as typing does, so the
    // window's own validation runs.
    g->item(k.linha, k.coluna)->setText(k.texto);
    QApplication::processEvents();
    if (k.mensagem) {
        ASSERT_EQ(dialogos.mostradas().size(), 1);
        EXPECT_EQ(dialogos.mostradas().first().texto, TextoRes(k.mensagem));
        EXPECT_EQ(dialogos.mostradas().first().titulo, TextoRes(3130));
        // The item is fetched again instead of keeping a pointer, since redrawing a grid may
        // replace its items.
        EXPECT_NE(g->item(k.linha, k.coluna)->text(), k.texto) << "the grid shows the stored load again";
    } else {
        EXPECT_TRUE(dialogos.mostradas().isEmpty());
    }

    // Refused cases are sent too: after "251" is typed in load 0 the device must receive 10, which
    // shows that the refused text never reached the stored programme.
    ASSERT_TRUE(PedeEEspera(*janela, janela->botEnviar, TextoRes(5225))) << janela->Painel(PainelLink::Stat).toStdString();
    EXPECT_EQ(prog.valor(2100), 3);
    const RegCarga r = Registros(k.linha);
    const CargaEsperada& e = k.enviada;
    EXPECT_EQ(prog.valor(r.carga), e.carga);
    EXPECT_EQ(prog.valor(r.repouso), e.repouso);
    EXPECT_EQ(prog.valor(r.controle), e.controle);
    EXPECT_EQ(prog.valor(r.hDesligar), e.hDesligar);
    EXPECT_EQ(prog.valor(r.mDesligar), e.mDesligar);
    EXPECT_EQ(prog.valor(r.hLigar), e.hLigar);
    EXPECT_EQ(prog.valor(r.mLigar), e.mLigar);
}

// The accepted edits change one field and leave the rest of the load alone, except PassaADemanda:
// going from 'H' to 'D' also replaces 22:30 and 07:15 with 21:00 and 18:00, the times the other
// loads by demand carry. Text that is no number gets the same refusal as a value out of range, 536
// for the load.
const CasoCarga kCasos[] = {
    {"Carga", 0, 1, "120", 0, {120, 60, 'D', 21, 0, 18, 0}},
    {"Repouso", 2, 2, "240", 0, {0, 240, 'D', 21, 0, 18, 0}},
    {"HoraLigar", 1, 5, "06:45", 0, {20, 90, 'H', 22, 30, 6, 45}},
    {"PassaADemanda", 1, 3, QStringLiteral("Demanda"), 0, {20, 90, 'D', 21, 0, 18, 0}},
    {"CargaAcimaDoLimite", 0, 1, "251", 536, {10, 60, 'D', 21, 0, 18, 0}},
    {"CargaNaoNumerica", 0, 1, "x", 536, {10, 60, 'D', 21, 0, 18, 0}},
    {"CargaNegativa", 0, 1, "-5", 536, {10, 60, 'D', 21, 0, 18, 0}},
    {"RepousoCurto", 1, 2, "29", 537, {20, 90, 'H', 22, 30, 7, 15}},
    {"HoraDesligarInvalida", 1, 4, "25:00", 541, {20, 90, 'H', 22, 30, 7, 15}},
    {"HoraLigarVazia", 1, 5, "", 542, {20, 90, 'H', 22, 30, 7, 15}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cargas, GradeCargas, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
