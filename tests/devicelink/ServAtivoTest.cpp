// The active-server protocol against the fake server: every reply code by command,
// split replies, a hostile network id and the relay of RTU frames after "C".
#include "LinkFixture.h"
#include "Textos.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// Stands in for the equipment service: each code and network id the link asks to store is kept in
// call order and answered with success, so a test can see what would be written without a
// database.
struct EquipGravado : ConsultaEquip {
    QList<QPair<long, QString>> gravados;
    bool gravaGprsId(long c, const QString& id) override
    {
        gravados.append({c, id});
        return true;
    }
};

// Points the link at a fake server in the same process. Set-up runs again for every test and every
// table row, so no session, stored id or last result carries over from one to the next.
class LinkServAtivoFalso : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(servidor.escuta());
        defineMeio(link(), QStringLiteral("A"));
        defineServAtivo(link(), "127.0.0.1", servidor.porta());
        // The 42 is the code that must come back beside the network id in the pairs equip records.
        mudaSelecao(link(), [&](SelecaoLink& s) { s.codigo = 42; });
        link().servicos.texto = [](int n) { return TextoRes(n); };
        // Shared between the fixture and the link: the link writes through its services, and the
        // test reads the same object.
        equip = std::make_shared<EquipGravado>();
        link().servicos.equip = equip;
    }
    // The argument order differs from ComandoServAtivo, which takes id2 before the command and
    // extra last. Here the two rarely used values come at the end so that they can be left out.
    int comando(const QString& id, const QString& cmd, QString extra = {}, QString id2 = {})
    {
        return ComandoServAtivo(link(), &janela, id, id2, cmd, extra);
    }
    ServidorAtivoFalso servidor;
    std::shared_ptr<EquipGravado> equip;
};

// One reply and what it must give. The texts are plain C strings, so a NUL would end resposta or
// dados early; rows with binary data can hold other bytes only.
struct CasoResposta {
    const char* nome;
    const char* comando;  // letter sent
    const char* id;
    const char* resposta;
    int resultado;
    const char* dados;
};
// GoogleTest finds this by the argument's type and prints the row's name instead of the struct's
// raw bytes.
void PrintTo(const CasoResposta& c, std::ostream* os) { *os << c.nome; }

class LinkRespostasServAtivo : public LinkServAtivoFalso, public ::testing::WithParamInterface<CasoResposta> {};

TEST_P(LinkRespostasServAtivo, ResultadoEDados)
{
    const CasoResposta& c = GetParam();
    // Copied and then captured by value, because the handler is stored in servidor, which outlives
    // this test body.
    const QByteArray r = c.resposta;
    servidor.resposta = [r](const QString&, const QByteArray&) { return r; };
    EXPECT_EQ(comando(c.id, c.comando), c.resultado);
    EXPECT_EQ(link().resultadoServAtivo(), c.resultado);
    EXPECT_EQ(link().dadosServAtivo().toLatin1(), QByteArray(c.dados));  // every byte as it came
}

// The same code means different things after different commands: "@BKREDE1" is 1 after B but 3
// after K. The network id counts too: "@BKREDE2" sent to REDE1 is 2. "@RKREDE1001#002#" gives R
// the data "001#002#", with the id cut off. Data normally starts after the bar, but "@SK45  " has
// none and is kept whole. The DK literal is broken after \xFF because the letters A to F would
// otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Codigos, LinkRespostasServAtivo,
    ::testing::Values(
        CasoResposta{"AX", "C", "KM4300T", "@AX   ", 4, ""},
        CasoResposta{"BK_B", "B", "REDE1", "@BKREDE1", 1, ""},
        CasoResposta{"BK_A_outra", "A", "REDE1", "@BKREDE2", 2, ""},
        CasoResposta{"BK_K", "K", "REDE1", "@BKREDE1", 3, ""},
        CasoResposta{"BN_B", "B", "REDE1", "@BNREDE1", 0, ""},
        CasoResposta{"BN_B_outra", "B", "REDE1", "@BNOUTRA", 2, ""},
        CasoResposta{"BN_K", "K", "REDE1", "@BNREDE1", 3, ""},
        CasoResposta{"RK_K", "K", "REDE1", "@RKREDE1", 1, ""},
        CasoResposta{"RK_K_com_lista", "K", "REDE1", "@RKREDE1001#002#", 2, ""},
        CasoResposta{"RK_R", "R", "REDE1", "@RKREDE1001#002#", 1, "001#002#"},
        CasoResposta{"RK_R_outra", "R", "REDE1", "@RKREDE9001#", 2, ""},
        CasoResposta{"RK_S", "S", "REDE1", "@RKREDE1", 3, ""},
        CasoResposta{"KK_K", "K", "REDE1", "@KKREDE1", 1, ""},
        CasoResposta{"KK_R", "R", "REDE1", "@KKREDE1", 3, ""},
        CasoResposta{"KN_K", "K", "REDE1", "@KNREDE1", 2, ""},
        CasoResposta{"KN_R", "R", "REDE1", "@KNREDE1", 3, ""},
        CasoResposta{"RN_R", "R", "REDE1", "@RNREDE1", 1, ""},
        CasoResposta{"RN_K", "K", "REDE1", "@RNREDE1", 3, ""},
        CasoResposta{"WT", "C", "KM4300T", "@WT007", 0, ""},
        CasoResposta{"NX", "C", "KM4300T", "@NX   ", 2, ""},
        CasoResposta{"SK_barra", "S", "KM4300T", "@SK|45", 6, "45"},
        CasoResposta{"SK_sem_barra", "S", "KM4300T", "@SK45  ", 6, "@SK45  "},
        CasoResposta{"SB", "S", "KM4300T", "@SB|--", 5, "--"},
        CasoResposta{"SO", "S", "KM4300T", "@SO|xx", 1, ""},
        CasoResposta{"TK", "T", "KM4300T", "@TK   ", 1, ""},
        CasoResposta{"DS", "W", "KM4300T", "@DS|000100 000020 000003", 1, "000100 000020 000003"},
        CasoResposta{"DK", "X", "KM4300T", "@DK|A01\x01\x02\xFF" "ABCDEFGHIJKLMNOPQRSTUVWXYZ@|#",
                     7, "A01\x01\x02\xFF" "ABCDEFGHIJKLMNOPQRSTUVWXYZ@|#"},
        CasoResposta{"DE", "Y", "KM4300T", "@DE|fim", 8, "fim"},
        CasoResposta{"desconhecida", "C", "KM4300T", "@ZZ123", 3, ""},
        CasoResposta{"lixo_antes", "K", "REDE1", "\x01\x02@KKREDE1", 1, ""}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(LinkServAtivoFalso, AkDaEnderecoEIdGravadoComoParametro)
{
    servidor.idRede = "NET01";
    DispositivoSimulado dev(0, 12);
    servidor.dispositivo = &dev;
    // An empty command goes out as "C", as the last check shows; the id is padded with blanks
    // before the closing "#".
    EXPECT_EQ(comando("KM4300T", ""), 1);
    EXPECT_EQ(link().selecao().ender, 12);
    EXPECT_EQ(link().idRede(), "NET01");
    ASSERT_EQ(equip->gravados.size(), 1);
    EXPECT_EQ(equip->gravados[0], (QPair<long, QString>{42, "NET01"}));
    EXPECT_EQ(servidor.comandos.last(), "@CKM4300T           #");
}

TEST_F(LinkServAtivoFalso, IdHostilNaoChegaAoBanco)
{
    // The quoted id is printable and is stored; the one with a control character and the one of 40
    // characters are not, though the command still returns 1 for all three. "A\x01" stands apart
    // from "B" because "\x01B" would be the single byte 0x1B.
    for (const QByteArray& id : {QByteArray("X' OR '1'='1"), QByteArray("A\x01" "B"), QByteArray(40, 'N')}) {
        equip->gravados.clear();
        servidor.resposta = [id](const QString&, const QByteArray&) { return "@AK001" + id; };
        EXPECT_EQ(comando("KM4300T", ""), 1);
        if (id.contains('\'')) {  // printable: taken, and it goes to the database as a bound value
            // value(0) gives an empty pair if nothing was stored, so the check fails with a
            // message instead of indexing past the end.
            EXPECT_EQ(equip->gravados.value(0).second, QString::fromLatin1(id));
        } else {
            EXPECT_TRUE(equip->gravados.isEmpty()) << id.toStdString();
        }
    }
}

TEST_F(LinkServAtivoFalso, RespostaPartidaSoEUsadaCompleta)
{
    servidor.partidaMs = 150;
    servidor.resposta = [](const QString&, const QByteArray&) { return QByteArray("@RKREDE1"); };
    EXPECT_EQ(comando("REDE1", "K"), 1);
    servidor.resposta = [](const QString&, const QByteArray&) { return QByteArray("@SK|45"); };
    EXPECT_EQ(comando("KM4300T", "S"), 6);
    EXPECT_EQ(link().dadosServAtivo(), "45");
}

// Replies cut after their shortest form, the pieces further apart than the quiet that
// once ended a reply: each is read to the length its code and fields announce.
struct CasoPartida {
    const char* nome;
    const char* comando;
    int bytesRegistro;
    const char* cabecalho;  // the reply up to its records
    int registros;          // records after it, bytesRegistro each
    // Byte offsets at which the reply is cut; n cuts make n + 1 pieces. In "@DK|A02" a cut at 6
    // leaves "@DK|A0", in the middle of the count.
    QList<int> cortes;
    int resultado;
};
void PrintTo(const CasoPartida& c, std::ostream* os) { *os << c.nome; }

class LinkRespostaPartida : public LinkServAtivoFalso, public ::testing::WithParamInterface<CasoPartida> {};

TEST_P(LinkRespostaPartida, LidaPeloComprimentoAnunciado)
{
    const CasoPartida& c = GetParam();
    QByteArray r = c.cabecalho;
    for (int i = 0; i < c.registros * c.bytesRegistro; ++i)
        r.append(char((i * 37) & 0xFF));  // every byte value, "@", "|" and NUL included
    servidor.resposta = [r](const QString&, const QByteArray&) { return r; };
    servidor.partidaMs = 120;
    servidor.cortes = c.cortes;
    // The header announces only the number of records, so the link needs their size to know where
    // the reply ends: "A02" with 32 bytes each means 64 bytes after the 7 of the header, 71 in
    // all.
    link().defineBytesRegistro(c.bytesRegistro);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(comando("KM4300T", c.comando, c.comando == QLatin1String("W") ? QString() : QStringLiteral("0")),
              c.resultado);
    // Only the four characters "@DK|" or "@DS|" are dropped; the block's "A02" stays at the front
    // of the data.
    EXPECT_EQ(link().dadosServAtivo().toLatin1(), r.mid(4));
    // With two cuts the limit is 120 * 3 + 500 = 860 ms.
    EXPECT_LT(t.elapsed(), 120 * (c.cortes.size() + 1) + 500);  // at the last piece, not at the time-out
}

INSTANTIATE_TEST_SUITE_P(
    Cortes, LinkRespostaPartida,
    ::testing::Values(
        CasoPartida{"bloco_cortado_no_registro", "X", 32, "@DK|A02", 2, {10}, 7},
        CasoPartida{"bloco_cortado_na_contagem", "Y", 32, "@DK|A02", 2, {6, 40}, 7},
        CasoPartida{"bloco_vazio", "X", 32, "@DK|A00", 0, {6}, 7},
        CasoPartida{"bloco_de_harmonicas", "X", 40, "@DK|A01", 1, {8, 30, 46}, 7},
        CasoPartida{"contagens_de_W", "W", 32, "@DS|000123 000045 000006", 0, {8, 17}, 1},
        CasoPartida{"contagens_de_W_na_barra", "W", 32, "@DS|000123 000045 000006", 0, {4, 11}, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

// A lone "@" never completes a code, so the first command ends by its time-out with 3. The second
// is aborted while waiting: it returns 0, but the stored result is still the 3 of the first.
TEST_F(LinkServAtivoFalso, SemRespostaDa3EAbortarDa0SemMudarResultado)
{
    servidor.resposta = [](const QString&, const QByteArray&) { return QByteArray("@"); };
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(comando("KM4300T", "S"), 3);
    EXPECT_LT(t.elapsed(), 3000);
    // The timer runs on this same thread, so it can fire only if the command keeps processing
    // events while it waits.
    QTimer::singleShot(100, [this] { link().defineAbortar(true); });
    EXPECT_EQ(comando("KM4300T", "S"), 0);
    EXPECT_EQ(link().resultadoServAtivo(), 3);
}

// An unreachable server gives the same 3 as a silent one; the number alone does not tell them
// apart.
TEST_F(LinkServAtivoFalso, SemServidorDa3)
{
    defineServAtivo(link(), link().comunicacao().servAtivo, 1);  // nothing listens there
    EXPECT_EQ(comando("KM4300T", "S"), 3);
}

// No command is sent by hand here: the first request opens the session itself, and
// servidor.comandos counts how many sessions were opened.
TEST_F(LinkServAtivoFalso, RelayDeQuadrosRtuComEnderecoDoServidor)
{
    DispositivoSimulado dev(0, 7);
    dev.holding[10] = 0x1234;
    servidor.dispositivo = &dev;
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.ref = "KM4300T";
        s.serie = "123456";
    });
    // Addressed to device 1, but the simulated device is 7 and must see 7 in the frame, as the
    // address comes from the server's reply.
    const auto r = pede(1, 3, 10, 1);
    EXPECT_EQ(r.dados, hex("12 34"));
    EXPECT_EQ(dev.recebidos.last(), hex("07 03 00 0A 00 01"));  // the server's address
    EXPECT_EQ(servidor.comandos.size(), 1);
    // The same device within 9 s: no new session.
    EXPECT_EQ(pede(1, 3, 10, 1).dados, hex("12 34"));
    EXPECT_EQ(servidor.comandos.size(), 1);
    // Another device: a new session.
    mudaSelecao(link(), [&](SelecaoLink& s) { s.serie = "654321"; });
    pede(1, 3, 10, 1);
    EXPECT_EQ(servidor.comandos.size(), 2);
    // An exception answer through the relay completes by its own length.
    dev.falhas.excecaoPadrao = 2;
    QElapsedTimer t;
    t.start();
    // Exception 2 comes back as the text "-2". The time limit shows that the link did not wait for
    // the length of a normal answer.
    EXPECT_EQ(pede(1, 6, 10, 0, {1}).texto(), "-2");
    EXPECT_LT(t.elapsed(), 1000);
}

struct CasoSessao {
    const char* nome;
    const char* resposta;
    int mensagem;  // 0: none
    const char* painel;
};
void PrintTo(const CasoSessao& c, std::ostream* os) { *os << c.nome; }

class LinkSessaoServAtivo : public LinkServAtivoFalso, public ::testing::WithParamInterface<CasoSessao> {};

// A request whose session cannot be opened reads "-1" in every row; error 503 is set only in the
// rows that also show a message.
TEST_P(LinkSessaoServAtivo, FalhaDaSessaoDa503OuNada)
{
    const CasoSessao& c = GetParam();
    const QByteArray r = c.resposta;
    servidor.resposta = [r](const QString&, const QByteArray&) { return r; };
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.ref = "KM4300T";
        s.serie = "1";
    });
    const RespostaModBus resposta = pede(1, 3, 0, 1);
    EXPECT_EQ(resposta.texto(), "-1");
    EXPECT_EQ(resposta.codigoErro, c.mensagem ? 503 : 0);
    if (c.mensagem) {
        // Must stop the test when it fails, because the next lines index the first message.
        ASSERT_EQ(mensagens.size(), 1);
        EXPECT_EQ(mensagens[0].texto, TextoRes(c.mensagem));
        EXPECT_EQ(mensagens[0].icone, 48);
    } else {
        EXPECT_TRUE(mensagens.isEmpty());
    }
    // The panel is compared only in the rows that give a text for it.
    if (*c.painel) {
        // The expected text has accents and is UTF-8 in this source, unlike the protocol bytes,
        // which are compared as Latin-1.
        EXPECT_EQ(janela.Painel(PainelLink::Stat), QString::fromUtf8(c.painel));
    }
    // Quiet: the same outcome without a message box.
    mensagens.clear();
    // The last argument asks for quiet; the empty list before it only fills the place of the
    // values to write.
    pede(1, 3, 0, 1, {}, true);
    EXPECT_TRUE(mensagens.isEmpty());
}

// These follow the results that Codigos gives for command C: WT is 0 and shows text 191, AX is 4
// and shows 192, NX is 2 and shows 194. An unknown code is 3 and shows no message box, only the
// panel's reconnecting text.
INSTANTIATE_TEST_SUITE_P(
    Resultados, LinkSessaoServAtivo,
    ::testing::Values(CasoSessao{"rede_desconectada", "@WT001", 191, ""},
                      CasoSessao{"ocupado", "@AX   ", 192, "Conexão indisponível."},
                      CasoSessao{"nao_localizado", "@NX   ", 194, "Falha de conexão."},
                      CasoSessao{"inesperada", "@ZZ   ", 0, "Conexão perdida. Reconectando..."}),
    [](const auto& i) { return std::string(i.param.nome); });

} // namespace
