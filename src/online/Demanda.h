#pragma once
// Peak windows, software demand integration with its alarm, and the monthly consumption
// monitor of the on-line window. Plain classes: "now" and the dialogs come from the caller,
// storage in the EQUIP row with bound values.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <array>

class Dialogos;

namespace OnLine {

// The two peak windows, "hh:mm:ss" texts: [1]..[2] and [3]..[4] (index 0 unused).
struct HorarioPonta {
    std::array<QString, 5> pt;

    // From the two pickers; a window that crosses midnight is split in two.
    static HorarioPonta Define(const QTime& inicio, const QTime& fim);
    // Monday to Friday inside either window (start included, end excluded).
    bool ePonta(const QDateTime& t) const;
};

// Demand integrated in software from the three-phase powers of each frame.
class IntegradorDemanda {
public:
    // At (re)connection: the first integration comes half an interval later.
    void reinicia(const QDateTime& agora, int integraMin);

    // One decoded frame. Returns true when it closed an integration interval.
    bool amostra(const QDateTime& agora, const double p[3], const double q[3], const double s[3]);

    // Alarm against the contract of the current post (strictly above it).
    bool alarme(bool monitorAtivo, bool ponta, int contratoPonta, int contratoForaPonta) const;

    double demAtiva = 0, demReativa = 0, demAtivaMedia = 0, demAparenteMedia = 0;
    int numAmostras = 0;
    // An interval was closed since the (re)connection: the four demands hold its values.
    bool integrou = false;
    QDateTime ultimaIntegracao;
    int integra = 60;

private:
    double somaP_[3] = {}, somaQ_[3] = {}, somaS_[3] = {};
};

// The month's peak and off-peak consumption, kept in the EQUIP row of the equipment.
class MonitorMensal {
public:
    // Stored state (EQUIP columns).
    double tarifaConsumo = 0;
    int diaInicialMes = 1;
    qint32 primeiraPonta = 0, ultimaPonta = 0, primeiraForaPonta = 0, ultimaForaPonta = 0;
    qint32 metaPonta = 0, metaForaPonta = 0;
    QDate dataEntradaKwh = Nunca();
    // Kept in memory.
    QDate dataLeituraMes = Nunca();
    QDateTime ultimaLeituraMes;
    bool primeiraLeitura = true;
    qint32 projecaoPonta = 0, projecaoForaPonta = 0;

    static QDate Nunca() { return QDate(2001, 1, 1); }

    double consumoPonta() const { return double(ultimaPonta) - primeiraPonta; }
    double consumoForaPonta() const { return double(ultimaForaPonta) - primeiraForaPonta; }

    // Loads the row of the equipment code and projects the month from it at `agora`; false
    // when there is none (defaults then).
    bool LoadConsumo(QSqlDatabase db, int codEquip, const QDateTime& agora);
    // Writes the state; the readings and their date only once a reading was taken.
    bool SaveConsumo(QSqlDatabase db, int codEquip) const;

    // One decoded frame: at most one update a minute. Returns true when the readings
    // changed (the caller then saves). A reading below the last one (a replaced meter) is
    // asked about through dialogos.
    bool atualiza(const QDateTime& agora, bool ponta, double kwh, Dialogos& dialogos);

    // Start of the billing period that holds t.
    QDate inicioPeriodo(const QDate& hoje) const;
    void CalculaProjecao(const QDateTime& agora);

    // Totals and costs of the month, and of the goals.
    double totalConsumo() const;
    double custoPonta() const { return tarifaConsumo * qint64(consumoPonta()); }
    double custoForaPonta() const { return tarifaConsumo * qint64(consumoForaPonta()); }
    double metaTotal() const { return double(metaPonta) + metaForaPonta; }
    double custoMetaPonta() const { return tarifaConsumo * metaPonta; }
    double custoMetaForaPonta() const { return tarifaConsumo * metaForaPonta; }

private:
    // The latest meter reading seen; after a load, the later of the two last readings.
    double leituraAnterior_ = -1;
};

}  // namespace OnLine
