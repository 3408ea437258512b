// The device port's retry policy, on the one fake: how many tries each rule makes, what
// ends them, and what the caller gets back.
#include "DispositivoFalso.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs one fault of the fake with the policy's flags, then gives the exchanges expected
// and the state of the answer handed back. When the tries run out the caller still gets the last
// answer, so a Dados state alone does not mean that p.aceita took it.
TEST(PoliticaTentativas, CadaRegraFazAsTentativasQueDiz)
{
    enum Falha { Mudo, Recusa, Ocupado2, Curta };
    const struct {
        const char* nome;
        Falha falha;
        int tentativas;
        // Busy is judged by its own flag, not as one more exception: with excecaoTermina set and
        // ocupadoTermina clear, a busy answer is still repeated.
        bool excecaoTermina, ocupadoTermina;
        bool desiste103;
        int trocas;
        RespostaModBus::Estado estado;
    } casos[] = {
        {"uma_por_padrao", Mudo, 1, false, false, false, 1, RespostaModBus::Falha},
        {"mudo_todas", Mudo, 4, false, false, false, 4, RespostaModBus::Falha},
        {"mudo_desiste_no_codigo", Mudo, 4, false, false, true, 1, RespostaModBus::Falha},
        {"recusa_repetida", Recusa, 3, false, false, false, 3, RespostaModBus::Excecao},
        {"recusa_termina", Recusa, 3, true, false, false, 1, RespostaModBus::Excecao},
        {"ocupado_repetido_ate_responder", Ocupado2, 3, true, false, false, 3, RespostaModBus::Dados},
        {"ocupado_termina", Ocupado2, 3, true, true, false, 1, RespostaModBus::Excecao},
        {"resposta_curta_nao_serve", Curta, 3, false, false, false, 3, RespostaModBus::Dados},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DispositivoFalso d;
        switch (c.falha) {
        case Mudo: d.silencioso = true; break;
        case Recusa: d.recusa.insert({3, 10}); break;
        // Two busy answers, then data: the repeating row makes 2 + 1 = 3 exchanges and ends in
        // Dados, while with ocupadoTermina the first busy answer ends it in Excecao.
        case Ocupado2:
            d.funcaoOcupada = 3;
            d.enderecoOcupado = 10;
            d.ocupadoVezes = 2;
            break;
        // Two bytes where two registers need four: the state is Dados, yet p.aceita refuses it on
        // each of the three tries.
        case Curta: d.le(3, 10, QByteArray(2, '\x01')); break;
        }
        PoliticaTentativas p = PoliticaTentativas::Vezes(c.tentativas);
        p.excecaoTermina = c.excecaoTermina;
        p.ocupadoTermina = c.ocupadoTermina;
        // Silence carries kErroSemResposta, so this rule ends the request after the first of its
        // four tries.
        if (c.desiste103)
            p.desiste = [](const RespostaModBus& r) { return r.codigoErro == kErroSemResposta; };
        p.aceita = [](const RespostaModBus& r) { return r.estado == RespostaModBus::Dados && r.dados.size() >= 4; };
        const RespostaModBus r = d.pedido(3, 10, 2, {}, p);
        EXPECT_EQ(d.feitos, c.trocas);
        EXPECT_EQ(r.estado, c.estado);
    }
}

TEST(PoliticaTentativas, PedidoDeParadaAntesDeCadaTentativa)
{
    DispositivoFalso d;
    d.silencioso = true;
    d.pararApos = 2;
    int entre = 0;
    PoliticaTentativas p = PoliticaTentativas::Vezes(5);
    // Two calls against two exchanges show that this also runs after the second try, although no
    // third try follows it.
    p.entreTentativas = [&](int) { ++entre; };
    EXPECT_TRUE(d.pedido(4, 0, 1, {}, p).falhou());
    EXPECT_EQ(d.feitos, 2);
    EXPECT_EQ(entre, 2) << "between tries 1-2 and 2-3; the stop comes before try 3";

    // With the stop already set, not even the first try is made, and the caller still sees a
    // failure. The count goes back to zero so that it covers this request alone.
    d.abortar = true;
    d.feitos = 0;
    EXPECT_TRUE(d.pedido(4, 0, 1, {}, p).falhou());
    EXPECT_EQ(d.feitos, 0);
}

// Running out of tries is neither acceptance nor a stop: both flags stay false, so a caller must
// not read a clear parado as success.
TEST(PoliticaTentativas, TentaSemTentativasNaoFazNada)
{
    int feitas = 0;
    const FimTentativas f = Tenta(PoliticaTentativas::Vezes(0), {}, [&](int) {
        ++feitas;
        return ResultadoTentativa::Aceita;
    });
    EXPECT_EQ(feitas, 0);
    EXPECT_FALSE(f.aceita);
    EXPECT_FALSE(f.parado);
}

// The maker's exception form comes as a failure carrying its code: a refusal all the same.
TEST(PoliticaTentativas, ExcecaoDoFabricanteTambemERecusa)
{
    RespostaModBus r;
    r.estado = RespostaModBus::Falha;
    r.codigoExcecao = 2;
    PoliticaTentativas p;
    p.excecaoTermina = true;
    r.codigoErro = 2;
    EXPECT_EQ(Julga(p, r), ResultadoTentativa::Termina);
    // The state is Falha in both halves, so it cannot be what decides: exception code 2 ends the
    // tries, while code 0 with no answer lets them repeat.
    r.codigoExcecao = 0;
    r.codigoErro = kErroSemResposta;
    EXPECT_EQ(Julga(p, r), ResultadoTentativa::Repete);
}

// Each failure of the fake comes as the link gives it: its error code on the answer.
TEST(DispositivoFalsoPorta, FalhaTrazOCodigoNaResposta)
{
    enum Falha { Mudo, MudoNoRegistro, Recusa, Ocupado, EscritaSemResposta, SimuladoCalado };
    const struct {
        const char* nome;
        Falha falha;
        int funcao;
        RespostaModBus::Estado estado;
        int codigo;
    } casos[] = {
        {"mudo", Mudo, 3, RespostaModBus::Falha, kErroSemResposta},
        {"mudo_no_registro", MudoNoRegistro, 3, RespostaModBus::Falha, kErroSemResposta},
        {"recusa", Recusa, 3, RespostaModBus::Excecao, 2},
        {"ocupado", Ocupado, 3, RespostaModBus::Excecao, 6},
        {"escrita_sem_resposta", EscritaSemResposta, 6, RespostaModBus::Falha, kErroSemResposta},
        {"simulado_calado", SimuladoCalado, 3, RespostaModBus::Falha, kErroSemResposta},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DispositivoFalso d;
        switch (c.falha) {
        case Mudo: d.silencioso = true; break;
        case MudoNoRegistro: d.mudos.insert({3, 10}); break;
        case Recusa: d.recusa.insert({3, 10}); break;
        // One busy answer is enough, since the request below is given no policy and makes a single
        // try; a second would find the device free and end in Dados.
        case Ocupado:
            d.funcaoOcupada = 3;
            d.enderecoOcupado = 10;
            d.ocupadoVezes = 1;
            break;
        case EscritaSemResposta: d.escritas[10].enqueue(RespostaModBus{}); break;
        case SimuladoCalado: d.responde = [](const QByteArray&) { return std::nullopt; }; break;
        }
        // A write (function 6) passes its value in the list and a count of 0; the reads ask for
        // one register and pass no values.
        const RespostaModBus r = d.pedido(c.funcao, 10, c.funcao == 6 ? 0 : 1, c.funcao == 6 ? QList<long>{1} : QList<long>{});
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_EQ(r.codigoErro, c.codigo);
    }
}

// The fake behind a simulated device answers as over the wire, at the device's address.
TEST(DispositivoFalsoPorta, RoteiroDeEscritasELeituras)
{
    DispositivoFalso d;
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    d.le(3, 100, QByteArray("\x00\x07", 2));
    d.escritas[200].enqueue(DispositivoFalso::excecaoDe(3));
    EXPECT_EQ(d.pedido(3, 100, 1).dados, QByteArray("\x00\x07", 2));
    // A register with no script reads as zeros, two bytes each, so two registers give four.
    EXPECT_EQ(d.pedido(3, 101, 2).dados, QByteArray(4, '\0'));
    const RespostaModBus recusa = d.pedido(6, 200, 0, {1});
    EXPECT_EQ(recusa.estado, RespostaModBus::Excecao);
    EXPECT_EQ(recusa.codigoErro, 3);
    // The queued refusal was used up by the first write, so the same write now succeeds.
    EXPECT_EQ(d.pedido(6, 200, 0, {1}).estado, RespostaModBus::Ok);
    ASSERT_EQ(d.trocas.size(), 4);
    // Index 2 is the refused write: an exchange is recorded with its values even when the device
    // turns it down.
    EXPECT_EQ(d.trocas.at(2).valores, QList<long>{1});
    EXPECT_EQ(d.monotonicoMs(), 200);
}

}  // namespace

namespace {

// With the stop request looked at after each try, the try that saw it is the last, and
// the request counts as stopped even when that try was answered.
TEST(PoliticaTentativas, ParadaDepoisDaTentativa)
{
    DispositivoFalso d;
    d.silencioso = true;
    d.pararApos = 2;
    PoliticaTentativas p = PoliticaTentativas::Vezes(5);
    p.pararDepois = true;
    EXPECT_TRUE(d.pedido(4, 0, 1, {}, p).falhou());
    EXPECT_EQ(d.feitos, 2);

    d.abortar = true;
    d.silencioso = false;
    d.feitos = 0;
    int feitas = 0;
    // Tenta is called directly because its result shows parado and aceita apart, which the answer
    // from pedido does not.
    const FimTentativas f = Tenta(p, [&] { return d.parar(); }, [&](int) {
        ++feitas;
        return ResultadoTentativa::Aceita;
    });
    // The stop was set from the start, yet one try is made: with pararDepois the request is looked
    // at only after it.
    EXPECT_EQ(feitas, 1);
    EXPECT_TRUE(f.parado);
    EXPECT_FALSE(f.aceita);
}

}  // namespace
