// Our master against libmodbus as an independent server, over a pty pair (RTU) and over
// 127.0.0.1 (ModBus TCP): functions 3, 4, 5, 6, 16 and a standard exception answer.
#include "LinkFixture.h"
#include "PortasSeriais.h"
#include "ServidorLibModbus.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

void exercita(PortaLink& porta, modbus_mapping_t* mapa)
{
    const auto pede = [&porta](int funcao, long inicio, long quantidade, const QList<long>& valores = {}) {
        return porta.troca(PedidoModBus{1, funcao, inicio, quantidade, valores}, false);
    };
    auto r = pede(3, 10, 3);
    EXPECT_EQ(r.dados, hex("10 0A 10 0B 10 0C"));
    EXPECT_EQ(pede(4, 0, 2).dados, hex("20 00 20 01"));
    EXPECT_EQ(pede(5, 7, 0, {0xFF00}).texto(), "OK");
    EXPECT_EQ(pede(6, 20, 0, {0xBEEF}).texto(), "OK");
    EXPECT_EQ(pede(16, 30, 3, {1, 2, 3}).texto(), "OK");
    // The server is written from its own thread; give it its reply first.
    EXPECT_EQ(pede(3, 20, 1).dados, hex("BE EF"));
    EXPECT_EQ(pede(3, 30, 3).dados, hex("00 01 00 02 00 03"));
    EXPECT_EQ(mapa->tab_bits[7], 1);
    const auto e = pede(3, 500, 1);
    EXPECT_EQ(e.texto(), "-2");
    EXPECT_TRUE(e.falhou());
    EXPECT_EQ(e.codigoExcecao, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    EXPECT_EQ(e.codigoErro, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
}

class LinkLibModbus : public LinkTeste {};

TEST_F(LinkLibModbus, RtuSobrePty)
{
    ParPty par;
    ASSERT_TRUE(par.pronto());
    modbus_t* ctx = modbus_new_rtu(par.lado(1).toLocal8Bit().constData(), 19200, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx, 1);
    ASSERT_EQ(modbus_connect(ctx), 0);
    ServidorLibModbus srv(ctx);
    srv.inicia(false);

    struct Porta : CatalogoPortas {
        QString c;
        QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), c, {}, {}}}; }
    };
    auto p = std::make_shared<Porta>();
    p->c = par.lado(0);
    link().servicos.portas = p;
    defineMeio(link(), QStringLiteral("S"));
    mudaSelecao(link(), [&](SelecaoLink& s) { s.tipoEquip = 3; });  // the standard function-16 layout
    definePortaSerial(link(), 1);
    ASSERT_TRUE(AbrePorta(link()));
    exercita(portaDoLink, srv.mapa_);
}

TEST_F(LinkLibModbus, ModbusTcp)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
    ASSERT_NE(ctx, nullptr);
    ServidorLibModbus srv(ctx);
    srv.escuta_ = modbus_tcp_listen(ctx, 1);
    ASSERT_GE(srv.escuta_, 0);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ASSERT_EQ(getsockname(srv.escuta_, reinterpret_cast<sockaddr*>(&a), &n), 0);
    srv.inicia(true);
    defineMeio(link(), QStringLiteral("T"));
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.ip = "127.0.0.1";
        s.porta = ntohs(a.sin_port);
    });
    defineTcpDireto(link(), false);
    exercita(portaDoLink, srv.mapa_);
}

} // namespace
