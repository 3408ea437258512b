// Switching on the recording of a portable device: the device's own recording, the
// client and the place, on a real database's clients.
#include "BancoTeste.h"
#include "ColetaPortatil.h"
#include "PortaFalsa.h"
#include "Textos.h"

#include <QSqlQuery>

using namespace OnLine;

namespace {

// Checks PreparaColetaPortatil from reading the device's recording register to the client and
// place it returns, with a fake port, scripted dialogs and scripted choices in place of the user.
// Each Caso feeds one run: the register value and the answers go in, and the result, the texts
// shown, the exchange count and the communication switch are compared. EscolhasFalsas hands out
// the scripted answers and notes the defaults it was offered, so the tests can also tell which
// questions were reached. Two further tests cover the trimming of a chosen client code and a close
// requested during the read.
class EscolhasFalsas : public EscolhasColeta {
public:
    std::optional<QString> cliente;
    QList<std::optional<QString>> locais;
    QStringList clientesOferecidos, locaisOferecidos;
    QList<int> pausas;
    std::optional<QString> escolheCliente(const QString& atual) override
    {
        clientesOferecidos.append(atual);
        return cliente;
    }
    std::optional<QString> pedeTexto(const QString&, const QString&, const QString& padrao) override
    {
        locaisOferecidos.append(padrao);
        // Each question consumes one scripted place, so a refused place needs another entry for
        // the repeated question. When the list runs out the answer is nullopt, the same as Cancel,
        // which also ends a loop that keeps asking.
        return locais.isEmpty() ? std::nullopt : locais.takeFirst();
    }
    // Notes the wait without sleeping, so cases that retry run at full speed.
    void aguarda(int ms) override { pausas.append(ms); }
};

// A cancelled answer with its type spelled out, usable both as the client and as an element of the
// places.
std::optional<QString> Nada() { return std::nullopt; }

struct Caso {
    const char* nome;
    // 0 lets the preparation go straight on to the client, 1 makes it ask first whether to switch
    // the device's own recording off.
    int registro46;                       // -1: the read fails every time
    QList<Dialogos::Resposta> respostas;  // to the questions, in order
    std::optional<QString> cliente;
    QList<std::optional<QString>> locais;
    // Empty when the preparation is expected to give up.
    std::optional<DadosColeta> esperado;
    QList<int> mensagens;                 // the texts shown, in order (first text of each)
    int trocas;                           // exchanges with the device
    bool comunicacao;                     // the communication switch afterwards
};

class ColetaPortatil : public TesteComBanco, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        // The base has to run first: the lines below use its database.
        TesteComBanco::SetUp();
        ASSERT_TRUE(banco && banco->ok()) << (banco ? banco->erro().toStdString() : "");
        QSqlQuery q(banco->db());
        // One code of three characters and one of a single character, so both widths are looked
        // up. Code 077 is left out on purpose for the unknown client case.
        ASSERT_TRUE(q.exec("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('042', 'Padaria')"));
        ASSERT_TRUE(q.exec("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('7', 'Antigo')"));
    }
};

}  // namespace

TEST_P(ColetaPortatil, Roteiro)
{
    const Caso& c = GetParam();
    PortaFalsa porta;
    // The lambda below holds a reference to this, so it is declared before ciclo and outlives it.
    const DadosEquip dados = EquipTeste();
    CicloOnLine ciclo(porta, [&dados](const QString&, const QString&) { return std::optional<DadosEquip>(dados); });
    // Starts on, so that a false at the end can only come from the run itself.
    ciclo.ckComm = true;
    // No data stands for a read that failed.
    porta.le(3, 46, c.registro46 >= 0 ? QByteArray(1, '\0') + char(c.registro46) : QByteArray());
    for (Dialogos::Resposta r : c.respostas)
        dialogos->responde(r);
    // Messages beyond the scripted answers get Ok, so a case lists just the answers that matter to
    // it.
    dialogos->defineSemRoteiro(Dialogos::Ok);
    EscolhasFalsas escolhas;
    escolhas.cliente = c.cliente;
    escolhas.locais = c.locais;

    const std::optional<DadosColeta> r =
        PreparaColetaPortatil(ciclo, porta, banco->db(), escolhas, {QStringLiteral("042"), QStringLiteral("Antes")});

    // Stops here on a mismatch, since the lines below dereference c.esperado whenever r has a
    // value.
    ASSERT_EQ(r.has_value(), c.esperado.has_value());
    if (r) {
        EXPECT_EQ(r->cliente, c.esperado->cliente);
        EXPECT_EQ(r->local, c.esperado->local);
    }
    // Turns the shown messages back into text numbers, in order. A message that begins with none
    // of the five texts adds nothing to the list.
    QList<int> vistas;
    for (const Dialogos::Mensagem& m : dialogos->mostradas())
        for (int n : {1490, 4142, 4136, 3290, 1372})
            if (m.texto.startsWith(TextoRes(n)))
                vistas.append(n);
    EXPECT_EQ(vistas, c.mensagens);
    // One exchange reads the register, a second follows when the user agrees to switch the
    // recording off, and a read that keeps failing takes three.
    EXPECT_EQ(porta.trocas.size(), c.trocas);
    EXPECT_EQ(ciclo.ckComm, c.comunicacao);
    // The previous answers are offered again.
    if (!escolhas.clientesOferecidos.isEmpty())
        EXPECT_EQ(escolhas.clientesOferecidos.first(), QStringLiteral("042"));
    if (!escolhas.locaisOferecidos.isEmpty())
        EXPECT_EQ(escolhas.locaisOferecidos.first(), QStringLiteral("Antes"));
}

// The place is trimmed ("  Sala 1 " gives "Sala 1") and may have 14 characters: "Casa de bombas"
// passes, while "Casa das bombas", with 15, shows 3290 and is asked again. "Sala/1" then shows
// 1372, and "Sala-1" is accepted. A blank or cancelled place, "***" or an unknown client ends with
// no result and no further text from the list.
INSTANTIATE_TEST_SUITE_P(
    Casos, ColetaPortatil,
    ::testing::Values(
        Caso{"Escolhido", 0, {}, QStringLiteral("042"), {QStringLiteral("  Sala 1 ")},
             DadosColeta{QStringLiteral("042"), QStringLiteral("Sala 1")}, {4136}, 1, true},
        Caso{"NovoClienteDaChamada", 0, {}, QStringLiteral("042)"), {QStringLiteral("Sala 1")},
             DadosColeta{QStringLiteral("042"), QStringLiteral("Sala 1")}, {4136}, 1, true},
        Caso{"CodigoCurto", 0, {}, QStringLiteral("7"), {QStringLiteral("Sala 1")},
             DadosColeta{QStringLiteral("7"), QStringLiteral("Sala 1")}, {4136}, 1, true},
        Caso{"Nenhum", 0, {}, QStringLiteral("***"), {QStringLiteral("Sala 1")}, std::nullopt, {4136}, 1, true},
        Caso{"DialogoFechado", 0, {}, Nada(), {}, std::nullopt, {4136}, 1, true},
        Caso{"ClienteInexistente", 0, {}, QStringLiteral("077"), {QStringLiteral("Sala 1")}, std::nullopt, {4136}, 1,
             true},
        Caso{"LocalDeQuatorzeAceito", 0, {}, QStringLiteral("042"), {QStringLiteral("Casa de bombas")},
             DadosColeta{QStringLiteral("042"), QStringLiteral("Casa de bombas")}, {4136}, 1, true},
        Caso{"LocalLongoEInvalidoPerguntaDeNovo", 0, {}, QStringLiteral("042"),
             {QStringLiteral("Casa das bombas"), QStringLiteral("Sala/1"), QStringLiteral("Sala-1")},
             DadosColeta{QStringLiteral("042"), QStringLiteral("Sala-1")}, {4136, 3290, 1372}, 1, true},
        Caso{"LocalEmBranco", 0, {}, QStringLiteral("042"), {QStringLiteral("   ")}, std::nullopt, {4136}, 1, true},
        Caso{"LocalCancelado", 0, {}, QStringLiteral("042"), {Nada()}, std::nullopt, {4136}, 1, true},
        Caso{"EquipamentoGravandoNaoDesativa", 1, {Dialogos::Nao}, QStringLiteral("042"), {QStringLiteral("S")},
             std::nullopt, {4142}, 1, true},
        Caso{"EquipamentoGravandoDesativa", 1, {Dialogos::Sim}, QStringLiteral("042"), {QStringLiteral("S")},
             DadosColeta{QStringLiteral("042"), QStringLiteral("S")}, {4142, 4136}, 2, true},
        Caso{"SemResposta", -1, {}, QStringLiteral("042"), {QStringLiteral("S")}, std::nullopt, {1490}, 3, false}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(CodigoClienteEscolhido, TresAntesDoUltimo)
{
    const struct {
        const char* retorno;
        // "7  )" loses the closing parenthesis and then its padding, giving "7". Codes without the
        // parenthesis, the "***" mark and an empty text come back unchanged.
        const char* codigo;
    } casos[] = {{"042", "042"}, {"042)", "042"}, {"***", "***"}, {"7  )", "7"}, {"7", "7"}, {"", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(CodigoClienteEscolhido(QLatin1String(c.retorno)), QLatin1String(c.codigo)) << c.retorno;
}

TEST(ColetaPortatilParada, PedidoDeFecharNoMeioNaoPergunta)
{
    DialogosRoteiro dialogos(true);
    PortaFalsa porta;
    const DadosEquip dados = EquipTeste();
    CicloOnLine ciclo(porta, [&dados](const QString&, const QString&) { return std::optional<DadosEquip>(dados); });
    ciclo.ckComm = true;
    // The close request arrives while the first exchange is under way, the moment at which the
    // preparation must notice it before asking anything.
    porta.aoTrocar = [&ciclo](const PortaFalsa::Troca&) { ciclo.fecha(); };
    EscolhasFalsas escolhas;
    escolhas.cliente = QStringLiteral("042");
    // An unopened database is enough here, because the run ends before a client is looked up.
    EXPECT_FALSE(PreparaColetaPortatil(ciclo, porta, QSqlDatabase(), escolhas, {}));
    // One exchange, against three for a silent device: closing also stops the retries.
    EXPECT_EQ(porta.trocas.size(), 1);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_TRUE(escolhas.clientesOferecidos.isEmpty());
    // Closing is not a communication failure, so the switch stays on, unlike in the SemResposta
    // case.
    EXPECT_TRUE(ciclo.ckComm);
}
