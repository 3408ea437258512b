// A device that answers later than the link waits for it (1.5 and 2.5 times the wait),
// over a pty pair or a bridge: an answer that comes late is never taken for another
// request's, whether the device answers each try on its own time (the simulator) or one
// request after the other (libmodbus); and a collection of such a device stores each
// block of records at its own address, once.
#include "BancoTeste.h"
#include "Banco.h"
#include "ColetaModBus.h"
#include "ConsultasTeste.h"
#include "LinkFixture.h"
#include "MedidorConsumo.h"
#include "RelogioFixo.h"
#include "ServidorLibModbus.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>
#include <cmath>

namespace {

// The wait of the link's serial line and bridge.
constexpr std::chrono::milliseconds kEsperaLinha{2000};

std::chrono::milliseconds Atraso(double vezes)
{
    return std::chrono::milliseconds(std::lround(vezes * double(kEsperaLinha.count())));
}

struct PortaDoPar : CatalogoPortas {
    QString caminho;
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

// The link on serial port 1, the master's end of a pty pair.
class NaLinha : public LinkTeste {
protected:
    void ligaAoPar()
    {
        ASSERT_TRUE(par.pronto());
        auto portas = std::make_shared<PortaDoPar>();
        portas->caminho = par.lado(0);
        link().servicos.portas = portas;
        defineMeio(link(), QStringLiteral("S"));
        definePortaSerial(link(), 1);
        ASSERT_TRUE(AbrePorta(link()));
    }
    ParPty par;
};

// Who answers on the line: the simulator (each answer on its own timer), libmodbus (one
// request at a time), or the simulator behind a bridge.
enum class Par { Simulador, LibModbus, Ponte };

struct CasoAtraso {
    const char* nome;
    Par par;
    double vezes;  // the delay of every answer, in waits
    // Every read gets its answer. libmodbus serves one request after the other: its queue
    // of tries keeps answering the reads before, whose answers may then come in a later
    // read's tries, and a read gets its own registers or fails as late. So does a device
    // 2.5 waits late on every answer: a copy of an earlier read's answer that nobody took
    // may stand on the line when a read's own answer comes.
    bool todasRespondidas = true;
};
void PrintTo(const CasoAtraso& c, std::ostream* os) { *os << c.nome; }

class LinkAtrasado : public NaLinha, public ::testing::WithParamInterface<CasoAtraso> {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        const CasoAtraso& c = GetParam();
        ContextoLink& l = link();
        mudaSelecao(l, [&](SelecaoLink& s) { s.tipoEquip = 3; });  // the standard layout, which libmodbus speaks
        dev.familia = 3;
        for (int r = 0; r < 100; ++r)
            dev.holding[r] = quint16(0x1000 + r);  // what libmodbus holds
        dev.falhas.atrasoMs = int(Atraso(c.vezes).count());
        switch (c.par) {
        case Par::Ponte:
            hid->pontes.append({QStringLiteral("CP-A"), &dev, true});
            defineMeio(l, QStringLiteral("S"));
            definePortaSerial(l, 20);
            l.defineUsaPonte(true);
            l.definePonte(QStringLiteral("CP-A"));
            return;
        case Par::Simulador:
            sim = std::make_unique<SimuladorSerial>(&dev);
            ASSERT_TRUE(sim->abre(par.lado(1)));
            break;
        case Par::LibModbus: {
            modbus_t* ctx = modbus_new_rtu(par.lado(1).toLocal8Bit().constData(), 19200, 'N', 8, 1);
            ASSERT_NE(ctx, nullptr);
            modbus_set_slave(ctx, 1);
            ASSERT_EQ(modbus_connect(ctx), 0);
            libmodbus = std::make_unique<ServidorLibModbus>(ctx, Atraso(c.vezes));
            libmodbus->inicia(false);
            break;
        }
        }
        ligaAoPar();
    }
    void TearDown() override
    {
        LinkTeste::TearDown();
        libmodbus.reset();
        sim.reset();
    }

    DispositivoSimulado dev{3, 1};
    std::unique_ptr<SimuladorSerial> sim;
    std::unique_ptr<ServidorLibModbus> libmodbus;
};

// Reads of one shape at the next addresses, as the on-line, panel and programming windows
// make them through the program's port: each answer holds the registers asked.
TEST_P(LinkAtrasado, CadaLeituraRecebeOsSeusRegistros)
{
    for (int inicio : {1, 3, 5}) {
        SCOPED_TRACE(inicio);
        const RespostaModBus r = pede(1, 3, inicio, 2);
        if (!GetParam().todasRespondidas && r.falhou()) {
            EXPECT_EQ(r.codigoErro, int(kErroRespostaAtrasada));
            continue;
        }
        ASSERT_EQ(r.estado, RespostaModBus::Dados) << r.codigoErro << " " << r.textoErro.toStdString();
        QByteArray esperado;
        for (int reg : {inicio, inicio + 1})
            esperado += char(0x10) + QByteArray(1, char(reg));
        EXPECT_EQ(r.dados.toHex(' ').toStdString(), esperado.toHex(' ').toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pares, LinkAtrasado,
    ::testing::Values(CasoAtraso{"simulador_1_5", Par::Simulador, 1.5}, CasoAtraso{"simulador_2_5", Par::Simulador, 2.5, false},
                      CasoAtraso{"libmodbus_1_5", Par::LibModbus, 1.5, false}, CasoAtraso{"libmodbus_2_5", Par::LibModbus, 2.5, false},
                      CasoAtraso{"ponte_1_5", Par::Ponte, 1.5}, CasoAtraso{"ponte_2_5", Par::Ponte, 2.5, false}),
    [](const auto& i) { return std::string(i.param.nome); });

// A device that never answers one request: the next, different one of the same shape goes
// out once the late answer the first might still give can no longer come (any answer of the
// shape could be it), and a stop meanwhile ends it at once, sending nothing.
class LinhaMuda : public NaLinha {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(sim.abre(par.lado(1)));
        ligaAoPar();
        dev.holding[3] = 0x0303;
        dev.falhas.silencio = true;
        dev.falhas.quais = [](const QByteArray& pdu) { return PalavraBE(pdu.mid(2), 1) == 1; };
        dev.extensao = [this](const QByteArray& pdu) -> std::optional<QByteArray> {
            if (PalavraBE(pdu.mid(2), 1) == 3)
                chegadaMs = MonotonicoMs();
            return std::nullopt;
        };
    }
    DispositivoSimulado dev{0, 1};
    SimuladorSerial sim{&dev};
    qint64 chegadaMs = -1;
};

TEST_F(LinhaMuda, OutroPedidoEsperaAJanelaDeResposta)
{
    EXPECT_EQ(pede(1, 3, 1, 1).codigoErro, int(kErroSemResposta));
    const qint64 fim = MonotonicoMs();
    EXPECT_EQ(pede(1, 3, 3, 1).dados, hex("03 03"));
    ASSERT_GE(chegadaMs, 0);
    // Any answer of the shape may be the silent request's until the horizon of its last
    // try, which went out a wait before it ended: the other request goes out then.
    const qint64 horizonte = (RegraResposta::kHorizonteEsperas - 1) * kEsperaLinha.count();
    EXPECT_GE(chegadaMs - fim, horizonte - 500);
    EXPECT_LE(chegadaMs - fim, horizonte + 500);
}

TEST_F(LinhaMuda, ParadaDuranteAEsperaNaoEnviaNada)
{
    EXPECT_EQ(pede(1, 3, 1, 1).codigoErro, int(kErroSemResposta));
    const int vistos = dev.pedidos;
    QTimer::singleShot(50, [this] { link().defineAbortar(true); });
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(pede(1, 3, 3, 1).falhou());
    EXPECT_LT(t.elapsed(), kEsperaLinha.count());
    EXPECT_EQ(dev.pedidos, vistos);
}

// --- the collection ---------------------------------------------------------------------

const QDateTime kAgora(QDate(2024, 6, 1), QTime(12, 0));
const QDateTime kInicio(QDate(2024, 1, 1), QTime(0, 0));
constexpr qint32 kCodEquip = 7;
// The meter's rings: measurements 0 … 27 (four blocks of a request), occurrences
// 200 … 230, harmonic waveforms 300 … 320.
constexpr int kMedidasEI = 0, kMedidasQR = 27;

Coleta::EquipColeta Equip()
{
    return {.codigo = kCodEquip, .ref = QStringLiteral("KM8530R"), .serie = QStringLiteral("00123D"),
            .versao = QStringLiteral("2.30")};
}

Coleta::DetEquipColeta Det()
{
    return {.grandEI = kMedidasEI, .grandQR = kMedidasQR, .ocorreEI = 200, .ocorreQR = 30, .chEI = 300, .chQR = 20,
            .chTR = 16, .eveStart = QStringLiteral("26"), .eveEnd = QStringLiteral("27")};
}

class ColetaAtrasada : public NaLinha, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        ASSERT_TRUE(sim.abre(par.lado(1)));
        ligaAoPar();
    }

    BancoTeste banco;
    RelogioFixo relogio{kAgora, true};
    MedidorConsumo medidor{kInicio, kMedidasEI, 200, 300};
    SimuladorSerial sim{&medidor.dev};
};

// The measurement ring's blocks are read in runs of one size: with every answer to them
// late, each block is stored at its own address and none twice.
TEST_P(ColetaAtrasada, CadaBlocoNoSeuEndereco)
{
    medidor.mem.defineMedidas(kMedidasEI, kMedidasQR);
    medidor.grava(24);
    FalhasSimulador& f = medidor.dev.falhas;
    f.atrasoMs = int(Atraso(GetParam()).count());
    f.quais = [](const QByteArray& pdu) {
        const int inicio = PalavraBE(pdu.mid(2), 1);
        return quint8(pdu[1]) == 4 && inicio >= kMedidasEI && inicio <= kMedidasEI + kMedidasQR;
    };
    Coleta::OpcoesColeta o;
    o.coletar = 1;
    Coleta::ColetaModBus run(modData::vgConexao(), portaDoLink, Equip(), Det(), o, [] { return kAgora; });
    const Coleta::ResultadoColeta r = run.executa();
    ASSERT_EQ(r.estado, Coleta::ResultadoColeta::Concluida) << r.motivo.toStdString();
    // Blocks of more than one record, several of one size, were read.
    QMap<int, int> tamanhos;
    for (const auto& l : medidor.mem.leituras)
        if (l.first <= kMedidasEI + kMedidasQR)
            ++tamanhos[l.second / 16];
    ASSERT_TRUE(std::any_of(tamanhos.keyBegin(), tamanhos.keyEnd(), [&](int n) { return n > 1 && tamanhos[n] > 1; }))
        << tamanhos.size();
    const QSet<QDateTime> guardadas =
        Datas(modData::vgConexao(), QStringLiteral("SELECT DATA FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=%1").arg(kCodEquip));
    EXPECT_EQ(guardadas, medidor.instantes(AreaMemoria::Medidas, kMedidasEI, kMedidasQR));
    EXPECT_EQ(Conta(modData::vgConexao(),
                    QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=%1").arg(kCodEquip)),
              guardadas.size());
}

INSTANTIATE_TEST_SUITE_P(Atrasos, ColetaAtrasada, ::testing::Values(1.5, 2.5),
                         [](const auto& i) { return i.param == 1.5 ? std::string("1_5") : std::string("2_5"); });

}  // namespace
