#pragma once
// The walk through one circular memory area of a meter (measurements, occurrences or
// harmonic waveforms): where to start from the position stored at the last collection,
// how many records each request asks, the wrap at the end of the ring, the bank changes
// of a banked memory, the runs of erased records, and the position to store after each
// block. No I/O and no SQL here: the run gives the requests and the storage through
// AcessoPercurso, so the rules can be tested on a memory kept in a table.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace Coleta {

enum class AreaColeta { Medidas, Ocorrencias, Harmonicos };

// Start record and size of an area: the addresses run from ei through ei + qr inclusive.
struct GeometriaArea {
    int ei = 0;
    int qr = 0;
    int bancos = 1;           // > 1: banked memory (measurements; harmonics of a KM8700R in mode 4)
    int registrosPorRegistro = 16;
    int bytesRegistro() const { return registrosPorRegistro * 2; }
};

// The REG_POS columns of one area (*_L, BGrand_L, *_Dt, *_P, BGrand_P, *_Dtp, *_mDt).
struct PosicaoArea {
    int lido = -1;
    int bancoLido = -1;
    QDateTime dtLido;          // invalid: Null in the table (read as 01/01/1980)
    int escrita = -1;
    int bancoEscrita = -1;
    QDateTime dtEscrita;
    QDateTime mDt;
};

// A position to store after a block: the last record read that carries an instant.
// comPonteiro: the walk ended normally, so the write-pointer columns move as well.
struct PosicaoSalva {
    int endereco = -1;
    int banco = 0;
    QDateTime instante;
    bool comPonteiro = false;
    // The walk is inside a pass that must reach the end of the ring before it may stop at
    // the write address (the area read from its start, or a wrap still ahead). Stored as a
    // write pointer of -1, so that a run that was stopped here is finished by the next one
    // before that reads only what is new.
    bool passoPorTerminar = false;
    int escrita = -1;
    int bancoEscrita = 0;
    QDateTime dtEscrita;
};

// What one try of a request gave.
struct RespostaLeitura {
    bool ok = false;
    QByteArray dados;
    // The request layer gave up (the device has been silent too long): no more tries.
    bool desiste = false;
};

// The run's side of the walk.
class AcessoPercurso {
public:
    virtual ~AcessoPercurso();
    // One try of function 4 at an address for a number of registers.
    virtual RespostaLeitura le(int endereco, int registros) = 0;
    // Chooses the bank read next (with the run's own retries); false on failure.
    virtual bool selecionaBanco(int banco) = 0;
    virtual bool parar() = 0;
    // Stores the records of one or more requests, and the position after them, as one
    // unit; false when the storage failed (nothing of it kept).
    virtual bool grava(const QList<QByteArray>& registros, const PosicaoSalva& posicao) = 0;
    // The run has stored at least one row (in this or an earlier area).
    virtual bool gravou() const = 0;
    // A try of a block request failed and another follows (the active server's relay).
    virtual void tentativaFalhou() {}
    // An answer to a block request held records that do not fit the block asked for: the
    // try failed.
    virtual void blocoNaoConfere(int /*endereco*/) {}
    // Before a read: the record at the position the last collection stored (posicao), or
    // the records from an address on, in a bank.
    virtual void lendo(int /*endereco*/, int /*banco*/, bool /*posicao*/) {}
    // After each request: the records read in the area so far, of the records it holds.
    virtual void avancou(int /*lidos*/, int /*total*/) {}
    // The record read back at the start of an area: at the last position read (0) or at
    // the device's write address (1), with the instant found in it (nullopt: none).
    virtual void registroDaPosicao(int /*qual*/, const QByteArray& /*registro*/,
                                   const std::optional<QDateTime>& /*instante*/) {}
};

struct OpcoesPercurso {
    AreaColeta area = AreaColeta::Medidas;
    bool lerTudo = false;          // "Ler toda a memória"
    bool umPorPedido = false;      // RTU frames over TCP: one record per request
    int registrosPorPedido = 7;    // measurement area: records per request
    int tentativas = 11;           // tries of a block request (shrinking on failure)
    int tentativasPosicao = 300;   // tries of the two position checks and bank selects
    int pedidosPorGravacao = 1;    // requests stored together (one record per request areas)
    // Through the active server: the measurement requests ask 1, 2 … 7 records on the
    // first seven requests, then 3, 4 … 7 over and over.
    bool servidorAtivo = false;
};

class PercursoMemoria {
public:
    enum class Fim { Terminou, SemNovidade, Parado, Falhou };

    PercursoMemoria(const GeometriaArea& g, const PosicaoArea& p, int escrita, int bancoEscrita,
                    const OpcoesPercurso& o, AcessoPercurso& acesso);

    Fim executa();

    // The instant of the record at the write address as this run read it.
    QDateTime dtEscrita() const { return m_dtEscrita; }

    // A record's instant as the position checks read it: an erased record or one whose
    // instant bytes are all zero counts as 01/01/2001.
    static std::optional<QDateTime> InstantePosicao(const QByteArray& rec, bool substitui);

private:
    std::optional<QByteArray> leComRegra(int endereco, int registros);
    bool inicioMedidas();
    bool inicioSimples();
    // What the walk met in one block.
    struct Bloco {
        bool fimArea = false;    // nothing newer: the area ends here
        bool saltoBanco = false; // a long run of erased records: on to the next bank
        bool saltoFim = false;   // the last bank's erased end: on to the end of the ring
        int extra = 0;           // erased records jumped over beyond the block
    };
    Fim laco();
    Fim lacoBancosHarmonicos();
    std::optional<Fim> selecionaBanco();
    std::optional<Fim> semDados(bool parou, bool leu, int endereco);
    std::optional<Fim> leBloco(int porPedido, int& k, QByteArray& dados);
    Bloco percorreBloco(const QByteArray& dados, int n);
    bool cabe(const QByteArray& dados, int k) const;
    bool avancaMedidas(int n, const Bloco& b);
    bool avancaSimples();
    Fim parado();
    Fim falhou(const QString& motivo);
    bool descarrega(bool comPonteiro);
    bool passoPorTerminar() const { return !m_ateEscrita || m_limite != m_escrita; }
    int registrosDoPedido(int porPedido);
    void anota(int endereco, int banco, const QDateTime& instante);

    GeometriaArea m_g;
    PosicaoArea m_p;
    OpcoesPercurso m_o;
    AcessoPercurso& m_a;

    int m_escrita;        // the device's write address now
    int m_bancoEscrita;
    QDateTime m_dtEscrita;
    int m_limite;         // the address the walk reads up to (bAteEscrita)
    int m_prox = 0;
    int m_banco = 0;
    bool m_bancoPendente = false;
    bool m_ateEscrita = false;
    // The walk finishes a pass a stopped run left: erased records past the write address
    // end it, as they would have ended that pass.
    bool m_continuaPasso = false;
    bool m_novo = true;
    bool m_nadaGravado = false;  // a ring never collected that the device has not written yet
    int m_lidosVolta = 0;
    int m_lidos = 0;
    int m_vazios = 0;
    int m_pedidosOcorre = 0;
    int m_pedidosBloco = 0;   // block requests made (the active server's request sizes)

    // Records waiting to be stored and the position after them.
    QList<QByteArray> m_pendentes;
    int m_pedidosPendentes = 0;
    std::optional<PosicaoSalva> m_candidata;
    bool m_passouEscrita = false;  // the record at the write address was read

    // The records with an instant the walk has read, and where (bank and address).
    static qint64 Lugar(int banco, int endereco) { return (qint64(banco) << 32) | quint32(endereco); }
    void anotaVisto(const QByteArray& rec, int banco, int endereco);
    QHash<QByteArray, qint64> m_vistos;

    std::optional<PosicaoSalva> m_salva;
    QString m_falha;
};

}  // namespace Coleta
