#pragma once
// The recording memory of a simulated meter: the measurement, occurrence and harmonic
// rings, the banked measurement memory, the consumption and digital-input area, the
// write pointers and the facts the collection reads before it walks the memory.
// Installed on a DispositivoSimulado through its extensao hook; only the tests use it.
//
// Addresses are record numbers: function 4 at address A for q registers answers the
// first q registers of the records A, A + 1 … laid end to end. A ring covers the
// addresses inicio … inicio + quantidade (both included) and a read that runs past its
// end goes on at inicio, as the device does. Records never written read as erased
// (every byte 0xFF).
#include "DispositivoSimulado.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QVector>
#include <optional>

enum class AreaMemoria { Medidas, Ocorrencias, Harmonicos, Consumo };

// Holding registers the collection reads.
namespace RegMemoria {
constexpr int Tensao = 1;          // nominal voltage code
constexpr int Corrente = 2;        // nominal current code of the probes
constexpr int PonteiroMedidas = 13;
constexpr int PonteiroOcorrencias = 14;
constexpr int PonteiroHarmonicos = 15;
constexpr int Modo = 16;           // KM8700R: 4 = alternative layout (banked harmonics)
constexpr int RelTP = 17;
constexpr int BancoEscrita = 20;
constexpr int BancoLeitura = 21;   // written with function 6 to choose the bank read
constexpr int Bancos = 42;
constexpr int RegistrosPorBanco = 43;
constexpr int ModoIU = 2143;
constexpr int ModoIU2 = 2144;
constexpr int Circular = 36;       // portable: 1 = the memory is circular
constexpr int Modos = 44;          // portable: > 0 = the device reports operating modes
} // namespace RegMemoria

// Coils of a portable device: 2 before its memory is read; the erase coils clear an area.
namespace BobinaMemoria {
constexpr int Preparo = 2;
constexpr int ApagaMedidas = 10;
constexpr int ApagaOcorrencias = 100;
constexpr int ApagaHarmonicos = 1000;
} // namespace BobinaMemoria

// First record and size of the consumption and digital-input area.
constexpr int kConsumoInicio = 8737;
constexpr int kConsumoRegistros = 418;  // 8737 … 9154

// Engineering values of one measurement or occurrence record. The currents are the
// ones the collection shows after its probe scaling: the stored word is
// corrente × 8 / escalaCorrente (e.g. 0.2 for a 100 A probe on a scaled model).
struct ValoresMedida {
    int codigo = 1;
    QDateTime instante;
    bool geracao[3] = {false, false, false};  // R, S, T
    double frequencia = 60;
    double tensao[3] = {0, 0, 0};
    double corrente[3] = {0, 0, 0};
    double fp[3] = {1, 1, 1};
    double escalaCorrente = 1;
    int sonda = 0;          // byte 27
    int modo = 0;           // byte 28
    int tensaoNominal = 0;  // byte 29 (0: not reported)
    char ligacao = 'Y';     // byte 30
    int relTP = 0;          // bytes 31-32, raw
};

struct ValoresConsumo {
    QDateTime instante;
    quint32 ativo = 0, reativo = 0, ativoFornecido = 0, reativoFornecido = 0;
    quint32 volume1 = 0, volume2 = 0;
};

// Builds records byte for byte. Each scaled value is stored as the nearest word whose
// reading, truncated to two decimals as the collection does, gives the chosen value
// back whenever the word's resolution allows it (values exact in 1/64 V, 1/8 A or
// 1/1024 always come back exactly).
namespace RegistroSimulado {
QByteArray Medida(const ValoresMedida& v);
// A record of code 54 (or another code) whose bytes 9 … 32 carry a text.
QByteArray Texto(const QDateTime& instante, const QByteArray& texto, int codigo = 54);
QByteArray Harmonico(const QDateTime& instante, char letra, const QList<quint16>& amostras, int codigo = 1);
QByteArray Consumo(const ValoresConsumo& v);
QByteArray Apagado(int bytes = 32);
// Bytes 2-7 of a record: day with the phase flags, month, year, hour, minute, second.
QByteArray Instante(const QDateTime& t, int flags = 0);
// One cycle of n samples: 2048 + the given amplitudes of the harmonics 1, 2, 3 …
QList<quint16> Ciclo(int n, const QList<double>& amplitudes);
} // namespace RegistroSimulado

// A seeded source of plausible periodic measurements, one every passoSeg seconds.
class GeradorMedidas {
public:
    GeradorMedidas(quint32 semente, const QDateTime& inicio, int passoSeg = 900);
    ValoresMedida proxima();
    QDateTime instante() const { return t_; }

    double tensaoNominal = 127;
    double correnteMaxima = 50;
    double escalaCorrente = 1;

private:
    QRandomGenerator rng_;
    QDateTime t_;
    int passo_;
};

class MemoriaSimulada {
public:
    // Installs itself as the device's extensao; the device must outlive it in use.
    explicit MemoriaSimulada(DispositivoSimulado& d);

    // Geometry. bancos > 1: a banked measurement memory (HR 42/43/20, selected in HR 21).
    void defineMedidas(int inicio, int quantidade, int bancos = 1);
    void defineOcorrencias(int inicio, int quantidade);
    // amostras per record (record size amostras + 4 registers); modo4: the KM8700R
    // alternative layout with 3 harmonic banks and HR 16 = 4.
    void defineHarmonicos(int inicio, int quantidade, int amostras, bool modo4 = false);
    void defineConsumo(bool presente = true);
    // The facts HR 1, 2, 17, 2143 and 2144.
    void defineFatos(int tensao, int corrente, int relTP, int modoIU = 0, int modoIU2 = 0);
    // A portable device: HR 44 (modes) and HR 36 (circular memory).
    void definePortatil(int modos, bool circular);
    // Coils written with function 5 that the device refuses (exception 4).
    QList<int> bobinasRecusadas;

    // Recording as the device does it: the record goes to the address after the last
    // one written (the ring start at first), wrapping and changing bank at the end of
    // the ring; the write pointer and write bank follow.
    void grava(AreaMemoria a, const QByteArray& registro);
    void gravaMedidas(GeradorMedidas& g, int n);
    // A record placed at an address and bank without moving the pointers (consumption:
    // address from kConsumoInicio).
    void poe(AreaMemoria a, int endereco, const QByteArray& registro, int banco = 0);
    QByteArray registro(AreaMemoria a, int endereco, int banco = 0) const;
    // The pointers set directly: address of the last record written (-1: none) and bank.
    void definePonteiro(AreaMemoria a, int endereco, int banco = 0);

    int enderecoEscrita(AreaMemoria a) const;  // last record written; -1 none
    int bancoEscrita(AreaMemoria a) const;
    int bancoSelecionado() const;

    // Function 4 requests answered from the memory, in order (address, registers).
    QList<QPair<int, int>> leituras;

    // The answer to a request PDU (address first), or nullopt for the device's own map.
    std::optional<QByteArray> responde(const QByteArray& pdu);

private:
    struct Area {
        bool presente = false;
        int inicio = 0;
        int quantidade = 0;   // last address = inicio + quantidade
        int bytesRegistro = 32;
        int bancos = 1;
        int ultimo = -1;      // address of the last record written; -1 none
        int bancoUltimo = 0;
        QVector<QVector<QByteArray>> dados;  // [bank][address - inicio]
        int registros() const { return quantidade + 1; }
    };
    Area& area(AreaMemoria a);
    const Area& area(AreaMemoria a) const;
    void prepara(Area& ar, int inicio, int quantidade, int bytes, int bancos);
    void atualizaRegistradores();
    QByteArray leRegistros(const Area& ar, bool anel, int banco, int endereco, int bytes) const;

    DispositivoSimulado& d_;
    Area medidas_, ocorrencias_, harmonicos_, consumo_;
    bool modo4_ = false;
};
