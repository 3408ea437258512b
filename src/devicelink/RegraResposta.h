#pragma once
// Which bytes on a serial ModBus line are a request's own answer. An RTU answer carries no
// transaction id: the answer to a read of registers 0-1 and the answer to a read of
// registers 2-3 of the same device have the same shape (address, function, byte count),
// and a device that answers late, a gateway that repeats itself or a reading that was late
// and got two frames at once can put either where the other is awaited.
//
// The rule never guesses. It is told the requests and their tries as they go out, and the
// bytes as they are read with the instant they were read (an upper bound of when they came;
// the input is read before each try goes out, so whatever is read during a try came after
// it went out). An answer of the request's shape is taken only when nothing else could have
// sent it:
//  - no earlier request of another frame of that shape has a try whose answer never came
//    and may still come (up to kHorizonteEsperas waits after its last try);
//  - an earlier request of another frame that got its answer but still owes tries may send
//    those same bytes again, or an exception, until then: such an answer is dropped as its
//    late one and the try goes on (and counts as the answer of one of its earlier tries,
//    unless the line replays); and anything of the shape during a short window after
//    its first try (the longer of a wait and the latest answer seen, and an eighth of a
//    wait), when its values may have changed between tries;
//  - it is the only answer of the request's shape the try brought (two that differ, read
//    at once or not, are two sources).
// The same bytes read lately (three and a half waits) for another frame are held against
// an answer when nobody took them (a late copy) or when that frame still owes tries. When
// another read took them as its answer and owes nothing, they are either that read's
// answer again (a repeater or gateway that replays) or this read's own with the same
// values (registers that hold the same values answer alike):
//  - while the line has never shown a copy of a taken answer, such an answer is held
//    for a while (twice the device's longest time to answer of late, 20 ms at least
//    beyond it, at most the wait, and until the line has been quiet 30 ms with no head
//    of an answer of the request's shape in): a
//    different answer of the request's shape that comes meanwhile is the request's own and
//    shows the held one was a replay; when none comes, the request is asked again at once,
//    and the same bytes alone again are its own (a replay comes once; the read's own
//    answer, late, would come as another);
//  - once the line has shown one (a copy seen between tries or in another shape's try, or
//    beside the request's own answer), it is in doubt: the request is asked again when the
//    replays of the other read's answer are past;
//  - once the line has shown it does not replay (four different answers taken, none of
//    them seen again within a repeat's time: a repeater repeats every answer), they are the
//    request's own, taken at once.
// A repeater that echoes the answer before when the next request comes does so however long
// ago that answer came: the last frame the line brought before a try went out, when it came
// before the request began (or was itself such an echo in an earlier try of the request) and
// is no answer of the request's own frame, is in doubt in that try on a line that has
// replayed; the next try then waits for the device's own answer first. (On a line that never
// replayed, a frame that comes again is a device's answer: a device late on every try sends
// the same bytes try after try.)
// Once another frame came after it, the echo of the next try is that frame.
// Otherwise the try takes nothing: the request is asked again once the line has gone quiet
// of everything that could answer in its place (a bounded time, quietaAte), and after its
// tries it fails as a late answer. Taking is never a matter of when the bytes were read,
// only of what was sent before them, save the hold above (how long another read's bytes
// wait for the request's own on a line that never replayed).
#include <QByteArray>
#include <QList>
#include <deque>

class RegraResposta {
public:
    // An answer of a frame given up may come this many waits after its try at most; the
    // same bytes again (a repeat) this many waits after they were read.
    static constexpr int kHorizonteEsperas = 8;
    static constexpr qint64 kRepeticaoQuartosDeEspera = 14;  // three and a half waits

    enum class Decisao { Aguarda, Toma, PerguntaDeNovo };
    // Why a try took nothing (Duvida: only late answers of other frames came).
    enum class Causa { Nenhuma, SemResposta, Ruido, Cortada, Crc, Alheia, Duvida };
    // A whole frame the line brought, for the log.
    struct Visto {
        enum Tipo { Proprio, Duvidoso, Alheio };
        Tipo tipo = Alheio;
        QByteArray quadro;
    };

    explicit RegraResposta(qint64 esperaMs = 2000) : esperaMs_(esperaMs) {}
    void defineEspera(qint64 ms) { esperaMs_ = ms; }
    // Another line: nothing of the last one can come here.
    void esquece();

    // A request begins: its RTU frame and the byte count of a read's answer (-1: any).
    void comeca(const QByteArray& quadro, int conta);
    // Until when (monotonic ms) the line must be left alone before the next try: answers
    // that could be taken for this one's may come for another frame until then. Never more
    // than the horizon of the frames sent and seen.
    qint64 quietaAte() const;
    // A try went out (monotonic ms).
    void enviou(qint64 em);
    // Bytes read at `em`: between tries (kept as seen, never taken) or during one.
    Decisao chegou(const QByteArray& bytes, qint64 em);
    // The try's wait ended with nothing taken: an answer held as perhaps another read's
    // replay is taken (Toma: the same bytes held in an earlier try) or asked again
    // (PerguntaDeNovo); Aguarda when none was held (fimDaEspera then says why).
    Decisao soltaRetida();
    // The try's wait ended with nothing taken: why.
    Causa fimDaEspera();
    // The line has shown that it replays answers already taken.
    bool repete() const { return repete_; }
    // The request ends (taken or not); what it sent is remembered for the next ones.
    void termina();

    // The answer taken, whole (address to CRC).
    const QByteArray& tomada() const { return tomada_; }
    // Whole frames of the last chegou, in order.
    const QList<Visto>& vistos() const { return vistos_; }
    // What the try that ended held that was no whole frame (for the log), from the
    // request's head when it had one.
    const QByteArray& restante() const { return restante_; }
    // Bytes that could be no answer, since the rule was built.
    long ruido() const { return ruido_; }
    // A try of this request took nothing in doubt, or answers of its shape came between
    // its tries (after their wait).
    bool houveAtrasada() const { return duvidas_ > 0 || atrasadas_ > 0; }

private:
    struct Pedido {
        QByteArray quadro;
        quint8 endereco = 0;
        int funcao = 0;
        int conta = -1;
        QList<qint64> envios;
        QByteArray resposta;  // the answer taken (empty: none)
        // Late copies of that answer seen since: the answers of its earlier tries.
        int copias = 0;
        bool devendo() const { return envios.size() > (resposta.isEmpty() ? 0 : 1 + copias); }
    };
    struct Quadro {
        QByteArray bytes;
        qint64 em = 0;
        QByteArray dono;     // the frame it was taken for (empty: none)
        QByteArray durante;  // the frame whose try it came in (empty: between tries)
        long ordem = 0;      // frames are numbered as they are read
    };
    // Whether v could be the repeat of another frame's answer to the request under way.
    bool outroQuadro(const Quadro& v) const;
    bool formaPropria(const QByteArray& q) const;
    bool excecao(const QByteArray& q) const;
    // Until when p could send bytes q in place of the request's (0: it cannot).
    qint64 bloqueio(const Pedido& p, const QByteArray& q) const;
    bool explica(const Pedido& p, const QByteArray& q) const;
    qint64 bloqueioTotal(const Pedido& p) const;
    // What q, read during the try that went out at envio, can be: the request's own only
    // (Livre), the late answer of another frame that got its answer (Explicada: its bytes,
    // or an exception), or either (Duvida).
    // Igual: the bytes another read took lately as its answer, that read owing nothing.
    enum class Origem { Livre, Explicada, Igual, Duvida };
    Origem origem(const QByteArray& q, qint64 envio, QByteArray* dono = nullptr) const;
    bool formaRecente(const QByteArray& q) const;
    // Whether q is a copy of an answer taken by a request that owes nothing (seen where it
    // cannot be an answer of its own: between tries or in another shape's try).
    bool copiaDeTomada(const QByteArray& q) const;
    Decisao toma(const QList<QByteArray>& proprias, qint64 em, bool retida);
    void anotaVisto(const QByteArray& q, qint64 em, const QByteArray& dono);
    // A late copy of an owing request's answer, seen where it cannot be the request under
    // way's own: that request's earlier try answered.
    void contaCopia(const QByteArray& q);
    void esqueceVencidos(qint64 agora);
    qint64 horizonte() const { return kHorizonteEsperas * esperaMs_; }
    qint64 repeticao() const { return kRepeticaoQuartosDeEspera * esperaMs_ / 4; }
    qint64 janelaCurta() const;
    // How long an answer that may be another read's replay is held.
    qint64 retencao() const;
    Decisao solta();
    bool podeSoltar(qint64 em) const;
    // Whether q may be the echo of the frame the line brought last before the try.
    bool ecoDuvidoso(const QByteArray& q) const;
    // Whether a frame that may be the answer of these frames can only be the request's own.
    bool doProprioQuadro(const QList<QByteArray>& de) const;
    // Bytes in that may begin an answer of the request's shape.
    bool cabecaPropriaPendente() const;

    qint64 esperaMs_;
    std::deque<Pedido> passados_;
    // The shapes (address, function, byte count) of the requests sent within the horizon:
    // another frame of one of them is a late answer, not a stranger's.
    struct Forma {
        quint8 endereco = 0;
        int funcao = 0, conta = -1;
        qint64 ate = 0;
    };
    std::deque<Forma> formas_;
    std::deque<Quadro> vistos_recentes_;
    Pedido atual_;
    bool emPedido_ = false;
    bool emTentativa_ = false;
    qint64 inicioPedido_ = 0;
    // The number of the first frame read after the request's first try went out (frames
    // read before it, at the same millisecond or not, were read before it went out).
    long ordem_ = 0;
    long ordemInicio_ = 0;
    QByteArray buf_;
    QByteArray restante_;
    QByteArray tomada_;
    QList<Visto> vistos_;
    // Bytes met in doubt during the request (the quiet then waits for their sources), and
    // whether an exception was among them.
    QList<QByteArray> duvidosos_;
    // Data answers of the try dropped as another read's late ones.
    QList<QByteArray> explicadas_;
    int duvidas_ = 0;
    int atrasadas_ = 0;
    bool tardiaNaTentativa_ = false;
    qint64 atrasoMaior_ = 0;
    long ruido_ = 0;
    // How long the last tries waited for their own answers, taken as they came.
    std::deque<qint64> latencias_;
    // An answer held during the try (another read's bytes), until retidaAte_.
    QByteArray retida_;
    qint64 retidaEm_ = 0;
    qint64 retidaAte_ = 0;
    qint64 ultimaChegada_ = 0;  // the last bytes read during the try
    // Bytes held until the hold ended and asked again: coming alone again, they are the
    // read's own.
    QByteArray aConfirmar_;
    // The first different answers taken on the line and when; once none of them came again
    // within a repeat's time, the line is known not to replay.
    static constexpr int kDistintasParaProva = 4;
    QList<QByteArray> respostasDistintas_;
    std::deque<qint64> distintas_;
    bool semReplay_ = false;
    bool repete_ = false;
    // The last whole frame the line brought (however long ago), and whether it was met in
    // this request as the echo of an earlier one.
    struct Ultimo {
        QByteArray bytes;
        long ordem = -1;
        bool eco = false;
        // The frames it is or may be the answer of (a frame's own late answer is its own).
        QList<QByteArray> de;
    };
    Ultimo ultimoDaLinha_;
    // What the line may echo in the try under way (empty: nothing of before the request),
    // the frames it may answer, and whether a try of the request met it as such.
    QByteArray eco_;
    QList<QByteArray> ecoDe_;
    bool houveEco_ = false;
};
