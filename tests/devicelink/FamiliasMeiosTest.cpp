// Identification and clock of each protocol family on every carrier of the link: the
// fake CP2110 bridge, a pty pair, ModBus TCP, RTU over TCP and the fake active server.
// Also: a window closed during an exchange leaves no port open, on each carrier.
#include "LinkFixture.h"
#include "Globais.h"
#include "PortasSeriais.h"
#include "Textos.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

namespace {

enum class Meio { Ponte, Pty, ModbusTcp, RtuTcp, ServAtivo };

std::string nomeMeio(Meio m)
{
    switch (m) {
    case Meio::Ponte: return "ponte";
    case Meio::Pty: return "pty";
    case Meio::ModbusTcp: return "modbus_tcp";
    case Meio::RtuTcp: return "rtu_sobre_tcp";
    case Meio::ServAtivo: return "servidor_ativo";
    }
    return {};
}

void PrintTo(Meio m, std::ostream* os) { *os << nomeMeio(m); }

bool serial(Meio m) { return m == Meio::Ponte || m == Meio::Pty; }

// Port 1 is the master's end of the pty pair.
struct PortaPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

class LinkMeios : public LinkTeste {
protected:
    // Puts the device behind the carrier and points the link at it (configured port).
    void preparaMeio(Meio m, DispositivoSimulado* d)
    {
        ContextoLink& l = link();
        l.servicos.texto = [](int n) { return TextoRes(n); };
        auto portas = std::make_shared<PortaPty>();
        l.servicos.portas = portas;
        switch (m) {
        case Meio::Ponte:
            hid->pontes.append({"CP-A", d, true});
            defineMeio(l, QStringLiteral("S"));
            definePortaSerial(l, 20);
            break;
        case Meio::Pty:
            par = std::make_unique<ParPty>();
            ASSERT_TRUE(par->pronto());
            portas->caminho = par->lado(0);
            simSerial = std::make_unique<SimuladorSerial>(d);
            ASSERT_TRUE(simSerial->abre(par->lado(1)));
            defineMeio(l, QStringLiteral("S"));
            definePortaSerial(l, 1);
            break;
        case Meio::ModbusTcp:
        case Meio::RtuTcp:
            simTcp = std::make_unique<SimuladorTcp>(d, m == Meio::RtuTcp ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
            ASSERT_TRUE(simTcp->escuta());
            usaTcp(link(), *simTcp, m == Meio::RtuTcp);
            break;
        case Meio::ServAtivo:
            servidor = std::make_unique<ServidorAtivoFalso>();
            servidor->dispositivo = d;
            ASSERT_TRUE(servidor->escuta());
            defineMeio(l, QStringLiteral("A"));
            defineServAtivo(l, "127.0.0.1", servidor->porta());
            l.servicos.equip = nullptr;  // the network id goes nowhere
            break;
        }
    }

    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> simSerial;
    std::unique_ptr<SimuladorTcp> simTcp;
    std::unique_ptr<ServidorAtivoFalso> servidor;
};

struct CasoFamilia {
    int familia;
    const char* ref;
    const char* serieCerta;
    const char* serieErrada;
    const char* versao;
};

void PrintTo(const CasoFamilia& c, std::ostream* os) { *os << "familia " << c.familia; }

const CasoFamilia kFamilias[] = {
    {0, "KM4300T", "123456", "654321", "1.23"},
    {1, "ABB", "1", "", ""},
    {2, "KRON", "305419896", "305419897", ""},
    {3, "KM8700R", "00070001", "00070002", "001203"},
};

const Meio kMeios[] = {Meio::Ponte, Meio::Pty, Meio::ModbusTcp, Meio::RtuTcp, Meio::ServAtivo};

class LinkFamilia : public LinkMeios, public ::testing::WithParamInterface<std::tuple<Meio, CasoFamilia>> {
protected:
    void SetUp() override
    {
        LinkMeios::SetUp();
        const auto& [meio, c] = GetParam();
        dev = std::make_unique<DispositivoSimulado>(c.familia, 1);
        preparaMeio(meio, dev.get());
        mudaSelecao(link(), [&](SelecaoLink& s) {
            s.tipoEquip = c.familia;
            s.ref = c.ref;
        });
    }
    Meio meio() const { return std::get<0>(GetParam()); }
    const CasoFamilia& caso() const { return std::get<1>(GetParam()); }
    // On the serial carriers the port is searched for, as with the setting "-1".
    void procuraSeSerial()
    {
        if (serial(meio()))
            definePortaSerial(link(), -1);
    }
    std::unique_ptr<DispositivoSimulado> dev;
};

TEST_P(LinkFamilia, IdentificaERecusaOutraSerie)
{
    const CasoFamilia& c = caso();
    mudaSelecao(link(), [&](SelecaoLink& s) { s.serie = c.serieCerta; });
    procuraSeSerial();
    ASSERT_TRUE(Conectar(link(), &janela, true)) << janela.Painel(PainelLink::Stat).toStdString();
    EXPECT_EQ(link().versao(), c.versao);
    EXPECT_EQ(janela.Painel(PainelLink::Stat), "Leitura da Identificação concluída.");
    // Identified again by the port the windows use: the same device, its version.
    const PortaDispositivo::Identificacao id = portaDoLink.identifica();
    EXPECT_TRUE(id.ok);
    if (c.familia == 0 || c.familia == 3) {
        EXPECT_EQ(id.versao, c.versao);
    }
    if (!*c.serieErrada)
        return;  // family 1 carries no serial
    mudaSelecao(link(), [&](SelecaoLink& s) { s.serie = c.serieErrada; });
    procuraSeSerial();  // the window reads the setting again before connecting
    EXPECT_FALSE(Conectar(link(), &janela, true));
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].texto.startsWith("Equipamento conectado não corresponde ao selecionado:\n\nREF: "));
    EXPECT_TRUE(mensagens[0].texto.contains(QStringLiteral("\nSÉRIE: "))) << mensagens[0].texto.toStdString();
    EXPECT_EQ(mensagens[0].titulo, "ERRO:");
    {
        // The same refusal for a user of the Spanish program: text and title both Spanish.
        mensagens.clear();
        modGeral::vgLingua = 30000;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        procuraSeSerial();
        EXPECT_FALSE(Conectar(link(), &janela, true));
        ASSERT_EQ(mensagens.size(), 1);
        EXPECT_TRUE(mensagens[0].texto.startsWith("El equipo conectado no corresponde al seleccionado:\n\nREF: "))
            << mensagens[0].texto.toStdString();
        // the serial's label as well: no Portuguese under the Spanish
        EXPECT_TRUE(mensagens[0].texto.contains("\nSERIE: ")) << mensagens[0].texto.toStdString();
        EXPECT_FALSE(mensagens[0].texto.contains(QStringLiteral("SÉRIE"))) << mensagens[0].texto.toStdString();
        EXPECT_EQ(mensagens[0].titulo, "ERROR:");
    }
    EXPECT_FALSE(portaDoLink.identifica().ok);
    if (c.familia != 0)
        return;  // only family 0 names its model
    mensagens.clear();
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.serie = c.serieCerta;
        s.ref = "KM9999X";
    });
    procuraSeSerial();
    EXPECT_FALSE(Conectar(link(), &janela, true));
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].texto.contains("REF: KM4300T")) << mensagens[0].texto.toStdString();
}

TEST_P(LinkFamilia, ExcecaoNaoPassaPorIdentificacao)
{
    mudaSelecao(link(), [&](SelecaoLink& s) { s.serie = caso().serieCerta; });
    dev->falhas.excecaoPadrao = 1;
    EXPECT_FALSE(Conectar(link(), &janela, false));
}

TEST_P(LinkFamilia, LeEAcertaORelogio)
{
    mudaSelecao(link(), [&](SelecaoLink& s) { s.serie = caso().serieCerta; });
    ASSERT_TRUE(Conectar(link(), &janela, false));
    dev->defineRelogio(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
    ASSERT_TRUE(LeRelogio(link(), &janela));
    const QDateTime lido = DataHoraDoEquipamento(link().dataHoraEquip());
    EXPECT_LE(std::abs(lido.secsTo(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)))), 1) << link().dataHoraEquip().toStdString();
    // From 30 January to 29 February: a register-by-register write must never pass
    // through 29 February of a common year or 31 of a short month.
    dev->defineRelogio(QDateTime(QDate(2023, 1, 31), QTime(8, 0, 0)));
    const QDateTime alvo(QDate(2024, 2, 29), QTime(13, 30, 0));
    link().servicos.agora = [alvo] { return alvo; };
    ASSERT_TRUE(AcertaRelogio(link(), &janela)) << janela.Painel(PainelLink::Stat).toStdString();
    EXPECT_LE(std::abs(dev->relogio().secsTo(alvo.addSecs(1))), 2);
    EXPECT_EQ(janela.Painel(PainelLink::Stat), "Acerto do Relógio concluído.");
}

INSTANTIATE_TEST_SUITE_P(Familias, LinkFamilia, ::testing::Combine(::testing::ValuesIn(kMeios), ::testing::ValuesIn(kFamilias)),
                         [](const auto& i) {
                             return nomeMeio(std::get<0>(i.param)) + "_familia"
                                 + std::to_string(std::get<1>(i.param).familia);
                         });

class LinkCadaMeio : public LinkMeios, public ::testing::WithParamInterface<Meio> {};
// The carriers that reach the device without the active server's session.
class LinkMeioDireto : public LinkMeios, public ::testing::WithParamInterface<Meio> {};

TEST_P(LinkCadaMeio, FecharAJanelaDuranteATrocaNaoDeixaPortaAbertaETerminaNumaSondagem)
{
    DispositivoSimulado dev(0, 1);
    preparaMeio(GetParam(), &dev);
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.ref = "KM4300T";
        s.serie = "123456";
    });
    ASSERT_TRUE(Conectar(link(), &janela, false));
    dev.falhas.silencio = true;
    // The window's close runs inside the exchange's event loop: it sets the stop
    // request and closes the link.
    QElapsedTimer t;
    QTimer::singleShot(300, [&t, this] {
        t.start();
        link().defineAbortar(true);
        FechaPorta(link());
    });
    const RespostaModBus r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.texto(), "-1");
    ASSERT_TRUE(t.isValid());
    EXPECT_LT(t.elapsed(), 200);  // one poll, plus the bridge's short read
    EXPECT_EQ(r.codigoErro, 0);
    EXPECT_FALSE(link().Serial().aberto());
    EXPECT_EQ(hid->abertos, 0);
    if (GetParam() == Meio::ServAtivo) {
        EXPECT_TRUE(link().socketsFechados());
    }
}

TEST_P(LinkCadaMeio, TransacaoSensivelNaoDeixaValoresNoLog)
{
    DispositivoSimulado dev(0, 1);
    preparaMeio(GetParam(), &dev);
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.ref = "KM4300T";
        s.serie = "123456";
    });
    if (GetParam() == Meio::Ponte) {
        link().defineUsaPonte(true);
        link().definePonte("CP-A");
    } else if (GetParam() == Meio::Pty) {
        ASSERT_TRUE(AbrePorta(link()));
    }
    dev.holding[50] = 0x5345;
    EXPECT_EQ(portaDoLink.troca(PedidoModBus{1, 16, 40, 2, {0x4142, 0x4344}}, true).texto(), "OK");
    EXPECT_EQ(dev.holding.value(41), 0x4344);
    EXPECT_EQ(portaDoLink.troca(PedidoModBus{1, 3, 50, 1, {}}, true).dados, hex("53 45"));
    const QString todo = linhasLog().join('\n');
    EXPECT_TRUE(todo.contains("Snd: ")) << todo.toStdString();
    EXPECT_TRUE(todo.contains("Rcv: ")) << todo.toStdString();
    for (const char* segredo : {"41 42", "43 44", "53 45"})
        EXPECT_FALSE(todo.contains(segredo)) << segredo << "\n" << todo.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Meios, LinkCadaMeio, ::testing::ValuesIn(kMeios),
                         [](const auto& i) { return nomeMeio(i.param); });

// An answer that never completes is masked too: it has no CRC to keep in clear.
TEST_P(LinkMeioDireto, LeituraSensivelIncompletaNaoDeixaValoresNoLog)
{
    DispositivoSimulado dev(0, 1);
    preparaMeio(GetParam(), &dev);
    if (GetParam() == Meio::Ponte) {
        link().defineUsaPonte(true);
        link().definePonte("CP-A");
    } else if (GetParam() == Meio::Pty) {
        ASSERT_TRUE(AbrePorta(link()));
    }
    dev.holding[50] = 0x5AA5;
    dev.holding[51] = 0xC33C;
    dev.falhas.cortaFinal = 3;  // the CRC (or the last byte of a TCP frame) and more
    limpaLog();
    {
        const ModoTrocaNoEscopo quieto(portaDoLink, {.silencioso = true});
        EXPECT_TRUE(portaDoLink.troca(PedidoModBus{1, 3, 50, 2, {}}, true).falhou());
    }
    QStringList recebidos = linhasLog().filter("Rcv: ");
    ASSERT_FALSE(recebidos.isEmpty());
    for (const QString& linha : recebidos)
        for (const char* segredo : {"5A", "A5", "C3"})
            EXPECT_FALSE(linha.split(' ').contains(segredo)) << segredo << " in " << linha.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Meios, LinkMeioDireto,
                         ::testing::Values(Meio::Ponte, Meio::Pty, Meio::ModbusTcp, Meio::RtuTcp),
                         [](const auto& i) { return nomeMeio(i.param); });

} // namespace
