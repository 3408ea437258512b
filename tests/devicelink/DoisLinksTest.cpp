// Two device links in one process, each with its own peer on 127.0.0.1: one a ModBus TCP
// device, the other a device behind an RTU-over-TCP converter. What one link is told or
// does (a stop, the framing over TCP, the device it points at, a reset) is its own: the
// other keeps its state and goes on talking to its device in its own framing.
#include "LinkFixture.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace {

// One link of the test, the program's port over it, and the device it talks to.
struct Enlace {
    Enlace(const QString& serie, bool rtu, const QString& pastaLogs)
    {
        dev.serie = serie;
        dev.holding[100] = rtu ? 0x0222 : 0x0111;
        sim = std::make_unique<SimuladorTcp>(&dev, rtu ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
        ContextoLink& l = *link;
        l.servicos.pastaLogs = [pastaLogs] { return pastaLogs; };
        l.servicos.separadorDecimal = [] { return QLatin1Char(','); };
        l.servicos.mensagem = [this](const QString& t, const QString&, int) { mensagens.append(t); };
        l.servicos.bip = [] {};
        l.servicos.hid = std::make_shared<BackendHidFalso>();
        // Each link as the settings and a device window tell it: its framing over TCP, the
        // serial port of its settings, the device it drives.
        l.defineComunicacao({.portaSerial = rtu ? 3 : 4, .idPortaSerial = {}, .tcpDireto = rtu});
    }
    bool escuta()
    {
        if (!sim->escuta())
            return false;
        SelecaoLink s;
        s.ref = dev.modelo;
        s.serie = dev.serie;
        s.codigo = dev.serie.toInt();
        s.meio = QStringLiteral("T");
        s.ender = 1;
        s.tipoEquip = 0;
        s.velocidade = 3;
        s.ip = QStringLiteral("127.0.0.1");
        s.porta = sim->porta();
        porta.defineSelecao(s);
        return true;
    }
    // The device identified as the one selected, and a register read back: the link
    // reaches its device in its framing.
    bool fala()
    {
        const int antes = dev.pedidos;
        const bool identificado = porta.identifica().ok;
        const RespostaModBus r = porta.troca(PedidoModBus{1, 3, 100, 1, {}}, false);
        return identificado && r.estado == RespostaModBus::Dados && r.dados == hex(dev.holding[100] == 0x0222 ? "02 22" : "01 11")
               && dev.pedidos >= antes + 2;
    }
    // What the link holds that another link might change.
    struct Estado {
        SelecaoLink selecao;
        bool tcpDireto = false;
        int portaSerial = 0;
        bool parar = false;
        bool operator==(const Estado& o) const
        {
            const SelecaoLink& a = selecao;
            const SelecaoLink& b = o.selecao;
            return a.ref == b.ref && a.serie == b.serie && a.codigo == b.codigo && a.meio == b.meio
                   && a.ender == b.ender && a.tipoEquip == b.tipoEquip && a.velocidade == b.velocidade
                   && a.ip == b.ip && a.porta == b.porta && tcpDireto == o.tcpDireto
                   && portaSerial == o.portaSerial && parar == o.parar;
        }
    };
    Estado estado() const
    {
        return {porta.selecao(), link->tcpDireto(), link->portaSerial(), porta.parar()};
    }

    std::shared_ptr<ContextoLink> link = std::make_shared<ContextoLink>();
    JanelaLinkMemoria janela;
    PortaLink porta{link, &janela};
    DispositivoSimulado dev{0, 1};
    std::unique_ptr<SimuladorTcp> sim;
    QStringList mensagens;
};

std::ostream& operator<<(std::ostream& os, const Enlace::Estado& e)
{
    return os << e.selecao.ref.toStdString() << ' ' << e.selecao.serie.toStdString() << " meio "
              << e.selecao.meio.toStdString() << ' ' << e.selecao.ip.toStdString() << ':' << e.selecao.porta
              << " rtu " << e.tcpDireto << " COM" << e.portaSerial << " parar " << e.parar;
}

// What is done to one link, and how it shows on that link (so that the case does test
// something).
struct Acao {
    const char* nome;
    std::function<void(Enlace&)> faz;
    std::function<bool(const Enlace&)> feita;
};

TEST(DoisLinks, OQueUmFazOuRecebeNaoMudaOOutro)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const Acao acoes[] = {
        {"parada", [](Enlace& e) { e.porta.defineParar(true); }, [](const Enlace& e) { return e.porta.parar(); }},
        {"modo",
         [](Enlace& e) {
             ComunicacaoLink c = e.link->comunicacao();
             c.tcpDireto = !c.tcpDireto;
             e.link->defineComunicacao(c);
         },
         // the ModBus TCP link now frames in RTU, the RTU one in ModBus TCP
         [](const Enlace& e) { return e.link->tcpDireto() == (e.dev.serie == QStringLiteral("111111")); }},
        {"selecao",
         [](Enlace& e) {
             SelecaoLink s = e.porta.selecao();
             s.ref = QStringLiteral("KM8700R");
             s.serie = QStringLiteral("999999");
             s.codigo = 999999;
             s.ip = QStringLiteral("127.0.0.2");
             s.porta = 1;
             e.porta.defineSelecao(s);
         },
         [](const Enlace& e) { return e.porta.selecao().serie == QStringLiteral("999999"); }},
        {"reinicia", [](Enlace& e) { e.link->reinicia(); },
         [](const Enlace& e) { return e.porta.selecao().serie.isEmpty() && e.link->portaSerial() == -1; }},
    };
    for (const Acao& a : acoes) {
        for (const int alvo : {0, 1}) {
            SCOPED_TRACE(std::string(a.nome) + (alvo == 0 ? " on the ModBus TCP link" : " on the RTU-over-TCP link"));
            Enlace modbusTcp(QStringLiteral("111111"), false, logs.path());
            Enlace rtuTcp(QStringLiteral("222222"), true, logs.path());
            ASSERT_TRUE(modbusTcp.escuta());
            ASSERT_TRUE(rtuTcp.escuta());
            ASSERT_TRUE(modbusTcp.fala());
            ASSERT_TRUE(rtuTcp.fala());
            Enlace& feito = alvo == 0 ? modbusTcp : rtuTcp;
            Enlace& outro = alvo == 0 ? rtuTcp : modbusTcp;
            const Enlace::Estado antes = outro.estado();

            a.faz(feito);
            ASSERT_TRUE(a.feita(feito));

            EXPECT_EQ(outro.estado(), antes);
            EXPECT_TRUE(outro.fala()) << outro.janela.Painel(PainelLink::Stat).toStdString();
            EXPECT_EQ(outro.estado(), antes);
            EXPECT_TRUE(outro.mensagens.isEmpty()) << outro.mensagens.join('|').toStdString();
            FechaPorta(*modbusTcp.link);
            FechaPorta(*rtuTcp.link);
        }
    }
}

} // namespace
