#pragma once
// Decoding of the on-line measurement frame: family, frame bytes and the device's scaling
// in, the values of page 1 out. No widgets and no I/O: the cycle reads the frame, the page
// formats what comes out, and recording stores the doubles (never re-parsed labels).
#include <QByteArray>
#include <QChar>
#include <QMap>
#include <QString>

namespace OnLine {

// Firmware versions compared as numbers, part by part ("10.00" is above "3.00").
int ComparaVersao(const QString& a, const QString& b);

// The two scaling flags of the currents and powers, as the model catalogue says for the
// model of the code's first seven characters and its firmware.
struct FlagsEscala {
    bool a = true;   // probe factor on currents, powers and energies
    bool b = false;  // a portable meter's probe table
    bool algum() const { return a || b; }
};
FlagsEscala CalculaFlags(const QString& ref, const QString& versao, bool portatil);

// Samples per wave: 120 for the firmware that send the long waves, else the table's.
int PontosOnda(const QString& ref, const QString& versao, int pontosTabela);

// What a frame is decoded with.
struct ConfigGrand {
    int familia = 0;
    QString ref;
    QString versao;
    bool portatil = false;
    bool trifasico = true;
    int correntePonteira = 0;
    double relacaoTP = 1;
    double fpReferencia = 1;
    int fatorX3 = 1;
    // DET_EQUIP switches: the device measures the quantity ("M").
    bool consumos = false, demanda = false, faltaKvar = false, excKvar = false;
};

// One label of the page. Intocado: not written by this frame (the label keeps its text);
// Vazio: written blank (the family has no such register); Erro: the computation overflowed.
struct Campo {
    enum Estado { Intocado, Valor, Erro, Vazio };
    Estado estado = Intocado;
    double valor = 0;
    int decimais = 1;
    bool fp = false;        // power factor: shown with FormataFP
    QString textoErro;      // "ERR " or "ERR"

    bool temValor() const { return estado == Valor; }
    // The label text with the given decimal separator ("" for Intocado and Vazio); a power
    // factor keeps its point.
    QString texto(QChar separador = QLatin1Char('.')) const;
};

// Label names as the page names them: "R1" is CpME_R(1), "S4" CpME_S(4), "T0" CpME_T(0),
// "TOT4" CpME_TOT(4).
struct Grandezas {
    QMap<QString, Campo> campos;
    // Values kept for demand and recording, indexed 1..3 phases, 4 total (0 unused).
    double P[5] = {}, Q[5] = {}, S[5] = {}, FP[5] = {};
    double kwh = 0;              // active-energy reading (0 when not decoded)
    bool temDemandaMedida = false;
    double demAtiva = 0;         // the device's own active demand
    int tn = 0;                  // nominal voltage (family 3 sets it; 0: unchanged)

    Campo campo(const QString& nome) const { return campos.value(nome); }
    double valor(const QString& nome) const { return campos.value(nome).valor; }
};

// The power-factor rule of families 0 and 1.
double FatorPotencia(double v);
// Family-1 signed power: above 32768 negative, then scaled.
double PotenciaS1(double v);

// Readers of the frame, 1-based positions; missing bytes read as 0.
int U16(const QByteArray& f, int p);
double U32(const QByteArray& f, int p);
double FLE(const QByteArray& f, int p);
double FWS(const QByteArray& f, int p);

// Family 1 answers (registers 100..126 and 127..148) laid out as the family-0 frame.
QByteArray QuadroFamilia1(const QByteArray& a, const QByteArray& b);

// Register blocks (start, count) that make the frame of a family.
struct Bloco {
    int inicio;
    int quantidade;
};
QList<Bloco> BlocosQuadro(int familia, bool tcpDireto);

Grandezas MostraGrand(const ConfigGrand& cfg, const QByteArray& quadro);

}  // namespace OnLine
