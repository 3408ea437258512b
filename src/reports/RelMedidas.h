#pragma once
// Preparation of the measurement and demand reports: the stored registers of one
// equipment over the period turned into rows of TMP_REL_MED (powers per phase and total,
// power factors, missing and excess kVAr, line voltages, running energies split into
// peak and off-peak, the hourly power factor and, in demand mode, the mean powers of each
// integration interval). The per-row electrical values come from the chart derivation,
// so charts and reports agree.
#include "ProgressoRelatorio.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>

class Dialogos;
namespace motor {
struct TabelaInstantaneo;
}

namespace modRelat {

struct PedidoMedidas {
    qint32 codEquip = 0;
    bool mostraCodigo = false;  // the caller named the equipment: shown in the progress text
    QDateTime inicio, fim;
    bool demanda = false;
    bool naoLimpa = false;      // keep the rows already in the table
    bool trifasico = true;      // DET_EQUIP.FASE = 3
    bool km7600 = false;        // model KM7600C: powers and energies come from its own counters
    bool geracao = false;       // generation-capable model
    int integra = 15;           // demand integration interval, minutes
    std::array<QString, 5> pt;  // 1..4: peak windows "hh:mm:ss"
    double setP = 0.92;
    int fatorX3 = 1;
    QString vSel;               // 32 quantity flags, "1" ticked
    bool delta = false;         // connection "D" of the chosen collection
    QString titulo;             // report title, for the closing progress text
};

// The outage and power-return occurrence codes of the equipment's model (empty when the
// equipment or its model is not registered): the energy rule stops at them.
struct CodigosInterrupcao {
    QString falta, retorno;
};
CodigosInterrupcao CodigosDoEquipamento(qint32 codEquip);

// One register of MEDIDAS as the preparation reads it: the numbers as stored (0 where
// Null, the flag tells), in the order of the Campo names.
struct RegistroMed {
    enum Campo { VR, CR, FPR, VS, CS, FPS, VT, CT, FPT, DemAtiva, DemReativa, ConsAtivo, ConsReativo, GeracR,
                 GeracS, GeracT, nCampos };
    QString cliente;
    qint32 codEquip = 0;
    qint64 msecs = 0;  // DATA: the wall-clock time taken as UTC
    QString codigo;
    std::array<double, nCampos> v{};
    std::bitset<nCampos> nulo;
    // The register's other columns, read only for the report's own rows (LeitorMedidas
    // with `completo`).
    enum Extra { TP, Freq, TN, Modo, nExtras };
    std::array<double, nExtras> extra{};
    std::bitset<nExtras> extraNulo;
    enum Texto { Cargas1, Cargas2, Ligacao, nTextos };
    std::array<QString, nTextos> texto;
    std::bitset<nTextos> textoNulo;
};

// One forward read of the registers of an equipment over a period, in the order the rows
// are computed (CLIENTE, DATA, CODIGO), on the main connection.
class LeitorMedidas {
public:
    LeitorMedidas(const QSqlDatabase& db, qint32 codEquip, const QDateTime& inicio, const QDateTime& fim,
                  bool completo = false);
    ~LeitorMedidas();
    bool abre();  // false when the registers cannot be read
    // The next register; false at the end. A failed read is thrown (ErroBanco).
    bool proximo(RegistroMed& r);

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

// A row of TMP_REL_MED, compact: the numbers between DATA and CODIGO in the table's order
// (the Coluna names give the first of each group of R, S, T, total).
struct LinhaMed {
    enum Coluna { PotAp = 0, PotAt = 4, PotReat = 8, PotAtPt = 12, PotReatPt = 16, FatPotTot = 20, FltKvar = 21,
                  GPotAt = 25, GPotAp = 29, GPotReat = 33, TFase = 37, Kwh = 40, KwhP = 44, GKwh = 48, GKwhP = 52,
                  Kvarh = 56, KvarhP = 60, ExcKvar = 64, Ponta = 68, FPonta = 69, Fph = 70, nNumeros = 71 };
    std::array<double, nNumeros> v{};
    std::bitset<nNumeros> nulo;
};

// The columns of TMP_REL_MED in the table's order.
QStringList ColunasTmpMed();
// The columns of the measurement and demand reports' data set: TMP_REL_MED's, then the
// register's own that the report shows beside them.
QStringList ColunasRelMed();

// The rows of one run, register by register in the reading order.
class CalculoMedidas {
public:
    CalculoMedidas(const PedidoMedidas& p, const CodigosInterrupcao& interrupcao);
    ~CalculoMedidas();
    // Fills the row of the register; false when the mode keeps no row for it.
    bool linha(const RegistroMed& r, LinhaMed& l);
    // The numbers of the row the caller uses (all by default): the others are not rounded
    // and hold 0 (the running sums behind them go on all the same).
    void defineUsadas(const std::bitset<LinhaMed::nNumeros>& usadas);

private:
    struct Estado;
    std::unique_ptr<Estado> e;
};

// The registers of an equipment over a period: how many, and whether more than one client
// holds them.
struct ContagemMedidas {
    qint64 total = 0;
    bool variosClientes = false;
};
ContagemMedidas ContaRegistros(const QSqlDatabase& db, qint32 codEquip, const QDateTime& inicio, const QDateTime& fim);

// Writes the rows in one transaction. True when the table is ready (also for a period
// without records); false when the registers cannot be read, on cancel (told with 790;
// nothing of this run is kept) or on an error.
bool Cria_RMed(const PedidoMedidas& p, Dialogos& dialogos, const ProgressoRelatorio& progresso = {});

// The rows of the run handed one by one to `guarda` as they are computed, from the same one
// forward read, with no work table; with `colunas` (names in capitals, as in
// ColunasRelMed), only those numbers are built and rounded. False when the registers
// cannot be read or on cancel (told as Cria_RMed tells them) or on an error.
bool PercorreRMed(const PedidoMedidas& p, Dialogos& dialogos, const ProgressoRelatorio& progresso,
                  const std::function<void(const RegistroMed&, const LinhaMed&)>& guarda,
                  const std::optional<QSet<QString>>& colunas = std::nullopt);

// The same rows as the report reads them, built in memory from the same one forward read
// with no work table: the columns of ColunasRelMed, in the order of CLIENTE, DATA, CODIGO;
// with `colunas`, only those (names in capitals) are built and only their numbers rounded.
// Null when the registers cannot be read or on cancel (told as Cria_RMed tells them) or
// on an error; a period without records gives a table without rows.
std::shared_ptr<const motor::TabelaInstantaneo> TabelaRMed(const PedidoMedidas& p, Dialogos& dialogos,
                                                           const ProgressoRelatorio& progresso = {},
                                                           const std::optional<QSet<QString>>& colunas = std::nullopt);

}  // namespace modRelat
