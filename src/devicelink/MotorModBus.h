#pragma once
// The ModBus engine: one object over a carrier (Transporte) and a framing. The framing
// builds the frame of a request, tells from the bytes in how long the answer will be and
// where its address byte starts; the engine sends, waits for the length the answer
// announces, checks it (head, exception forms, length, CRC) and tries again by its
// settings. The program's link has one engine per carrier and framing (ContextoLink::Motor);
// the calibrator's devices have one each, on their own carriers.
#include "Espera.h"
#include "Quadros.h"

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
    kErroServAtivo = 503,
};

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
    long ruido() const { return ruido_; }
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
    // Line mode: the tries whose answer has not come. A slow device still answers each of
    // them, in the order they went out, and such an answer is as good as any to a try of
    // the same frame; a different frame waits until the line has brought them all or until
    // a fixed time after the newest of them went out (the longer of the wait and the delay
    // the device has shown, and an eighth of a wait more), whatever else the line brings.
    struct Devidas {
        std::deque<qint64> envios;  // when each went out (monotonic ms), oldest first
        QByteArray quadro;          // the frame they carried
        int funcao = 0;
        QString linha;              // the line they went out on
        qint64 atrasoMaior = 0;     // the longest an answer of theirs has taken
        QByteArray resposta;        // their answer, once one came (a late one is the same)
        QByteArray sobra;           // bytes that came since, not yet told apart into answers
        void esquece() { *this = Devidas(); }
    };
    // How long after a try went out its answer is still awaited.
    qint64 janelaDevida() const;
    // Owed tries given up by the wait: their answers may still come, past any time the line
    // waits for them. Until a fixed horizon, an answer that is a known answer of theirs is
    // dropped, and any other answer of their shape to a different frame is in doubt: it
    // counts against one of them and the frame is asked again, until none is left that
    // the answer could be.
    struct Suspeita {
        QByteArray quadro;
        quint8 endereco = 0;
        int funcao = 0;
        int conta = -1;  // the byte count of a read's answer (-1: any)
        QByteArray resposta;  // the frame's answer when one came: its late one is the same
        qint64 ate = 0;
    };
    void anotaAceita(const QByteArray& quadro, int funcao, const QByteArray& resposta);
    std::deque<Suspeita> suspeitas_;
    // Answers taken within the last two waits. The same bytes again to another frame are a
    // repeat (a device or gateway that repeats itself) or that frame's own answer with the
    // same values (a block of zeros, values that did not change); when they came tells which
    // (see pedidoLinha).
    std::deque<Suspeita> repeticoes_;
    QString linhaSuspeitas_;
    void suspeita(const Devidas& d, qint64 enviadaEm);
    // The oldest live suspicion whose answer is not known and that an answer of this shape
    // to this frame may belong to, taken off the list; false when none.
    bool tiraSuspeita(const QByteArray& quadro, int funcao, int conta, qint64 agora);
    // The oldest live suspicion of another frame whose known answer is these bytes, taken
    // off the list; false when none; with comRepeticoes, true also for the bytes of an answer
    // taken within the last two waits for another frame.
    bool tiraSuspeitaConhecida(const QByteArray& quadro, const QByteArray& resposta, qint64 agora,
                               bool comRepeticoes = true);
    // The bytes of an answer taken within the last two waits for another frame; for how many
    // other frames.
    bool repeticao(const QByteArray& quadro, const QByteArray& resposta, qint64 agora);
    int repeticoes(const QByteArray& quadro, const QByteArray& resposta, qint64 agora);
    // A frame's answer came: the suspicions of that frame know it from now on.
    void conheceResposta(const QByteArray& quadro, const QByteArray& resposta);
    // A try ended; respondida: an answer of its own came, starting at inicio and whole at
    // agora (monotonic ms).
    void anotaTentativa(const QByteArray& quadro, int funcao, const Transporte* t, qint64 enviadaEm,
                        bool respondida, qint64 inicio, qint64 agora);
    // What the own answers of the device at this address told of its timing: how long after
    // the request went out the shortest of the recent ones started to come, and the usual
    // (the median); -1 while too few came.
    std::vector<qint64> inicios(quint8 endereco) const;
    qint64 inicioMinimo(quint8 endereco) const;
    qint64 inicioUsual(quint8 endereco) const;
    void anotaInicio(quint8 endereco, qint64 ms);
    void anotaResposta(qint64 instante);
    void recolhe(const QByteArray& novos, qint64 instante);
    void recolheDisponivel(Transporte* t);
    void esqueceVencidas(qint64 agora);
    FimEspera drena(Transporte* t);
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
    Devidas devidas_;
    // How long the device takes to answer when nothing was owed (-1: not seen yet): until
    // the answer is whole.
    qint64 latencia_ = -1;
    // When the recent answers of each address (nothing owed) started to come after their
    // request went out, the newest last.
    std::deque<std::pair<quint8, qint64>> inicios_;
    // Answers that came after their wait during the request under way (its own frame's, or
    // an earlier request's), and bytes that could be no answer to it.
    int atrasadasDoPedido_ = 0;
    QByteArray quadroDoPedido_;
    long ruido_ = 0;
};
