// The ModBus engine on an in-memory carrier: answers completed by their announced length,
// the checks and tries of each mode, foreign transactions, the counters.
#include "MotorModBus.h"
#include "Transporte.h"
#include "modComm.h"

#include <QQueue>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace {

QByteArray hexm(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

// A carrier that answers each frame sent with the chunks the test gives, one per look.
class TransporteMemoria : public Transporte {
public:
    std::function<QList<QByteArray>(const QByteArray& quadro)> responde;
    QList<QByteArray> enviados;
    bool aberto() const override { return true; }
    void descartaEntrada() override { pendentes.clear(); }
    bool envia(const QByteArray& bytes) override
    {
        enviados.append(bytes);
        if (responde)
            for (const QByteArray& b : responde(bytes))
                pendentes.enqueue(b);
        return true;
    }
    QByteArray leDisponivel(std::chrono::milliseconds) override { return pendentes.isEmpty() ? QByteArray() : pendentes.dequeue(); }
    void fecha() override {}
    bool sinalizaChegada() const override { return false; }

private:
    QQueue<QByteArray> pendentes;
};

class MotorMemoria : public ::testing::Test {
protected:
    MotorMemoria()
    {
        motor.defineTransporte(&t);
        motor.defineEnquadramento(&QuadroRtu());
        motor.ajustes.espera = std::chrono::milliseconds(300);
        motor.registra = [this](const QString& s) { log.append(s); };
    }
    TransporteMemoria t;
    MotorModBus motor;
    QStringList log;
};

// 01 03 02 00 2A + CRC: one register read, value 42.
const char* kRespostaLeitura = "01 03 02 00 2A 39 9B";

TEST_F(MotorMemoria, RespostaEmPedacosCompletaPeloTamanhoAnunciado)
{
    const QByteArray r = hexm(kRespostaLeitura);
    t.responde = [&](const QByteArray&) { return QList<QByteArray>{r.left(2), r.mid(2, 2), r.mid(4)}; };
    const RespostaModBus a = motor.pedido(PedidoModBus{1, 3, 0, 1, {}});
    ASSERT_EQ(a.estado, RespostaModBus::Dados);
    EXPECT_EQ(a.dados, hexm("00 2A"));
    EXPECT_EQ(t.enviados.size(), 1);
    EXPECT_EQ(motor.contTx(), 1);
    EXPECT_EQ(motor.contRx(), 1);
    EXPECT_EQ(a.codigoErro, 0);
    EXPECT_TRUE(a.textoErro.isEmpty());
}

// However the line cuts an answer, it is taken at its announced length: a read at its byte
// count + 5 (a stray byte after it in the same chunk does not hide it), an exception at its
// fifth byte, a write's echo at its eighth. What came after a complete answer is not taken
// for the next one.
TEST_F(MotorMemoria, RespostaTomadaPeloTamanhoComoChegar)
{
    const auto comCrc = [](QByteArray q) {
        const long crc = CalculaCRC16(q);
        return q.append(char((crc >> 8) & 0xFF)).append(char(crc & 0xFF));
    };
    const auto emPedacos = [](const QByteArray& q, int n) {
        QList<QByteArray> l;
        for (qsizetype i = 0; i < q.size(); i += n)
            l.append(q.mid(i, n));
        return l;
    };
    const struct {
        const char* nome;
        PedidoModBus pedido;
        std::function<QList<QByteArray>(const QByteArray& quadro)> responde;
        RespostaModBus::Estado estado;
        QByteArray dados;
        int codigoExcecao;
    } casos[] = {
        {"leitura_byte_a_byte", {1, 3, 0, 2, {}},
         [&](const QByteArray&) { return emPedacos(comCrc(hexm("01 03 04 00 2A 00 01")), 1); }, RespostaModBus::Dados,
         hexm("00 2A 00 01"), 0},
        {"byte_a_mais_no_mesmo_pedaco", {1, 3, 0, 1, {}},
         [&](const QByteArray&) { return QList<QByteArray>{comCrc(hexm("01 03 02 00 2A")) + hexm("FF")}; },
         RespostaModBus::Dados, hexm("00 2A"), 0},
        {"excecao_no_quinto_byte", {1, 3, 0, 1, {}},
         [&](const QByteArray&) { return emPedacos(comCrc(hexm("01 83 02")), 2); }, RespostaModBus::Excecao, {}, 2},
        {"eco_no_oitavo_byte", {1, 6, 7, 0, {3}},
         [&](const QByteArray& quadro) { return emPedacos(quadro, 3); }, RespostaModBus::Ok, {}, 0},
        {"eco_de_varios_registros", {1, 16, 7, 2, {3, 4}},
         [&](const QByteArray& quadro) { return emPedacos(comCrc(quadro.left(6)), 4); },
         RespostaModBus::Ok, {}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        t.enviados.clear();
        t.responde = c.responde;
        const RespostaModBus a = motor.pedido(c.pedido);
        EXPECT_EQ(t.enviados.size(), 1);
        EXPECT_EQ(a.estado, c.estado);
        EXPECT_EQ(a.dados, c.dados);
        EXPECT_EQ(a.codigoExcecao, c.codigoExcecao);
        EXPECT_EQ(a.codigoErro, c.codigoExcecao);
    }

    // An answer, then a second one nobody asked for: the next request gets its own.
    int pedidos = 0;
    t.responde = [&](const QByteArray&) {
        return ++pedidos == 1 ? QList<QByteArray>{comCrc(hexm("01 03 02 00 2A")), comCrc(hexm("01 03 02 00 63"))}
                              : QList<QByteArray>{comCrc(hexm("01 03 02 00 07"))};
    };
    EXPECT_EQ(motor.pedido(PedidoModBus{1, 3, 0, 1, {}}).dados, hexm("00 2A"));
    EXPECT_EQ(motor.pedido(PedidoModBus{1, 3, 0, 1, {}}).dados, hexm("00 07"));
}

// What each check does with a bad answer, on the program's link and with the calibrator's
// settings: how many tries, what the answer is, the error code it carries.
TEST_F(MotorMemoria, ConferenciaPorModo)
{
    const struct {
        const char* nome;
        const char* resposta;  // to every try
        bool completa;
        int envios;
        RespostaModBus::Estado estado;
        int codigoExcecao;
        int codigo;
    } casos[] = {
        {"crc_errado", "01 03 02 00 2A 39 9C", true, 3, RespostaModBus::Falha, 0, kErroCrc},
        {"crc_errado_calibrador", "01 03 02 00 2A 39 9C", false, 3, RespostaModBus::Falha, 0, 0},
        {"outro_equipamento", "02 03 02 00 2A 7D 9B", true, 3, RespostaModBus::Falha, 0, kErroRespostaInvalida},
        {"excecao_fabricante", "01 07 02 A3 F1", true, 1, RespostaModBus::Falha, 2, 2},
        {"excecao_fabricante_calibrador", "01 07 02 A3 F1", false, 1, RespostaModBus::Excecao, 2, 0},
        {"excecao_padrao", "01 83 02 C0 F1", true, 1, RespostaModBus::Excecao, 2, 2},
        {"contagem_errada", "01 03 04 00 2A 00 01 1A 3B", true, 3, RespostaModBus::Falha, 0, kErroDadosInvalidos},
        {"contagem_do_equipamento_calibrador", "01 03 04 00 2A 00 01 1A 3B", false, 1, RespostaModBus::Dados, 0, 0},
        {"silencio", "", true, 3, RespostaModBus::Falha, 0, kErroSemResposta},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // An engine checks one way all its life (the program's link, the calibrator's): each
        // row its own, so no row's requests stand on the line of the next.
        TransporteMemoria t;
        MotorModBus motor;
        motor.defineTransporte(&t);
        motor.defineEnquadramento(&QuadroRtu());
        motor.ajustes.espera = std::chrono::milliseconds(300);
        motor.ajustes.conferenciaCompleta = c.completa;
        const QByteArray r = hexm(c.resposta);
        t.responde = [&](const QByteArray&) { return r.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{r}; };
        const RespostaModBus a = motor.pedido(PedidoModBus{1, 3, 0, 1, {}});
        EXPECT_EQ(t.enviados.size(), c.envios);
        EXPECT_EQ(a.estado, c.estado);
        EXPECT_EQ(a.codigoExcecao, c.codigoExcecao);
        EXPECT_EQ(a.codigoErro, c.codigo);
    }
}

TEST_F(MotorMemoria, CalibradorRegistraSoRespostasCompletas)
{
    motor.ajustes.conferenciaCompleta = false;
    const QByteArray r = hexm(kRespostaLeitura);
    t.responde = [&](const QByteArray&) { return QList<QByteArray>{r.left(4)}; };  // never completes
    EXPECT_EQ(motor.pedido(PedidoModBus{1, 3, 0, 1, {}}).estado, RespostaModBus::Falha);
    EXPECT_EQ(log.filter(QStringLiteral("Snd: ")).size(), 3);
    EXPECT_TRUE(log.filter(QStringLiteral("Rcv: ")).isEmpty());
}

TEST_F(MotorMemoria, ContadoresRecomecamApos9990Envios)
{
    motor.defineContadores(9990, 9000);
    const QByteArray r = hexm(kRespostaLeitura);
    t.responde = [&](const QByteArray&) { return QList<QByteArray>{r}; };
    motor.pedido(PedidoModBus{1, 3, 0, 1, {}});
    EXPECT_EQ(motor.contTx(), 0);
    EXPECT_EQ(motor.contRx(), 1);
}

TEST_F(MotorMemoria, SocketPulaTransacaoAlheiaEAnotaUmaVez)
{
    motor.defineEnquadramento(&QuadroMbap());
    motor.ajustes.modo = AjustesMotor::Modo::Socket;
    // A late answer of transaction 7 comes before each answer of this one.
    t.responde = [&](const QByteArray& q) {
        const QByteArray proprio = q.left(2) + hexm("00 00 00 05 01 03 02 00 2A");
        return QList<QByteArray>{hexm("00 07 00 00 00 05 01 03 02 00 01"), proprio};
    };
    for (int i = 0; i < 2; ++i) {
        const RespostaModBus a = motor.pedido(PedidoModBus{1, 3, 0, 1, {}});
        ASSERT_EQ(a.estado, RespostaModBus::Dados) << i;
        EXPECT_EQ(a.dados, hexm("00 2A"));
    }
    EXPECT_EQ(t.enviados.at(0).left(2), hexm("00 01"));
    EXPECT_EQ(t.enviados.at(1).left(2), hexm("00 02"));
    EXPECT_EQ(log.filter(QStringLiteral("TI Diferente")).size(), 1);
}

TEST_F(MotorMemoria, SocketRepeteSoOQueNaoCompletouENovaAntesDeCadaTentativa)
{
    motor.ajustes.modo = AjustesMotor::Modo::Socket;
    QList<int> renovacoes;
    const auto renovar = [&](int tentativa) {
        renovacoes.append(tentativa);
        return true;
    };
    t.responde = [&](const QByteArray&) { return QList<QByteArray>{}; };
    RespostaModBus a = motor.pedido(PedidoModBus{1, 3, 0, 1, {}}, false, renovar);
    EXPECT_EQ(a.estado, RespostaModBus::Falha);
    EXPECT_EQ(t.enviados.size(), 3);
    EXPECT_EQ(renovacoes, (QList<int>{2, 3}));
    EXPECT_EQ(a.codigoErro, kErroSemResposta);

    // A complete answer with a bad CRC is checked once, not asked again.
    t.enviados.clear();
    renovacoes.clear();
    const QByteArray r = hexm("01 03 02 00 2A 39 9C");
    t.responde = [&](const QByteArray&) { return QList<QByteArray>{r}; };
    a = motor.pedido(PedidoModBus{1, 3, 0, 1, {}}, false, renovar);
    EXPECT_EQ(a.estado, RespostaModBus::Falha);
    EXPECT_EQ(t.enviados.size(), 1);
    EXPECT_TRUE(renovacoes.isEmpty());
    EXPECT_EQ(a.codigoErro, kErroCrc);
}

// The engine stops on the stop request of whoever built it, and only on it: a calibrator
// link keeps talking while the program's link is stopped, and its own stop ends a wait
// that an answer would otherwise complete.
TEST_F(MotorMemoria, ParaPeloPedidoDeQuemOConstruiu)
{
    struct LinkParado {
        LinkParado() { programa.defineAbortar(true); }
        ~LinkParado() { programa.defineAbortar(false); }
        ContextoLink programa;
    };
    bool parar = false;
    motor.ajustes.abortado = [&] { return parar; };
    const QByteArray r = hexm(kRespostaLeitura);
    const struct {
        const char* nome;
        bool linkParado;
        bool paraAoEnviar;
        RespostaModBus::Estado estado;
    } casos[] = {
        {"link_do_programa_parado", true, false, RespostaModBus::Dados},
        {"proprio_pedido_ao_enviar", false, true, RespostaModBus::Falha},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        parar = false;
        t.enviados.clear();
        t.responde = [&](const QByteArray&) {
            parar = c.paraAoEnviar;
            return QList<QByteArray>{r};
        };
        std::optional<LinkParado> guarda;
        if (c.linkParado)
            guarda.emplace();
        const RespostaModBus a = motor.pedido(PedidoModBus{1, 3, 0, 1, {}});
        EXPECT_EQ(a.estado, c.estado);
        EXPECT_EQ(t.enviados.size(), 1);
    }
}

}  // namespace

namespace {

// The active server's framing: noise before the reply mark dropped, a download block read
// to the length it announces, a reply of no announced length taken once the server is quiet.
TEST(QuadrosServAtivoTeste, RespostaInteiraPeloTamanhoOuPeloSilencio)
{
    const QuadrosServAtivo download(QStringLiteral("X"), QStringLiteral("REDE1"), 4);
    QByteArray buf = "xx@DK|A02" + QByteArray(7, 'z');
    int tamanho = -1;
    EXPECT_FALSE(download.inteira(buf, 1000, &tamanho)) << "one byte of the two records still out";
    EXPECT_EQ(buf.left(3), "@DK");
    EXPECT_EQ(tamanho, 15);
    buf += 'z';
    EXPECT_TRUE(download.inteira(buf, 0, &tamanho));

    const QuadrosServAtivo conecta(QString(), QStringLiteral("REDE1"), 32);
    QByteArray ak = "@AK001REDE1";
    EXPECT_FALSE(conecta.inteira(ak, 10, &tamanho)) << "the server may still be sending";
    EXPECT_TRUE(conecta.inteira(ak, 40, &tamanho));
    EXPECT_EQ(tamanho, 0);
}

TEST(QuadrosServAtivoTeste, InterpretaOsCodigos)
{
    const struct {
        const char* comando;
        QByteArray resposta;
        int resultado;
        int endereco;  // -1: none reported
        const char* idRede;  // nullptr: none reported
        const char* dados;
    } casos[] = {
        {"", "@AK007REDE1   ", 1, 7, "REDE1", ""},
        {"", "@AK007RE\x01" "DE", 1, 7, "", ""},  // no printable id: none kept
        {"", "@AX   ", 4, -1, nullptr, ""},
        {"", "@WT012", 0, 12, nullptr, ""},
        {"K", "@KKREDE1", 1, -1, nullptr, ""},
        {"K", "@KKOUTRA", 2, -1, nullptr, ""},
        {"R", "@RKREDE1abc", 1, -1, nullptr, "abc"},
        {"X", "@DK|A01abcd", 7, -1, nullptr, "A01abcd"},
        {"X", "@ZZ", 3, -1, nullptr, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta.toStdString());
        const QuadrosServAtivo q(QLatin1String(c.comando), QStringLiteral("REDE1"), 4);
        const QuadrosServAtivo::Resposta r = q.interpreta(c.resposta);
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_EQ(r.endereco.value_or(-1), c.endereco);
        EXPECT_EQ(r.idRede.has_value(), c.idRede != nullptr);
        if (c.idRede) {
            EXPECT_EQ(*r.idRede, QLatin1String(c.idRede));
        }
        EXPECT_EQ(r.dados, QLatin1String(c.dados));
    }
}

}  // namespace
