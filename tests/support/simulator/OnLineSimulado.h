#pragma once
// The live registers a device shows to on-line supervision: the measurement frame of each
// family, its parameters, RMS values and waves, alarm and bank coils whose writes are read
// back, bank counters, occurrences, digital inputs, supplied energy and register 46.
// Values are given as physical quantities and encoded as each family's register map
// lays them out. Installed on a DispositivoSimulado through its extensao hook (chained
// with any handler already there).
#include "DispositivoSimulado.h"

#include <QList>
#include <array>
#include <vector>

struct ValoresOnLine {
    std::array<double, 3> v{220, 221, 219};     // V
    std::array<double, 3> i{50, 50, 50};        // A
    std::array<double, 3> p{8.8, 8.8, 8.8};     // kW
    std::array<double, 3> q{6.6, 6.6, 6.6};     // kVAr
    std::array<double, 3> s{11, 11, 11};        // kVA
    std::array<double, 3> fp{-0.8, -0.8, -0.8};
    double pTot = 26.4, qTot = 19.6, sTot = 33.2, fpTot = -0.8;
    double freq = 60;
    double kwh = 40000, kvarh = 20000;
    double demAtiva = 0, demReativa = 0;
    double fornecidoAtiva = 0, fornecidoReativa = 0;
};

class OnLineSimulado {
public:
    explicit OnLineSimulado(DispositivoSimulado& d);

    // Scaling of family 0: probe rating (A) and voltage-transformer ratio.
    int correntePonteira = 200;
    int indicePonteira = 0;   // holding register 2
    int relacaoTP = 1;
    int fpReferencia = 92;    // holding register 3, power factor x 100
    int tensaoNominal = 220;  // holding register 1 (127 or 220)
    int ligacao = 0;          // high byte of holding register 41: 0 Y, 1 D

    // Writes the values into the device's registers.
    void define(const ValoresOnLine& v);

    // Waves: raw samples per wave (1..3 voltage R S T, 4..6 current R S T as 0..5).
    std::array<std::vector<quint16>, 6> ondas;
    void defineOnda(int onda, int pontos, double amplitude);

    // Coils and counters.
    bool alarme = false;
    std::array<bool, 17> bancos{};  // 1..16
    int numBancos = 0;
    QList<quint16> acionamentos, tempos;
    QList<int> ocorrencias;
    quint32 volume1 = 0, volume2 = 0;
    quint16 vazao1 = 0, vazao2 = 0;
    quint16 registro46 = 0;
    bool km7800c = false;

    // Command writes seen (coil, value).
    QList<QPair<int, quint16>> comandos;

private:
    std::optional<QByteArray> responde(const QByteArray& pdu);
    void poe16(QMap<int, quint16>& m, int reg, double v);
    void poe32(QMap<int, quint16>& m, int reg, double v);
    void poeFloatLE(int reg, double v);
    void poeFloatWS(int reg, double v);

    DispositivoSimulado& d_;
    std::function<std::optional<QByteArray>(const QByteArray&)> anterior_;
    ValoresOnLine valores_;
};
