// The panels' cycle as a state machine, without devices: the timer it asks for after each
// event, the settings page, the close rules, an installation without devices.
#include "DispositivoFalso.h"
#include "CicloPainel.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "Textos.h"

#include <gtest/gtest.h>

using namespace OnLine;

namespace {

// A device that cannot be reached.
struct PortaParada : DispositivoFalso {
    int fechamentos = 0;
    PortaParada()
    {
        identidade = {};
        acertoOk = false;
    }
    bool conecta() override { return false; }
    void fecha() override { ++fechamentos; }
    RespostaModBus troca(const PedidoModBus&, bool) override { return {}; }
};

struct VistaNula : VistaPainel {
    int montagens = 0;
    QStringList infos;
    void monta(const std::vector<EquipPainel>&) override { ++montagens; }
    void ativa(int) override {}
    void falha(int) override {}
    void exibe(int, const ExibicaoEquip&) override {}
    void info(const QString& t) override { infos.append(t); }
    void painel(PainelLink, const QString&) override {}
    void traz(int) override {}
};

class CicloPainelEstados : public ::testing::Test {
protected:
    void SetUp() override { dialogos.defineSemRoteiro(Dialogos::Ok); }
    // Neither is installed: the cycle asks only what it was given.
    RelogioFixo relogio;
    DialogosRoteiro dialogos;
    PortaParada porta;
    VistaNula vista;
    LeitorConsumo leitor;
    // No database: every installation lists no devices.
    CicloPainel ciclo{porta, porta, relogio, dialogos, leitor, vista, QSqlDatabase()};
};

TEST_F(CicloPainelEstados, SemInstalacaoOTimerParaEAEscolhaOReliga)
{
    EXPECT_EQ(ciclo.ativa(), 500);
    EXPECT_EQ(ciclo.tick(), 0);
    {
        // With the timer off no tick is due: closing is at once.
        CicloPainel parado{porta, porta, relogio, dialogos, leitor, vista, QSqlDatabase()};
        parado.ativa();
        EXPECT_EQ(parado.tick(), 0);
        EXPECT_TRUE(parado.pedeFechar(false));
    }
    EXPECT_EQ(ciclo.selecionaInstalacao(3), 500);
    EXPECT_TRUE(porta.abortar) << "choosing stops a running exchange";
    EXPECT_EQ(ciclo.tick(), 500);
    EXPECT_FALSE(porta.abortar);
    // The rebuild asked for by the choice was done: the next tick does not rebuild again.
    const int montagens = vista.montagens;
    const qsizetype avisos = dialogos.mostradas().size();  // an empty installation warns at each rebuild
    EXPECT_EQ(ciclo.tick(), 500);
    EXPECT_EQ(vista.montagens, montagens);
    EXPECT_EQ(dialogos.mostradas().size(), avisos);
    // The timer runs again: a tick is due, so the window closes after it.
    EXPECT_FALSE(ciclo.pedeFechar(false));
}

// An installation without devices warns at each rebuild and keeps ticking without polling.
TEST_F(CicloPainelEstados, InstalacaoSemEquipamentos)
{
    ciclo.ativa();
    ciclo.selecionaInstalacao(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ciclo.tick(), 500);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, TextoRes(337));
    EXPECT_EQ(vista.infos.last(), TextoRes(377));
    ciclo.mostraConfiguracao();
    EXPECT_EQ(ciclo.tick(), 0) << "the settings page stops polling";
    EXPECT_EQ(ciclo.escondeConfiguracao(), 500);
    ciclo.tick();
    EXPECT_EQ(dialogos.mostradas().size(), 2) << "leaving the page rebuilds";
    // no device was read
    for (const QString& t : vista.infos)
        EXPECT_FALSE(t.startsWith(TextoRes(4345) + QStringLiteral("..."))) << t.toStdString();
}

TEST_F(CicloPainelEstados, RegrasDeFechamento)
{
    struct Caso {
        const char* nome;
        int instalacao;
        bool configurando;
        bool porCodigo;
        bool aceita;
    } const casos[] = {
        {"sem_instalacao", 0, false, false, true},
        {"com_instalacao_fecha_no_tick", 3, false, false, false},
        {"pagina_de_configuracao", 3, true, false, true},
        {"por_codigo", 3, false, true, true},
    };
    for (const Caso& c : casos) {
        PortaParada p;
        VistaNula v;
        LeitorConsumo l;
        CicloPainel x(p, p, relogio, dialogos, l, v, QSqlDatabase());
        x.ativa();
        x.tick();
        if (c.instalacao) {
            x.selecionaInstalacao(c.instalacao);
            x.tick();
        }
        if (c.configurando)
            x.mostraConfiguracao();
        EXPECT_EQ(x.pedeFechar(c.porCodigo), c.aceita) << c.nome;
        EXPECT_TRUE(p.abortar) << c.nome;
        EXPECT_EQ(x.tick(), -1) << c.nome << ": the next tick closes";
        EXPECT_EQ(v.infos.last(), TextoRes(115)) << c.nome;
    }
}

}  // namespace
