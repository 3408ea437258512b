// Frames, CRC, clock encodings and the texts of the log and the active server.
#include "LinkFixture.h"
#include "PortasSeriais.h"
#include "Textos.h"

namespace {

struct CasoPedido {
    const char* nome;
    PedidoModBus pedido;
    bool fabricante16;
    const char* rtu;  // whole RTU frame, hex
};
void PrintTo(const CasoPedido& c, std::ostream* os) { *os << c.nome; }

class LinkQuadroPedido : public ::testing::TestWithParam<CasoPedido> {};

TEST_P(LinkQuadroPedido, MontaOsBytesExatos)
{
    const CasoPedido& c = GetParam();
    EXPECT_EQ(MontaRtu(MontaPdu(c.pedido, c.fabricante16)).toHex(' '), hex(c.rtu).toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(
    Funcoes, LinkQuadroPedido,
    ::testing::Values(
        CasoPedido{"le_holding", {1, 3, 0, 10, {}}, false, "01 03 00 00 00 0A C5 CD"},
        CasoPedido{"le_input", {1, 4, 0, 2, {}}, false, "01 04 00 00 00 02 71 CB"},
        CasoPedido{"le_coils", {17, 1, 19, 37, {}}, false, "11 01 00 13 00 25 0E 84"},
        CasoPedido{"liga_coil", {1, 5, 172, 0, {0xFF00}}, false, "01 05 00 AC FF 00 4C 1B"},
        CasoPedido{"escreve_registro", {1, 6, 22, 0, {5}}, false, "01 06 00 16 00 05 A8 0D"},
        CasoPedido{"identificacao", {1, 17, 0, 0, {}}, false, "01 11 00 00 51 DD"},
        CasoPedido{"so_endereco_e_funcao", {1, 17, -1, 0, {}}, false, "01 11 C0 2C"},
        CasoPedido{"f16_padrao", {2, 16, 128, 4, {0x0010, 0x0714, 0x0405, 0x0325}}, false,
                   "02 10 00 80 00 04 08 00 10 07 14 04 05 03 25 07 6A"},
        CasoPedido{"f16_fabricante", {2, 16, 128, 4, {0x0010, 0x0714, 0x0405, 0x0325}}, true,
                   "02 10 00 80 00 04 00 10 07 14 04 05 03 25 04 FE 42"}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(LinkQuadros, CrcTemOsBytesTrocadosEPodeComecarEmZero)
{
    EXPECT_EQ(CalculaCRC16(hex("01 03 00 00 00 0A")), 0xC5CD);
    EXPECT_EQ(CalculaCRC16(QByteArray()), 0xFFFF);
    EXPECT_EQ(CalculaCRC16(QByteArray(), true), 0x0000);
    EXPECT_NE(CalculaCRC16(hex("01 03"), true), CalculaCRC16(hex("01 03")));
}

TEST(LinkQuadros, MbapLevaIdProtocoloZeroEComprimentoDoPdu)
{
    EXPECT_EQ(MontaMbap(0x1234, hex("01 03 00 00 00 0A")), hex("12 34 00 00 00 06 01 03 00 00 00 0A"));
    EXPECT_EQ(TamanhoQuadroMbap(hex("12 34 00 00 00 06 01")), 12);
    EXPECT_EQ(TamanhoQuadroMbap(hex("12 34 00 00 00")), 0);
}

TEST(LinkQuadros, BytesDeExcecaoDasDuasFormas)
{
    const int fn[] = {1, 3, 4, 5, 6, 16, 17};
    const int fab[] = {3, 7, 9, 11, 13, 33, 35};
    const int pad[] = {0x81, 0x83, 0x84, 0x85, 0x86, 0x90, 0x91};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(FuncaoExcecao1(fn[i]), fab[i]) << fn[i];
        EXPECT_EQ(FuncaoExcecao2(fn[i]), pad[i]) << fn[i];
    }
}

TEST(LinkQuadros, ComprimentoEsperadoDaResposta)
{
    struct {
        const char* recebido;
        int funcao;
        int esperado;
    } casos[] = {
        {"01", 3, 0},             // too little to tell
        {"01 03", 3, 0},          // the byte count is still missing
        {"01 03 14", 3, 25},      // count + 5
        {"01 11 18", 17, 29},
        {"01 01 05", 1, 10},
        {"01 83 02", 3, 5},       // standard exception
        {"01 07", 3, 5},          // the maker's exception
        {"01 05", 5, 8}, {"01 06", 6, 8}, {"01 10", 16, 8},  // echoes
        {"01 2B", 3, 2},          // a function nobody asked: nothing more to wait for
        {"01 10", 3, 2},
        {"01 03", 1, 5},          // 3 is the maker's exception byte of function 1
    };
    for (const auto& c : casos)
        EXPECT_EQ(TamanhoRespostaRtu(hex(c.recebido), c.funcao), c.esperado) << c.recebido << " fn " << c.funcao;
}

TEST(LinkQuadros, TextosHexadecimaisEValores)
{
    EXPECT_EQ(HexZeros(0x1A, 2), "1A");
    EXPECT_EQ(HexZeros(0x5, 4), "0005");
    EXPECT_EQ(HexZeros(0x12345, 4), "2345");
    EXPECT_EQ(ConvHLinha(hex("01 03 0A FF")), "01 03 0A FF ");
    EXPECT_EQ(ConvHLinha(QByteArray()), "");
    EXPECT_EQ(CalculaXor(hex("01 02")), hex("FC"));
    EXPECT_EQ(GeraLongLE(hex("00 01 00 07")), 0x00070001);  // low word first
    EXPECT_EQ(GeraLongLE(hex("12 34")), 0x1234);
    EXPECT_EQ(GeraLongLE(hex("00 00 80 00")), 0x80000000LL);  // no overflow
    EXPECT_EQ(PalavraBE(hex("00 0C 01 02"), 2), 0x0102);
    EXPECT_EQ(PalavraBE(hex("00 0C 01"), 2), -1);
}

TEST(LinkRelogio, ValoresDeAcertoPorFamilia)
{
    // Wednesday 5 March 2025, 14:07:10.
    const QDateTime t(QDate(2025, 3, 5), QTime(14, 7, 10));
    EXPECT_EQ(ValoresRelogio(2, t), (QList<long>{0x0010, 0x0714, 0x0405, 0x0325}));
    EXPECT_EQ(ValoresRelogio(3, t), (QList<long>{10, 7, 14, 5, 2, 125, 3}));
    EXPECT_EQ(ValoresRelogio(0, t), (QList<long>{5, 3, 25, 14, 7, 10}));
    // Sunday is day 1 of family 2 and day 0 of family 3.
    const QDateTime domingo(QDate(2025, 3, 9), QTime(0, 0, 0));
    EXPECT_EQ(ValoresRelogio(2, domingo)[2], 0x0109);
    EXPECT_EQ(ValoresRelogio(3, domingo)[6], 0);
}

TEST(LinkRelogio, TextoLidoPorFamilia)
{
    struct {
        long familia;
        const char* dados;
        const char* texto;
    } casos[] = {
        {0, "00 05 00 03 00 18 00 09 00 05 00 07", "5/3/24 9:5:7"},
        {1, "FF 1F FF 0C FF 63 00 17 00 3B 00 3B", "31/12/99 23:59:59"},  // low bytes only
        {2, "00 10 07 14 04 05 03 25", "5/3/25 14:7:10"},                     // BCD, no leading zero
        {3, "00 07 00 05 00 09 00 05 00 02 00 7D 00 03 00 00 00 00", "05/03/2025 09:05:07"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoRelogio(c.familia, hex(c.dados)), c.texto) << c.familia;
}

TEST(LinkRelogio, AnosDeDoisDigitosSaoDesteSeculo)
{
    EXPECT_EQ(DataHoraDoEquipamento("5/3/24 9:5:7"), QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
    EXPECT_EQ(DataHoraDoEquipamento("1/1/35 0:0:0").date().year(), 2035);
    EXPECT_EQ(DataHoraDoEquipamento("05/03/2025 09:05:07").date(), QDate(2025, 3, 5));
    EXPECT_FALSE(DataHoraDoEquipamento("31/2/24 0:0:0").isValid());
    EXPECT_FALSE(DataHoraDoEquipamento("").isValid());
}

class LinkServicos : public LinkTeste {};

TEST_F(LinkServicos, MostraDataHoraRecusaDatasAntigasOuInvalidas)
{
    struct {
        const char* entrada;
        const char* painel;
    } casos[] = {{"5/3/24 9:5:7", "05/03/2024 09:05"},
                 {"31/12/1989 23:59:00", "--/--/---- --:--"},
                 {"lixo", "--/--/---- --:--"}};
    for (const auto& c : casos) {
        QString t = QString::fromLatin1(c.entrada);
        MostraDataHora(&janela, t);
        EXPECT_EQ(janela.Painel(PainelLink::Dhc), c.painel) << c.entrada;
        if (QByteArray(c.painel).startsWith("--")) {
            EXPECT_EQ(t, "--/--/---- --:--");
        }
    }
}

TEST_F(LinkServicos, MostraFalhaSoPoeCodigoQuandoHa)
{
    link().servicos.texto = [](int n) { return TextoRes(n); };
    RespostaModBus falha;
    MostraFalha(link(), &janela, falha);
    EXPECT_EQ(janela.Painel(PainelLink::Stat), "FALHA NA LEITURA ");
    falha.codigoErro = 103;
    falha.textoErro = TextoRes(6920);
    MostraFalha(link(), &janela, falha);
    EXPECT_EQ(janela.Painel(PainelLink::Stat), "FALHA NA LEITURA 103-Sem resposta");
}

TEST(LinkServAtivo, QuadrosDosComandos)
{
    EXPECT_EQ(QuadroServAtivo("KM4300T", "1234", "", ""), "@CKM4300T  1234     #");
    EXPECT_EQ(QuadroServAtivo("KM4300T", "1234", "", "").size(), 21);
    EXPECT_EQ(QuadroServAtivo("KM4300T", "1234", "X", "1"), "@XKM4300T  1234     1#");
    EXPECT_EQ(QuadroServAtivo("  REDE1 ", "", "K", ""), "@K" + QByteArray("REDE1").leftJustified(32, ' ') + "#");
    EXPECT_EQ(QuadroServAtivo("REDE1", "1-10", "A", ""), "@A" + QByteArray("REDE1").leftJustified(32, ' ') + "1-10#");
    EXPECT_EQ(QuadroServAtivo("MODELOLONGO123", "1", "S", ""), "@SMODELOLON1        #");
}

// An end point with an impossible port (as an equipment row may hold one) is never
// connected to: the exchange fails at once, nothing is reached.
class LinkPortaImpossivel : public LinkTeste {};

TEST_F(LinkPortaImpossivel, PortaForaDaFaixaNaoConecta)
{
    for (const int porta : {0, -1, 65536, 70000}) {
        SCOPED_TRACE(porta);
        SelecaoLink s;
        s.ref = QStringLiteral("KM4300T");
        s.serie = QStringLiteral("123456");
        s.meio = QStringLiteral("T");
        s.ip = QStringLiteral("127.0.0.1");
        s.porta = porta;
        portaDoLink.defineSelecao(s);
        const RespostaModBus r = pede(1, 3, 0, 1, {}, true);
        EXPECT_TRUE(r.falhou());
        EXPECT_TRUE(link().socketsFechados());
    }
}

class LinkLog : public LinkTeste {};

TEST_F(LinkLog, FormatoDaLinha)
{
    EXPECT_EQ(LinhaMLog(QTime(14, 3, 22, 517), QLatin1Char(','), "Snd: 01 03 "), "14:03:22,517 Snd: 01 03 \r\n");
    EXPECT_EQ(LinhaMLog(QTime(0, 0, 0, 5), QLatin1Char('.'), "x"), "00:00:00.005 x\r\n");
}

TEST_F(LinkLog, PastaAusenteNaoGravaCalibracaoCria)
{
    const QString sub = logs.path() + "/sub";
    link().servicos.pastaLogs = [sub] { return sub; };
    GravaMLog(link(), "Snd: 01 ");
    EXPECT_FALSE(QDir(sub).exists());
    GravaMLog(link(), "Snd: 02 ", true);
    const QString cal = ArquivoMLog(link(), QDate::currentDate(), true);
    EXPECT_TRUE(cal.endsWith("/CALIBRA-MLOG_" + QDate::currentDate().toString("yyyy-MM-dd") + ".TXT"));
    ASSERT_TRUE(QFile::exists(cal));
    EXPECT_EQ(QFile(cal).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(LinkLog, UmArquivoPorDiaPelaDataDaLinha)
{
    QDateTime agora(QDate(2025, 3, 4), QTime(23, 59, 59, 900));
    link().servicos.agora = [&agora] { return agora; };
    GravaMLog(link(), "antes");
    agora = QDateTime(QDate(2025, 3, 5), QTime(0, 0, 0, 100));
    GravaMLog(link(), "depois");
    QFile a(logs.path() + "/MLOG_2025-03-04.TXT"), b(logs.path() + "/MLOG_2025-03-05.TXT");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "23:59:59,900 antes\r\n");
    EXPECT_EQ(b.readAll(), "00:00:00,100 depois\r\n");
}

TEST_F(LinkLog, RodaDepoisDeCinquentaLinhasAcimaDoLimite)
{
    const QString nome = ArquivoMLog(link(), QDate::currentDate(), false);
    {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(10000000));
        QFile velho(nome + ".1");
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write("antigo");
    }
    for (int i = 0; i < 49; ++i)
        GravaMLog(link(), "linha");
    EXPECT_FALSE(QFile(nome + ".1").size() > 100);  // not yet: checked every 50 lines
    GravaMLog(link(), "quinquagesima");
    EXPECT_GT(QFile(nome + ".1").size(), 10000000);
    EXPECT_FALSE(QFile::exists(nome));
    GravaMLog(link(), "nova");
    EXPECT_LT(QFile(nome).size(), 100);
}

TEST(LinkTextos, DoEnlaceNaTabela)
{
    EXPECT_EQ(TextoRes(208), "FALHA NA LEITURA ");
    EXPECT_EQ(TextoRes(6925), "Resposta c/ Função.diferente (");
    EXPECT_EQ(TextoRes(9889), " Não foi possível alcançar IP ");
}

} // namespace

namespace {

TEST(LinkHidapi, SoEnumeraIdsDaPonteNuncaCoringa)
{
    // The machine's HID devices as hidapi lists them (0 is hidapi's wildcard): a keyboard,
    // two bridges and a bridge of another id. Only ids asked for are ever enumerated, and
    // a wildcard never is, so nothing is opened or written but a bridge.
    struct Hid {
        quint16 vendor, produto;
        QByteArray caminho;
        QString serial;
    };
    const QList<Hid> maquina{{0x046D, 0xC31C, "/nao-existe/hidraw0", "TECLADO"},
                             {0x10C4, 0xEA80, "/nao-existe/hidraw3", "CP-B"},
                             {0x10C4, 0xEA80, "/nao-existe/hidraw1", "CP-A"},
                             {0x1234, 0xABCD, "/nao-existe/hidraw2", "OUTRA"}};
    QList<QPair<int, int>> pedidos;
    auto b = CriaBackendHidapi([&](quint16 v, quint16 p) {
        pedidos.append({v, p});
        QList<QPair<QByteArray, QString>> l;
        for (const Hid& h : maquina)
            if ((v == 0 || v == h.vendor) && (p == 0 || p == h.produto))
                l.append({h.caminho, h.serial});
        return l;
    });
    EXPECT_EQ(b->conta({IdUsb{0, 0}}), 0);
    EXPECT_EQ(b->conta({kIdCp2110, IdUsb{0x1234, 0}, IdUsb{0, 0xABCD}}), 2);
    QString s;
    EXPECT_FALSE(b->serial(0, {IdUsb{0, 0}}, &s));
    EXPECT_EQ(b->abre(0, {IdUsb{0, 0}}), 0);
    EXPECT_EQ(pedidos, (QList<QPair<int, int>>{{0x10C4, 0xEA80}}));

    // Bridges in a stable order (by path), whatever order the system gives.
    const QList<IdUsb> ids{kIdCp2110, IdUsb{0x1234, 0xABCD}};
    EXPECT_EQ(b->conta(ids), 3);
    QStringList seriais;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(b->serial(i, ids, &s));
        seriais.append(s);
    }
    EXPECT_EQ(seriais, (QStringList{"CP-A", "OUTRA", "CP-B"}));
    EXPECT_FALSE(b->serial(3, ids, &s));
    EXPECT_EQ(b->abre(0, ids), 0);  // no such device node: not opened
    for (const auto& [v, p] : pedidos)
        EXPECT_TRUE(v != 0 && p != 0 && v != 0x046D) << v << ":" << p;

    bool ok = true;
    EXPECT_TRUE(b->le(12345, 6, 0, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(b->escreve(12345, "x"));
}

} // namespace

namespace {

// COM numbers: built-in ports by number, then the machine's other ports, then USB. A
// serial card or a platform UART must not shift the numbers the settings dialog shows.
struct CasoPortas {
    const char* nome;
    QStringList sistema;  // as the system lists them
    QStringList com;      // COM1, COM2 ...
};
void PrintTo(const CasoPortas& c, std::ostream* os) { *os << c.nome; }

class LinkNumeroPortas : public ::testing::TestWithParam<CasoPortas> {};

TEST_P(LinkNumeroPortas, OrdemDosNumerosCom)
{
    QList<PortaSistema> portas;
    for (const QString& n : GetParam().sistema)
        portas.append({n, "/dev/" + n});
    QStringList com;
    for (const PortaSistema& p : NumeraPortasSeriais(portas)) {
        EXPECT_EQ(p.caminho, "/dev/" + p.nome);
        com.append(p.nome);
    }
    EXPECT_EQ(com, GetParam().com);
}

INSTANTIATE_TEST_SUITE_P(
    Sistemas, LinkNumeroPortas,
    ::testing::Values(
        CasoPortas{"placa_pci_entre_as_da_placa_mae", {"ttyUSB0", "ttyS4", "ttyS0", "ttyS1"},
                   {"ttyS0", "ttyS1", "ttyS4", "ttyUSB0"}},
        CasoPortas{"uart_da_plataforma", {"ttyAMA0", "ttyUSB0", "ttyS0"}, {"ttyS0", "ttyAMA0", "ttyUSB0"}},
        CasoPortas{"placa_com_driver_proprio", {"ttyACM0", "ttyXR1", "ttyXR0", "ttyS0"},
                   {"ttyS0", "ttyXR0", "ttyXR1", "ttyACM0"}},
        CasoPortas{"dez_depois_de_nove", {"ttyS10", "ttyS2", "ttyS9", "ttyS1"}, {"ttyS1", "ttyS2", "ttyS9", "ttyS10"}},
        CasoPortas{"usb_por_numero", {"ttyUSB10", "ttyACM0", "ttyUSB2"}, {"ttyACM0", "ttyUSB2", "ttyUSB10"}},
        CasoPortas{"nenhuma", {}, {}}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(LinkPortasDoSistema, OLinkAbreAPortaQueOUsuarioEscolheu)
{
    // The link's catalogue is the list the settings dialog shows, numbered alike. One look
    // at the machine serves every read below: the pseudo-terminals of tests running beside
    // this one come and go between two looks.
    const CatalogoPortasSistema catalogo;
    const QList<PortaSistema> vistas = catalogo.portas();
    const ListaPortas dialogo(vistas);
    for (int n = 1; n <= vistas.size() && n <= kUltimaPortaCom; ++n) {
        EXPECT_EQ(dialogo.caminho(n), vistas.at(n - 1).caminho) << n;
        EXPECT_EQ(AchaPorta(vistas, {n, {}}).caminho, dialogo.caminho(n)) << n;
    }
    EXPECT_FALSE(AchaPorta(vistas, {int(vistas.size()) + 1, {}}).achada());
    for (int n : catalogo.portasProcura(vistas))
        EXPECT_TRUE(PortaSerialUsb(vistas.at(n - 1).nome)) << vistas.at(n - 1).nome.toStdString();
    EXPECT_EQ(CatalogoPortasSistema(int(vistas.size())).portasProcura(vistas).contains(int(vistas.size())),
              !vistas.isEmpty());
}

} // namespace
