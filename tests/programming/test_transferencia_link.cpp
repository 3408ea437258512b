// Reading and sending a programme through the device link, against the simulator on a
// pseudo-terminal pair and on 127.0.0.1 (ModBus TCP).
#include "ProgramaNoLink.h"
#include "PortaLink.h"
#include "Regional.h"
#include "SimuladorPrograma.h"
#include "Textos.h"

using namespace Programacao;

namespace {

// One row of the test below: the model data copied into DadosModelo, plus the flag handed to
// ligaDispositivo to choose the link. KM8700R appears with both flag values, so the same programme
// crosses both kinds of link.
struct Caso {
    const char* ref;
    const char* serie;
    const char* versao;
    int saidas;
    bool serial;
};

class TransferenciaLink : public ProgramaNoLink, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because ligaDispositivo works on what it prepares.
        ProgramaNoLink::SetUp();
        ligaDispositivo(GetParam().serial);
    }
};

TEST_P(TransferenciaLink, LerEditarEnviarELerDeNovo)
{
    RegionalVirgula regional;
    const Caso& k = GetParam();
    DadosModelo d;
    d.ref = QLatin1String(k.ref);
    d.serie = QLatin1String(k.serie);
    d.versao = QLatin1String(k.versao);
    d.saidas = k.saidas;
    d.alarmesp = true;
    EstadoForma f;
    ConfiguraAbas(d, f);
    HabilitaCamposModelo(d, f);
    ProgramaSimulado prog(dev);
    // The fixed seed gives the same register contents on each run, so a failure can be reproduced.
    QRandomGenerator g(7);
    DefineRegistrosModelo(prog, d, f, &g);
    // Snapshot taken before any traffic. Reading and sending back unedited must write these same
    // values, whatever conversion happens in between.
    QMap<int, quint16> antes;
    for (int r : prog.registros())
        antes[r] = prog.valor(r);

    PortaLink canal(link_, &janela);
    PerguntasRoteiro perguntas;
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaEquip(canal, d, f, v, QDate::currentDate()).concluida);
    ASSERT_TRUE(EnviaProgramaEquip(canal, perguntas, d, f, v, 1).concluida);
    // Without this check, a send that wrote nothing would pass the loop below.
    ASSERT_FALSE(prog.diario.isEmpty());
    for (const auto& e : prog.diario)
        EXPECT_EQ(e.valor, antes.value(e.registro)) << "register " << e.registro;

    // An edit goes out and comes back.
    prog.diario.clear();
    v.upd1[3] = 93;
    ASSERT_TRUE(EnviaProgramaEquip(canal, perguntas, d, f, v, 1).concluida);
    EXPECT_EQ(prog.valor(3), 93);
    // The second read fills an empty form, so equality with v shows that the values came back
    // through the device.
    ValoresForma volta = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaEquip(canal, d, f, volta, QDate::currentDate()).concluida);
    EXPECT_EQ(volta.upd1, v.upd1);
    EXPECT_EQ(volta.listas, v.listas);

    // A refused register stops the send with the failure shown.
    prog.diario.clear();
    // The journal was just cleared, so the earlier successful write of register 3 cannot be
    // mistaken for one made during this refused send.
    prog.falhas[3] = ProgramaSimulado::Falha::ExcecaoFabricante;
    const auto r = EnviaProgramaEquip(canal, perguntas, d, f, v, 1);
    EXPECT_FALSE(r.concluida);
    EXPECT_EQ(r.registroFalho, 3);
    for (const auto& e : prog.diario)
        EXPECT_NE(e.registro, 3);
}

INSTANTIATE_TEST_SUITE_P(Familias, TransferenciaLink,
                         ::testing::Values(Caso{"KM7300C", "1", "", 4, false}, Caso{"KM7600C", "1", "", 0, true},
                                           Caso{"KM8330R", "1", "", 6, false}, Caso{"KM4300T", "1", "", 0, true},
                                           Caso{"KM8700R", "1", "", 3, false}, Caso{"KM8700R", "1", "", 3, true}));

}  // namespace
