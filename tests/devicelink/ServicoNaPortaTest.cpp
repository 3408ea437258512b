// The serial port the collector service holds is never opened by the link: the opening of
// the kept port, the search ("Automático") and the panel's plain opening leave it alone,
// and a connection says that the service is collecting on it, in the user's language. A
// port another program holds is named as held by that program; a lock left by a process
// that ended is no hold, and the port opens as before. The port lists name a held port as
// held, never as gone.
#include "LinkFixture.h"
#include "ColetorFalso.h"
#include "Globais.h"
#include "PortasSeriais.h"
#include "Textos.h"

#include <QFile>
#include <QProcess>

#include <memory>

namespace {

enum class QuemSegura { Servico, OutroPrograma, ServicoQueAcabou, Ninguem };

struct CasoPortaServico {
    const char* nome;
    QuemSegura quem;
};
void PrintTo(const CasoPortaServico& c, std::ostream* os) { *os << c.nome; }

class ServicoNaPorta : public LinkTeste, public ::testing::WithParamInterface<CasoPortaServico> {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(par.pronto());
        ASSERT_TRUE(sim.abre(par.lado(1)));
        ContextoLink& l = link();
        l.servicos.portas = portas;
        l.servicos.texto = [](int n) { return TextoRes(n); };
        portas->lista = [this] { return QList<PortaSistema>{{QStringLiteral("ttyUSB0"), par.lado(0), {}, {}}}; };
        defineMeio(l, QStringLiteral("S"));
        mudaSelecao(l, [&](SelecaoLink& s) {
            s.ref = "KM4300T";
            s.serie = "123456";
        });
    }
    void TearDown() override
    {
        LinkTeste::TearDown();
        modGeral::vgLingua = 0;
    }
    // Who holds the device's port while the returned object lives.
    std::shared_ptr<void> segura(QuemSegura quem)
    {
        switch (quem) {
        case QuemSegura::Servico:
        case QuemSegura::OutroPrograma: {
            auto p = std::make_shared<ColetorFalso>(
                par.lado(0), quem == QuemSegura::Servico ? QStringLiteral("quelmar-coletor") : QStringLiteral("minicom"));
            EXPECT_TRUE(p->aberta());
            // where the port's own lock is, as the lock left by a service that ended
            EXPECT_TRUE(QFile::exists(ColetorFalso::ArquivoTrava(par.lado(0)))) << ColetorFalso::ArquivoTrava(par.lado(0)).toStdString();
            return p;
        }
        case QuemSegura::ServicoQueAcabou: {
            std::shared_ptr<void> t = ColetorFalso::TravaDeServicoQueAcabou(par.lado(0));
            EXPECT_TRUE(t);
            return t;
        }
        case QuemSegura::Ninguem:
            break;
        }
        return {};
    }

    ParPty par;
    DispositivoSimulado dev{0, 1};
    SimuladorSerial sim{&dev};
    std::shared_ptr<PortasDoTeste> portas = std::make_shared<PortasDoTeste>();
};

// Each way the link opens a serial port for a window, in either language.
TEST_P(ServicoNaPorta, OLinkNaoAbreAPortaDoServicoEDizPorque)
{
    const CasoPortaServico caso = GetParam();
    const std::shared_ptr<void> quem = segura(caso.quem);
    if (HasFailure())
        return;
    const bool livre = caso.quem == QuemSegura::ServicoQueAcabou || caso.quem == QuemSegura::Ninguem;
    struct Caminho {
        const char* nome;
        int portaSerial;  // the port kept: its number, or -1 for "Automático"
    };
    for (const Caminho& c : {Caminho{"porta guardada", 1}, Caminho{"procura", -1}}) {
        for (int lingua : {0, 30000}) {
            SCOPED_TRACE(std::string(c.nome) + (lingua ? " es" : " pt"));
            modGeral::vgLingua = lingua;
            definePortaSerial(link(), c.portaSerial);
            mensagens.clear();
            const int pedidos = dev.pedidos;
            const bool conectou = Conectar(link(), &janela, true);
            EXPECT_EQ(conectou, livre);
            if (livre) {
                EXPECT_TRUE(mensagens.isEmpty()) << mensagens.first().texto.toStdString();
                EXPECT_GT(dev.pedidos, pedidos);
                FechaPorta(link());
                continue;
            }
            EXPECT_FALSE(link().Serial().aberto());
            EXPECT_EQ(dev.pedidos, pedidos);
            ASSERT_EQ(mensagens.size(), 1);
            if (caso.quem == QuemSegura::Servico) {
                const QString esperado = TextoRes(20870).arg(par.lado(0));
                EXPECT_TRUE(esperado.contains(lingua ? QStringLiteral("servicio") : QStringLiteral("serviço")));
                EXPECT_EQ(mensagens.first().texto, esperado);
                EXPECT_EQ(mensagens.first().titulo, TextoRes(44));
                EXPECT_EQ(mensagens.first().icone, int(kIconeExclamacao));
                EXPECT_EQ(janela.Painel(PainelLink::Stat), esperado);
            } else {
                const QString esperado = TextoRes(22767).arg(par.lado(0), QStringLiteral("minicom"));
                EXPECT_TRUE(esperado.contains(lingua ? QStringLiteral("otro programa") : QStringLiteral("outro programa")));
                EXPECT_EQ(mensagens.first().texto, esperado);
                EXPECT_EQ(mensagens.first().icone, int(kIconeExclamacao));
                EXPECT_EQ(janela.Painel(PainelLink::Stat), esperado);
            }
        }
    }
    // The panels' plain opening of the kept port.
    definePortaSerial(link(), 1);
    EXPECT_EQ(AbrePorta(link()), livre);
    EXPECT_EQ(link().Serial().portaDoServico(), caso.quem == QuemSegura::Servico ? par.lado(0) : QString());
    FechaPorta(link());
}

// The port lists: the held port's row says who holds it; the port kept by the settings
// that the list leaves out is named by its path and its holder, not as "(ausente)".
TEST_P(ServicoNaPorta, AsListasNomeiamAPortaSeguradaComoSegurada)
{
    const CasoPortaServico caso = GetParam();
    const std::shared_ptr<void> quem = segura(caso.quem);
    if (HasFailure())
        return;
    const int uso = caso.quem == QuemSegura::Servico ? 22765 : caso.quem == QuemSegura::OutroPrograma ? 22766 : 0;
    for (int lingua : {0, 30000}) {
        SCOPED_TRACE(lingua ? "es" : "pt");
        modGeral::vgLingua = lingua;
        const PortaSistema p{QStringLiteral("ttyUSB0"), par.lado(0), {}, {}};
        const QString rotulo = RotuloPorta(1, p);
        const QString sufixo = uso ? QStringLiteral(" (") + TextoRes(uso) + QLatin1Char(')') : QString();
        EXPECT_EQ(rotulo, QStringLiteral("COM1 \u2014 ") + par.lado(0) + sufixo);
        // Kept by its path, not among the machine's ports now.
        const ListaPortas lista(QList<PortaSistema>{{QStringLiteral("ttyS0"), QStringLiteral("/nao/existe/ttyS0"), {}, {}}});
        const QList<OpcaoPorta> opcoes = lista.opcoes(ListaPortas::SoPortas, {2, par.lado(0)});
        ASSERT_EQ(opcoes.size(), 2);
        EXPECT_EQ(opcoes.at(1).texto, QStringLiteral("COM2 \u2014 ") + par.lado(0) + sufixo);
        EXPECT_FALSE(opcoes.at(1).texto.contains(TextoRes(21424)));
    }
}

INSTANTIATE_TEST_SUITE_P(Quem, ServicoNaPorta,
                         ::testing::Values(CasoPortaServico{"Servico", QuemSegura::Servico},
                                           CasoPortaServico{"OutroPrograma", QuemSegura::OutroPrograma},
                                           CasoPortaServico{"ServicoQueAcabou", QuemSegura::ServicoQueAcabou},
                                           CasoPortaServico{"Ninguem", QuemSegura::Ninguem}),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
