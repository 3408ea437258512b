#pragma once
// Energy-cost preparation of one equipment: its measurements (or consumption counters)
// integrated into energy per tariff post and season, 15-minute demands, hourly excess
// reactive energy and corrected demand, written as cost rows into TMP_REL_CONSUMO.
#include "ProgressoRelatorio.h"
#include "RotinasEletricas.h"
#include "Tarifas.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

class Dialogos;

namespace modRelat {

// The tariff values of a run, derived from the tariff record by group.
struct ValoresTarifa {
    int classif = 0;
    double C = 0, D = 0, E = 0, CPT = 0, DPT = 0, EPT = 0, EFP = 0, CFP = 0, DFP = 0;
    double CPTUmido = 0, CFPUmido = 0, CREPT = 0, CREFP = 0, DREPT = 0, DREFP = 0;
    qint32 DemandaContrato = 0, ContratoPT = 0, ContratoFP = 0;
};
ValoresTarifa DeRegistro(const RegistroTarifa& r);
// The contracted demands of the equipment's own EQUIP row replace the installation
// row's in the green and blue groups.
void AplicaDemandasEquip(ValoresTarifa& t, qint32 demContrato, qint32 demContPT);

// The running integration of one equipment's rows.
class IntegradorCusto {
public:
    IntegradorCusto(const PostoTarifario& posto, double contratoFP, double contratoPT);

    // A measurement row of a client batch. Rows coded "00"/"0" are left out; a row coded
    // "24" (energy return) and a change of batch end the current run. The run after a
    // return starts at the return row's instant.
    void medida(const LeituraMedida& m, const QString& cliente);
    // A consumption counter of a channel (0..4); a counter below the previous reading
    // started again from zero.
    void contador(int porta, double leitura, const QDateTime& data);

    // The model's outage and power-return codes: the energy stops at them as it does on
    // the charts (see dadosGraf::SegundosDeEnergia).
    QString eveFalta, eveRetorno;

    std::array<bool, 5> visto{};
    std::array<double, 5> consumo{}, leituraInicial{}, leituraFinal{};
    double foraPontaUmido = 0, pontaSeco = 0, pontaUmido = 0;
    float demMaxFP = 0, demMaxPT = 0;
    AcumuladorHora energia, demanda;
    bool semCodigo = false;
    QDateTime dataInicial, dataFinal;

private:
    void encerraCorrida();
    void fechaJanela();
    void integra(const LeituraMedida& m, double divisor, double minutos, bool aoPosto);

    PostoTarifario posto_;
    std::array<double, 3> somaKW_{};
    int amostrasJanela_ = 0;
    double minutosJanela_ = 0;
    QDateTime inicioJanela_, instanteAnterior_;
    LeituraMedida anterior_;
    QString clienteAnterior_;
    bool primeira_ = true, novaJanela_ = true, primeiroPar_ = true;
    bool aposRetorno_ = false;  // the last row was a return; instanteAnterior_ is its instant
    std::array<double, 5> ultimaLeitura_{};
};

struct EquipamentoCusto {
    qint32 codigo = 0;
    QString serie, ref, localizacao;
};

// The columns and values of the cost row of channel p, in the order they are written.
using LinhaTabela = QList<QPair<QString, QVariant>>;
LinhaTabela LinhaConsumo(const ValoresTarifa& t, const IntegradorCusto& c, int p, const EquipamentoCusto& e,
                         bool contadores, const QDateTime& fimPeriodo);
// Appends the tariff columns of a cost row of group g (1 to 3) and its contracted demand.
void ColunasTarifa(LinhaTabela& l, const ValoresTarifa& t, int g);

// The quantities the charges of a cost row bill, in whole kWh, per energy column: the
// printed lines show these, so that each line's amount is the charge it adds to the total.
struct QuantidadesFaturadas {
    qint32 codEquip = 0;
    double fp = 0, fp2 = 0, pt = 0, pt2 = 0;  // CONSUMO_FP, CONSUMO_FP2, CONSUMO_PT, CONSUMO_PT2
};
QuantidadesFaturadas Faturadas(const ValoresTarifa& t, const IntegradorCusto& c, int p, bool contadores);

struct PedidoCusto {
    EquipamentoCusto equip;
    QDateTime inicio, fim;
    std::array<QString, 5> pt;
    // The tariffs of the run as confirmed in the panel; none: the stored row (of the
    // installation when instalacao) is read, and its absence is reported.
    std::optional<RegistroTarifa> tarifa;
    bool acumula = false, consumo = false, instalacao = false;
    // Receives the billed quantities of every row written (none: not kept).
    QList<QuantidadesFaturadas>* faturadas = nullptr;
};

// Writes the cost rows of the equipment; false (told to the user) when there is no
// tariff row, the data cannot be read or the cancel request of the progress came.
bool Cria_RTarifas(const PedidoCusto& p, Dialogos& dialogos, const ProgressoRelatorio& progresso = {});

// Inserts a row with bound values.
void InsereLinha(const QString& tabela, const LinhaTabela& linha);

}  // namespace modRelat
