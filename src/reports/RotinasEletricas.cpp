#include "RotinasEletricas.h"

#include <cmath>

namespace modRelat {

namespace {

constexpr double kFPReferencia = 0.92;

// Seconds of the day of a "hh:mm:ss" limit ("24:00:00" included); -1 for an empty or
// unreadable limit, which then bounds nothing (as the text comparison with "" does).
int SegundosDoLimite(const QString& t)
{
    if (t.size() != 8 || t[2] != u':' || t[5] != u':')
        return -1;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const QChar a = t[i * 3], b = t[i * 3 + 1];
        if (!a.isDigit() || !b.isDigit())
            return -1;
        v[i] = a.digitValue() * 10 + b.digitValue();
    }
    return v[0] * 3600 + v[1] * 60 + v[2];
}

bool PostoPontaEnergia(const AcumuladorHora& a, const PostoTarifario& p)
{
    return p.classif != 0 && HorarioPonta(a.Inicio, p.pt);
}

void Fecha(AcumuladorHora& a)
{
    if (a.Amostras != 0) {
        a.KWMedio = a.SomaKW / a.Amostras;
        a.KVAMedio = a.SomaKVA / a.Amostras;
    }
    a.FP = a.KVAMedio == 0 ? 0 : a.KWMedio / a.KVAMedio;
    if (a.SomaKVAr < 0)
        a.FP = -std::fabs(a.FP);
}

}  // namespace

int ClassificaFP(double fp)
{
    if (fp == 0)
        return 9;
    if (fp < 0)
        return std::fabs(fp) < kFPReferencia ? -1 : 0;
    return fp < kFPReferencia ? 1 : 0;
}

bool HorarioReservado(const QDateTime& t)
{
    return t.time().hour() < 6;
}

bool PeriodoUmido(const QDateTime& t)
{
    const int m = t.date().month();
    return m < 5 || m > 11;
}

bool HorarioPonta(const QDateTime& t, const std::array<QString, 5>& pt)
{
    const int dia = t.date().dayOfWeek();  // Monday 1 .. Sunday 7
    if (dia > 5)
        return false;
    // compared as "hh:mm:ss" texts compare: whole seconds of the day
    const int h = t.time().msecsSinceStartOfDay() / 1000;
    auto dentro = [&](int i) {
        const int a = SegundosDoLimite(pt[i]), b = SegundosDoLimite(pt[i + 1]);
        return (a < 0 || h >= a) && b >= 0 && h < b;
    };
    return dentro(1) || dentro(3);
}

float FatorFases(const LeituraMedida& m)
{
    if (m.Ligacao != QLatin1String("D"))
        return 1.0f;
    return (m.CS != 0 || m.CT != 0) ? 0.57735026f : 1.7320508f;
}

float CalculaKW(double v, double i, double fp, float fator)
{
    return float(v * i * std::fabs(fp) * fator / 1000.0);
}

float CalculaEnergia(double v, double i, double fp, double divisor, float fator)
{
    if (divisor <= 0)
        return 0;
    return float(v * i * std::fabs(fp) * fator / divisor);
}

void ZeraAcumulador(AcumuladorHora& a)
{
    a.KWMedio = a.KVAMedio = 0;
    a.SomaKW = a.SomaKVAr = a.SomaKVA = 0;
    a.EnergiaWh = a.Minutos = 0;
    a.Amostras = 0;
    a.Novo = true;
}

void AcumulaFase(AcumuladorHora& a, double v, double i, double fp, float fator)
{
    const double s = fp >= 0 ? 1.0 : -1.0;
    const double kw = CalculaKW(v, i, fp, fator);
    a.SomaKW += kw;
    const double kva = v * i * fator / 1000.0;
    a.SomaKVA += kva;
    a.SomaKVAr += s * std::sqrt(std::fabs(kva * kva - kw * kw));
}

void AcumulaMedida(const LeituraMedida& m, AcumuladorHora& energia, AcumuladorHora& demanda)
{
    const float k = FatorFases(m);
    for (AcumuladorHora* a : {&energia, &demanda}) {
        AcumulaFase(*a, m.VR, m.CR, m.FPR, k);
        AcumulaFase(*a, m.VS, m.CS, m.FPS, k);
        AcumulaFase(*a, m.VT, m.CT, m.FPT, k);
        a->Amostras += 1;
    }
}

void SomaEnergiaExcedente(AcumuladorHora& a, const PostoTarifario& p)
{
    const int c = ClassificaFP(a.FP);
    const double e = a.EnergiaWh / 1000.0;
    double& total = PostoPontaEnergia(a, p) ? a.ExcessoPonta : a.ExcessoForaPonta;
    const bool reservado = HorarioReservado(a.Inicio);
    if (c == 1 && reservado)
        total += e * (kFPReferencia / a.FP - 1);
    else if (c == -1 && !reservado)
        total += e * (kFPReferencia / std::fabs(a.FP) - 1);
}

void RegistraDemandaMaxima(AcumuladorHora& a, const PostoTarifario& p)
{
    const bool ponta = p.classif == 3 && HorarioPonta(a.Inicio, p.pt);
    const double v = a.KWMedio;
    double& maximo = ponta ? a.MaxDemandaPonta : a.MaxDemandaForaPonta;
    if (v > 0 && v > maximo)
        maximo = v;
}

void CorrigeDemanda(AcumuladorHora& a, const PostoTarifario& p)
{
    const int c = ClassificaFP(a.FP);
    const bool reservado = HorarioReservado(a.Inicio);
    if ((c == 0 || c == 1) && reservado) {
        a.KWMedio = a.KWMedio * kFPReferencia / a.FP;
        RegistraDemandaMaxima(a, p);
    } else if (c == -1 && !reservado) {
        a.KWMedio = a.KWMedio * kFPReferencia / std::fabs(a.FP);
        RegistraDemandaMaxima(a, p);
    }
    ZeraAcumulador(a);
}

void FechaHoraEnergia(AcumuladorHora& a, const PostoTarifario& p)
{
    Fecha(a);
    SomaEnergiaExcedente(a, p);
    ZeraAcumulador(a);
}

void FechaHoraDemanda(AcumuladorHora& a, const PostoTarifario& p)
{
    Fecha(a);
    CorrigeDemanda(a, p);
}

double Arredonda(double x, int n)
{
    const double p = std::pow(10.0, n);
    const double y = x * p;
    const double f = std::floor(y);
    const double d = y - f;
    double r;
    if (std::fabs(d - 0.5) < 1e-9)
        r = std::fmod(f, 2.0) == 0 ? f : f + 1;
    else
        r = std::round(y);
    return r / p;
}

}  // namespace modRelat
