// User-output frames of the laboratory simulator.
#include "FrameIU.h"

#include <QList>
#include <gtest/gtest.h>

using namespace Programacao;

namespace {

QByteArray H(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

TEST(FrameIU, ExemplosEQuadrantes)
{
    OpcoesIU o;
    EXPECT_EQ(FrameIU(900, false, 0, 0, o), H("84 03 04 00 00 00 00 35 FB"));
    o.estendido = false;
    EXPECT_EQ(FrameIU(900, false, 0, 0, o), H("84 03 04 00 00 00 00 7C"));
    const struct {
        int quadrante, posto;
        bool tr;
        int byte3;
    } casos[] = {{1, 0, false, 0x04}, {2, 0, false, 0x24}, {3, 0, false, 0x34}, {4, 0, false, 0x14},
                 {4, 1, false, 0x13}, {4, 2, true, 0x92}, {3, 2, false, 0x32}};
    for (const auto& c : casos) {
        o.quadrante = c.quadrante;
        o.posto = c.posto;
        o.tr = c.tr;
        EXPECT_EQ(quint8(FrameIU(900, false, 0, 0, o).at(2)), c.byte3) << c.quadrante << " " << c.posto;
    }
}

TEST(FrameIU, BitsDoByte2)
{
    OpcoesIU o;
    o.rd = o.c = o.l = true;
    EXPECT_EQ(quint8(FrameIU(0x3FF, true, 0, 0, o).at(1)), 0x03 | 16 | 32 | 64 | 128);
    EXPECT_EQ(quint8(FrameIU(-2, false, 0, 0, {}).at(0)), 0) << "negative seconds go out as 0";
}

TEST(FrameIU, ContadoresESegundos)
{
    GeradorIU g;
    OpcoesIU o;
    o.incKwh = true;
    g.definePulsos(65535, 7);
    EXPECT_EQ(g.proximo(o).mid(3, 4), H("00 00 07 00")) << "the kWh counter wraps at 65,536";

    // A whole interval: 900, 899 … 1, 0, 0, 0 (903 frames), then 900 again.
    GeradorIU h;
    h.inicia();
    QList<int> s;
    for (int i = 0; i < 904; ++i) {
        const QByteArray f = h.proximo({});
        s << quint8(f.at(0)) + 256 * (quint8(f.at(1)) & 0x0F);
    }
    EXPECT_EQ(s.first(), 900);
    EXPECT_EQ(s.at(899), 1);
    EXPECT_EQ(s.mid(900, 4), (QList<int>{0, 0, 0, 900}));

    GeradorIU m;
    for (int i = 0; i < 59; ++i)
        m.proximo({});
    EXPECT_FALSE(m.minuto());
    m.proximo({});
    EXPECT_TRUE(m.minuto()) << "the minute mark turns every 60 frames";
}

}  // namespace
