#pragma once
// One collection run of a fixed meter of the maker's own families: the facts of the
// device, the measurement, consumption, occurrence and harmonic memories walked from
// where the last run stopped, every block stored with its position in one transaction,
// then the closing step (flows of the digital inputs, recalculation mark). The run
// keeps its own equipment code, model and serial: the selection of other windows may
// change meanwhile.
#include "Percurso.h"
#include "Registros.h"
#include "modComm.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

namespace Coleta {

// A request is given up after this long of consecutive silent tries, whatever the number
// of tries left: a dead device must not hold a run for hundreds of time-outs.
constexpr qint64 kSilencioMaximoMs = 60000;

// The device side of a run: one try of a ModBus request, the stop request and a
// monotonic clock for the silence limit.
class DispositivoColeta {
public:
    virtual ~DispositivoColeta();
    virtual RespostaModBus pedido(int funcao, long inicio, long quantidade,
                                  const QList<long>& valores = {}) = 0;
    // The error code the last failed try left (103: no answer).
    virtual int codigoErro() const = 0;
    virtual bool parar() const = 0;
    virtual qint64 monotonicoMs() const = 0;
};

// The program's link (ComandoModBus on the connected device).
class DispositivoLink : public DispositivoColeta {
public:
    DispositivoLink(JanelaLink* janela, std::function<bool()> parar);
    RespostaModBus pedido(int funcao, long inicio, long quantidade,
                          const QList<long>& valores = {}) override;
    int codigoErro() const override;
    bool parar() const override;
    qint64 monotonicoMs() const override;

private:
    JanelaLink* m_janela;
    std::function<bool()> m_parar;
};

struct EquipColeta {
    qint32 codigo = 0;
    QString ref, serie, versao;
    bool tcpDireto = false;  // RTU frames over TCP: one record per request
};

// The model's catalogue row (DET_EQUIP).
struct DetEquipColeta {
    int grandEI = 0, grandQR = 0;
    int ocorreEI = 0, ocorreQR = 0;
    int chEI = 0, chQR = 0;
    int chTR = 0;
    QString eveStart, eveEnd;
    bool relogio = false;
    long tipoEquip = 0;  // protocol family
};
// The catalogue row of a model, read with bound values.
std::optional<DetEquipColeta> CarregaDetEquip(QSqlDatabase db, const QString& ref);

// The probe multipliers of a model: the newest probe table whose version is not above
// the device's firmware, in probe order.
QList<qint16> CarregaPonteiras(QSqlDatabase db, const QString& ref, const QString& versao);

struct OpcoesColeta {
    int coletar = 0;  // 0 all, 1 measurements, 2 occurrences, 3 harmonic contents, 4 consumption
    bool lerTudo = false;
};

struct ResultadoColeta {
    enum Estado { Concluida, Cancelada, Falhou };
    Estado estado = Falhou;
    QString motivo;       // why it failed (device error text and code, or database error)
    int codigoErro = 0;   // device error code of a failed request (exception code, 103 …)
    int linhas = 0;       // rows stored
    int implausiveis = 0; // records left out as implausible
    bool datasInvalidas = false;
};

class ColetaModBus {
public:
    ColetaModBus(QSqlDatabase db, DispositivoColeta& dispositivo, const EquipColeta& equip,
                 const DetEquipColeta& det, const OpcoesColeta& opcoes,
                 std::function<QDateTime()> agora);

    // Progress texts for the window (status line).
    std::function<void(const QString&)> status;
    // The device clock (models with one): read it (invalid when unreadable) and set it to
    // the computer's. Without them the clock is left alone.
    std::function<QDateTime()> leRelogio;
    std::function<bool()> acertaRelogio;

    ResultadoColeta executa();

    // After executa: the record requests of each area (address, records), for the checks
    // of what a run reads.
    QList<QPair<int, int>> pedidos(AreaColeta a) const { return m_pedidos.value(int(a)); }
    int pedidosConsumo() const { return m_pedidosConsumo; }

private:
    struct Acesso;
    friend struct Acesso;

    // A request with the retry rule: up to `tentativas` tries, the silence limit, the
    // stop request. nullopt on failure or stop (m_falhou tells which).
    std::optional<RespostaModBus> pede(int funcao, long inicio, long quantidade,
                                       const QList<long>& valores = {}, int tentativas = 300,
                                       bool verifica = true);
    RespostaLeitura tentativa(int funcao, long inicio, long quantidade);
    bool selecionaBanco(int banco);
    bool preparaPosicoes();
    bool fatosMedidas();
    std::optional<int> leRegistrador(int reg, int tentativas = 300, bool verifica = true);
    PercursoMemoria::Fim area(AreaColeta a);
    bool consumo();
    bool gravaBloco(AreaColeta a, const QList<QByteArray>& registros, const PosicaoSalva& p);
    bool gravaPosicao(AreaColeta a, const PosicaoSalva& p);
    bool insere(const Linha& l, bool* duplicado);
    void fechamento();
    void fim();
    void falha(const QString& motivo, int codigo = 0);
    void mostra(const QString& texto);
    void confereRelogio();

    QSqlDatabase m_db;
    DispositivoColeta& m_dev;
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
    qint64 m_inicioSilencio = -1;
    QChar m_ligacao = QLatin1Char(' ');
    ResultadoColeta m_res;
    QHash<int, QList<QPair<int, int>>> m_pedidos;
    // Inserts and position updates prepared once per statement text within a group's
    // transaction.
    QHash<QString, QSqlQuery> m_insercoes;
    // Blocks commit in groups: each block under its own savepoint, the group's rows and
    // positions together, committed after kRegistrosPorGrupo records or kMsPorGrupo.
    bool abreBloco();
    bool fechaGrupo();
    static constexpr int kRegistrosPorGrupo = 1024;
    static constexpr qint64 kMsPorGrupo = 2000;
    bool m_grupoAberto = false;
    int m_grupoRegistros = 0;
    int m_grupoLinhas = 0;
    qint64 m_grupoDesde = 0;
    int m_pedidosConsumo = 0;
};

}  // namespace Coleta
