#pragma once
// A simulated device with the programme registers of a model, reached through the one fake
// port (no carrier: the same answers the link would decode), and the address questions of
// a send.
#include "DispositivoFalso.h"
#include "DispositivoSimulado.h"
#include "FormaModelo.h"
#include "MapaRegistros.h"
#include "ProgramaSimulado.h"

#include <QRandomGenerator>

#include <utility>

// Registers of a model: every field the form shows for it and the fixed blocks of its
// pages, with values valid for their fields (drawn from gerador when given).
inline void DefineRegistrosModelo(ProgramaSimulado& p, const Programacao::DadosModelo& d,
                                  const Programacao::EstadoForma& f, QRandomGenerator* g = nullptr)
{
    using namespace Programacao;
    const auto sorteia = [&](int min, int max) { return g ? int(g->bounded(min, max + 1)) : min; };
    for (const CampoTag& c : CamposTag()) {
        const int reg = RegistroDoCampo(c, f);
        if (!c.edBox && (c.indice == 52 || c.indice == 53)) {
            p.define(reg, quint16(sorteia(0, 23)), 0, 23);
            p.define(reg + 1, quint16(sorteia(0, 59)), 0, 59);
        } else if (reg == 4) {
            p.define(reg, 1);
        } else {
            p.define(reg, quint16(sorteia(0, 65535)));
        }
    }
    p.define(2144, quint16(sorteia(0, 1)));
    p.define(41, quint16(sorteia(0, 2)));
    p.define(18, quint16(VelocidadesSerie().at(sorteia(0, 5))));
    p.define(2, quint16(sorteia(0, 3)));
    p.define(47, quint16(sorteia(0, 1)));
    p.define(58, quint16(sorteia(127, 600)));
    p.define(59, quint16(sorteia(0, 1)));
    p.define(60, quint16(sorteia(0, 65535)));
    p.define(45, quint16(sorteia(1, 2)));
    p.define(16, quint16(sorteia(0, 3)));
    p.define(35, quint16(sorteia(0, 1)));
    p.define(36, quint16(sorteia(0, 1)));
    for (int r : {37, 39})
        p.define(r, quint16(sorteia(0, 23))), p.define(r + 1, quint16(sorteia(0, 59)));
    for (int k = 0; k < 15; ++k) {
        const int mes = sorteia(1, 12);
        p.define(69 + k, sorteia(0, 3) == 0 ? 0 : quint16(sorteia(1, 28) * 256 + mes));
    }
    if (f.abas[2] || f.abas[3]) {
        p.defineBloco(2100, 66);
        const int n = sorteia(1, 16);
        p.define(2100, quint16(n));
        for (int r : {2101, 2104, 2142})
            p.define(r, quint16(sorteia(1, 4000)));
        for (int k = 1; k <= 16; ++k) {
            p.define(2109 + k, quint16(sorteia(0, 250)));
            p.define(2125 + k, quint16(sorteia(30, 240)));
            p.define(2149 + k, sorteia(0, 1) ? 'D' : 'H');
        }
        p.defineBloco(2170, 76);
        for (int k = 1; k <= 16; ++k) {
            p.define(2169 + k, quint16(sorteia(0, 23)));
            p.define(2189 + k, quint16(sorteia(0, 59)));
            p.define(2209 + k, quint16(sorteia(0, 23)));
            p.define(2229 + k, quint16(sorteia(0, 59)));
        }
        p.defineBloco(2250, 10);
        p.define(2250, quint16(sorteia(0, 1)));
        for (int r = 2251; r <= 2255; ++r)
            p.define(r, quint16(sorteia(0, 4000)));
        p.define(2256, quint16(sorteia(1, 28))), p.define(2257, quint16(sorteia(1, 12)));
        p.define(2258, quint16(sorteia(1, 28))), p.define(2259, quint16(sorteia(1, 12)));
        for (int r = 2260; r <= 2283; ++r)
            p.define(r, quint16(sorteia(0, 65000)));
    }
    p.define(2103, quint16(sorteia(0, 4)));
    for (int r = 55; r <= 68; ++r)
        p.define(r, quint16(r >= 61 ? sorteia(0, 1) : sorteia(1, 9999)));
    if (d.km4800())
        for (int r = 57; r <= 60; ++r)
            p.define(r, quint16(sorteia(1, 9999)));
}

// The programme of the device's model as the tests and benchmarks load it: the form state
// of the model, its registers drawn from one fixed seed, identification and clock left to
// the device and one operating mode. Returns the form state the registers follow.
inline Programacao::EstadoForma DefineProgramaDoModelo(ProgramaSimulado& p, const Programacao::DadosModelo& d)
{
    Programacao::EstadoForma forma;
    Programacao::ConfiguraAbas(d, forma);
    Programacao::HabilitaCamposModelo(d, forma);
    QRandomGenerator g(11);
    DefineRegistrosModelo(p, d, forma, &g);
    p.exclusivo = false;
    p.define(44, 0);
    p.define(2143, 0);
    return forma;
}

// The address questions of a send, answered by the test: addresses in use, the warnings
// given and the operator's answer to a new address.
class PerguntasRoteiro : public Programacao::PerguntasEndereco
{
public:
    bool enderecoEmUso(int e) override { return emUso.contains(e); }
    void avisaEnderecoEmUso(int e) override { avisos << e; }
    bool confirmaNovoEndereco(int) override { return aceita; }
    void enderecoMudou(int e) override { mudancas << e; }

    QList<int> emUso, avisos, mudancas;
    bool aceita = true;
};

// The status text a transfer left last.
inline QString UltimoEstado(const DispositivoFalso& d) { return d.estados.isEmpty() ? QString() : d.estados.last(); }

// The registers, first and last, of the last write (function 6 or 16) the device was asked
// for, answered or not; {-1, -1} when none was.
inline std::pair<int, int> UltimaEscritaPedida(const DispositivoSimulado& d)
{
    for (auto it = d.recebidos.crbegin(); it != d.recebidos.crend(); ++it) {
        const QByteArray& p = *it;
        const int fn = p.size() >= 6 ? quint8(p.at(1)) : 0;
        if (fn != 6 && fn != 16)
            continue;
        const int inicio = (quint8(p.at(2)) << 8) | quint8(p.at(3));
        const int quantidade = fn == 6 ? 1 : (quint8(p.at(4)) << 8) | quint8(p.at(5));
        return {inicio, inicio + quantidade - 1};
    }
    return {-1, -1};
}
