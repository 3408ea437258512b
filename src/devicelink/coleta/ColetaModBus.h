#pragma once
// One collection run of a fixed meter of the maker's own families: the facts of the
// device, the measurement, consumption, occurrence and harmonic memories walked from
// where the last run stopped, every block stored with its position in one transaction,
// then the closing step (flows of the digital inputs, recalculation mark). The run
// keeps its own equipment code, model and serial: the selection of other windows may
// change meanwhile.
#include "ColetaPortatil.h"
#include "MensagemRes.h"
#include "Percurso.h"
#include "PortaDispositivo.h"
#include "Registros.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class Dialogos;

namespace nativo {
class Escrita;
}

namespace Coleta {

// A request is given up after this long of consecutive silent tries, whatever the number
// of tries left: a dead device must not hold a run for hundreds of time-outs.
constexpr qint64 kSilencioMaximoMs = 60000;
// A run gives up after this many requests in a row whose answers came only after their
// wait or could not be told from another request's ("Resposta atrasada"): a device that
// answers later than the link waits would otherwise be asked for ever. What was stored
// stays, and the next run goes on from there.
constexpr int kAtrasadasSeguidasMaximo = 5;

struct EquipColeta {
    qint32 codigo = 0;
    QString ref, serie, versao;
    bool tcpDireto = false;  // RTU frames over TCP: one record per request
    // Reached through the active server (medium "A"): requests grow from one record, and
    // a slow relay gets many more tries.
    bool servidorAtivo = false;
    // A KM8700R that answered 4 in holding register 16: a portable recording of harmonic
    // contents only, in three banks at the start of the memory.
    bool modo4 = false;
};

// The model's catalogue row (DET_EQUIP).
struct DetEquipColeta {
    int grandEI = 0, grandQR = 0;
    int ocorreEI = 0, ocorreQR = 0;
    int chEI = 0, chQR = 0;
    int chTR = 0;
    QString eveStart, eveEnd;
    bool relogio = false;
    bool portatil = false;  // recordings in batches assigned to clients
    long tipoEquip = 0;     // protocol family
    int velocidade = 0;     // the model's line speed code
};
// The catalogue row of a model, read with bound values.
std::optional<DetEquipColeta> CarregaDetEquip(QSqlDatabase db, const QString& ref);

// The probe multipliers of a model: the newest probe table whose version is not above
// the device's firmware, in probe order.
QList<qint16> CarregaPonteiras(QSqlDatabase db, const QString& ref, const QString& versao);

struct OpcoesColeta {
    int coletar = 0;  // 0 all, 1 measurements, 2 occurrences, 3 harmonic contents, 4 consumption
    bool lerTudo = false;
    // Through the active server: order the server to collect the device (remota), or
    // download what it has collected (remota and descarga).
    bool remota = false;
    bool descarga = false;
    bool automatico = false;  // unattended: no message box
    // The test switch: the durations of a portable closing and of a download are shown.
    bool modoTeste = false;
};

// One active-server command for the run's own device: the result code (1 done, 3 no
// answer, 7 a download block, 8 the area has no more) and the reply data. bytesRegistro
// is the record length of the area a block is asked for.
using ComandoServidor =
    std::function<int(const QString& comando, const QString& extra, int bytesRegistro, QString* dados)>;

// The parameter text of a remote collection: the banked flag in two digits, then the
// banks, the three areas' first records and sizes and the samples, six digits each.
QString ParametrosColetaRemota(bool bancos, int nBancos, int grandEI, int grandQR, int ocorreEI,
                               int ocorreQR, int chEI, int chQR, int nAmostras);

// The three record counts of a "W" answer (measurements, occurrences, harmonic records);
// nullopt when the text is short or a count is not a whole number.
struct ContagensDescarga {
    long medidas = 0, ocorrencias = 0, harmonicos = 0;
    long total() const { return medidas + ocorrencias + harmonicos; }
};
std::optional<ContagensDescarga> LeContagensDescarga(const QString& dados);

struct ResultadoColeta {
    enum Estado { Concluida, Cancelada, Falhou };
    Estado estado = Falhou;
    QString motivo;       // why it failed (device error text and code, or database error)
    int codigoErro = 0;   // device error code of a failed request (exception code, 103 …)
    int linhas = 0;       // rows stored
    int implausiveis = 0; // records left out as implausible
    bool datasInvalidas = false;
    bool remotaIniciada = false;   // the server accepted the order of a remote collection
    bool semDescarga = false;      // the server gave no counts to download
    QStringList avisos;            // why an area of a download ended early
    // How the run ended, as the status panel shows it (empty: as its cause reads).
    MensagemRes fim;
};

// The labels of the collection window that the test switch fills before each memory
// area: the stored instants of the last record read and of the record at the write
// address (Data0, Data1), the last address read, the stored and the device's write
// address (Ponteiro0..2), the device's write bank (Ponteiro3), the stored banks of the
// measurement area (Ponteiro5, Ponteiro6) and the instants read back from the device
// at those two places (aData0, aData1).
enum class RotuloTeste { Data0, Data1, Ponteiro0, Ponteiro1, Ponteiro2, Ponteiro3, Ponteiro5, Ponteiro6,
                         aData0, aData1 };
constexpr int kRotulosTeste = 10;

class ColetaModBus {
public:
    // The device is reached through the port: its requests, the stop request and the
    // monotonic clock of the silence limit.
    ColetaModBus(QSqlDatabase db, PortaDispositivo& dispositivo, const EquipColeta& equip,
                 const DetEquipColeta& det, const OpcoesColeta& opcoes,
                 std::function<QDateTime()> agora);

    // Progress texts for the window (status line), and the part of the memory area being
    // read that has been read, in percent.
    std::function<void(const QString&)> status;
    std::function<void(int)> progresso;
    // Where the run reads now, and how it ended (the status panel only; the status line
    // keeps the rows written), as what happened.
    std::function<void(const MensagemRes&)> painel;
    // The device clock (models with one): read it (invalid when unreadable) and set it to
    // the computer's. Without them the clock is left alone.
    std::function<QDateTime()> leRelogio;
    std::function<bool()> acertaRelogio;
    // A portable device: the batches found, to be given clients and places (escolhido,
    // local); nullopt when the user cancelled. Without it nothing is assigned.
    std::function<std::optional<QList<Lote>>(const QList<Lote>&)> especifica;
    // The active server of a remote run (medium "A").
    ComandoServidor servidor;
    // A pause of the download's retries (tests pass one that returns at once).
    std::function<void(std::chrono::milliseconds)> pausa;
    // The boxes of a run by hand (without one, Dialogos::atual()).
    Dialogos* dialogos = nullptr;
    // With the test switch: a label of the pointers and dates and its new text.
    std::function<void(RotuloTeste, const QString&)> diagnostico;

    ResultadoColeta executa();

private:
    struct Acesso;
    friend struct Acesso;

    // A request with the retry rule: up to `tentativas` tries, the silence limit, the
    // stop request. nullopt on failure or stop (m_falhou tells which).
    std::optional<RespostaModBus> pede(int funcao, long inicio, long quantidade,
                                       const QList<long>& valores = {}, int tentativas = 300,
                                       bool verifica = true);
    RespostaLeitura tentativa(int funcao, long inicio, long quantidade);
    // A failed try: its error code kept for the result; true when the device has been
    // silent for the silence limit (no more tries).
    bool anotaFalha(const RespostaModBus& m, int codigoErro);
    Dialogos& caixas() const;
    bool selecionaBanco(int banco);
    bool preparaPosicoes();
    bool fatosMedidas();
    std::optional<int> leRegistrador(int reg, int tentativas = 300, bool verifica = true);
    PercursoMemoria::Fim area(AreaColeta a);
    bool consumo();
    bool gravaBloco(AreaColeta a, const QList<QByteArray>& registros, const PosicaoSalva& p);
    bool gravaHarmonicos(const QList<QByteArray>& registros, const QDateTime& agora, int* linhas);
    bool completaHarmonica(const Linha& l);
    bool gravaRegistros(bool medidas, const QList<QByteArray>& registros, const QDateTime& agora, int* linhas);
    bool gravaPosicao(AreaColeta a, const PosicaoSalva& p);
    bool insere(const Linha& l, bool* duplicado);
    // A measurement or occurrence row bound value by value into its prepared insert.
    bool insereRegistro(const DecodificadorMedidas::Registro& r, bool* duplicado);
    bool falhaInsercao(nativo::Escrita* q, bool* duplicado);
    void fechamento();
    bool preliminaresPortatil();
    void fechamentoPortatil();
    void transferenciaCancelada();
    bool loteHarmonicos();
    void apaga();
    void fim();
    bool abreCurta();
    void fechaCurta(bool abriu);
    bool conexaoViva();
    static QString TextoFalhaLeitura(int codigo);
    // codigo: the device's error code; 0 for a database failure.
    void falha(const QString& motivo, int codigo = 0);
    void anotaErroBanco(const QString& motivo);
    void relataErroBanco();
    void mostra(const QString& texto);
    void mostraPainel(const MensagemRes& m);
    void avanca(AreaColeta a, int lidos, int total);
    void mostraGravando(AreaColeta a, int linhas);
    void diagnosticoArea(AreaColeta a, int escrita);
    void diagnosticoRegistro(int qual, const QByteArray& registro, const std::optional<QDateTime>& instante);
    void mostraTeste(RotuloTeste r, const QString& texto);
    void datasInvalidasNoTeste();
    void confereRelogio();
    // The stages of executa: the run's state, the reading of the memories, the closing.
    void etapas();
    void inicia();
    bool leMemorias();
    void conclui();
    // Remote runs (ColetaRemota.cpp).
    bool ordenaRemota();
    bool descargaRemota();
    bool descarregaArea(AreaColeta a, long contagem);

    QSqlDatabase m_db;
    PortaDispositivo& m_dev;
    EquipColeta m_eq;
    DetEquipColeta m_det;
    OpcoesColeta m_op;
    std::function<QDateTime()> m_agora;

    Modelo m_modelo;
    Fatos m_fatos;
    std::unique_ptr<DecodificadorMedidas> m_dec;
    PosicaoArea m_pos[3];
    int m_bancos = 1;
    int m_bancoEscrita = 0;
    int m_grandQR = 0;
    bool m_gravou = false;
    bool m_consumoGravou = false;
    bool m_cancelado = false;
    bool m_falhou = false;
    QString m_erroBanco;  // the first database error of the run
    qint64 m_inicioSilencio = -1;
    int m_atrasadasSeguidas = 0;
    QChar m_ligacao = QLatin1Char(' ');
    // Portable runs: rows stored under the provisional client, the measurement rows in
    // the order the device recorded them (those of the open group apart until it commits).
    QString m_cliente;
    QList<LinhaPortatil> m_sequencia, m_sequenciaGrupo;
    QList<Lote> m_lotes;
    bool m_apagar = false;
    bool m_podeApagar = false;
    bool m_lida[3] = {false, false, false};
    QDateTime m_dtEscrita[3];
    ResultadoColeta m_res;
    // Inserts and position updates prepared once per statement text for the whole run,
    // run inside the group's transaction straight through the client library.
    QHash<QString, std::shared_ptr<nativo::Escrita>> m_insercoes;
    nativo::Escrita* escrita(const QString& sql);
    // The statements every block runs, looked up once: the savepoint, the measurement
    // inserts (text record, row, row with the KM7600C counters) and the position updates
    // (area x shape).
    nativo::Escrita* m_ponto = nullptr;
    nativo::Escrita* m_insereMedida[3] = {nullptr, nullptr, nullptr};
    QString m_sqlPosicao[3][3];
    // Blocks commit in groups: each block under its own savepoint, the group's rows and
    // positions together, committed after kRegistrosPorGrupo records or kMsPorGrupo.
    bool abreBloco();
    bool fechaGrupo();
    bool m_savepoint = false;  // the open block has a savepoint of its own
    static constexpr int kRegistrosPorGrupo = 1024;
    static constexpr qint64 kMsPorGrupo = 2000;
    // Runs of a position update that met the row held by another workstation.
    static constexpr int kTentativasPosicao = 3;
    bool m_grupoAberto = false;
    int m_grupoRegistros = 0;
    int m_grupoLinhas = 0;
    qint64 m_grupoDesde = 0;
    QDateTime m_agoraGrupo;
    // The monotonic clock at the start of the collection proper and at the end of its
    // stages (the test switch's durations).
    qint64 m_inicioMs = 0;
    qint64 m_fimMs = 0;
};

}  // namespace Coleta
