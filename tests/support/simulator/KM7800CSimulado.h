#pragma once
// The programme registers of a simulated KM7800C controller: control, hourly limits,
// inverter slots, transformers, user output and the cloud texts (runs of 64 registers
// holding two characters each, ended by a NUL, the rest of the run erased to FFFF).
#include "ProgramaSimulado.h"

#include <QRandomGenerator>
#include <QStringList>

namespace km7800c {

// Puts a text into its run as the device keeps it.
inline void DefineTexto(ProgramaSimulado& p, int inicio, const QByteArray& texto)
{
    QByteArray b;
    int i = 0;
    for (; i + 1 < texto.size(); i += 2)
        b.append(texto.at(i + 1)).append(texto.at(i));
    b.append('\0').append(i < texto.size() ? texto.at(i) : '\0');
    for (int k = 0; k < 64; ++k) {
        const quint16 w = 2 * k + 1 < b.size() ? quint16((quint8(b.at(2 * k)) << 8) | quint8(b.at(2 * k + 1))) : 0xFFFF;
        p.define(inicio + k, w);
    }
}

constexpr int kCorridasTexto[] = {1076, 1140, 1204, 1268, 1332, 1396};

// Every register of the map, with values the controller could hold (drawn from g when
// given, else the first valid one) and the control type code of 608 (0, 5, 6 or 7).
inline void DefineRegistros(ProgramaSimulado& p, int codigoControle, QRandomGenerator* g = nullptr)
{
    const auto s = [&](int min, int max) { return g ? int(g->bounded(min, max + 1)) : min; };
    const auto de = [&](std::initializer_list<int> l) { return *(l.begin() + s(0, int(l.size()) - 1)); };
    p.define(621, quint16(s(0, 1)), 0, 1);
    p.define(603, quint16(de({5, 10, 15, 30})));
    p.define(602, quint16(s(0, 10)), 0, 10);
    p.define(608, quint16(codigoControle));
    p.define(696, quint16(256 * s(0, 10) + s(0, 1)));
    for (int r : {690, 691})
        p.define(r, quint16(s(0, 65535)));
    for (int r : {693, 692, 695, 697, 624, 694, 714})
        p.define(r, quint16(s(0, 9999)));
    for (int d = 0; d < 3; ++d)
        for (int h = 0; h < 24; ++h)
            p.define(1800 + 200 * d + h, quint16(s(0, 65535)));
    for (int k = 0; k < 16; ++k) {
        p.define(626 + k, quint16(256 * s(0, 30) + s(0, 30)));
        p.define(642 + k, quint16(256 * s(0, 255) + s(0, 255)));
    }
    for (int k = 0; k < 32; ++k)
        p.define(658 + k, quint16(s(0, 65535)));
    for (int k = 0; k < 4; ++k) {
        p.define(700 + 2 * k, quint16(s(1, 9999)));
        p.define(701 + 2 * k, 0);
    }
    for (int k = 0; k < 3; ++k) {
        p.define(708 + 2 * k, 0);
        p.define(709 + 2 * k, s(0, 1) ? 0x3F80 : 0xBF80);
    }
    p.define(605, quint16(s(0, 2)), 0, 2);
    p.define(606, quint16(de({110, 600, 9600})));
    for (int r : {607, 609, 610, 611, 612})  // 608 is the control type
        p.define(r, quint16(s(0, 9999)));
    p.define(613, quint16(de({5, 10, 15, 30})));
    p.define(622, quint16(s(1, 9999)));
    p.define(623, quint16(s(1, 9999)));
    p.define(1001, quint16(s(1, 65535)));
    p.define(1002, quint16(s(0, 1)), 0, 1);
    p.define(1003, quint16(s(0, 2)), 0, 2);
    static const char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789.-_/:@";
    for (int inicio : kCorridasTexto) {
        QByteArray t;
        const int n = s(0, 64);
        for (int i = 0; i < n; ++i)
            t.append(kLetras[s(0, int(sizeof kLetras) - 2)]);
        DefineTexto(p, inicio, t);
    }
}

}  // namespace km7800c
