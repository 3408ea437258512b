// The bridge search and its ids, the bridge's reads and UART settings, and the family
// cases that need the bridge only (no serial pauses).
#include "LinkFixture.h"
#include "PortasSeriais.h"
#include "Textos.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <sys/resource.h>

namespace {

class LinkPonte : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        link().servicos.texto = [](int n) { return TextoRes(n); };
        link().servicos.portas = std::make_shared<SemPortas>();
        defineMeio(link(), QStringLiteral("S"));
    }
    struct SemPortas : CatalogoPortas {
        QList<PortaSistema> portas() const override { return {}; }
    };
    void umaPonte(DispositivoSimulado* d, const QString& serial = "CP-A")
    {
        hid->pontes.append({serial, d, true});
    }
};

TEST_F(LinkPonte, ProcuraAchaODispositivoNaSegundaPonteEReabrePeloSerial)
{
    DispositivoSimulado dev(0, 1);
    hid->pontes.append({"CP-A", nullptr, true});
    hid->pontes.append({"CP-B", &dev, true});
    definePortaSerial(link(), -1);
    ASSERT_TRUE(Conectar(link(), &janela, true));
    EXPECT_TRUE(link().usaPonte());
    EXPECT_EQ(link().ponte(), "CP-B");
    EXPECT_EQ(link().portaSerial(), 1);
    EXPECT_EQ(link().selecao().ref, "KM4300T");  // nothing selected: the device selects itself
    EXPECT_EQ(link().selecao().serie, "123456");
    EXPECT_EQ(link().versao(), "1.23");
    EXPECT_EQ(janela.Painel(PainelLink::Prot), "Comunicação: SERIAL");
    EXPECT_EQ(janela.Painel(PainelLink::Stat), "Leitura da Identificação concluída.");
    dev.holding[5] = 9;
    EXPECT_EQ(pede(1, 3, 5, 1).dados, hex("00 09"));
    // Only the bridge's own ids were ever enumerated.
    ASSERT_EQ(hid->idsPedidos.size(), 1);
    EXPECT_EQ(hid->idsPedidos[0].vendor, 0x10C4);
    EXPECT_EQ(hid->idsPedidos[0].produto, 0xEA80);
    FechaPorta(link());
    EXPECT_EQ(hid->abertos, 0);
}

TEST_F(LinkPonte, IdsConfiguradosSomamAosDaPonteSemCoringa)
{
    struct Caso {
        const char* texto;
        QList<QPair<int, int>> ids;
    };
    const Caso casos[] = {
        {"", {}},
        {"1234:ABCD", {{0x1234, 0xABCD}}},
        {" 10c4:ea60 ; 0403:6001,", {{0x10C4, 0xEA60}, {0x0403, 0x6001}}},
        {"0:0;0000:1234;1234:0", {}},         // a wildcard never gets in
        {"XYZ:1;12345:1;1:2:3;77", {}},       // malformed or out of range
        {"FFFF:FFFF 1:1", {{0xFFFF, 0xFFFF}, {1, 1}}},
    };
    for (const Caso& c : casos) {
        QList<QPair<int, int>> lidos;
        for (const IdUsb& i : IdsUsbDoTexto(c.texto))
            lidos.append({i.vendor, i.produto});
        EXPECT_EQ(lidos, c.ids) << c.texto;
    }
    // The search enumerates the bridge's ids and the configured ones, nothing else.
    ComunicacaoLink c = link().comunicacao();
    c.idsPontes = IdsUsbDoTexto(QStringLiteral("1234:ABCD;0:0"));
    link().defineComunicacao(c);
    QStringList l;
    ListaHid(link(), l);
    ASSERT_EQ(hid->idsPedidos.size(), 2);
    EXPECT_EQ(hid->idsPedidos[1].vendor, 0x1234);
    EXPECT_EQ(hid->idsPedidos[1].produto, 0xABCD);
}

TEST(LinkPonteDoPrograma, OLinkTemABibliotecaDaPonte)
{
    // Without a backend the program could never reach a bridge.
    ContextoLink programa;
    EXPECT_TRUE(programa.servicos.hid);
    // The bridge's own ids; the settings add theirs through defineComunicacao.
    ASSERT_FALSE(programa.servicos.idsPonte.isEmpty());
    EXPECT_EQ(programa.servicos.idsPonte.first().vendor, kIdCp2110.vendor);
    EXPECT_EQ(programa.servicos.idsPonte.first().produto, kIdCp2110.produto);
}

TEST_F(LinkPonte, PonteQueNaoAbreNaoEntraNaLista)
{
    hid->pontes.append({"OCUPADA", nullptr, false});
    hid->pontes.append({"LIVRE", nullptr, true});
    QStringList l;
    EXPECT_EQ(ListaHid(link(), l), 1);
    EXPECT_EQ(l, QStringList{"LIVRE"});
}

TEST_F(LinkPonte, LeituraDevolveOQueChegouOuVazioNoPrazo)
{
    DispositivoSimulado dev(0, 1);
    umaPonte(&dev);
    // The link's bridge carrier, as its engine reads and writes it.
    link().definePonte(QStringLiteral("CP-A"));
    ASSERT_TRUE(PreparaHid(link()));
    TransporteHid& ponte = link().Hid();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(ponte.leDisponivel(std::chrono::milliseconds(150)).isEmpty());
    EXPECT_GE(t.elapsed(), 140);
    ASSERT_TRUE(ponte.envia(MontaRtu(hex("01 06 00 01 00 05"))));
    QThread::msleep(20);
    EXPECT_EQ(ponte.leDisponivel(std::chrono::milliseconds(150)), MontaRtu(hex("01 06 00 01 00 05")));
    EXPECT_TRUE(FechaHid(link(), link().handlePonte()));
}

TEST_F(LinkPonte, VelocidadeDaUart)
{
    umaPonte(nullptr);
    for (auto [codigo, baud] : {std::pair{8, 1200}, {0, 19200}, {7, 115200}, {3, 9600}}) {
        mudaSelecao(link(), [&](SelecaoLink& s) { s.velocidade = codigo; });
        long h = 0;
        ASSERT_TRUE(AbreHid(link(), "CP-A", h));
        EXPECT_EQ(hid->baudConfigurado, baud) << codigo;
        FechaHid(link(), h);
    }
}

// The bridge connected stays open for the requests that follow; only a change of its
// settings or a request that brought nothing opens it afresh.
TEST_F(LinkPonte, PonteFicaAbertaEnquantoOsAjustesNaoMudam)
{
    enum Mudanca { Nenhuma, Velocidade, IdsDaConfiguracao, SemResposta };
    const struct {
        const char* nome;
        Mudanca mudanca;
        int aberturas;  // during the three requests after the connection
        int baud;
    } casos[] = {
        {"ajustes_iguais", Nenhuma, 0, 19200},
        {"velocidade_nova", Velocidade, 1, 9600},
        {"ids_novos", IdsDaConfiguracao, 1, 19200},
        {"pedido_sem_resposta", SemResposta, 1, 19200},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DispositivoSimulado dev(0, 1);
        hid->pontes.clear();
        umaPonte(&dev);
        mudaSelecao(link(), [&](SelecaoLink& s) { s.velocidade = 0; });
        link().defineComunicacao({.portaSerial = 20});
        mudaSelecao(link(), [](SelecaoLink& s) { s.ref.clear(); });
        mudaSelecao(link(), [](SelecaoLink& s) { s.serie.clear(); });
        ASSERT_TRUE(Conectar(link(), &janela, false));
        const int antes = hid->aberturas;
        EXPECT_FALSE(pede(1, 3, 0, 1).falhou());
        switch (c.mudanca) {
        case Nenhuma: break;
        case Velocidade: mudaSelecao(link(), [&](SelecaoLink& s) { s.velocidade = 3; }); break;
        case IdsDaConfiguracao:
            link().defineComunicacao({.portaSerial = 20, .idsPontes = IdsUsbDoTexto(QStringLiteral("1234:ABCD"))});
            break;
        case SemResposta:
            dev.falhas.silencio = true;
            EXPECT_EQ(pede(1, 3, 0, 1).codigoErro, 103);
            dev.falhas.silencio = false;
            break;
        }
        EXPECT_FALSE(pede(1, 3, 0, 1).falhou());
        EXPECT_FALSE(pede(1, 3, 0, 1).falhou());
        EXPECT_EQ(hid->aberturas - antes, c.aberturas);
        EXPECT_EQ(hid->baudConfigurado, c.baud);
        EXPECT_EQ(hid->abertos, 1);
        FechaPorta(link());
    }
}

TEST_F(LinkPonte, SoUsbSemPonteFalhaAoAbrirComMensagem1825)
{
    definePortaSerial(link(), 20);
    EXPECT_FALSE(Conectar(link(), &janela, true));
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].texto, "Não foi possível abrir porta serial");
    EXPECT_EQ(mensagens[0].icone, 16);
}

TEST_F(LinkPonte, PortaNumeradaDepoisDeUmaPonteNaoUsaAPonte)
{
    DispositivoSimulado dev(0, 1);
    umaPonte(&dev);
    definePortaSerial(link(), 20);
    ASSERT_TRUE(Conectar(link(), &janela, false));
    EXPECT_TRUE(link().usaPonte());
    definePortaSerial(link(), 3);  // the settings name a numbered port now
    EXPECT_FALSE(Conectar(link(), &janela, false));
    EXPECT_FALSE(link().usaPonte());
}

TEST_F(LinkPonte, CamposDaIdentificacaoSoServemImprimiveisECompletos)
{
    // Nothing selected: an accepted answer would select its model and serial.
    struct Caso {
        QByteArray id;
        bool aceita;
    };
    const Caso casos[] = {
        {"KM4300T  1.23 123456 OK ", true},
        {"KM'4300  1.23 123456", true},  // printable: it goes on as a bound value
        {QByteArray("KM\x01" "4300  1.23 123456 OK ", 24), false},
        {QByteArray("KM4300T  1.23 12\x00" "456", 20), false},
        {"KM4300T  1.23 1234", false},   // shorter than the fields
    };
    DispositivoSimulado dev(0, 1);
    umaPonte(&dev);
    definePortaSerial(link(), 20);
    for (const Caso& c : casos) {
        dev.extensao = [&c](const QByteArray& pdu) -> std::optional<QByteArray> {
            if (quint8(pdu[1]) != 17)
                return std::nullopt;
            return pdu.left(2) + char(c.id.size()) + c.id;
        };
        mudaSelecao(link(), [](SelecaoLink& s) { s.ref.clear(); });
        mudaSelecao(link(), [](SelecaoLink& s) { s.serie.clear(); });
        EXPECT_EQ(Conectar(link(), &janela, false), c.aceita) << c.id.toHex(' ').toStdString();
        EXPECT_EQ(link().selecao().ref, c.aceita ? QString::fromLatin1(c.id.left(7)) : QString()) << c.id.toStdString();
    }
}

TEST_F(LinkPonte, PonteDesligadaDaSemResposta)
{
    DispositivoSimulado dev(0, 1);
    umaPonte(&dev);
    definePortaSerial(link(), 20);
    ASSERT_TRUE(Conectar(link(), &janela, false));
    hid->pontes.clear();  // unplugged: the request fails, and the next reopens it by its serial
    const RespostaModBus r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.texto(), "-1");
    EXPECT_EQ(r.codigoErro, 103);
    EXPECT_EQ(r.textoErro, "Sem resposta");
    EXPECT_EQ(hid->abertos, 0);
}

// A wait on a bridge that cannot answer paces itself: CPU time stays a small part of
// the time waited, whether the bridge is unplugged, will not open or fails every read.
enum class FalhaPonte { Desligada, NaoAbre, LeituraFalha, Silencio };
std::string nomeFalha(FalhaPonte f)
{
    switch (f) {
    case FalhaPonte::Desligada: return "desligada";
    case FalhaPonte::NaoAbre: return "nao_abre";
    case FalhaPonte::LeituraFalha: return "leitura_falha";
    case FalhaPonte::Silencio: return "silencio";
    }
    return {};
}
void PrintTo(FalhaPonte f, std::ostream* os) { *os << nomeFalha(f); }

class LinkPonteFalhando : public LinkPonte, public ::testing::WithParamInterface<FalhaPonte> {};

double cpuDoProcessoS()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_P(LinkPonteFalhando, EsperaNaoOcupaUmNucleo)
{
    DispositivoSimulado dev(0, 1);
    umaPonte(&dev);
    definePortaSerial(link(), 20);
    ASSERT_TRUE(Conectar(link(), &janela, false));
    switch (GetParam()) {
    case FalhaPonte::Desligada: hid->pontes.clear(); break;
    case FalhaPonte::NaoAbre:
        // The open bridge serves on; one the link must open afresh no longer opens.
        hid->pontes[0].podeAbrir = false;
        FechaPorta(link());
        break;
    case FalhaPonte::LeituraFalha: hid->pontes[0].leituraFalha = true; break;
    case FalhaPonte::Silencio: dev.falhas.silencio = true; break;
    }
    QTimer::singleShot(1500, [this] { link().defineAbortar(true); });
    QElapsedTimer t;
    t.start();
    const double c0 = cpuDoProcessoS();
    EXPECT_EQ(pede(1, 3, 0, 1).texto(), "-1");
    const double cpu = cpuDoProcessoS() - c0;
    const double parede = t.elapsed() / 1000.0;
    EXPECT_GE(parede, 1.4);
    EXPECT_LT(cpu, 0.2 * parede) << cpu << " s of CPU in " << parede << " s";
}

INSTANTIATE_TEST_SUITE_P(Falhas, LinkPonteFalhando,
                         ::testing::Values(FalhaPonte::Desligada, FalhaPonte::NaoAbre, FalhaPonte::LeituraFalha,
                                           FalhaPonte::Silencio),
                         [](const auto& i) { return nomeFalha(i.param); });

TEST_F(LinkPonte, Familia2SemSerieSelecionadaNaoLevanta)
{
    DispositivoSimulado dev(2, 1);
    umaPonte(&dev);
    mudaSelecao(link(), [&](SelecaoLink& s) { s.tipoEquip = 2; });
    definePortaSerial(link(), 20);
    mudaSelecao(link(), [&](SelecaoLink& s) { s.serie = ""; });
    EXPECT_FALSE(Conectar(link(), &janela, false));
}

TEST_F(LinkPonte, Familia2EscreveOsQuatroRegistrosDoExemplo)
{
    DispositivoSimulado dev(2, 1);
    umaPonte(&dev);
    mudaSelecao(link(), [&](SelecaoLink& s) { s.tipoEquip = 2; });
    definePortaSerial(link(), 20);
    mudaSelecao(link(), [&](SelecaoLink& s) { s.serie = dev.serie; });
    ASSERT_TRUE(Conectar(link(), &janela, false));
    link().servicos.agora = [] { return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)); };
    ASSERT_TRUE(AcertaRelogio(link(), &janela));
    ASSERT_FALSE(dev.escritas.isEmpty());
    EXPECT_EQ(dev.escritas.last().inicio, 128);
    EXPECT_EQ(dev.escritas.last().valores, (QList<quint16>{0x0010, 0x0714, 0x0405, 0x0325}));
    EXPECT_EQ(dev.recebidos.last(), hex("01 10 00 80 00 04 08 00 10 07 14 04 05 03 25"));
}

TEST_F(LinkPonte, AbortarDuranteIdentificacaoVoltaFalsoSemMensagem)
{
    DispositivoSimulado dev(0, 1);
    dev.falhas.silencio = true;
    umaPonte(&dev);
    definePortaSerial(link(), 20);
    link().defineUsaPonte(true);
    link().definePonte("CP-A");
    QTimer::singleShot(1500, [this] { link().defineAbortar(true); });
    // Conectar clears the stop request first, so it is set while the tries run.
    EXPECT_FALSE(Conectar(link(), &janela, true));
    EXPECT_TRUE(mensagens.isEmpty());
}

} // namespace
