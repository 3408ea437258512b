#pragma once
// Electrical values of one MEDIDAS row: phase and total powers (consumed and generated),
// total and hourly power factor, missing and excess kVAr at the set point, line voltages
// and the running energies. The per-row part is a pure function of the row and the
// options; the hourly factor and the energies carry state from row to row.
//
// A Null column that the row needs is "missing": every value that depends on it is NaN
// and the chart leaves it out (it is not drawn). Power factors outside [-1, 1] are held
// to the range and the row says so, so that the caller warns once after the build.
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dadosGraf {

inline constexpr double kNulo = std::numeric_limits<double>::quiet_NaN();
inline bool Falta(double v) { return std::isnan(v); }

// One row of MEDIDAS as the charts read it. Null numbers are kNulo; the generation flags
// read as 0 when Null. `segundos` is DATA as whole seconds from the chart's start.
struct LinhaMedida {
    std::int64_t segundos = 0;
    QString codigo;  // CODIGO, two characters
    double vr = kNulo, vs = kNulo, vt = kNulo;
    double cr = kNulo, cs = kNulo, ct = kNulo;
    double fpr = kNulo, fps = kNulo, fpt = kNulo;
    double freq = kNulo;
    int geracR = 0, geracS = 0, geracT = 0;
};

// How the equipment and the caller want the row read.
struct OpcoesDerivacao {
    int fatorX3 = 1;           // vgFatorX3: multiplier of phase R (1 or 3)
    double setP = 0.95;        // vgSetP, signed
    bool delta = false;        // connection type "D": phase powers divided by sqrt(3)
    bool geracao = false;      // generation-capable model (see GeracaoHabilitada)
    // The charts form the S and T products for every model; the measurement report
    // forms them only for three-phase models.
    bool produtosSTSempre = true;
    bool trifasico = true;     // DET_EQUIP.FASE = 3 (used when produtosSTSempre is false)
};

// Generation-capable: the model catalogue's answer for the model whose code is the whole
// name (blanks around it dropped) and its firmware version, empty or a number.
bool GeracaoHabilitada(const QString& modelo, const QString& versao);

// Index 1..3 phases R, S, T; 4 total. Index 0 unused. NaN = missing.
struct ValoresLinha {
    std::array<double, 6> pf{};    // 1..3 phases, 4 total, 5 hourly (set by AcumuladorLinhas)
    std::array<double, 5> sc{}, pc{}, qc{};  // consumed VA, W, VAr
    std::array<double, 5> sg{}, pg{}, qg{};  // generated
    std::array<double, 5> fal{}, exc{};      // missing / excess kVAr at the set point
    double vRS = 0, vST = 0, vRT = 0;        // line voltages
    // Energies after this row (kWh, kVArh), set by AcumuladorLinhas.
    std::array<double, 5> ec{}, eq{}, eg{};
    bool fatorForaDaFaixa = false;  // a phase factor was held to [-1, 1]
    bool nulo = false;              // a column the row needs was Null
};

// Steps of the per-row derivation that depend on nothing but the row and the options.
ValoresLinha DerivaLinha(const LinhaMedida& linha, const OpcoesDerivacao& opcoes);

// The energy rule that every chart and report follows. The power of a row stands for the
// interval since the previous row, in whole seconds and at least one (the first row
// stands for one second). An interval longer than an hour, or one that ends at an outage
// or a power-return row (the model's occurrence codes), is a gap: it adds no energy,
// whatever the power of the row after it.
inline constexpr std::int64_t kMaxIntervaloEnergia = 3600;
// Seconds since the previous row as the rule counts them: at least 1, 1 for the first row.
inline std::int64_t IntervaloEnergia(bool primeira, std::int64_t desdeAnterior)
{
    return primeira ? 1 : std::max<std::int64_t>(1, desdeAnterior);
}
// The seconds of energy the interval `dts` (from IntervaloEnergia) ending at a row coded
// `codigo` stands for: dts, or 0 over a gap.
std::int64_t SegundosDeEnergia(std::int64_t dts, const QString& codigo, const QString& eveFalta,
                               const QString& eveRetorno);

// The state carried over the rows of one build: previous instant, running energies and
// the hourly power-factor window. Energy is integrated only over intervals of at most
// 3600 s that do not end at an outage or power-return row (the equipment's codes).
class AcumuladorLinhas
{
public:
    // segundoDoDiaNoInicio: the chart start's time of day in seconds; it turns the rows'
    // seconds into wall-clock minutes for the hourly window's half-hour start.
    AcumuladorLinhas(QString eveFalta, QString eveRetorno, int segundoDoDiaNoInicio);
    // Advances with the row (in query order) and completes pf[5], ec, eq, eg of `v`.
    void Avanca(const LinhaMedida& linha, ValoresLinha& v);

private:
    QString eveFalta_, eveRetorno_;
    int segundoDoDiaNoInicio_ = 0;
    bool primeiraLinha_ = true;
    std::int64_t anterior_ = 0;
    std::int64_t dts_ = 1;
    std::array<double, 5> ec_{}, eq_{}, eg_{};
    // hourly window
    bool primeiraJanela_ = true;
    std::int64_t inicioJanela_ = 0;
    double somaS_ = 0, somaP_ = 0;
    int produtoSinais_ = 1;
    double pfHora_ = 0;
};

}  // namespace dadosGraf
