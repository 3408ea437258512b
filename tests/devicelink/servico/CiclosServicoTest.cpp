// The service cycles over the one fake port: the stop request a close sets, the interval
// tick() gives, and the gateway search as the port sees it (quiet probes, the end point
// of each candidate, the beep when found).
#include "ConfigGateway.h"
#include "Configuracao.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "DispositivoFalso.h"
#include "Manutencao.h"
#include "PortaDispositivo.h"
#include "QualificaGateway.h"
#include "Relogio.h"
#include "Textos.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The fake port recording the mode each exchange went in; the selection points the fake
// at the device.
class PortaServicoFalsa : public DispositivoFalso {
public:
    QList<ModoTroca> modos;
    int bips = 0;

    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override
    {
        modos.append(modo_);
        return DispositivoFalso::troca(p, sensivel);
    }
    void defineModo(const ModoTroca& m) override { modo_ = m; }
    ModoTroca modo() const override { return modo_; }
    void bip() override { ++bips; }

private:
    ModoTroca modo_;
};

// A cycle as its window drives it: close and tick.
struct CicloVisto {
    std::function<int()> tick;
    std::function<void()> fecha;
    std::shared_ptr<void> dono;
};

struct CasoCiclo {
    const char* nome;
    int intervalo;
    std::function<CicloVisto(PortaDoLink&, Dialogos&)> cria;
};
void PrintTo(const CasoCiclo& c, std::ostream* os) { *os << c.nome; }

template <class Ciclo>
CicloVisto Visto(std::shared_ptr<Ciclo> c)
{
    return {[c] { return c->tick(); }, [c] { c->fecha(); }, c};
}

class CiclosServico : public ::testing::TestWithParam<CasoCiclo> {};

// A cycle starts with the stop request cleared; idle, it asks for its interval and makes
// no exchange; Fechar sets the stop request (so an exchange under way ends) and the next
// tick closes the window.
TEST_P(CiclosServico, FecharParaATrocaEFechaNoTick)
{
    DispositivoFalso porta;
    DialogosRoteiro dialogos;
    porta.abortar = true;
    CicloVisto c = GetParam().cria(porta, dialogos);
    EXPECT_FALSE(porta.parar());
    EXPECT_EQ(c.tick(), GetParam().intervalo);
    EXPECT_EQ(c.tick(), GetParam().intervalo);
    c.fecha();
    EXPECT_TRUE(porta.parar());
    EXPECT_EQ(c.tick(), -1);
    EXPECT_EQ(porta.feitos, 0);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ciclos, CiclosServico,
    ::testing::Values(
        CasoCiclo{"Manutencao", 900,
                  [](PortaDoLink& p, Dialogos& d) {
                      return Visto(std::make_shared<EstadoManut>(p, p, Relogio::atual(), d, QSqlDatabase()));
                  }},
        CasoCiclo{"ConfigGateway", 1000,
                  [](PortaDoLink& p, Dialogos& d) {
                      return Visto(std::make_shared<ConfigGateway>(p, p, p, Relogio::atual(), d, QSqlDatabase(), ConfigGateway::Candidatos{}));
                  }},
        CasoCiclo{"QualificaGateway", 1000,
                  [](PortaDoLink& p, Dialogos& d) {
                      return Visto(std::make_shared<QualificaGateway>(p, p, p, Relogio::atual(), d, QSqlDatabase()));
                  }}),
    [](const auto& i) { return std::string(i.param.nome); });

QByteArray Registros(std::initializer_list<int> valores)
{
    QByteArray r;
    for (int v : valores)
        r.append(char(v >> 8)).append(char(v & 0xFF));
    return r;
}

// The search tries the candidates in turn, each on a new connection: the probe goes quietly
// (an address with nobody there neither beeps nor asks), the gateway found is identified,
// its MAC read (one beep) and its settings read on the next tick, all at unit 250.
TEST(ConfigGatewayPorta, BuscaPulaOEnderecoSemGatewayEmSilencio)
{
    PortaServicoFalsa porta;
    DialogosRoteiro dialogos;
    porta.aoTrocar = [&](const DispositivoFalso::Troca&) {
        porta.silencioso = porta.selecionado.ip == QLatin1String("10.0.0.1");
    };
    QByteArray id(20, ' ');
    id.replace(0, 7, "KM5600T");
    id.replace(14, 6, "560001");
    porta.le(17, 0, id);
    porta.le(3, 16, Registros({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    porta.le(3, 3, Registros({10, 0, 0, 200, 10, 0, 0, 1, 255, 255, 255, 0, 502}));
    const QString ipAntes = LeConfig(QStringLiteral("GATEWAY"), QStringLiteral("IP"));
    const QString portaAntes = LeConfig(QStringLiteral("GATEWAY"), QStringLiteral("PORTA"));

    ConfigGateway g(porta, porta, porta, Relogio::atual(), dialogos, QSqlDatabase(),
                    [] { return QList<EnderecoGateway>{{"10.0.0.1", 502}, {"10.0.0.1", 502}, {"10.0.0.9", 600}}; });
    g.pedeBusca();
    EXPECT_EQ(g.tick(), ConfigGateway::kIntervaloMs);
    GravaConfig(QStringLiteral("GATEWAY"), QStringLiteral("IP"), ipAntes);
    GravaConfig(QStringLiteral("GATEWAY"), QStringLiteral("PORTA"), portaAntes);

    ASSERT_TRUE(g.detectado());
    EXPECT_EQ(g.lbEquip0(), TextoRes(21640) + "KM5600T - " + TextoRes(21641) + "560001");
    EXPECT_EQ(g.lbEquip1(), "MAC: 00-1A-2B-3C-4D-5E");
    EXPECT_EQ(g.campos().campo[0], "010");
    EXPECT_EQ(g.campos().campo[12], "00502");
    EXPECT_EQ(porta.bips, 1);
    // A repeated candidate is tried once; each one on a connection of its own.
    EXPECT_EQ(porta.renovacoes, 2);
    ASSERT_EQ(porta.trocas.size(), 5);
    for (int i = 0; i < porta.trocas.size(); ++i) {
        const bool sonda = i < 2;
        EXPECT_EQ(porta.modos[i].silencioso, sonda) << i;
        EXPECT_EQ(porta.modos[i].enquadramento, ModoDoLink::Enquadramento::DoAjuste) << i;
    }
    EXPECT_EQ(porta.trocas[1].funcao, 3);
    EXPECT_EQ(porta.trocas[2].funcao, 17);
    EXPECT_EQ(porta.selecionado.meio, "T");
    EXPECT_EQ(porta.selecionado.ip, "10.0.0.9");
    EXPECT_EQ(porta.selecionado.porta, 600);
    EXPECT_EQ(porta.estados.first(), TextoRes(9798));
    EXPECT_EQ(porta.estados.last(), TextoRes(5210));
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_FALSE(porta.modo().silencioso);  // the quiet mode ends with the probe
}

// Fechar during the search: the stop request ends it after the exchange under way, and
// nothing further is asked.
TEST(ConfigGatewayPorta, FecharDuranteABuscaParaNaTroca)
{
    PortaServicoFalsa porta;
    DialogosRoteiro dialogos;
    ConfigGateway g(porta, porta, porta, Relogio::atual(), dialogos, QSqlDatabase(),
                    [] { return QList<EnderecoGateway>{{"10.0.0.1", 502}, {"10.0.0.2", 502}}; });
    porta.silencioso = true;
    porta.aCada = [&](int) { g.fecha(); };
    g.pedeBusca();
    EXPECT_EQ(g.tick(), -1);
    EXPECT_EQ(porta.feitos, 1);
    EXPECT_FALSE(g.detectado());
}

}  // namespace
