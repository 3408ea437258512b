#pragma once
// The programme registers of a simulated device, installed through its extensao hook.
// The device holds only the registers of its model: a read or a write of one it lacks
// gets an exception (code 2), a value outside a register's range too (code 3). Faults
// can be set per register, and every accepted write is kept in order in the journal.
// Other registers and functions (identification, clock) fall through to the device.
#include "DispositivoSimulado.h"

#include <QList>
#include <QMap>
#include <QPair>

class ProgramaSimulado
{
public:
    enum class Falha {
        SemResposta,        // no answer at all
        ExcecaoPadrao,      // function | 0x80, code 4
        ExcecaoFabricante,  // the maker's exception form, code 4
        Curta,              // a read answers one register fewer than asked
    };
    struct Escrita {
        int funcao;
        int registro;
        quint16 valor;
        bool operator==(const Escrita& o) const
        {
            return funcao == o.funcao && registro == o.registro && valor == o.valor;
        }
    };

    // Installs itself on the device; the device must outlive it in use.
    explicit ProgramaSimulado(DispositivoSimulado& d);

    // Declares registers the device has, with their value and accepted range.
    void define(int registro, quint16 valor, int min = 0, int max = 65535);
    void defineBloco(int inicio, int quantidade, quint16 valor = 0, int min = 0, int max = 65535);
    bool tem(int registro) const { return regs_.contains(registro); }
    quint16 valor(int registro) const { return regs_.value(registro).valor; }
    void mudaValor(int registro, quint16 v) { regs_[registro].valor = v; }
    QList<int> registros() const { return regs_.keys(); }

    QMap<int, Falha> falhas;
    // Only the programme's registers: any other register of functions 3, 6 and 16 is
    // refused instead of going to the device's own map.
    bool exclusivo = true;
    // The register that holds the device's own ModBus address: once written, the device
    // answers at the new address (the write itself is answered at the old one).
    int registroEndereco = 4;
    QList<Escrita> diario;
    int leituras = 0;

private:
    std::optional<QByteArray> responde(const QByteArray& pdu);
    struct Registro {
        quint16 valor = 0;
        int min = 0, max = 65535;
    };
    QMap<int, Registro> regs_;
    DispositivoSimulado& d_;
};
