// A slow device over a pty whose answers go out on a schedule (late by a multiple of the
// wait, on every request, on the first try of each, on every third, at random; repeated;
// garbled; with noise on the line), run through the link's engine and through a
// collection of a measurement ring. Whatever the schedule: no read gives another
// request's data as its own, a collection stores each record once or says it did not,
// and no request waits past its bound. The waits are short (the engine's wait set by the
// test) so that the whole table runs in reasonable time.
#include "BancoTeste.h"
#include "Banco.h"
#include "ColetaModBus.h"
#include "ConsultasTeste.h"
#include "DispositivoFalso.h"
#include "Espera.h"
#include "MedidorConsumo.h"
#include "MotorModBus.h"
#include "PeerAgendado.h"
#include "Simuladores.h"

#include <QThread>
#include "Transporte.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

namespace linha_agendada {

// The engine's wait in these tests.
constexpr int kEspera = 150;
// A slow device: its answers come two thirds into the wait.
constexpr int kDispositivoLento = 100;

struct Agenda {
    enum Tipo { Pontual, Todas, PrimeiraTentativa, CadaTerceira, Aleatoria, Repete, Ruido, CrcRuim, Excecao, EcoAntes };
    Tipo tipo = Pontual;
    double vezes = 0;      // late answers: this many waits
    int dispositivoMs = 5; // the device's usual time
    int repeticaoMs = 0;   // Repete: the answer again this long after; EcoAntes: the one before
    int ruidoMs = 0;       // Ruido: a byte every this many ms
    bool devida = false;   // Ruido: a garbled answer first, so that one is owed
    // Every other block of registers reads zeros: reads of different registers get answers
    // of the same bytes, beside reads whose answers are their own.
    bool iguais = false;
    // The master's reading runs this long late after every fourth request it sends: what
    // came meanwhile is read at once, with one instant.
    int leituraAtrasadaMs = 0;
    // The master's thread is held this long right after a read of the port that found
    // nothing, once per try that has read something: what comes meanwhile waits in the port.
    int preempcaoMs = 0;
};

int Atraso(double vezes) { return int(vezes * kEspera); }

// The schedule of a case as the peer's plan. Late answers of CrcRuim carry a bad CRC; of
// Excecao an exception in place of the data.
PeerAgendado::Plano PlanoDe(const Agenda& a)
{
    auto vistos = std::make_shared<QSet<QByteArray>>();
    auto sorte = std::make_shared<QRandomGenerator>(80);
    auto anterior = std::make_shared<QByteArray>();
    return [a, vistos, sorte, anterior](int n, const QByteArray& quadro, const QByteArray& resposta) {
        QList<PeerAgendado::Envio> e;
        const int usual = a.dispositivoMs;
        const int tarde = Atraso(a.vezes);
        switch (a.tipo) {
        case Agenda::Pontual:
            e.append({usual, resposta});
            break;
        case Agenda::Todas:
            e.append({tarde, resposta});
            break;
        case Agenda::PrimeiraTentativa: {
            const bool primeira = !vistos->contains(quadro);
            vistos->insert(quadro);
            e.append({primeira ? tarde : usual, resposta});
            break;
        }
        case Agenda::CadaTerceira:
            e.append({n % 3 == 2 ? tarde : usual, resposta});
            break;
        case Agenda::Aleatoria:
            e.append({sorte->bounded(4) == 0 ? tarde : usual, resposta});
            break;
        case Agenda::Repete:
            e.append({usual, resposta});
            e.append({usual + a.repeticaoMs, resposta});
            break;
        case Agenda::EcoAntes:
            // A repeater gives the answer before again, a little before the device's time;
            // the device's own answer comes slowly, its head first and the rest well after.
            if (!anterior->isEmpty())
                e.append({a.repeticaoMs, *anterior});
            e.append({usual, resposta.left(3)});
            e.append({usual + 70, resposta.mid(3)});
            *anterior = resposta;
            break;
        case Agenda::Ruido:
            if (a.devida && n == 0) {
                QByteArray garbled = resposta;
                garbled[garbled.size() / 2] = char(garbled[garbled.size() / 2] ^ 0x11);
                e.append({usual, garbled.left(garbled.size() - 3)});
            } else {
                e.append({usual, resposta});
            }
            break;
        case Agenda::CrcRuim:
        case Agenda::Excecao: {
            if (n % 3 != 2) {
                e.append({usual, resposta});
                break;
            }
            QByteArray tardia = resposta;
            if (a.tipo == Agenda::CrcRuim) {
                tardia[tardia.size() - 1] = char(tardia[tardia.size() - 1] ^ 0x5A);
            } else {
                tardia = MontaRtu(QByteArray() + quadro[0] + char(quint8(quadro[1]) | 0x80) + char(6));
            }
            e.append({tarde, tardia});
            break;
        }
        }
        return e;
    };
}

struct CasoLinha {
    const char* nome;
    Agenda agenda;
};
void PrintTo(const CasoLinha& c, std::ostream* os) { *os << c.nome; }

// The master's serial port whose reading runs late now and then, as a loaded machine runs
// the engine's thread late: the bytes that came meanwhile stay in the port and are read
// all at once when the reading resumes (dropped with the port's input, as the port's own).
class LeituraAtrasada : public Transporte {
public:
    explicit LeituraAtrasada(Transporte& t) : t_(t) {}
    int atrasoMs = 0;  // after every fourth request sent
    int preempcaoMs = 0;  // after an empty read, once per try that has read something
    bool aberto() const override { return t_.aberto(); }
    void descartaEntrada() override
    {
        t_.descartaEntrada();
        retidos_.clear();
    }
    bool envia(const QByteArray& bytes) override
    {
        if (atrasoMs > 0 && ++enviados_ % 4 == 0)
            ate_ = MonotonicoMs() + atrasoMs;
        leuNaTentativa_ = preemptou_ = false;
        return t_.envia(bytes);
    }
    QByteArray leDisponivel(std::chrono::milliseconds espera) override
    {
        const QByteArray novo = t_.leDisponivel(espera);
        if (!novo.isEmpty()) {
            leuNaTentativa_ = true;
        } else if (preempcaoMs > 0 && leuNaTentativa_ && !preemptou_) {
            // The port was found empty; the thread then runs late before it goes on.
            preemptou_ = true;
            QThread::msleep(preempcaoMs);
        }
        retidos_ += novo;
        if (MonotonicoMs() < ate_)
            return {};
        return std::exchange(retidos_, QByteArray());
    }
    void fecha() override { t_.fecha(); }
    bool sinalizaChegada() const override { return false; }
    QString linha() const override { return t_.linha(); }

private:
    Transporte& t_;
    QByteArray retidos_;
    qint64 ate_ = 0;
    int enviados_ = 0;
    bool leuNaTentativa_ = false;
    bool preemptou_ = false;
};

// The master's end: the engine over the pty, with the test's wait.
class LinhaAgendada {
public:
    explicit LinhaAgendada(DispositivoSimulado* d, int leituraAtrasadaMs = 0, int preempcaoMs = 0)
        : peer(d), leitura(serial)
    {
        // A master's thread that runs late leaves the device answering: the peer then has a
        // thread of its own.
        pronto = par.pronto() && (preempcaoMs > 0 ? peer.abreNoSeuFio(par.lado(1)) : peer.abre(par.lado(1)))
                 && serial.abre(par.lado(0));
        leitura.atrasoMs = leituraAtrasadaMs;
        leitura.preempcaoMs = preempcaoMs;
        motor.defineTransporte(&leitura);
        motor.defineEnquadramento(&QuadroRtu());
        motor.ajustes.espera = std::chrono::milliseconds(kEspera);
        motor.ajustes.pausaAntes = std::chrono::milliseconds(0);
        motor.ajustes.pausaVirada = std::chrono::milliseconds(0);
        motor.texto = [](int n) { return QString::number(n); };
        motor.registra = [this](const QString& s) { peer.anota(QStringLiteral("mestre: ") + s); };
    }
    // Both ends, in the order things happened.
    std::string ambos() const { return peer.registro().join('\n').toStdString(); }

    ParPty par;
    PeerAgendado peer;
    TransporteSerial serial;
    LeituraAtrasada leitura;
    MotorModBus motor;
    bool pronto = false;
};

// The longest a request may take on any line: the line let go quiet of another request's
// answers (eight waits after its last try, and a repeat's three and a half waits), every
// try and every confirmation its wait, a late reading, with room for a loaded machine.
constexpr qint64 kLimitePedidoMs = (8 + 4 + 3 + 3) * kEspera + 700 + 1500;
// The requests a read may send: its tries and the confirmations of answers in doubt.
constexpr int kPedidosPorLeitura = 3 + 3;

class LinkAgendado : public ::testing::TestWithParam<CasoLinha> {};

// Reads of one shape at the next addresses, as the on-line and panel windows make them.
TEST_P(LinkAgendado, NenhumaLeituraTomaARespostaDeOutra)
{
    const Agenda& a = GetParam().agenda;
    DispositivoSimulado dev{3, 1};
    for (int r = 0; r < 64; ++r)
        dev.input[r] = a.iguais && (r / 2) % 3 != 1 ? 0 : quint16(0x4000 + r);
    LinhaAgendada l(&dev, a.leituraAtrasadaMs, a.preempcaoMs);
    ASSERT_TRUE(l.pronto);
    l.peer.plano = PlanoDe(a);
    if (a.tipo == Agenda::Ruido)
        l.peer.ruido(a.ruidoMs);
    int certas = 0, erradas = 0;
    QList<int> falhas;
    qint64 maisLongo = 0;
    for (int i = 0; i < 12; ++i) {
        const int inicio = 2 * (i % 6);
        QElapsedTimer t;
        t.start();
        const RespostaModBus r = l.motor.pedido(PedidoModBus{1, 4, inicio, 2, {}});
        maisLongo = std::max(maisLongo, t.elapsed());
        l.peer.anota(QStringLiteral("mestre: leitura %1 -> %2 %3").arg(inicio).arg(int(r.estado)).arg(r.codigoErro));
        if (r.estado != RespostaModBus::Dados) {
            falhas.append(r.codigoErro);
            continue;
        }
        QByteArray esperado;
        for (int reg : {inicio, inicio + 1})
            esperado += char(dev.input[reg] >> 8) + QByteArray(1, char(dev.input[reg] & 0xFF));
        (r.dados == esperado ? certas : erradas) += 1;
    }
    EXPECT_EQ(erradas, 0) << l.ambos();
    // Every failure names its cause; a device later than all the tries of a read on every
    // answer is never read, and says so.
    EXPECT_FALSE(falhas.contains(0)) << l.ambos();
    // (The first read has seen nothing late yet: it had no answer. A read whose doubts gave
    // it tries enough may get its own late answer.)
    if (a.tipo == Agenda::Todas && a.vezes > 3) {
        ASSERT_GE(falhas.size(), 1) << l.ambos();
        EXPECT_EQ(falhas.mid(1), QList<int>(falhas.size() - 1, int(kErroRespostaAtrasada))) << l.ambos();
    } else {
        EXPECT_GT(certas, 0) << l.ambos();
    }
    EXPECT_LE(maisLongo, kLimitePedidoMs) << l.ambos();
    EXPECT_LE(l.peer.pedidos(), 12 * kPedidosPorLeitura) << l.ambos();
}

// Late answers up to three waits on every answer, up to five on the first try of each
// request, on every third and at random, at 5 and 30 ms for the device's usual time;
// repeated answers; noise with and without an owed answer; late answers garbled or
// exceptions; reads of different registers answered with the same bytes, from a quick and
// a slow device, with and without a repeater; a repeat of the answer before coming just
// ahead of a slow answer that is still coming when the repeat's hold would end. Every answer later than three waits is a
// device that never answers in time: the collection's table has it, where the records'
// content is checked.
INSTANTIATE_TEST_SUITE_P(
    Agendas, LinkAgendado,
    ::testing::Values(
        CasoLinha{"pontual", {Agenda::Pontual}},
        CasoLinha{"todas_1_2", {Agenda::Todas, 1.2}}, CasoLinha{"todas_1_5", {Agenda::Todas, 1.5}},
        CasoLinha{"todas_2_5", {Agenda::Todas, 2.5}}, CasoLinha{"todas_3", {Agenda::Todas, 3.0}},
        CasoLinha{"primeira_1_5", {Agenda::PrimeiraTentativa, 1.5}},
        CasoLinha{"primeira_2_7", {Agenda::PrimeiraTentativa, 2.7}},
        CasoLinha{"primeira_4_lenta", {Agenda::PrimeiraTentativa, 4.0, 30}},
        CasoLinha{"primeira_5", {Agenda::PrimeiraTentativa, 5.0}},
        CasoLinha{"terceira_2_7", {Agenda::CadaTerceira, 2.7}},
        CasoLinha{"terceira_4_lenta", {Agenda::CadaTerceira, 4.0, 30}},
        CasoLinha{"aleatoria_2_5", {Agenda::Aleatoria, 2.5}},
        CasoLinha{"repete_5ms", {Agenda::Repete, 0, 5, 5}}, CasoLinha{"repete_30ms", {Agenda::Repete, 0, 30, 30}},
        CasoLinha{"repete_meia_espera", {Agenda::Repete, 0, 5, kEspera * 3 / 4}},
        CasoLinha{"ruido_10", {Agenda::Ruido, 0, 5, 0, 10}},
        CasoLinha{"ruido_100_devida", {Agenda::Ruido, 0, 5, 0, 100, true}},
        CasoLinha{"ruido_10_devida", {Agenda::Ruido, 0, 5, 0, 10, true}},
        CasoLinha{"crc_ruim_2_7", {Agenda::CrcRuim, 2.7}},
        CasoLinha{"excecao_2_7", {Agenda::Excecao, 2.7}},
        CasoLinha{"iguais_5ms", {Agenda::Pontual, 0, 5, 0, 0, false, true}},
        CasoLinha{"iguais_100ms", {Agenda::Pontual, 0, kDispositivoLento, 0, 0, false, true}},
        CasoLinha{"iguais_repete_5ms", {Agenda::Repete, 0, 5, 5, 0, false, true}},
        CasoLinha{"iguais_repete_50ms", {Agenda::Repete, 0, 5, 50, 0, false, true}},
        CasoLinha{"iguais_repete_meia_espera", {Agenda::Repete, 0, 5, kEspera * 3 / 4, 0, false, true}},
        CasoLinha{"iguais_100ms_repete_5ms", {Agenda::Repete, 0, kDispositivoLento, 5, 0, false, true}},
        CasoLinha{"iguais_100ms_repete_50ms", {Agenda::Repete, 0, kDispositivoLento, 50, 0, false, true}},
        CasoLinha{"iguais_100ms_repete_meia_espera",
                  {Agenda::Repete, 0, kDispositivoLento, kEspera * 3 / 4, 0, false, true}},
        CasoLinha{"eco_antes_de_resposta_lenta", {Agenda::EcoAntes, 0, 40, 30}},
        // The neighbourhood: late 3, 4 and 6 waits on every try, on the first try only and on
        // every third; repeats one, two and three waits later; late exceptions; device times
        // of 5, 100 and 400 ms; the master's reading late 50, 200 and 700 ms.
        CasoLinha{"todas_4", {.tipo = Agenda::Todas, .vezes = 4.0}},
        CasoLinha{"todas_6", {.tipo = Agenda::Todas, .vezes = 6.0}},
        CasoLinha{"todas_4_lenta", {.tipo = Agenda::Todas, .vezes = 4.0, .dispositivoMs = kDispositivoLento}},
        CasoLinha{"primeira_3", {.tipo = Agenda::PrimeiraTentativa, .vezes = 3.0}},
        CasoLinha{"primeira_4", {.tipo = Agenda::PrimeiraTentativa, .vezes = 4.0}},
        CasoLinha{"primeira_6", {.tipo = Agenda::PrimeiraTentativa, .vezes = 6.0}},
        CasoLinha{"terceira_3", {.tipo = Agenda::CadaTerceira, .vezes = 3.0}},
        CasoLinha{"terceira_6", {.tipo = Agenda::CadaTerceira, .vezes = 6.0}},
        CasoLinha{"repete_1_espera", {.tipo = Agenda::Repete, .repeticaoMs = kEspera}},
        CasoLinha{"repete_2_esperas", {.tipo = Agenda::Repete, .repeticaoMs = 2 * kEspera}},
        CasoLinha{"repete_3_esperas", {.tipo = Agenda::Repete, .repeticaoMs = 3 * kEspera}},
        CasoLinha{"repete_2_esperas_lenta",
                  {.tipo = Agenda::Repete, .dispositivoMs = kDispositivoLento, .repeticaoMs = 2 * kEspera}},
        CasoLinha{"iguais_repete_2_esperas", {.tipo = Agenda::Repete, .repeticaoMs = 2 * kEspera, .iguais = true}},
        CasoLinha{"excecao_1_5", {.tipo = Agenda::Excecao, .vezes = 1.5}},
        CasoLinha{"excecao_4", {.tipo = Agenda::Excecao, .vezes = 4.0}},
        CasoLinha{"excecao_2_7_lenta", {.tipo = Agenda::Excecao, .vezes = 2.7, .dispositivoMs = kDispositivoLento}},
        CasoLinha{"lenta_100ms", {.tipo = Agenda::Pontual, .dispositivoMs = kDispositivoLento}},
        CasoLinha{"lenta_400ms", {.tipo = Agenda::Pontual, .dispositivoMs = 400}},
        CasoLinha{"leitura_50", {.tipo = Agenda::Pontual, .leituraAtrasadaMs = 50}},
        CasoLinha{"leitura_200", {.tipo = Agenda::Pontual, .leituraAtrasadaMs = 200}},
        CasoLinha{"leitura_700", {.tipo = Agenda::Pontual, .leituraAtrasadaMs = 700}},
        CasoLinha{"leitura_200_iguais_repete_5ms",
                  {.tipo = Agenda::Repete, .repeticaoMs = 5, .iguais = true, .leituraAtrasadaMs = 200}},
        CasoLinha{"leitura_700_todas_1_5", {.tipo = Agenda::Todas, .vezes = 1.5, .leituraAtrasadaMs = 700}},
        CasoLinha{"leitura_200_excecao_2_7", {.tipo = Agenda::Excecao, .vezes = 2.7, .leituraAtrasadaMs = 200}},
        CasoLinha{"leitura_50_eco_antes_de_resposta_lenta",
                  {.tipo = Agenda::EcoAntes, .dispositivoMs = 40, .repeticaoMs = 30, .leituraAtrasadaMs = 50}},
        // The master's thread held after it found the port empty, once the try had read
        // a replay: the read's own answer comes meanwhile.
        CasoLinha{"preempcao_200_repete_2_esperas_lenta",
                  {.tipo = Agenda::Repete,
                   .dispositivoMs = kDispositivoLento,
                   .repeticaoMs = 2 * kEspera,
                   .preempcaoMs = 200}},
        CasoLinha{"preempcao_200_repete_1_espera",
                  {.tipo = Agenda::Repete, .repeticaoMs = kEspera, .preempcaoMs = 200}}),
    [](const auto& i) { return std::string(i.param.nome); });

// Reads of different registers that hold the same values (a block of zeros) answer with
// the same bytes, whether the device repeats its answers or not: each read takes its
// zeros.
TEST(LinkAgendadoIguais, RespostasIguaisDeLeiturasDiferentesSaoTomadas)
{
    for (const Agenda& a : {Agenda{Agenda::Pontual}, Agenda{Agenda::Pontual, 0, 30},
                            Agenda{Agenda::Repete, 0, 5, 5}, Agenda{Agenda::Repete, 0, 5, 30}}) {
        SCOPED_TRACE(int(a.tipo) * 1000 + a.dispositivoMs * 10 + a.repeticaoMs);
        DispositivoSimulado dev{3, 1};
        for (int r = 0; r < 64; ++r)
            dev.input[r] = 0;
        LinhaAgendada l(&dev);
        ASSERT_TRUE(l.pronto);
        l.peer.plano = PlanoDe(a);
        int certas = 0;
        QList<int> falhas;
        qint64 maisLongo = 0;
        for (int i = 0; i < 12; ++i) {
            QElapsedTimer t;
            t.start();
            const RespostaModBus r = l.motor.pedido(PedidoModBus{1, 4, 2 * (i % 6), 2, {}});
            maisLongo = std::max(maisLongo, t.elapsed());
            if (r.estado == RespostaModBus::Dados && r.dados == QByteArray(4, char(0)))
                ++certas;
            else
                falhas.append(r.codigoErro);
        }
        EXPECT_EQ(certas, 12) << l.ambos();
        EXPECT_TRUE(falhas.isEmpty()) << l.ambos();
        EXPECT_LE(l.peer.pedidos(), 12 * kPedidosPorLeitura) << l.ambos();
        EXPECT_LE(maisLongo, kLimitePedidoMs) << l.ambos();
    }
}

// A line that never goes quiet after a garbled answer (one answer owed that never comes):
// the next request goes out within the bound, and a read that got only noise says so.
TEST(LinhaRuidosa, OProximoPedidoSaiEAFalhaDizPorQue)
{
    DispositivoSimulado dev{3, 1};
    dev.input[0] = 0x0102;
    dev.input[2] = 0x0304;
    LinhaAgendada l(&dev);
    ASSERT_TRUE(l.pronto);
    bool mudo = false;
    l.peer.plano = [&mudo](int n, const QByteArray&, const QByteArray& resposta) {
        if (mudo)
            return QList<PeerAgendado::Envio>{};
        if (n == 0)
            return QList<PeerAgendado::Envio>{{5, resposta.left(4)}};
        return QList<PeerAgendado::Envio>{{5, resposta}};
    };
    l.peer.ruido(20);
    EXPECT_TRUE(l.motor.pedido(PedidoModBus{1, 4, 0, 1, {}}).estado == RespostaModBus::Dados) << l.ambos();
    QElapsedTimer t;
    t.start();
    const RespostaModBus r = l.motor.pedido(PedidoModBus{1, 4, 2, 1, {}});
    EXPECT_LE(t.elapsed(), kLimitePedidoMs);
    EXPECT_EQ(r.dados, QByteArray::fromHex("0304")) << l.ambos();
    mudo = true;
    const RespostaModBus falha = l.motor.pedido(PedidoModBus{1, 4, 0, 1, {}});
    EXPECT_TRUE(falha.falhou());
    EXPECT_EQ(falha.codigoErro, int(kErroRuidoNaLinha)) << l.ambos();
    EXPECT_GT(l.motor.ruido(), 0);
}

// A read that met only the late answers of an earlier request fails saying so; one that
// met nothing says there was no answer.
TEST(LinhaAtrasada, AFalhaDizQueARespostaVeioTarde)
{
    DispositivoSimulado dev{3, 1};
    dev.input[0] = 0x0102;
    LinhaAgendada l(&dev);
    ASSERT_TRUE(l.pronto);
    // The three tries of the first read are answered five waits late, nothing after them.
    l.peer.plano = [](int n, const QByteArray&, const QByteArray& resposta) {
        if (n < 3)
            return QList<PeerAgendado::Envio>{{Atraso(5.0), resposta}};
        return QList<PeerAgendado::Envio>{};
    };
    EXPECT_EQ(l.motor.pedido(PedidoModBus{1, 4, 0, 1, {}}).codigoErro, int(kErroSemResposta)) << l.ambos();
    const RespostaModBus r = l.motor.pedido(PedidoModBus{1, 4, 1, 1, {}});
    EXPECT_TRUE(r.falhou());
    EXPECT_EQ(r.codigoErro, int(kErroRespostaAtrasada)) << l.ambos();
    Pausa(std::chrono::milliseconds(8 * kEspera), {});
    EXPECT_EQ(l.motor.pedido(PedidoModBus{1, 4, 1, 1, {}}).codigoErro, int(kErroSemResposta)) << l.ambos();
}

// --- a collection of a ring over the same line --------------------------------------

const QDateTime kAgora(QDate(2024, 6, 1), QTime(12, 0));
const QDateTime kInicio(QDate(2024, 1, 1), QTime(0, 0));
constexpr qint32 kCodEquip = 8;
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

// The device port of the collection: every request through the engine on the pty.
class PortaMotor : public DispositivoFalso {
public:
    explicit PortaMotor(MotorModBus& m) : m_(m) {}
    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override
    {
        ++feitos;
        return m_.pedido(p, sensivel);
    }
    qint64 monotonicoMs() const override { return MonotonicoMs(); }

private:
    MotorModBus& m_;
};

class ColetaAgendada : public ::testing::TestWithParam<CasoLinha> {
protected:
    void SetUp() override { ASSERT_TRUE(banco.ok()) << banco.erro().toStdString(); }
    Coleta::ResultadoColeta coleta(MotorModBus& motor)
    {
        PortaMotor porta(motor);
        Coleta::OpcoesColeta o;
        o.coletar = 1;
        Coleta::ColetaModBus run(modData::vgConexao(), porta, Equip(), Det(), o, [] { return kAgora; });
        return run.executa();
    }
    QList<QDateTime> guardadas() const
    {
        QList<QDateTime> l;
        QSqlQuery q(modData::vgConexao());
        q.exec(QStringLiteral("SELECT DATA FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=%1").arg(kCodEquip));
        while (q.next())
            l.append(q.value(0).toDateTime());
        return l;
    }
    BancoTeste banco;
};

TEST_P(ColetaAgendada, CadaRegistroUmaVezOuAColetaDizQueNao)
{
    const Agenda& a = GetParam().agenda;
    MedidorConsumo medidor{kInicio, kMedidasEI, 200, 300};
    medidor.mem.defineMedidas(kMedidasEI, kMedidasQR);
    medidor.grava(24);
    const QSet<QDateTime> doDispositivo = medidor.instantes(AreaMemoria::Medidas, kMedidasEI, kMedidasQR);
    LinhaAgendada l(&medidor.dev, a.leituraAtrasadaMs);
    ASSERT_TRUE(l.pronto);
    l.peer.plano = PlanoDe(a);
    if (a.tipo == Agenda::Ruido)
        l.peer.ruido(a.ruidoMs);
    QElapsedTimer t;
    t.start();
    const Coleta::ResultadoColeta r = coleta(l.motor);
    const qint64 levou = t.elapsed();
    QList<QDateTime> lista = guardadas();
    QSet<QDateTime> conjunto(lista.begin(), lista.end());
    // Nothing stored twice, nothing the device does not hold.
    EXPECT_EQ(conjunto.size(), lista.size()) << l.ambos();
    EXPECT_TRUE(doDispositivo.contains(conjunto)) << l.ambos();
    if (r.estado == Coleta::ResultadoColeta::Concluida) {
        EXPECT_EQ(conjunto, doDispositivo) << l.ambos();
    } else {
        // It says so, with why, and the next run on a sound line picks up where the stored
        // records end.
        EXPECT_EQ(r.estado, Coleta::ResultadoColeta::Falhou) << l.ambos();
        EXPECT_FALSE(r.motivo.isEmpty());
        EXPECT_NE(r.codigoErro, 0);
        l.peer.ruido(0);
        l.peer.plano = PlanoDe(Agenda{});
        l.leitura.atrasoMs = 0;
        Pausa(std::chrono::milliseconds(8 * kEspera), {});
        const Coleta::ResultadoColeta outra = coleta(l.motor);
        EXPECT_EQ(outra.estado, Coleta::ResultadoColeta::Concluida) << outra.motivo.toStdString();
        lista = guardadas();
        conjunto = QSet<QDateTime>(lista.begin(), lista.end());
        EXPECT_EQ(conjunto.size(), lista.size());
        EXPECT_EQ(conjunto, doDispositivo);
    }
    // The run ends within the silence limit and the bound of its requests.
    EXPECT_LT(levou, Coleta::kSilencioMaximoMs);
}

// A block of the ring always answered with records of the block before it (an answer past
// every time the link can wait for, or a gateway that mixes up its answers): the block is
// never stored, the run says it did not finish and why, and the next run on a sound line
// stores the rest, each record once.
TEST_F(ColetaAgendada, BlocoQueNaoCabeNuncaEGuardadoEAColetaDizQueNaoTerminou)
{
    MedidorConsumo medidor{kInicio, kMedidasEI, 200, 300};
    medidor.mem.defineMedidas(kMedidasEI, kMedidasQR);
    medidor.grava(24);
    const QSet<QDateTime> doDispositivo = medidor.instantes(AreaMemoria::Medidas, kMedidasEI, kMedidasQR);
    LinhaAgendada l(&medidor.dev);
    ASSERT_TRUE(l.pronto);
    // The block at record 7 (the second of the walk): every try of it is answered with the
    // records from record 6 on, as the device gives them.
    int trocados = 0;
    l.peer.plano = [&](int, const QByteArray& quadro, const QByteArray& resposta) {
        QByteArray saida = resposta;
        if (quint8(quadro[1]) == 4 && PalavraBE(quadro, 2) == kMedidasEI + 7) {
            QByteArray antes = quadro.left(6);
            antes[3] = char(quint8(antes[3]) - 1);
            saida.clear();
            for (const auto& parte : medidor.dev.respondeRtu(MontaRtu(antes), false).partes)
                saida += parte.second;
            ++trocados;
        }
        return QList<PeerAgendado::Envio>{{5, saida}};
    };
    const Coleta::ResultadoColeta r = coleta(l.motor);
    ASSERT_GT(trocados, 0) << l.ambos();
    EXPECT_EQ(r.estado, Coleta::ResultadoColeta::Falhou) << l.ambos();
    EXPECT_FALSE(r.motivo.isEmpty());
    EXPECT_EQ(r.codigoErro, int(kErroRespostaAtrasada)) << r.motivo.toStdString();
    QList<QDateTime> lista = guardadas();
    QSet<QDateTime> conjunto(lista.begin(), lista.end());
    EXPECT_EQ(conjunto.size(), lista.size());
    EXPECT_TRUE(doDispositivo.contains(conjunto));
    EXPECT_LT(conjunto.size(), doDispositivo.size());

    l.peer.plano = PlanoDe(Agenda{});
    const Coleta::ResultadoColeta outra = coleta(l.motor);
    EXPECT_EQ(outra.estado, Coleta::ResultadoColeta::Concluida) << outra.motivo.toStdString();
    lista = guardadas();
    conjunto = QSet<QDateTime>(lista.begin(), lista.end());
    EXPECT_EQ(conjunto.size(), lista.size());
    EXPECT_EQ(conjunto, doDispositivo);
}

// A device that, past the first blocks, answers every request four waits late: the run
// ends within its bound ("Falhou", "Resposta atrasada") instead of asking for ever, what it
// stored is stored once, and the next run on a sound line stores the rest.
TEST_F(ColetaAgendada, AtrasadoEmTodoBlocoDesisteComOMotivo)
{
    MedidorConsumo medidor{kInicio, kMedidasEI, 200, 300};
    medidor.mem.defineMedidas(kMedidasEI, kMedidasQR);
    medidor.grava(24);
    const QSet<QDateTime> doDispositivo = medidor.instantes(AreaMemoria::Medidas, kMedidasEI, kMedidasQR);
    LinhaAgendada l(&medidor.dev);
    ASSERT_TRUE(l.pronto);
    int leituras = 0;
    l.peer.plano = [&leituras](int, const QByteArray& quadro, const QByteArray& resposta) {
        const bool tarde = quint8(quadro[1]) == 4 && ++leituras > 2;
        return QList<PeerAgendado::Envio>{{tarde ? Atraso(4.0) : 5, resposta}};
    };
    QElapsedTimer t;
    t.start();
    const Coleta::ResultadoColeta r = coleta(l.motor);
    const qint64 levou = t.elapsed();
    EXPECT_EQ(r.estado, Coleta::ResultadoColeta::Falhou) << l.ambos();
    EXPECT_EQ(r.codigoErro, int(kErroRespostaAtrasada)) << r.motivo.toStdString();
    EXPECT_FALSE(r.motivo.isEmpty());
    EXPECT_LE(levou, (Coleta::kAtrasadasSeguidasMaximo + 1) * kLimitePedidoMs) << l.ambos();
    QList<QDateTime> lista = guardadas();
    QSet<QDateTime> conjunto(lista.begin(), lista.end());
    EXPECT_EQ(conjunto.size(), lista.size());
    EXPECT_TRUE(doDispositivo.contains(conjunto));

    l.peer.plano = PlanoDe(Agenda{});
    Pausa(std::chrono::milliseconds(12 * kEspera), {});
    const Coleta::ResultadoColeta outra = coleta(l.motor);
    EXPECT_EQ(outra.estado, Coleta::ResultadoColeta::Concluida) << outra.motivo.toStdString();
    lista = guardadas();
    conjunto = QSet<QDateTime>(lista.begin(), lista.end());
    EXPECT_EQ(conjunto.size(), lista.size());
    EXPECT_EQ(conjunto, doDispositivo);
}

INSTANTIATE_TEST_SUITE_P(
    Agendas, ColetaAgendada,
    ::testing::Values(
        CasoLinha{"pontual", {Agenda::Pontual}},
        CasoLinha{"todas_1_5", {Agenda::Todas, 1.5}}, CasoLinha{"todas_2_7", {Agenda::Todas, 2.7}},
        CasoLinha{"primeira_5", {Agenda::PrimeiraTentativa, 5.0}},
        CasoLinha{"primeira_2_7", {Agenda::PrimeiraTentativa, 2.7}},
        CasoLinha{"primeira_4", {Agenda::PrimeiraTentativa, 4.0}},
        CasoLinha{"terceira_4", {Agenda::CadaTerceira, 4.0}},
        CasoLinha{"terceira_5_lenta", {Agenda::CadaTerceira, 5.0, 30}},
        CasoLinha{"aleatoria_3", {Agenda::Aleatoria, 3.0}},
        CasoLinha{"repete_5ms", {Agenda::Repete, 0, 5, 5}},
        CasoLinha{"repete_30ms", {Agenda::Repete, 0, 30, 30}},
        CasoLinha{"repete_meia_espera", {Agenda::Repete, 0, 5, kEspera * 3 / 4}},
        CasoLinha{"ruido_10_devida", {Agenda::Ruido, 0, 5, 0, 10, true}},
        CasoLinha{"crc_ruim_4", {Agenda::CrcRuim, 4.0}},
        CasoLinha{"excecao_4", {Agenda::Excecao, 4.0}},
        CasoLinha{"lenta_100ms", {Agenda::Pontual, 0, kDispositivoLento}},
        CasoLinha{"repete_50ms", {Agenda::Repete, 0, 5, 50}},
        CasoLinha{"lenta_100ms_repete_5ms", {Agenda::Repete, 0, kDispositivoLento, 5}},
        CasoLinha{"lenta_100ms_repete_50ms", {Agenda::Repete, 0, kDispositivoLento, 50}},
        CasoLinha{"lenta_100ms_repete_meia_espera", {Agenda::Repete, 0, kDispositivoLento, kEspera * 3 / 4}},
        CasoLinha{"eco_antes_de_resposta_lenta", {Agenda::EcoAntes, 0, 40, 30}},
        CasoLinha{"todas_4", {.tipo = Agenda::Todas, .vezes = 4.0}},
        CasoLinha{"primeira_6", {.tipo = Agenda::PrimeiraTentativa, .vezes = 6.0}},
        CasoLinha{"terceira_3", {.tipo = Agenda::CadaTerceira, .vezes = 3.0}},
        CasoLinha{"repete_2_esperas", {.tipo = Agenda::Repete, .repeticaoMs = 2 * kEspera}},
        CasoLinha{"excecao_1_5", {.tipo = Agenda::Excecao, .vezes = 1.5}},
        CasoLinha{"lenta_400ms", {.tipo = Agenda::Pontual, .dispositivoMs = 400}},
        CasoLinha{"leitura_200", {.tipo = Agenda::Pontual, .leituraAtrasadaMs = 200}},
        CasoLinha{"leitura_200_repete_5ms", {.tipo = Agenda::Repete, .repeticaoMs = 5, .leituraAtrasadaMs = 200}}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace linha_agendada
