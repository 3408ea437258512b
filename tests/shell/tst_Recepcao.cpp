#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

#include "Ambiente.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Recepcao.h"

namespace {
// An answer of function f with the given bytes after the function byte.
QByteArray resposta(int f, std::initializer_list<int> resto)
{
    QByteArray r;
    r.append(char(1)).append(char(f));
    for (int b : resto) r.append(char(b));
    return r;
}

QByteArray comprimento(int n, int f = 3, int contagem = -1)
{
    QByteArray r(n, '\0');
    if (n > 1) r[1] = char(f);
    if (n > 2) r[2] = char(contagem < 0 ? n - 5 : contagem);
    return r;
}
}  // namespace

TEST(Recepcao, CompletenessOfASerialBuffer)
{
    struct Caso {
        const char* nome;
        QByteArray buffer;
        bool completo;
    };
    const Caso casos[] = {
        {"exception 0x83, five bytes", resposta(0x83, {2, 0xC0, 0xF1}), true},
        {"exception 0x43, five bytes", resposta(0x43, {2, 0xC0, 0xF1}), true},
        {"exception, four bytes", resposta(0x83, {2, 0xC0}), false},
        {"function 3, N=4, nine bytes", resposta(3, {4, 0, 1, 0, 2, 0xAA, 0xBB}), true},
        {"function 3, N=4, eight bytes", resposta(3, {4, 0, 1, 0, 2, 0xAA}), false},
        {"function 3, N=4, ten bytes (a trailing byte)", resposta(3, {4, 0, 1, 0, 2, 0xAA, 0xBB, 0xCC}), true},
        {"function 1, N=1", resposta(1, {1, 0x05, 0xAA, 0xBB}), true},
        {"function 4, N=0", resposta(4, {0, 0xAA, 0xBB}), true},
        {"function 17, N=255", comprimento(260, 17), true},
        {"function 6, eight bytes", resposta(6, {0, 1, 0, 3, 0xAA, 0xBB}), true},
        {"function 6, seven bytes", resposta(6, {0, 1, 0, 3, 0xAA}), false},
        {"function 16, nine bytes", resposta(16, {0, 1, 0, 3, 0xAA, 0xBB, 0xCC}), true},
        {"function 5, eight bytes", resposta(5, {0, 1, 0xFF, 0, 0xAA, 0xBB}), true},
        {"four bytes of anything", resposta(0x83, {0x83, 0x83}), false},
        {"unknown function, 5000 bytes", comprimento(5000, 0x2B), false},
        {"unknown function, 5001 bytes", comprimento(5001, 0x2B), true},
    };
    for (const auto& c : casos) EXPECT_EQ(QuadroCompleto(c.buffer, 0x83, 0x43), c.completo) << c.nome;
}

class RecepcaoSerial : public ::testing::Test {
protected:
    QByteArray dados;
    QBuffer porta{&dados};
    BuffersRecepcao b;
    void SetUp() override
    {
        b.vgFuncaoExcecao1 = 0x83;
        b.vgFuncaoExcecao2 = 0x43;
        porta.open(QIODevice::ReadWrite);
    }
    // Puts a chunk in the port and raises the receive event.
    void chega(const QByteArray& pedaco, int evento = kEventoRecebido)
    {
        const qint64 lido = porta.pos();
        dados.append(pedaco);
        porta.seek(lido);
        TrataRecepcaoSerial(b, porta, evento);
    }
};

TEST_F(RecepcaoSerial, ChunkedAnswerIsCompleteAtItsAnnouncedLength)
{
    const QByteArray r = resposta(3, {4, 0, 1, 0, 2, 0xAA, 0xBB});
    chega(r.left(2));
    chega(r.mid(2, 3));
    EXPECT_FALSE(b.vgQuadroCompleto);
    chega(r.mid(5, 3));
    EXPECT_FALSE(b.vgQuadroCompleto);
    chega(r.mid(8));
    EXPECT_TRUE(b.vgQuadroCompleto);
    EXPECT_EQ(b.vgBufferSerial, r);
    // With the answer complete, more input stays in the port.
    chega(QByteArray("\x01\x02", 2));
    EXPECT_EQ(b.vgBufferSerial, r);
    EXPECT_EQ(porta.bytesAvailable(), 2);
}

TEST_F(RecepcaoSerial, OtherEventsAreIgnoredAndAChunkWithATrailingByteCompletes)
{
    chega(resposta(6, {0, 1, 0, 3, 0xAA, 0xBB}), 1);
    EXPECT_TRUE(b.vgBufferSerial.isEmpty());
    EXPECT_FALSE(b.vgQuadroCompleto);
    dados.clear();
    porta.seek(0);
    chega(resposta(3, {4, 0, 1, 0, 2, 0xAA, 0xBB, 0xCC}));
    EXPECT_TRUE(b.vgQuadroCompleto);
}

TEST_F(RecepcaoSerial, AFailureGoesToTheErrorReport)
{
    PastasTemporarias pastas;
    DialogosRoteiro dialogos(true);
    dialogos.responde(Dialogos::Abortar);
    porta.close();
    TrataRecepcaoSerial(b, porta);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_TRUE(dialogos.mostradas()[0].texto.startsWith(QStringLiteral("LOCAL: Principal, Serial_OnComm\r\n")));
    EXPECT_TRUE(b.vgBufferSerial.isEmpty());
}

TEST(RecepcaoTcp, DataIsAppendedAndNothingIsDropped)
{
    QByteArray dados(100, 'n');
    QBuffer socket(&dados);
    socket.open(QIODevice::ReadOnly);
    BuffersRecepcao b;
    IniciaRequisicaoTcp(b);
    b.vgBufferTcp = QByteArray(901, 'v');
    TrataRecepcaoTcp(b, socket, 0);
    EXPECT_EQ(b.vgBufferTcp.size(), 901);
    TrataRecepcaoTcp(b, socket, 100);
    EXPECT_EQ(b.vgBufferTcp, QByteArray(901, 'v') + QByteArray(100, 'n'));
    EncerraRequisicaoTcp(b);
}

// The buffer holds one request's answer at most: input between requests is drained from the
// socket and dropped, however long the link stays idle; a new request starts empty.
TEST(RecepcaoTcp, InputBetweenRequestsIsDropped)
{
    enum Passo { Inicia, Encerra, Chega };
    const struct {
        const char* nome;
        std::vector<std::pair<Passo, int>> passos;  // Chega: that many bytes arrive
        int tamanho;                                // of the buffer at the end
    } casos[] = {
        {"ocioso_sem_requisicao", {{Chega, 1000}, {Chega, 1000}, {Chega, 1000}}, 0},
        {"depois_da_resposta", {{Inicia, 0}, {Chega, 40}, {Encerra, 0}, {Chega, 5000}, {Chega, 5000}}, 40},
        {"nova_requisicao_comeca_vazia", {{Inicia, 0}, {Chega, 40}, {Encerra, 0}, {Inicia, 0}, {Chega, 7}}, 7},
        {"resposta_em_pedacos", {{Inicia, 0}, {Chega, 600}, {Chega, 600}, {Chega, 600}}, 1800},
    };
    for (const auto& c : casos) {
        BuffersRecepcao b;
        for (const auto& [passo, n] : c.passos) {
            if (passo == Inicia) IniciaRequisicaoTcp(b);
            if (passo == Encerra) EncerraRequisicaoTcp(b);
            if (passo == Chega) {
                QByteArray dados(n, 'x');
                QBuffer socket(&dados);
                socket.open(QIODevice::ReadOnly);
                TrataRecepcaoTcp(b, socket, n);
                EXPECT_TRUE(socket.atEnd()) << c.nome;  // read either way: nothing piles up in the socket
            }
        }
        EXPECT_EQ(b.vgBufferTcp.size(), c.tamanho) << c.nome;
    }
}
