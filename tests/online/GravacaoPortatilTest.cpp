// Switching on the recording of a portable device: the device's own recording, the
// client and the place, on a real database's clients.
#include "BancoTeste.h"
#include "GravacaoPortatil.h"
#include "GravadorMemoria.h"
#include "PortaFalsa.h"
#include "Textos.h"
#include "RelogioFixo.h"
#include "DialogosRoteiro.h"
#include "Globais.h"

#include <QSqlQuery>

using namespace OnLine;

namespace {

// Stands in for the user's two input boxes. The client choice gives the same answer each time, the
// text box uses up locais in order, and what each box was offered is kept for the checks.
class EscolhasFalsas : public EscolhasColeta {
public:
    std::optional<QString> cliente;
    // One entry per question; an empty optional is a box that was cancelled.
    QList<std::optional<QString>> locais;
    QStringList clientesOferecidos, locaisOferecidos;
    QList<std::pair<QString, QString>> prompts;
    std::optional<QString> escolheCliente(const QString& atual) override
    {
        clientesOferecidos.append(atual);
        return cliente;
    }
    std::optional<QString> pedeTexto(const QString& prompt, const QString& titulo, const QString& padrao) override
    {
        prompts.append({prompt, titulo});
        locaisOferecidos.append(padrao);
        // Once the answers run out the box counts as cancelled, so a question repeated too often
        // ends the loop instead of hanging the test.
        return locais.isEmpty() ? std::nullopt : locais.takeFirst();
    }
};

// An input box closed without an answer, as client or as place.
std::optional<QString> Nada() { return std::nullopt; }

// Runs the steps as the window does; the pauses asked for between them are kept.
QList<std::chrono::milliseconds> Executa(OnLine::GravacaoPortatil& coleta)
{
    // An empty result from tick() means finished, a zero pause means go on at once. Only positive
    // pauses are kept, and none is waited for.
    QList<std::chrono::milliseconds> pausas;
    for (auto pausa = coleta.tick(); pausa; pausa = coleta.tick())
        if (pausa->count() > 0)
            pausas.append(*pausa);
    // Over is what the window sees: no further step, and asking again does nothing (the
    // callers count the exchanges and messages afterwards).
    EXPECT_FALSE(coleta.tick().has_value()) << "a finished preparation stays finished";
    return pausas;
}

struct Caso {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* nome;
    int registro46;                       // -1: the read fails every time
    QList<Dialogos::Resposta> respostas;  // to the questions, in order
    std::optional<QString> cliente;
    QList<std::optional<QString>> locais;
    // Empty when the preparation must end without a batch.
    std::optional<DadosColeta> esperado;
    QList<int> mensagens;                 // the texts shown, in order (first text of each)
    int trocas;                           // exchanges with the device
    bool comunicacao;                     // the communication switch afterwards
    // Stays at the client of the earlier batch unless the case chooses another existing one or
    // none. An unknown code such as 077 does not replace it.
    const char* oferecido = "042";        // the client the next choice comes with
};

class PreparaColeta : public TesteComBanco, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(banco && banco->ok()) << (banco ? banco->erro().toStdString() : "");
        QSqlQuery q(banco->db());
        // One code of full length and one short one. The code 077 is left out on purpose, for the
        // case with an unknown client.
        ASSERT_TRUE(q.exec("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('042', 'Padaria')"));
        ASSERT_TRUE(q.exec("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('7', 'Antigo')"));
    }
};

// Each case connects the cycle with recording already on, runs the whole preparation and then
// checks everything it may have touched: the batch, the pauses, the messages, the exchanges, the
// communication switch and the next reading recorded.
TEST_P(PreparaColeta, Roteiro)
{
    const Caso& c = GetParam();
    RelogioFixo relogio;
    PortaFalsa porta{relogio};
    const DadosEquip dados = EquipTeste();
    CicloOnLine ciclo(porta, porta, relogio, *dialogos,
                      [&dados](const QString&, const QString&) { return std::optional<DadosEquip>(dados); });
    GravadorMemoria gravador;
    ciclo.defineGravador(&gravador);
    ciclo.pedeComunicacao(true);
    ciclo.seleciona(dados.serie, dados.ref);
    ciclo.tick();
    ciclo.ligaGravacao();  // whatever it was: on afterwards only with a batch
    const QDateTime ligada = relogio.agora();
    // Separates the moment recording was first switched on from the moment of the preparation,
    // since the reading expected at the end is dated from the latter.
    relogio.avanca(7000);
    const QDateTime preparada = relogio.agora();
    // Connecting has already used the port; only what comes after this count belongs to the
    // preparation.
    const qsizetype trocasAntes = porta.trocas.size();
    // No data stands for a read that failed.
    porta.le(3, 46, c.registro46 >= 0 ? QByteArray(1, '\0') + char(c.registro46) : QByteArray());
    for (Dialogos::Resposta r : c.respostas)
        dialogos->responde(r);
    // Anything shown beyond the scripted answers is closed with Ok, so plain messages need no
    // entry in respostas.
    dialogos->defineSemRoteiro(Dialogos::Ok);
    EscolhasFalsas escolhas;
    escolhas.cliente = c.cliente;
    escolhas.locais = c.locais;

    // The last argument is the earlier batch, whose client and place must come back as the first
    // suggestions.
    OnLine::GravacaoPortatil coleta(porta, *dialogos, ciclo, banco->db(), escolhas,
                                  {QStringLiteral("042"), QStringLiteral("Antes")});
    const QList<std::chrono::milliseconds> pausas = Executa(coleta);

    const std::optional<DadosColeta>& r = coleta.resultado();
    // Has to be an ASSERT: the comparisons below read c.esperado whenever there is a result.
    ASSERT_EQ(r.has_value(), c.esperado.has_value());
    if (r) {
        EXPECT_EQ(r->cliente, c.esperado->cliente);
        EXPECT_EQ(r->local, c.esperado->local);
    }
    // Recording starts now with a batch, and stays off without one.
    EXPECT_EQ(ciclo.gravando(), r.has_value());
    // The device is given its pause after its own recording was stopped, and only then.
    bool desativou = false;
    // Function 5 at address 2 is the command that stops the device's own recording. Exchanges made
    // while connecting are skipped.
    for (const auto& t : porta.trocas.mid(trocasAntes))
        desativou = desativou || (t.funcao == 5 && t.inicio == 2);
    EXPECT_EQ(pausas, desativou ? QList<std::chrono::milliseconds>{OnLine::GravacaoPortatil::kPausaAposParar}
                                : QList<std::chrono::milliseconds>{});
    QList<int> vistas;
    // Matches on the beginning, because a message may go on after its first text. A message that
    // starts with none of these five is not listed.
    for (const Dialogos::Mensagem& m : dialogos->mostradas())
        for (int n : {1490, 4142, 4136, 3290, 1372})
            if (m.texto.startsWith(TextoRes(n)))
                vistas.append(n);
    EXPECT_EQ(vistas, c.mensagens);
    // One exchange is the read of register 46 alone, two add the stop command, and three are the
    // failed read with its repeats.
    EXPECT_EQ(porta.trocas.size() - trocasAntes, c.trocas);
    // Goes off only in the case where the device never answers; refusing or cancelling leaves it
    // on.
    EXPECT_EQ(ciclo.comunicacao(), c.comunicacao);
    // The previous answers are offered again.
    if (!escolhas.clientesOferecidos.isEmpty()) {
        // Only the first suggestion is compared, as a repeated question may offer something else.
        EXPECT_EQ(escolhas.clientesOferecidos.first(), QStringLiteral("042"));
    }
    if (!escolhas.locaisOferecidos.isEmpty()) {
        EXPECT_EQ(escolhas.locaisOferecidos.first(), QStringLiteral("Antes"));
    }
    EXPECT_EQ(coleta.clienteOferecido(), QLatin1String(c.oferecido));
    // With a batch the recorded readings count from the preparation, one interval later;
    // without one nothing is recorded.
    ASSERT_TRUE(gravador.medidas.isEmpty());
    // Exactly one interval passes, so with a batch one reading falls due, and a second one would
    // fail the comparison.
    relogio.avanca(dados.intervalo * 1000);
    ciclo.tick();
    EXPECT_EQ(gravador.medidas, r ? QList<QDateTime>{preparada.addSecs(dados.intervalo)} : QList<QDateTime>{})
        << "switched on at " << ligada.toString(Qt::ISODate).toStdString();
}

// The place is trimmed and limited to 14 characters: "Casa de bombas" has 14 and passes, "Casa das
// bombas" has 15 and brings text 3290, "Sala/1" brings 1372 for its slash, and "Sala-1" is then
// accepted. A device that is recording asks with 4142 first. Yes costs a second exchange and goes
// on to 4136, while No ends there without a batch.
INSTANTIATE_TEST_SUITE_P(
    Casos, PreparaColeta,
    ::testing::Values(
        Caso{"Escolhido", 0, {}, QStringLiteral("042"), {QStringLiteral("  Sala 1 ")},
             DadosColeta{QStringLiteral("042"), QStringLiteral("Sala 1")}, {4136}, 1, true},
        Caso{"NovoClienteDaChamada", 0, {}, QStringLiteral("042)"), {QStringLiteral("Sala 1")},
             DadosColeta{QStringLiteral("042"), QStringLiteral("Sala 1")}, {4136}, 1, true},
        Caso{"CodigoCurto", 0, {}, QStringLiteral("7"), {QStringLiteral("Sala 1")},
             DadosColeta{QStringLiteral("7"), QStringLiteral("Sala 1")}, {4136}, 1, true, "7"},
        Caso{"OutroClienteSemLocal", 0, {}, QStringLiteral("7"), {Nada()}, std::nullopt, {4136}, 1, true, "7"},
        Caso{"Nenhum", 0, {}, QStringLiteral("***"), {QStringLiteral("Sala 1")}, std::nullopt, {4136}, 1, true, "***"},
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
    // The choice may come back with a closing bracket after a code padded to three places. "042)"
    // gives 042 and "7  )" gives 7, while a bare or empty code passes unchanged.
    const struct {
        const char* retorno;
        const char* codigo;
    } casos[] = {{"042", "042"}, {"042)", "042"}, {"***", "***"}, {"7  )", "7"}, {"7", "7"}, {"", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(CodigoClienteEscolhido(QLatin1String(c.retorno)), QLatin1String(c.codigo)) << c.retorno;
}

// A close request that arrives during the first exchange must end the preparation there: no pause,
// no message, no question to the user and no batch.
TEST(GravacaoPortatilParada, PedidoDeFecharNoMeioNaoPergunta)
{
    RelogioFixo relogio;
    DialogosRoteiro dialogos;
    PortaFalsa porta{relogio};
    const DadosEquip dados = EquipTeste();
    CicloOnLine ciclo(porta, porta, relogio, dialogos,
                      [&dados](const QString&, const QString&) { return std::optional<DadosEquip>(dados); });
    ciclo.pedeComunicacao(true);
    // The cycle is never ticked in this test, so the exchange that triggers this hook is the
    // preparation's own read.
    porta.aoTrocar = [&ciclo](const PortaFalsa::Troca&) { ciclo.fecha(); };
    EscolhasFalsas escolhas;
    escolhas.cliente = QStringLiteral("042");
    // The database is an invalid default one, which is enough because the run ends before a client
    // is looked up.
    OnLine::GravacaoPortatil coleta(porta, dialogos, ciclo, QSqlDatabase(), escolhas, {});
    EXPECT_TRUE(Executa(coleta).isEmpty());
    EXPECT_FALSE(coleta.resultado());
    EXPECT_EQ(porta.trocas.size(), 1);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_TRUE(escolhas.clientesOferecidos.isEmpty());
    // Unlike a device that does not answer, closing leaves the communication switch as it was.
    EXPECT_TRUE(ciclo.comunicacao());
}

// The new-client button of the client choice: the name asked with the recording's texts in
// the user's language, the row added to the real client table with the next code.
class NovoClienteDaGravacao : public TesteComBanco {};

TEST_F(NovoClienteDaGravacao, NomeCodigoEMensagens)
{
    // Hides the Caso of the tests above inside this test. An empty resultado means that no client
    // may be added.
    struct Caso {
        const char* nome;
        int lingua;
        QStringList existentes;
        QList<std::optional<QString>> respostas;
        QList<int> mensagens;     // shown, in order (first text of each)
        QString resultado;
        QString gravado;          // the new row's name
    };
    // The two sides of the length limit: 53 characters are accepted, 54 are refused with text 3315
    // and asked again.
    const QString n53(53, QLatin1Char('N'));
    const QString n54(54, QLatin1Char('N'));
    const Caso casos[] = {
        {"PrimeiroCliente", 0, {}, {QStringLiteral("Mercado")}, {}, QStringLiteral("001)"), QStringLiteral("Mercado")},
        {"DepoisDe041", 0, {QStringLiteral("041"), QStringLiteral("007")}, {QStringLiteral("Padaria")}, {},
         QStringLiteral("042)"), QStringLiteral("Padaria")},
        {"EspacosNasPontas", 30000, {}, {QStringLiteral("  Sala Norte  ")}, {}, QStringLiteral("001)"),
         QStringLiteral("Sala Norte")},
        {"NomeDe53", 0, {}, {n53}, {}, QStringLiteral("001)"), n53},
        {"NomeDe54PerguntaDeNovo", 0, {}, {n54, QStringLiteral("Curto")}, {3315}, QStringLiteral("001)"),
         QStringLiteral("Curto")},
        {"NomeDe54EmEspanhol", 30000, {}, {QStringLiteral(" ") + n54 + QStringLiteral(" "), QStringLiteral("Corto")}, {3315},
         QStringLiteral("001)"), QStringLiteral("Corto")},
        {"AspasRecusadas", 0, {}, {QStringLiteral("D'Avila"), QStringLiteral("Davila")}, {87}, QStringLiteral("001)"),
         QStringLiteral("Davila")},
        {"SoEspacos", 0, {}, {QStringLiteral("   ")}, {}, QString(), QString()},
        {"Cancelado", 0, {QStringLiteral("041")}, {std::nullopt}, {}, QString(), QString()},
    };
    // A guard for leaving the test: the deleter runs even for a null pointer, so the language goes
    // back to 0 also when an ASSERT returns early.
    const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Has to be set before the call and before the texts are compared, as the prompts and
        // messages follow it: 0 gives the Portuguese ones, 30000 the Spanish.
        modGeral::vgLingua = c.lingua;
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM CLIENTES")));
        for (const QString& codigo : c.existentes) {
            // The name 'Outro' marks the rows that were there before, so that the query at the end
            // finds only the new one.
            q.prepare(QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES (?, 'Outro')"));
            q.addBindValue(codigo);
            ASSERT_TRUE(q.exec());
        }
        // The dialogs are shared by all the cases; without clearing them, messages from the
        // previous case would be counted again.
        dialogos->limpa();
        dialogos->defineSemRoteiro(Dialogos::Ok);
        EscolhasFalsas escolhas;
        escolhas.locais = c.respostas;
        EXPECT_EQ(OnLine::NovoCliente(banco->db(), escolhas, *dialogos), c.resultado);

        // Every question with the recording's prompt and title; asked again, the box
        // offers the answer refused.
        ASSERT_EQ(escolhas.locaisOferecidos.size(), c.respostas.size());
        // The suggestion is the previous answer, trimmed. Each answer but the last is dereferenced
        // here, so in a new case a cancelled one may only come last.
        for (qsizetype i = 1; i < c.respostas.size(); ++i)
            EXPECT_EQ(escolhas.locaisOferecidos.at(i), c.respostas.at(i - 1)->trimmed());
        ASSERT_EQ(escolhas.prompts.size(), c.respostas.size());
        for (const auto& [prompt, titulo] : escolhas.prompts) {
            EXPECT_EQ(prompt, c.lingua ? QStringLiteral("Digite el nombre del Cliente:")
                                       : QStringLiteral("Digite o nome do Cliente:"));
            EXPECT_EQ(titulo, c.lingua ? QStringLiteral("Nuevo Cliente:") : QStringLiteral("Novo Cliente:"));
        }
        QList<int> vistas;
        for (const Dialogos::Mensagem& m : dialogos->mostradas()) {
            for (int n : {3315, 87})
                if (m.texto == TextoRes(n))
                    vistas.append(n);
            if (m.texto == TextoRes(3315)) {
                // The message's title has no colon, unlike the title of the input box.
                EXPECT_EQ(m.titulo, c.lingua ? QStringLiteral("Nuevo Cliente") : QStringLiteral("Novo Cliente"));
                EXPECT_EQ(m.icone, Dialogos::Critico);
                EXPECT_EQ(m.texto, c.lingua ? QStringLiteral("Nombre muy grande.") : QStringLiteral("Nome muito grande."));
            }
        }
        EXPECT_EQ(vistas, c.mensagens);
        // Catches a message that is neither of the two texts searched for above.
        EXPECT_EQ(dialogos->mostradas().size(), c.mensagens.size());

        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CODIGO, NOME FROM CLIENTES WHERE NOME <> 'Outro'")));
        if (c.resultado.isEmpty()) {
            EXPECT_FALSE(q.next()) << "a client was added";
        } else {
            ASSERT_TRUE(q.next());
            // The result is the new code followed by a bracket, such as "042)" after 041 and 007;
            // the table holds only the three digits.
            EXPECT_EQ(q.value(0).toString(), c.resultado.left(3));
            EXPECT_EQ(q.value(1).toString(), c.gravado);
            EXPECT_FALSE(q.next());
        }
    }
}

}  // namespace
