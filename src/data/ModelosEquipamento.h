#pragma once
// The device-model catalogue: what each model of the maker is and has, asked by every
// subsystem instead of comparing model names or reading the model table. A model is its
// row of the model table (DET_EQUIP: protocol family, clock, phases, outputs, memory
// areas, measured quantities) and its capabilities, the facts the row does not hold
// (ModelosEquipamento.cpp, one line per model). Firmware series that the code names by a
// pattern ("KM41??T", "KM85??R", codes beginning "KM4800") answer for names outside the
// rows too.
//
// The rows are the open database's: an older database, an adapted or a restored one may
// hold other rows than the structure script ships (a model missing, another column), and
// the program follows the database it works on. The catalogue of a database reads its rows
// once, at the first question after the connection attached, and keeps them until the
// connection attaches again or the program writes the rows (Releia). With no database
// open the program's catalogue answers with the rows the structure script ships.
//
// A stored name finds its model in one of two ways, as each rule was written: Exato (the
// whole name is the model's code) or PelosSete (the name's first seven characters, blanks
// after them dropped, are the code: "KM7300CF" is a KM7300C). An unknown name gives a
// model that has none of the capabilities (only its series', when its name has one). The
// row is found as the database compares the code: blanks at its end do not count.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace Modelos {

// Firmware versions compared part by part as numbers ("8.10" above "8.02", "10.0" above
// "9.9"); an empty version is below every other but "0".
int ComparaVersoes(const QString& a, const QString& b);

// A firmware version from which (inclusivo) or above which a model behaves otherwise.
struct Limiar {
    const char* versao = nullptr;  // none: the rule does not apply
    bool inclusivo = true;
    bool existe() const { return versao != nullptr; }
    // The version reaches the limit, versions compared as by ComparaVersoes.
    bool atingido(const QString& v) const;
    // The same with the versions compared as texts.
    bool atingidoComoTexto(const QString& v) const;
};

// A run of records in a device's memory (its first record and how many).
struct AreaMemoria {
    int inicio = 0;
    int quantidade = 0;
    bool existe() const { return quantidade > 0; }
};

// How the programming window lays out the model: its family of pages and the number of
// connection types it offers.
struct FormaProgramacao {
    int familia = 0;
    int tiposLigacao = 2;
};

// The probe table of a portable meter by its firmware.
enum class PonteiraPortatil { Nenhuma, Fixa, PorTabela };

// The model's row as a database holds it or the structure script ships it: column name
// (upper case) → value (null where the row holds none).
struct LinhaModelo {
    QString ref;
    QHash<QString, QVariant> campos;
    int inteiro(const char* coluna) const;
    QString texto(const char* coluna) const;
};

// What a model has beyond its row; false / 0 / no limit for anything not said.
struct Capacidades {
    // Records with its own demands, consumptions and load states; phases S and T
    // repeat R; no x3 factor; the programming pages of loads and energies.
    bool integrador = false;
    // The variant whose serial ends in "A": energy constants instead of the CT ratio.
    bool varianteA = false;
    // Reports the probe current x20; CT ratios in steps of 5 up to 65000; neutral CT.
    bool tcNeutro = false;
    // Its own register map and programme (programming window).
    bool programaProprio = false;
    // Relays "RL" switched by coils 1 to 3 on line.
    bool relesRL = false;
    // Energy in both directions whatever its serial.
    bool energiaBidirecional = false;
    // The variants whose serial ends in "D": energy in both directions on line …
    bool varianteBidirecional = false;
    // … and a consumption memory area (records 8737 to 9153).
    bool areaConsumo = false;
    // Collected by reading its present counters, not a memory.
    bool coletaPorContadores = false;
    // Listed for collection whatever its row says of register memory.
    bool coletaSemMemoria = false;
    // Listed in the automatic collection plan whatever its row says.
    bool planoSemMemoria = false;
    // Listed on the consumption panel whatever its row says.
    bool painelConsumo = false;
    // Capacitor-bank controller (banks page, capacitive power factor, alarms).
    bool controladorBancos = false;
    // Its banks are shown on line without command buttons.
    bool bancosSemComando = false;
    // The measured kvar come in 1/32.
    bool kvarEm32avos = false;
    // No time between records to program.
    bool semTempoEntreRegistros = false;
    // Measurement modes (CT or IU) to program.
    bool modosMedicao = false;
    // Digital inputs: 0, 2 or 4.
    int entradasDigitais = 0;
    // Measures nothing of its own: its energy comes through its channels (no cost report).
    bool semMedicaoPropria = false;
    // 500 A probes whatever the probe index says.
    bool ponteira500 = false;
    // The variant whose serial ends in "F": TP ratio as primary and secondary voltages.
    bool varianteF = false;
    // A ModBus TCP gateway.
    bool gateway = false;
    // In the records of protocol 1: no occurrence code, no frequency, no voltage
    // harmonics, current harmonics only up to order 7.
    bool semCodigo = false, semFrequencia = false, semTensaoHarmonica = false, harmonicasAte7 = false;
    // Holding register 16 tells the memory layout (4: harmonic contents only).
    bool memoriaPorModo = false;
    // Currents scaled by the probe only from this firmware.
    Limiar escala{};
    // Portable: a fixed probe table above one firmware, the probe table from another.
    Limiar ponteiraFixa{}, ponteiraTabela{};
    // Generation (the GERAC_ flags) from this firmware, and with no version known.
    Limiar geracao{};
    // Programming: "kW Alto" from one firmware; holidays (and the peak-time frame) from another.
    Limiar kwAlto{}, feriados{};
    // Programming: the installed power's maximum is 65000 from this firmware, 4000 below.
    Limiar potenciaInstalada{};
    FormaProgramacao forma{};
};

// A firmware series named by a pattern ('?': any character) over the first characters of
// the name.
struct Serie {
    const char* padrao;
    Limiar escala{};     // currents scaled by the probe; peak-time fields to program
    Limiar ondaLonga{};  // 120 samples per wave and per harmonic record; kvar in 1/32
    bool quatroCanais = false;
};

class CatalogoModelos;

class Modelo
{
public:
    Modelo() = default;

    // The catalogue's code; empty for an unknown name.
    QString codigo() const;
    // The model's row in the catalogue's rows; null for an unknown name or a model the
    // database holds no row of.
    const LinhaModelo* linha() const { return linha_.get(); }

    // From the row (0 / false / empty without one, or where the row holds null).
    int familia() const;          // TIPOEQUIP: protocol family 0 to 3
    int fases() const;            // FASE
    bool portatil() const;
    bool relogio() const;
    bool coletaRegistros() const; // COLETAREG
    int saidas() const;
    AreaMemoria grandezas() const;
    AreaMemoria ocorrencias() const;
    AreaMemoria harmonicas() const;
    bool mede(const char* coluna) const;  // DEMANDA, CONSUMOS, EXC_KVAR, FALTA_KVAR = "M"
    // The occurrence codes of an outage and of the power's return, as the row holds them.
    QString eventoFalta() const;    // EVEFALTA
    QString eventoRetorno() const;  // EVERETORNO
    // The occurrence codes that open and close a portable recording, blanks around dropped.
    QString eventoInicio() const;   // EVESTART
    QString eventoFim() const;      // EVEEND
    int velocidade() const;         // VELOC: the link's rate index when the equipment names none
    bool alarmesProgramaveis() const;  // ALARMESP
    // Waves on line: the device gives them (CH_T_MO, CH_C_MO) in so many samples per
    // cycle (CH_T_M, CH_C_M), voltage and current; samples per harmonic record (CH_T_R).
    bool ondaTensao() const;
    bool ondaCorrente() const;
    int amostrasTensao() const;
    int amostrasCorrente() const;
    int amostrasRegistro() const;

    // Measurement and records.
    bool integrador() const;
    bool varianteA(const QString& serie) const;
    bool tcNeutro() const;
    bool energiaBidirecional() const;
    bool varianteBidirecional(const QString& serie) const;
    // The consumption area of a variant whose serial ends in "D"; none otherwise.
    AreaMemoria areaConsumo(const QString& serie) const;
    bool tpPrimarioSecundario(const QString& final) const;  // "F" variant: final = serial
    bool ponteira500() const;
    bool escalaCorrente(const QString& versao) const;
    PonteiraPortatil ponteiraPortatil(bool portatil, const QString& versao) const;
    bool ondaLonga(const QString& versao) const;
    bool kvarEm32avos(const QString& versao) const;
    bool geracao(const QString& versao) const;
    bool geracaoPossivel() const;  // generation from some firmware (or with none known)
    bool memoriaPorModo() const;
    int entradasDigitais() const;
    bool medicaoPropria() const;
    bool quatroCanais() const;  // the four-channel series
    bool registraCodigo() const;
    bool registraFrequencia() const;
    bool tensaoHarmonica() const;
    bool harmonicasAte49() const;

    // Collection and panels.
    bool coletaPorContadores() const;
    bool coletaSemMemoria() const;
    bool planoSemMemoria() const;
    // Taken by the automatic collection: a model the rows hold, not portable, with register
    // memory to collect or one planned without it.
    bool coletaAutomatica() const;
    // Offered by the collection window: a model the rows hold whose registers are
    // collected (family 2, or a row that says so) or that is read without memory.
    bool coletaNaJanela() const;
    bool painelConsumo() const;
    // Read by an installation's panels: a model the rows hold, not portable, that collects
    // registers or whose energy the consumption panel reads; one of a family other than 1
    // with digital inputs.
    bool noPainelConsumo() const;
    bool noPainelDigital() const;
    bool gateway() const;

    // On line.
    bool relesRL() const;
    bool bancosSemComando() const;

    // Programming and calibration.
    FormaProgramacao formaProgramacao() const;
    bool programaProprio() const;
    bool controladorBancos() const;
    bool semTempoEntreRegistros() const;
    bool modosMedicao() const;
    bool kwAlto(const QString& versao) const;
    bool feriados(const QString& versao) const;
    bool pontaEscondida(const QString& versao) const;  // the peak-time frame waits for the holidays' firmware
    int potenciaInstaladaMaxima(const QString& versao) const;  // 0: the designed maximum
    bool horarioPontaPorVersao(const QString& versao) const;
    // The calibrator takes a series by its first four characters and its last one, and
    // compares versions as texts.
    bool usaPonteiraNaCalibracao(const QString& versao) const;

private:
    friend class CatalogoModelos;
    struct Ficha;
    const Ficha* ficha_ = nullptr;              // the capabilities, by the code; kept for the program's life
    std::shared_ptr<const LinhaModelo> linha_;  // outlives a catalogue read again meanwhile
    const Serie* serie_ = nullptr;              // by the pattern over the first characters
    const Serie* serieCalibrador_ = nullptr;    // by the first four characters and the last
    const Capacidades& cap() const;
};

class CatalogoModelos
{
public:
    // The rows the structure script ships (the program carries a copy), built on first use.
    static const CatalogoModelos& padrao();

    // A catalogue over these rows; erro: why the rows could not be read (none then).
    explicit CatalogoModelos(const QList<LinhaModelo>& linhas, const QSqlError& erro = {});

    Modelo exato(const QString& nome) const;
    Modelo pelosSete(const QString& nome) const;

    // Every model's code: the rows' codes in their order, then those of the capabilities
    // with no row.
    QStringList codigos() const;
    // The codes of the models that answer yes (for a SQL list of bound values).
    QStringList codigos(const std::function<bool(const Modelo&)>& pergunta) const;
    const QList<Serie>& series() const;
    // Those codes as a SQL list of literals, "('KM8510T','KM4800T')", for filters kept as
    // constant text: the codes are the program's own, never outside input.
    QString listaSQL(const std::function<bool(const Modelo&)>& pergunta) const;
    // Why the rows could not be read; no error when they were.
    const QSqlError& erro() const { return erro_; }

    // The rows of the structure script, by code.
    static QList<LinhaModelo> LinhasDoScript(const QByteArray& script);
    // The rows of a database's model table, ordered by code.
    static QList<LinhaModelo> LinhasDoBanco(const QSqlDatabase& db, QSqlError* erro);

    ~CatalogoModelos();
    CatalogoModelos(const CatalogoModelos&) = delete;
    CatalogoModelos& operator=(const CatalogoModelos&) = delete;

private:
    // The capabilities by code, built once and kept: every model points into them.
    static const QHash<QString, Modelo::Ficha>& Fichas();
    Modelo monta(const QString& codigo, const QString& nome) const;
    QList<QString> ordem_;
    QHash<QString, std::shared_ptr<const LinhaModelo>> linhas_;  // by code, blanks at its end dropped
    QSqlError erro_;
};

// The catalogue of the rows db holds, read at the first question after the connection
// attached (again after Releia); a read that failed is kept by nobody and the next
// question reads again; a connection that is not an open Firebird one is read at every
// call.
std::shared_ptr<const CatalogoModelos> DoBanco(const QSqlDatabase& db);
// The program wrote db's model rows (or a test did): the next question reads them again.
void Releia(const QSqlDatabase& db);
// The program's catalogue: the main connection's rows while it is open, the shipped rows
// otherwise.
std::shared_ptr<const CatalogoModelos> DoPrograma();

// The whole name is the model's code (in the program's catalogue).
Modelo Exato(const QString& nome);
// The name's first seven characters, blanks after them dropped, are the model's code.
Modelo PelosSete(const QString& nome);

}  // namespace Modelos
