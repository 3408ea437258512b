#pragma once
// The electrical arithmetic of the energy-cost reports: tariff posts and seasons of an
// instant, the power factor class against the reference 0.92, power and energy of a
// phase, and the two hourly accumulators behind the excess reactive energy and the
// corrected demand. Pure functions: the tariff group and the peak windows come in.
#include <QDateTime>
#include <QString>
#include <array>

namespace modRelat {

// The tariff group (0 B, 1 conventional, 2 green, 3 blue) and the peak windows
// [pt[1], pt[2]) and [pt[3], pt[4]) as "hh:mm:ss".
struct PostoTarifario {
    int classif = 0;
    std::array<QString, 5> pt;
};

// One MEDIDAS row as the cost preparation reads it.
struct LeituraMedida {
    QDateTime Data;
    QString Codigo;
    double Freq = 0;
    float VR = 0, CR = 0, FPR = 0;
    float VS = 0, CS = 0, FPS = 0;
    float VT = 0, CT = 0, FPT = 0;
    qint16 TN = 0;
    QString Ligacao;
    qint16 Modo = 0;
    qint16 TP = 0;
};

// About one hour of rows. The maxima and excess totals run over the whole period; the
// rest is per hour.
struct AcumuladorHora {
    QDateTime Inicio;
    bool Novo = true;
    double KWMedio = 0, KVAMedio = 0, FP = 0;
    double SomaKW = 0, SomaKVAr = 0, SomaKVA = 0;
    double EnergiaWh = 0, Minutos = 0;
    qint32 Amostras = 0;
    double MaxDemandaPonta = 0, MaxDemandaForaPonta = 0;
    double ExcessoPonta = 0, ExcessoForaPonta = 0;
};

// 9 for a zero factor; -1 for a capacitive (negative) factor below 0.92 in magnitude, 1 for
// an inductive one below 0.92; 0 otherwise.
int ClassificaFP(double fp);
// 00:00:00 <= time < 06:00:00.
bool HorarioReservado(const QDateTime& t);
// December to April.
bool PeriodoUmido(const QDateTime& t);
// Monday to Friday inside one of the peak windows.
bool HorarioPonta(const QDateTime& t, const std::array<QString, 5>& pt);
// Delta rows measure line quantities: 1/sqrt(3) per phase, sqrt(3) when only phase R
// carries current. Star and others: 1.
float FatorFases(const LeituraMedida& m);
float CalculaKW(double v, double i, double fp, float fator);
// Energy over the interval: divisor is 3600 / seconds of the interval (Wh); 0 gives 0.
float CalculaEnergia(double v, double i, double fp, double divisor, float fator);

void ZeraAcumulador(AcumuladorHora& a);
void AcumulaFase(AcumuladorHora& a, double v, double i, double fp, float fator);
void AcumulaMedida(const LeituraMedida& m, AcumuladorHora& energia, AcumuladorHora& demanda);
void SomaEnergiaExcedente(AcumuladorHora& a, const PostoTarifario& p);
void RegistraDemandaMaxima(AcumuladorHora& a, const PostoTarifario& p);
void CorrigeDemanda(AcumuladorHora& a, const PostoTarifario& p);
void FechaHoraEnergia(AcumuladorHora& a, const PostoTarifario& p);
void FechaHoraDemanda(AcumuladorHora& a, const PostoTarifario& p);

// Rounds half to even at n decimals, as the cost rows are rounded.
double Arredonda(double x, int n);

}  // namespace modRelat
