/*
 * Turns measured rows into the electrical values that charts draw, in two stages. DerivaLinha
 * works on one row alone: it cleans the phase factors, splits each phase's apparent power into
 * active and reactive, then forms totals and the kVAr figures from those phases.
 * AcumuladorLinhas::Avanca takes that result and adds what depends on earlier rows, the hourly
 * factor and the running energies. It must therefore see each row once, in time order, after
 * DerivaLinha has filled the powers. Missing values travel as NaN and are tested with Falta before
 * they can enter a running sum.
 */
#include "Derivacao.h"

#include "Equipamento.h"
#include "ModelosEquipamento.h"

#include <algorithm>

namespace dadosGraf {

namespace {

constexpr double kRaiz3 = 1.7320508;

// sqrt of a difference that rounding may leave a hair below 0
double RaizPositiva(double v) { return std::sqrt(std::max(0.0, v)); }

int Sinal(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

bool GeracaoHabilitada(const QString& modelo, const QString& versao)
{
    return Modelos::Exato(modelo.trimmed()).geracao(versao);
}

// The order matters: the totals read the phase powers, and the kVAr step reads both along with the
// total factor.
ValoresLinha DerivaLinha(const LinhaMedida& l, const OpcoesDerivacao& o)
{
    ValoresLinha v;
    // Phase factors: a Null one is not drawn, and counts as 0 in the powers.
    const double fpLido[4] = {0, l.fpr, l.fps, l.fpt};
    std::array<double, 4> fp{};
    for (int k = 1; k <= 3; ++k) {
        double f = fpLido[k];
        if (Falta(f)) {
            v.pf[k] = kNulo;
            fp[k] = 0;
            continue;
        }
        if (f > 1 || f < -1) {
            f = std::clamp(f, -1.0, 1.0);
            v.fatorForaDaFaixa = true;
        }
        fp[k] = f;
        v.pf[k] = f;
    }

    // Each line voltage is the mean of its two phases times the square root of 3, so 220 V and 220
    // V give about 381 V. A missing phase makes the result NaN.
    v.vRS = kRaiz3 * (l.vr + l.vs) / 2;
    v.vST = kRaiz3 * (l.vs + l.vt) / 2;
    v.vRT = kRaiz3 * (l.vr + l.vt) / 2;

    auto num = [](double x) { return Falta(x) ? 0.0 : x; };
    std::array<double, 4> produto{};
    produto[1] = o.fatorX3 * l.cr * l.vr;  // Null voltage or current: missing
    if (o.produtosSTSempre || o.trifasico) {
        // Unlike phase R, a missing S or T reading counts as 0, so it does not make the totals
        // missing.
        produto[2] = num(l.cs) * num(l.vs);
        produto[3] = num(l.ct) * num(l.vt);
    }
    if (Falta(l.vr) || Falta(l.cr))
        v.nulo = true;

    const int gerac[4] = {0, l.geracR, l.geracS, l.geracT};
    for (int k = 1; k <= 3; ++k) {
        // A phase fills either the generated or the consumed side and zeroes the other, so both
        // sets of totals can add all three phases. With 1000 VA and a factor of 0.8, active is 800
        // W and reactive is 600 VAr.
        const bool gerando = o.geracao && gerac[k] != 0;
        double s = produto[k];
        if (o.delta)
            s /= kRaiz3;
        const double af = std::fabs(fp[k]);
        if (gerando) {
            v.sg[k] = s;
            v.pg[k] = s * af;
            v.qg[k] = RaizPositiva(s * s - v.pg[k] * v.pg[k]);
            v.sc[k] = v.pc[k] = v.qc[k] = 0;
        } else {
            v.sc[k] = s;
            v.pc[k] = s * af;
            v.qc[k] = RaizPositiva(s * s - v.pc[k] * v.pc[k]);
            v.sg[k] = v.pg[k] = v.qg[k] = 0;
        }
        if (Falta(s)) {  // RaizPositiva turned NaN into 0
            (gerando ? v.qg[k] : v.qc[k]) = kNulo;
        }
    }

    // Generated totals, with the factor of the generating phases.
    v.pg[4] = v.pg[1] + v.pg[2] + v.pg[3];
    v.qg[4] = v.qg[1] + v.qg[2] + v.qg[3];
    // Apparent power comes from the summed active and reactive parts, not from adding the phases'
    // VA. W and VAr are then rebuilt from the factor so that the three agree.
    v.sg[4] = std::sqrt(std::fabs(v.pg[4] * v.pg[4] + v.qg[4] * v.qg[4]));
    if (!Falta(v.sg[4])) {
        const double fpg = v.sg[4] != 0 ? SinalFator(fp[1], fp[2], fp[3], v.pg[4], v.sg[4]) : 1.0;
        v.pg[4] = v.sg[4] * std::fabs(fpg);
        v.qg[4] = RaizPositiva(v.sg[4] * v.sg[4] - v.pg[4] * v.pg[4]);
    }

    // Consumed totals: their factor is the total factor that is drawn.
    v.pc[4] = v.pc[1] + v.pc[2] + v.pc[3];
    v.qc[4] = v.qc[1] + v.qc[2] + v.qc[3];
    v.sc[4] = std::sqrt(v.pc[4] * v.pc[4] + v.qc[4] * v.qc[4]);
    if (Falta(v.sc[4])) {
        v.pf[4] = v.pc[4] = v.qc[4] = kNulo;
    } else {
        v.pf[4] = v.sc[4] != 0 ? SinalFator(fp[1], fp[2], fp[3], v.pc[4], v.sc[4]) : 1.0;
        v.pc[4] = v.sc[4] * std::fabs(v.pf[4]);
        v.qc[4] = RaizPositiva(v.sc[4] * v.sc[4] - v.pc[4] * v.pc[4]);
    }

    // Missing and excess kVAr against the reactive power allowed at the set point.
    const double sp = o.setP;
    for (int k = 1; k <= 4; ++k) {
        const double f = k == 4 ? v.pf[4] : fp[k];
        const double sc = v.sc[k];
        if (Falta(sc) || Falta(f)) {
            v.fal[k] = v.exc[k] = kNulo;
            continue;
        }
        // Reactive power allowed at the set point: 1000 VA at 0.95 allows about 312 VAr. A phase
        // at -0.8 draws 600 VAr, so about 0.288 kVAr is missing.
        const double qsp = RaizPositiva(sc * sc - (sc * sp) * (sc * sp));
        v.fal[k] = (f > 0 || f < -sp) ? 0.0 : (v.qc[k] - qsp) / 1000;
        if (sp > 0 && f < 0)
            v.exc[k] = 0;
        else if ((sp > 0 && f > 0) || (sp < 0 && f < 0))
            v.exc[k] = f < sp ? (v.qc[k] - qsp) / 1000 : 0.0;
        else
            v.exc[k] = (RaizPositiva(sc * sc - (sc * f) * (sc * f)) + qsp) / 1000;
    }
    return v;
}

std::int64_t SegundosDeEnergia(std::int64_t dts, const QString& codigo, const QString& eveFalta,
                               const QString& eveRetorno)
{
    // Exactly 3600 s still counts; 3601 s is a gap.
    if (dts > kMaxIntervaloEnergia)
        return 0;
    // a model without such a code interrupts nothing
    if (!codigo.isEmpty() && ((!eveFalta.isEmpty() && codigo == eveFalta) || (!eveRetorno.isEmpty() && codigo == eveRetorno)))
        return 0;
    return dts;
}

AcumuladorLinhas::AcumuladorLinhas(QString eveFalta, QString eveRetorno, int segundoDoDiaNoInicio)
    : eveFalta_(std::move(eveFalta)), eveRetorno_(std::move(eveRetorno)),
      segundoDoDiaNoInicio_(segundoDoDiaNoInicio)
{
}

// State changes even for rows with missing values, so skipping a row would lengthen the next
// interval.
void AcumuladorLinhas::Avanca(const LinhaMedida& linha, ValoresLinha& v)
{
    const std::int64_t t = linha.segundos;
    if (primeiraLinha_) {
        anterior_ = t;
        inicioJanela_ = t;
    }

    // Hourly power factor over windows of about an hour; the first closes at half past.
    if (!Falta(v.sc[4]) && !Falta(v.pc[4])) {
        somaS_ += v.sc[4];
        somaP_ += v.pc[4];
        produtoSinais_ *= Sinal(v.pf[4]);
    }
    // Whole minutes, so a window closes by age once 3600 s have passed.
    const std::int64_t minutos = (t - inicioJanela_) / 60;
    bool fecha = false;
    std::int64_t novoInicio = t;
    if (primeiraJanela_) {
        const std::int64_t relogio = segundoDoDiaNoInicio_ + t;
        // The second modulo keeps the result in 0..3599 even for a negative clock value.
        const std::int64_t minutoDaHora = ((relogio % 3600) + 3600) % 3600 / 60;
        if (minutoDaHora >= 30) {
            fecha = true;
            primeiraJanela_ = false;
            // The next window starts at the half hour itself, not at this row. Starting at 10:20,
            // a row 700 s later falls at 10:31:40 and the new window begins at second 600, which
            // is 10:30.
            novoInicio = t - (((relogio % 3600) + 3600) % 3600) + 30 * 60;
        } else if (minutos > 59) {
            fecha = true;
        }
    } else if (minutos > 59) {
        fecha = true;
    }
    if (fecha) {
        // The closing row is already in the sums. The factor holds until the next close, and rows
        // before the first close get 0.
        pfHora_ = somaS_ != 0 ? somaP_ / somaS_ * produtoSinais_ : 1.0;
        somaS_ = somaP_ = 0;
        produtoSinais_ = 1;
        inicioJanela_ = novoInicio;
    }
    v.pf[5] = pfHora_;

    // Energies: a silence over an hour, or an interval that ends at an outage or a
    // return of power, is not bridged by the later row's power.
    dts_ = IntervaloEnergia(primeiraLinha_, t - anterior_);
    if (SegundosDeEnergia(dts_, linha.codigo, eveFalta_, eveRetorno_) > 0) {
        // Intervals per hour: 900 s gives 4, so 2000 W adds 2000 / 4 / 1000 = 0.5 kWh.
        const double fracao = 3600.0 / double(dts_);
        for (int k = 1; k <= 4; ++k) {
            if (!Falta(v.pc[k]))
                ec_[k] += v.pc[k] / fracao / 1000;
            if (!Falta(v.qc[k]))
                eq_[k] += v.qc[k] / fracao / 1000;
            if (!Falta(v.pg[k]))
                eg_[k] += v.pg[k] / fracao / 1000;
        }
    }
    v.ec = ec_;
    v.eq = eq_;
    v.eg = eg_;
    // Moves on even over a gap, so the next interval is measured from this row.
    anterior_ = t;
    primeiraLinha_ = false;
}

}  // namespace dadosGraf
