// The user-output simulator on a pseudo-terminal pair: the line settings it runs at and
// the frames that arrive on the other side.
#include "FrameIU.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "LinkFixture.h"
#include "Relogio.h"
#include "Textos.h"

#include <QSerialPort>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace Programacao;

namespace {

// Reads n bytes from the far side, waiting for them as they come.
QByteArray Recebe(QSerialPort& p, int n, int limiteMs = 3000)
{
    QByteArray r;
    QElapsedTimer t;
    t.start();
    while (r.size() < n && t.elapsed() < limiteMs) {
        p.waitForReadyRead(50);
        r += p.readAll();
    }
    return r;
}

class SimuladorIULink : public LinkTeste
{
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        for (auto& p : pares) {
            p = std::make_unique<ParPty>();
            ASSERT_TRUE(p->pronto());
        }
        for (int i = 0; i < 2; ++i) {
            outro[i].setPortName(pares[i]->lado(1));
            ASSERT_TRUE(outro[i].open(QIODevice::ReadWrite));
        }
    }
    std::unique_ptr<ParPty> pares[2];
    QSerialPort outro[2];
    PortaIUSerial porta;
    DialogosRoteiro dialogos;
};

TEST_F(SimuladorIULink, QuadroSaiA110Bps8N1)
{
    CicloIU ciclo(porta, Relogio::atual(), dialogos, [this](int n) { return pares[n - 1]->lado(0); });
    ciclo.defineRegistro([this](const QString& t) { GravaMLog(link(), t); });
    ciclo.alterna();
    ciclo.tick();
    ASSERT_TRUE(porta.aberta());

    const int fd = ::open(pares[0]->lado(0).toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B110));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, tcflag_t(0));
    EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(0));
    EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t(0));

    EXPECT_EQ(Recebe(outro[0], 9).toHex(' '), QByteArray("84 03 04 00 00 00 00 35 fb"));
    OpcoesIU opcoes;
    opcoes.estendido = false;
    opcoes.quadrante = 4;
    ciclo.defineOpcoes(opcoes);
    ciclo.tick();
    // 899 seconds, quadrant 4 as a plain sum (15 + 2 + 2: it carries into the post's bits),
    // the inverted XOR.
    const QByteArray q = Recebe(outro[0], 8);
    ASSERT_EQ(q.size(), 8);
    EXPECT_EQ(quint8(q.at(0)), 0x83);
    EXPECT_EQ(quint8(q.at(2)), 0x13);
    EXPECT_EQ(q.right(1), CalculaXor(q.left(7)));
    // The day's log holds each frame sent.
    QFile f(ArquivoMLog(link(), QDate::currentDate(), false));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Snd TST: 84 03 04 00 00 00 00 35 FB"));
}

// A port chosen while stopped is the one the next start opens.
TEST_F(SimuladorIULink, PortaEscolhidaParadoValeNoProximoInicio)
{
    CicloIU ciclo(porta, Relogio::atual(), dialogos, [this](int n) { return pares[n - 1]->lado(0); });
    ciclo.alterna();
    ciclo.tick();
    ASSERT_EQ(Recebe(outro[0], 9).size(), 9);
    ciclo.alterna();  // stop
    ciclo.escolhePorta(2);
    ciclo.alterna();  // start again
    ciclo.tick();
    EXPECT_EQ(Recebe(outro[1], 9).size(), 9);
    EXPECT_TRUE(Recebe(outro[0], 1, 300).isEmpty());
}

// A port that cannot be opened stops the sending and shows why.
TEST_F(SimuladorIULink, PortaQueNaoAbreParaOEnvio)
{
    CicloIU ciclo(porta, Relogio::atual(), dialogos, [](int) { return QStringLiteral("/nonexistent/tty"); });
    QString erro;
    ciclo.defineAoFalhar([&](const QString& t) { erro = t; });
    ciclo.alterna();
    EXPECT_GT(ciclo.tick(), 0);
    EXPECT_FALSE(ciclo.enviando());
    EXPECT_EQ(ciclo.lampada, CicloIU::Lampada::Vermelha);
    EXPECT_FALSE(erro.isEmpty());
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas().at(0).texto, erro);
    EXPECT_EQ(dialogos.mostradas().at(0).icone, Dialogos::Critico);
    EXPECT_EQ(dialogos.mostradas().at(0).titulo, TextoRes(21256));
}

}  // namespace
