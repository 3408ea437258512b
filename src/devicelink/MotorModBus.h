#pragma once
// The ModBus engine: one object over a carrier (Transporte) and a framing. The framing
// builds the frame of a request, tells from the bytes in how long the answer will be and
// where its address byte starts; the engine sends, waits for the length the answer
// announces, checks it (head, exception forms, length, CRC) and tries again by its
// settings. The program's link has one engine per carrier and framing (ContextoLink::Motor);
// the calibrator's devices have one each, on their own carriers.
#include "Espera.h"
#include "Quadros.h"
#include "RegraResposta.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class Transporte;

// The outcome of one ModBus transaction.
struct RespostaModBus {
    enum Estado { Dados, Ok, Falha, Excecao };
    Estado estado = Falha;
    QByteArray dados;       // functions 1, 3, 4, 17: the data bytes
    int codigoExcecao = 0;  // the device's exception code, for either exception form
    // The error code and text the exchange left (0 and empty when it ended well; the
    // device's exception code for an exception).
    int codigoErro = 0;
    QString textoErro;

    bool falhou() const { return estado == Falha || estado == Excecao; }
    // The classic result text: the data, "OK", "-1" or "-2".
    QByteArray texto() const;
};

// Error codes of the link besides a device's exception code.
enum CodigoErroLink {
    kErroRespostaInvalida = 100,
    kErroDadosInvalidos = 101,
    kErroCrc = 102,
    kErroSemResposta = 103,
    // Line mode: the answer came, but after its wait; and bytes that could not be an
    // answer to the request were all the line brought.
    kErroRespostaAtrasada = 104,
    kErroRuidoNaLinha = 105,
    // Line mode: the head of the request's answer came and the rest of it never did.
    kErroRespostaCortada = 106,
    kErroServAtivo = 503,
};

// The text of a link's error code ("Resposta atrasada"; a device's exception code: "Exceção
// do equipamento, código 4"); empty for a code the link does not give. texto gives the
// program's texts by number.
QString TextoErroLink(int codigo, const std::function<QString(int)>& texto);

// How a request travels: the frame, the announced length of the answer and the answer
// from its address byte on.
class EnquadramentoModBus {
public:
    virtual ~EnquadramentoModBus();
    virtual QByteArray monta(const QByteArray& pdu, quint16 idTransacao) const = 0;
    // Length of the answer at the front of buf; 0 while too few bytes are in to tell.
    // Whole frames of other transactions are taken out of buf, each shown to alheio first.
    virtual int tamanho(QByteArray& buf, int funcao, quint16 idTransacao,
                        const std::function<void(const QByteArray& quadro, int id)>& alheio) const = 0;
    // The answer from the address byte on (with its CRC when comCrc()).
    virtual QByteArray unidade(const QByteArray& quadro) const = 0;
    virtual bool comCrc() const = 0;
    // Bytes before the address byte (the log masks values past them).
    virtual int cabecalho() const = 0;
};

// RTU: address, PDU and CRC, the low byte of the CRC first. Also what the active server
// relays.
class EnquadramentoRtu : public EnquadramentoModBus {
public:
    QByteArray monta(const QByteArray& pdu, quint16) const override;
    int tamanho(QByteArray& buf, int funcao, quint16,
                const std::function<void(const QByteArray&, int)>&) const override;
    QByteArray unidade(const QByteArray& quadro) const override { return quadro; }
    bool comCrc() const override { return true; }
    int cabecalho() const override { return 0; }
};

// ModBus TCP: the MBAP head (transaction id, protocol 0, length) before the unit; answers
// of other transactions (a late duplicate) are skipped.
class EnquadramentoMbap : public EnquadramentoModBus {
public:
    QByteArray monta(const QByteArray& pdu, quint16 idTransacao) const override;
    int tamanho(QByteArray& buf, int funcao, quint16 idTransacao,
                const std::function<void(const QByteArray&, int)>& alheio) const override;
    QByteArray unidade(const QByteArray& quadro) const override { return quadro.mid(6); }
    bool comCrc() const override { return false; }
    int cabecalho() const override { return 6; }
};

const EnquadramentoModBus& QuadroRtu();
const EnquadramentoModBus& QuadroMbap();

struct AjustesMotor {
    // Line: every try's answer is checked and a bad one asked again (a direct line, where a
    // garbled answer is worth another try). Socket: only an answer that did not complete is
    // asked again, after renovar; what came is checked once.
    enum class Modo { Linha, Socket };
    Modo modo = Modo::Linha;
    int tentativas = 3;
    std::chrono::milliseconds espera{2000};
    // A carrier without an arrival signal: each look waits this long for its next report.
    std::chrono::milliseconds leitura{0};
    std::chrono::milliseconds pausaAntes{0};   // before each try
    std::chrono::milliseconds pausaVirada{0};  // after sending (RS-485 turn-around)
    std::chrono::milliseconds pausaEnvioSocket{0};  // socket: after sending, then the event loop runs once
    bool bombeiaNaSegunda = false;
    // The maker's function-16 layout.
    bool fabricante16 = false;
    // The answer is logged once after all tries (a bridge's reports), not per try.
    bool registraNoFim = false;
    // The program's link logs why an answer failed and what came of an incomplete one,
    // and keeps the maker's exception form apart from the standard one. Off (the
    // calibrator): only complete answers are logged, an exception is one outcome, and a
    // read is taken with the byte count the answer gives.
    bool conferenciaCompleta = true;
    // The stop request of whoever built the engine: a request, its pauses and its waits
    // end at once on it (null: none).
    std::function<bool()> abortado;
    // The monotonic milliseconds of whoever built the engine (the steady clock unless
    // given): how long the carrier has been quiet in a raw exchange is told by it.
    std::function<qint64()> monotonicoMs = MonotonicoMs;
};

class MotorModBus {
public:
    MotorModBus() = default;
    MotorModBus(const MotorModBus&) = delete;
    MotorModBus& operator=(const MotorModBus&) = delete;

    void defineTransporte(Transporte* t) { transporte_ = t; }
    Transporte* transporte() const { return transporte_; }
    void defineEnquadramento(const EnquadramentoModBus* e) { enquadramento_ = e; }
    AjustesMotor ajustes;

    // Out of the engine: log lines and the texts of the checks (by number). registrando
    // tells whether registra keeps lines now (null: whenever it is set); a request that
    // nobody logs builds no line.
    std::function<void(const QString&)> registra;
    std::function<bool()> registrando;
    std::function<QString(int)> texto;
    // A valid answer came through the socket (the link's idle clock).
    std::function<void()> aoTrafegoSocket;

    // Frames sent and valid answers (line mode); both start again at 0 past 9990 sent. A
    // window may set them (its "clear" button).
    long contTx() const { return contTx_; }
    long contRx() const { return contRx_; }
    void defineContadores(long tx, long rx)
    {
        contTx_ = tx;
        contRx_ = rx;
    }
    // Line mode: bytes the line brought that could be no answer to the request waited for
    // (dropped), since the engine was built.
    long ruido() const { return regra_.ruido(); }
    // What the last exchange gathered (a raw exchange's reply is read from it).
    const QByteArray& buffer() const { return buffer_; }
    // Socket mode: takes the next transaction id now (before a connection or session step
    // that may end the request), for the next request to use.
    void reservaTransacao();

    // One request. sensivel keeps values and read data out of the log. renovar (socket
    // mode): before try 2 and 3 (reconnect, renew the relay); false: stopped. The answer
    // carries the error code and text the request left.
    RespostaModBus pedido(const PedidoModBus& p, bool sensivel = false,
                          const std::function<bool(int tentativa)>& renovar = {});

    // An exchange outside ModBus on the engine's carrier (the active server's commands):
    // stale input dropped, the frame sent, the input gathered until inteira(buf,
    // msDesdeUltimaChegada) holds; buf is the engine's buffer. Pronto, Tempo or Abortado.
    FimEspera trocaBruta(const QByteArray& quadro, std::chrono::milliseconds limite,
                         const std::function<bool(QByteArray& buf, qint64 quietoMs)>& inteira,
                         const std::function<void()>& antesDeEnviar = {},
                         std::chrono::milliseconds leitura = std::chrono::milliseconds(0));

    // The checks of an answer from its address byte on.
    struct Conferencia {
        RespostaModBus r;
        bool termina = false;  // no further try
    };
    Conferencia confere(const QByteArray& unidade, const PedidoModBus& p, const QByteArray& pdu, bool comCrc,
                        bool socket);

private:
    // Line mode: which bytes are the request's answer (see RegraResposta), for the line
    // the rule last saw.
    RegraResposta regra_;
    QString linhaRegra_;
    // Reads the line until the rule lets the next try go out; Abortado on the stop request.
    FimEspera aquieta(Transporte* t);
    // The line's bytes read now, handed to the rule with the instant they were read.
    RegraResposta::Decisao le(Transporte* t, QByteArray* recebidoNoFim);
    // A try whose wait ended with nothing taken: the cause, logged and kept as the error.
    void semResposta(RegraResposta::Causa causa, const PedidoModBus& p, const QByteArray& pdu,
                     const std::function<QString(const QByteArray&, bool)>& hex);
    qint64 agoraMs() const { return ajustes.monotonicoMs ? ajustes.monotonicoMs() : MonotonicoMs(); }

    RespostaModBus pedidoLinha(const PedidoModBus& p, bool sensivel);
    RespostaModBus pedidoSocket(const PedidoModBus& p, bool sensivel, const std::function<bool(int)>& renovar);
    void erro(int codigo, int numeroTexto);
    // A log line, built only when the log keeps it.
    template <typename Texto>
    void log(const Texto& texto) const
    {
        if (registrando_)
            registra(texto());
    }
    QString txt(int n) const;
    bool parado() const { return ajustes.abortado && ajustes.abortado(); }
    void contaTx();

    Transporte* transporte_ = nullptr;
    const EnquadramentoModBus* enquadramento_ = nullptr;
    // Where the answer gathers, and the completeness flag of the line mode.
    QByteArray buffer_;
    bool completo_ = false;
    long contTx_ = 0, contRx_ = 0;
    long idTransacao_ = 0;
    bool reservada_ = false;
    // The last foreign transaction logged, so that a late answer is logged once.
    QByteArray ultimoAlheio_;
    // The error code and text of the request under way, and whether it is logged.
    int codigoErro_ = 0;
    QString textoErro_;
    bool registrando_ = true;
};
