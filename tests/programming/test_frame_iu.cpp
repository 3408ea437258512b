// User-output frames of the laboratory simulator.
#include "FrameIU.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "ExecucaoPropria.h"
#include "Relogio.h"
#include "RelogioFixo.h"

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
    } casos[] = {{1, 0, false, 0x04}, {2, 0, false, 0x24}, {3, 0, false, 0x34}, {4, 0, false, 0x13},
                 {4, 1, false, 0x12}, {4, 2, true, 0x91}, {3, 2, false, 0x32}};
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
    // 65,535 kWh pulses sent, 7 of them with a kvarh pulse too; the next one wraps.
    OpcoesIU ambos = o;
    ambos.incKvarh = true;
    QByteArray ultimo;
    for (int i = 0; i < 65535; ++i)
        ultimo = g.proximo(i < 7 ? ambos : o);
    EXPECT_EQ(ultimo.mid(3, 4), H("FF FF 07 00")) << "the 65,535th frame carries 65,535 kWh pulses";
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

    // The minute mark: bit 5 of the second byte.
    GeradorIU m;
    const auto marca = [](const QByteArray& f) { return (quint8(f.at(1)) & 0x20) != 0; };
    int marcados = 0;
    for (int i = 0; i < 59; ++i)
        marcados += marca(m.proximo({})) ? 1 : 0;
    EXPECT_EQ(marcados, 0);
    EXPECT_TRUE(marca(m.proximo({}))) << "the minute mark turns every 60 frames";
}

// The simulator's port as the cycle sees it: what it opened and what it sent.
class PortaIUMemoria : public PortaIU
{
public:
    bool aberta() const override { return aberta_; }
    bool abre(const QString& nome) override
    {
        nome_ = nome;
        aberta_ = true;
        return true;
    }
    bool envia(const QByteArray& quadro) override
    {
        quadros << quadro;
        return true;
    }
    void fecha() override { aberta_ = false; }
    QString nome() const override { return nome_; }
    QString erro() const override { return {}; }

    QList<QByteArray> quadros;

private:
    bool aberta_ = false;
    QString nome_;
};

// The ticks keep to whole seconds from the start: after a tick that came late or early
// the next falls back on the second; one that missed a whole second counts from itself.
// A frame goes out on each tick while sending; the close request and the program ending
// close the port and end the ticks. The program ending is one way: that case ends a run of
// its own.
TEST(CicloIU, TicksPresosAoSegundo)
{
    const auto corre = [](bool encerramento) {
        SCOPED_TRACE(encerramento ? "program ending" : "Fechar");
        RelogioFixo relogio;
        DialogosRoteiro d;
        PortaIUMemoria porta;
        CicloIU c(porta, relogio, d, [](int n) { return QStringLiteral("COM%1").arg(n); });
        EXPECT_EQ(c.inicia(), 1000);
        c.alterna();
        const struct {
            int passaMs;
            int proximo;
        } passos[] = {{1000, 1000}, {1007, 993}, {990, 1003}, {2600, 1000}, {1000, 1000}};
        for (const auto& p : passos) {
            relogio.avanca(p.passaMs);
            EXPECT_EQ(c.tick(), p.proximo) << p.passaMs;
        }
        ASSERT_EQ(porta.quadros.size(), 5);
        EXPECT_EQ(quint8(porta.quadros.at(4).at(0)), 896 & 0xFF);
        EXPECT_EQ(c.status, QStringLiteral("Enviando Frame...896"));
        EXPECT_TRUE(porta.aberta());
        EXPECT_EQ(porta.nome(), QStringLiteral("COM1"));
        if (encerramento)
            Dialogos::pedeEncerramento();
        else
            c.pedeFechar();
        EXPECT_EQ(c.tick(), -1);
        EXPECT_FALSE(porta.aberta());
        EXPECT_EQ(porta.quadros.size(), 5);
        EXPECT_TRUE(d.mostradas().isEmpty());
    };
    corre(false);
    EmExecucaoPropria([&] { corre(true); });
}

}  // namespace
