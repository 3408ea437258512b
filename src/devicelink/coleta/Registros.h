#pragma once
// Decoding of the records kept in a meter's memory areas (measurements, occurrences,
// harmonic waveforms, consumption and digital inputs) into rows ready for insertion.
// No I/O here: the collection run reads the blocks, hands each record over with the facts
// it read from the device, and stores the rows it gets back.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <limits>
#include <optional>
#include <vector>

namespace Coleta {

// Firmware versions ("2.30", "10.00") compared part by part as numbers: "10.00" > "3.00".
// Missing parts count as 0 and a part that is not a number as 0.
int ComparaVersoes(const QString& a, const QString& b);

// One row: the table and its columns in insertion order (column name -> value). Numbers
// are doubles already cut to the decimals the column keeps, instants QDateTime, texts QString.
struct Linha {
    QString tabela;
    QList<QPair<QString, QVariant>> colunas;
    QVariant valor(const QString& coluna) const;
    bool tem(const QString& coluna) const;
};

// What the model catalogue says, for the model of the code's first seven characters, its
// serial and firmware, about the records of a device.
struct Modelo {
    bool km7600c = false;         // integrator: its own demands, counters and loads
    bool km7700c = false;         // probe current reported x 20
    bool km7300cf = false;        // "F" variant: TP ratio stored x 20
    bool escalaCorrente = true;   // currents scaled by the probe's rating
    bool portNovo = false;        // portable, firmware with the probe table
    bool portMedio = false;       // portable, firmware with the fixed probe table
    bool portatil = false;
    int nAmostras = 0;            // samples per harmonic record
    int consInicio = 0;           // first record of the consumption area (0: none)
    int consQtd = 0;

    // chTR: samples per harmonic record of the model's table row.
    static Modelo De(const QString& ref, const QString& serie, const QString& versao,
                     bool portatil, int chTR);
};

// Device facts of a run, as read from the device (or kept from the last collection).
struct Fatos {
    int hr1 = 0;                 // nominal voltage code (holding register 1)
    int hr2 = 0;                 // probe index (holding register 2)
    double hr17 = 1;             // voltage-transformer ratio (holding register 17)
    bool temModos = false;       // the device reports operating modes
    bool modoIU = false;         // currents without the probe limit (registers 2143/2144)
    bool regra500 = false;       // 500 A probes reported (registers 2143 and following)
    QList<qint16> ponteiras;     // multipliers of the probe table for this model/version
    int corrente = 0;            // nominal current kept from the last collection (0: from hr2)
};

// Nominal current of the probes from the facts: a model with 500 A probes (its code's
// first seven characters) or the 500 A rule give 500 A; km7700c reports amperes x 20;
// else the probe index through the probe table.
int CorrenteNominal(const QString& ref, const Modelo& modelo, const Fatos& fatos);

// Instants as the device writes them: the wall-clock date and time as milliseconds since
// 01/01/1970, the fields taken as UTC (no time-zone arithmetic, as the native writer binds
// them). MsParede of an invalid date-time is kSemInstante, and back.
constexpr qint64 kSemInstante = std::numeric_limits<qint64>::min();
qint64 MsParede(const QDateTime& d);
QDateTime DeMsParede(qint64 ms);

// Two decimals, cut as the stored values are: the number written with five decimals, the
// last three dropped, read back (zero without its sign), worked on the number.
double Trunca2Registro(double d);

// The instant in bytes inicio..inicio+5 (0-based: day byte with the phase flags in its top
// three bits, month, two-digit year, hour, minute, second). Years are 2000 + yy.
std::optional<QDateTime> InstanteRegistro(const QByteArray& rec, int inicio = 1);
// The same as MsParede.
std::optional<qint64> InstanteRegistroMs(const QByteArray& rec, int inicio = 1);
// A record whose first 7 bytes are all 255 was erased.
bool RegistroApagado(const QByteArray& rec);
// Records earlier than 01/01/2001 or later than the clock plus 0.9 day cannot be stored.
bool InstanteAceito(const QDateTime& instante, const QDateTime& agora);

// Measurement and occurrence records (32 bytes each). One instance per run: it carries the
// facts that records themselves update (modes, nominal voltage, TP ratio) and what the
// rules compare with the record before.
class DecodificadorMedidas {
public:
    enum class Resultado {
        Linha,        // a row to store (periodic, occurrence or text record)
        Apagado,      // erased record: nothing stored
        SemInstante,  // no valid instant: nothing stored
        DataInvalida, // instant before 2001 or in the future: nothing stored, clock to correct
        Ignorado,     // code 72, a periodic record repeating a start event, a probe code
                      // that cannot be converted
        Implausivel   // frequency, voltage or current out of range: skipped and counted
    };
    struct Saida {
        Resultado resultado = Resultado::SemInstante;
        QDateTime instante;
        QString codigo;
        Linha linha;
    };
    // A record's row as numbers (the columns of Linha, in the same order): what the
    // collection binds straight into its prepared insert.
    struct Registro {
        Resultado resultado = Resultado::SemInstante;
        qint64 instante = kSemInstante;  // MsParede
        int codigo = 0;                  // the record's code byte
        bool texto = false;              // a text record (code 54): COD_EQUIP … CODIGO only
        int gerac[3] = {0, 0, 0};
        double tp = 0, freq = 0;
        double v[3] = {0, 0, 0}, c[3] = {0, 0, 0}, fp[3] = {0, 0, 0};  // R S T
        bool contadores = false;         // KM7600C: demands, counters and loads follow
        qint64 demAtiva = 0, demReativa = 0, consAtivo = 0, consReativo = 0;
        int cargas1 = 0, cargas2 = 0;    // bytes, stored as BitsByte texts
        int tn = 0;
        char ligacao = ' ';
        int modo = 1;
    };
    struct TextoEvento {
        QDateTime instante;
        QString texto;
    };

    DecodificadorMedidas(int codEquip, const QString& cliente, const QString& ref,
                         const Modelo& modelo, const Fatos& fatos, const QString& eveInicio);

    // Call before each area: the previous code is per area.
    void iniciaArea();
    // medidas: the measurement area (text records and the previous instant are its own).
    Saida decodifica(const QByteArray& rec, bool medidas, const QDateTime& agora);
    // The same decoding, the row as numbers (decodifica builds its Linha from it).
    void decodifica(const QByteArray& rec, bool medidas, const QDateTime& agora, Registro& r);
    // The code byte as the CODIGO column keeps it ("01", "54", "123").
    static QString TextoCodigo(int codigo);
    // The row of a decoded record (empty when it gives none).
    Linha linha(const Registro& r) const;

    bool datasInvalidas() const { return m_datasInvalidas; }
    int implausiveis() const { return m_implausiveis; }
    QDateTime ultimoInstante() const { return DeMsParede(m_ultimo); }
    qint64 ultimoInstanteMs() const { return m_ultimo; }
    void defineUltimoInstante(const QDateTime& d) { m_ultimo = MsParede(d); }
    void defineUltimoInstanteMs(qint64 ms) { m_ultimo = ms; }
    int codEquip() const { return m_codEquip; }
    const QString& cliente() const { return m_cliente; }
    const QList<TextoEvento>& eventos() const { return m_eventos; }
    int tensao() const { return m_tensao; }
    double relTP() const { return m_relTP; }

private:
    bool valores(const QByteArray& rec, Registro& r);
    qint64 limite(const QDateTime& agora);

    int m_codEquip;
    QString m_cliente;
    Modelo m_modelo;
    Fatos m_fatos;
    QString m_eveInicio;
    int m_tensao;
    int m_corrente;
    double m_relTP;
    // Codes compared as numbers: -1 is "__" (none yet in the area); the starting event
    // is -2 when no code can equal it.
    int m_eveCodigo = -2;
    int m_codAnterior = -1;
    qint64 m_instAnterior = kSemInstante;
    qint64 m_ultimo = kSemInstante;
    QDateTime m_agora;                 // the clock of the last limit worked out
    qint64 m_limite = kSemInstante;    // the latest instant accepted then
    bool m_datasInvalidas = false;
    int m_implausiveis = 0;
    QList<TextoEvento> m_eventos;
};

// Harmonic records: one sampled period of one quantity. The letter names the group:
// "R" "S" "T" voltages, "r" "s" "t" currents, any other the voltage of phase R.
struct GrupoCH {
    QDateTime instante;
    QChar letra;
    QList<QPair<QString, QVariant>> colunas;  // distortion, then orders 1, 3 ... 49
};
// The columns of the group of a letter, distortion first.
QStringList ColunasCH(QChar letra);
// nullopt when the record has no valid instant; with aceito false the instant cannot be
// stored (see InstanteAceito).
std::optional<GrupoCH> DecodificaHarmonica(const QByteArray& rec, int nAmostras,
                                           const QDateTime& agora, bool* aceito = nullptr);
// Groups of the same instant make one CH row; a later group of the same letter replaces
// the earlier one. Rows come out in the order their instants first appeared.
QList<Linha> JuntaHarmonicas(int codEquip, const QString& cliente, const QList<GrupoCH>& grupos);

// Consumption and digital-input memory (32 bytes each): a MED_CONSUMO row and a MOV_ED row.
struct LinhasConsumo {
    Linha consumo;
    Linha entradas;
};
enum class EstadoConsumo { Ok, SemInstante, DataInvalida };
std::optional<LinhasConsumo> DecodificaConsumo(const QByteArray& rec, int codEquip,
                                               const QString& cliente, const QDateTime& agora,
                                               EstadoConsumo* estado = nullptr);

}  // namespace Coleta
