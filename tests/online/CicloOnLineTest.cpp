#include "CicloOnLine.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "GravadorMemoria.h"
#include "JanelaMemoria.h"
#include "PortaFalsa.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "Textos.h"

#include <gtest/gtest.h>

using namespace OnLine;

namespace {

class Ciclo : public ::testing::Test {
protected:
    // Neither is installed: the cycle asks only what it was given.
    RelogioFixo relogio{QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0))};
    DialogosRoteiro dialogos;
    PortaFalsa porta{relogio};
    DadosEquip dados = EquipTeste();
    bool temDados = true;
    // Times the watched equipment's settings were stored on leaving it.
    int guardados = 0;
    CicloOnLine ciclo{porta,
                      porta,
                      relogio,
                      dialogos,
                      [this](const QString&, const QString&) {
                          return temDados ? std::optional<DadosEquip>(dados) : std::nullopt;
                      },
                      nullptr,
                      BancoOnLine{.guardaEquip = [this] { ++guardados; }}};
    CicloOnLine::Carregador carregador()
    {
        return [this](const QString&, const QString&) { return std::optional<DadosEquip>(dados); };
    }
    void SetUp() override
    {
        dialogos.defineSemRoteiro(Dialogos::Nao);
        ciclo.pedeComunicacao(true);
        ciclo.seleciona(dados.serie, dados.ref);
    }
    // One tick, and what it asked of the device, as the port saw it: "ID" an
    // identification, "RELOGIO" a clock read, "ACERTA" a clock set, "F<function>
    // <start>x<count>" a request.
    int tick()
    {
        const int identificacoes = porta.identificacoes, leituras = porta.leiturasRelogio, acertos = porta.acertos;
        const qsizetype trocas = porta.trocas.size();
        const int proximo = ciclo.tick();
        passos_.clear();
        if (porta.identificacoes > identificacoes)
            passos_ << QStringLiteral("ID");
        if (porta.leiturasRelogio > leituras)
            passos_ << QStringLiteral("RELOGIO");
        if (porta.acertos > acertos)
            passos_ << QStringLiteral("ACERTA");
        for (qsizetype i = trocas; i < porta.trocas.size(); ++i) {
            const DispositivoFalso::Troca& t = porta.trocas.at(i);
            passos_ << QStringLiteral("F%1 %2x%3").arg(t.funcao).arg(t.inicio).arg(t.quantidade);
        }
        return proximo;
    }
    bool fez(const QString& passo) const { return passos_.contains(passo); }
    QStringList passos_;
};

TEST_F(Ciclo, QuarentaTicks)
{
    dados.chTMO = true;
    GravadorMemoria gravador;
    ciclo.defineGravador(&gravador);
    for (int t = 1; t <= 40; ++t) {
        if (t == 2)
            ciclo.ligaGravacao();  // recording from the second tick, every 5 s
        const int medidasAntes = int(gravador.medidas.size());
        const int proximo = tick();
        const int contador = (t - 1) % 20 + 1;
        EXPECT_EQ(fez(QStringLiteral("ID")), contador == 1) << t;
        EXPECT_EQ(fez(QStringLiteral("RELOGIO")), t == 1 || contador == 20) << t;
        EXPECT_EQ(fez(QStringLiteral("F1 1x7")), contador % 3 == 0) << t;
        // Parameters only on the connecting tick.
        EXPECT_EQ(fez(QStringLiteral("F3 1x2")), t == 1) << t;
        const bool gravou = gravador.medidas.size() > medidasAntes;
        EXPECT_EQ(proximo, gravou ? 800 : 1400) << t;
        relogio.avanca(proximo);
    }
    // One reading per 5 s boundary, never doubled, never ahead of the clock.
    ASSERT_GE(gravador.medidas.size(), 8);
    for (int i = 1; i < gravador.medidas.size(); ++i) {
        const qint64 passo = gravador.medidas[i - 1].secsTo(gravador.medidas[i]);
        EXPECT_EQ(passo % 5, 0);
        EXPECT_GT(passo, 0);
    }
    EXPECT_LE(gravador.medidas.last(), relogio.agora());
    EXPECT_EQ(gravador.ch, gravador.medidas);  // waves read with each due reading
    EXPECT_EQ(porta.identificacoes, 2);
}

TEST_F(Ciclo, AtrasoGravaUmaVezNaUltimaFronteira)
{
    GravadorMemoria gravador;
    ciclo.defineGravador(&gravador);
    ciclo.tick();
    ciclo.ligaGravacao();
    relogio.avanca(23500);  // a long modal message: four intervals and a half
    ciclo.tick();
    ASSERT_EQ(gravador.medidas.size(), 1);
    EXPECT_EQ(gravador.medidas[0], QDateTime(QDate(2024, 1, 15), QTime(10, 0, 20)));
    relogio.avanca(1000);
    EXPECT_EQ(ciclo.tick(), 1400);  // 10:00:24.5: the next boundary is 10:00:25
    EXPECT_EQ(gravador.medidas.size(), 1);
}

TEST_F(Ciclo, RelogioForaDeTolerancia)
{
    const struct {
        qint64 desvio;
        Dialogos::Resposta resposta;
        int perguntas, acertos;
    } casos[] = {
        {100, Dialogos::Sim, 0, 0},
        {-100, Dialogos::Sim, 0, 0},
        {101, Dialogos::Nao, 1, 0},
        {-500, Dialogos::Sim, 1, 1},
    };
    for (const auto& c : casos) {
        PortaFalsa p{relogio};
        p.desvioRelogioS = c.desvio;
        DialogosRoteiro d;
        d.responde(c.resposta);
        CicloOnLine ci(p, p, relogio, d, carregador());
        ci.pedeComunicacao(true);
        ci.seleciona(dados.serie, dados.ref);
        ci.tick();
        EXPECT_EQ(d.mostradas().size(), c.perguntas) << c.desvio;
        EXPECT_EQ(p.acertos, c.acertos) << c.desvio;
    }
}

TEST_F(Ciclo, IdentificacaoErradaMostraORespondidoEDesliga)
{
    porta.identidadeOk = false;
    ciclo.tick();
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    const QString texto = dialogos.mostradas().at(0).texto;
    EXPECT_TRUE(texto.contains(QStringLiteral("KM9999R"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("654321")));
    EXPECT_FALSE(ciclo.comunicacao());
    EXPECT_EQ(porta.trocas.size(), 0);
    // The equipment is no longer watched: leaving it stores nothing.
    ciclo.guardaEquipamento();
    EXPECT_EQ(guardados, 0);
}

// Switching communication on again sets the equipment up anew: the next tick identifies it.
TEST_F(Ciclo, ComunicacaoReligadaConectaDeNovo)
{
    porta.identidadeOk = false;
    ciclo.tick();
    ASSERT_FALSE(ciclo.comunicacao());
    porta.identidadeOk = true;
    ciclo.pedeComunicacao(true);
    EXPECT_TRUE(ciclo.reconexaoPedida());
    tick();
    EXPECT_TRUE(fez(QStringLiteral("ID")));
    EXPECT_TRUE(ciclo.comunicacao());
}

TEST_F(Ciclo, SemCadastroNaoConecta)
{
    temDados = false;
    ciclo.tick();
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas().at(0).texto, TextoRes(9965));
    EXPECT_EQ(porta.identificacoes, 0);
    EXPECT_FALSE(ciclo.reconexaoPedida());
    ciclo.tick();
    EXPECT_EQ(porta.trocas.size(), 0);
}

TEST_F(Ciclo, FecharNoMeioDaTrocaFechaNoMesmoTick)
{
    ciclo.tick();
    porta.aoTrocar = [this](const PortaFalsa::Troca& t) {
        if (t.funcao == 4)
            ciclo.fecha();
    };
    const int antes = int(porta.trocas.size());
    EXPECT_EQ(ciclo.tick(), -1);
    EXPECT_EQ(porta.trocas.size(), antes + 1);  // nothing after the interrupted exchange
    EXPECT_EQ(ciclo.tick(), -1);
}

TEST_F(Ciclo, ComunicacaoDesligadaNaoTroca)
{
    ciclo.pedeComunicacao(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ciclo.tick(), 1400);
    EXPECT_EQ(porta.trocas.size(), 0);
    EXPECT_EQ(porta.identificacoes, 0);
    // The equipment was still set up: leaving it stores its settings.
    ciclo.guardaEquipamento();
    EXPECT_EQ(guardados, 1);
}

// Writes of function 5 to that coil among the exchanges.
int Envios(const PortaFalsa& p, long coil)
{
    int n = 0;
    for (const auto& t : p.trocas)
        n += t.funcao == 5 && t.inicio == coil;
    return n;
}

TEST_F(Ciclo, ComandosDeBanco)
{
    using R = RespostaModBus;
    const R ok = [] {
        R r;
        r.estado = R::Ok;
        return r;
    }();
    const QString naoExecutado = TextoRes(20704).replace(QStringLiteral("%1"), QStringLiteral("2"));
    const QString recusado = naoExecutado + QLatin1Char(' ') + TextoRes(20702).replace(QStringLiteral("%1"), QStringLiteral("2"));
    const struct {
        const char* caso;
        QList<R> banco2, banco3;
        bool pede3;
        int tentativas2;
        bool pendente2, pendente3;
        QString aviso;  // the status text of bank 2 ("": none)
    } casos[] = {
        {"first attempt", {ok}, {}, false, 1, false, false, {}},
        {"three failures", {R(), R(), R()}, {}, false, 3, true, false, naoExecutado},
        {"failure kept beside a success", {R(), R(), R()}, {ok}, true, 3, true, false, naoExecutado},
        {"second attempt", {R(), ok}, {}, false, 2, false, false, {}},
        {"refused", {PortaFalsa::Excecao(2)}, {}, false, 1, false, false, recusado},
    };
    // Four banks: the first tick enables their buttons.
    dados.saidas = 4;
    for (const auto& c : casos) {
        PortaFalsa p{relogio};
        p.le(3, 2100, QByteArray::fromHex("0004"));
        p.escritas[1011 + 1] = QQueue<R>(c.banco2);
        p.escritas[1011 + 2] = QQueue<R>(c.banco3);
        JanelaLinkMemoria janela;
        CicloOnLine ci(p, p, relogio, dialogos, carregador(), &janela);
        ci.pedeComunicacao(true);
        ci.seleciona(dados.serie, dados.ref);
        ci.tick();
        p.trocas.clear();
        dialogos.responde({Dialogos::Sim, Dialogos::Sim});
        ASSERT_TRUE(ci.pedeBanco(2)) << c.caso;
        if (c.pede3) {
            ASSERT_TRUE(ci.pedeBanco(3)) << c.caso;
        }
        ci.tick();
        EXPECT_EQ(Envios(p, 1012), c.tentativas2) << c.caso;
        const QStringList avisos = janela.historico(PainelLink::Stat);
        for (const QString& a : {naoExecutado, recusado})
            EXPECT_EQ(avisos.contains(a), a == c.aviso) << c.caso << " " << a.toStdString();
        // A command still pending goes again on the next tick; one taken or refused does not.
        p.trocas.clear();
        ci.tick();
        EXPECT_EQ(Envios(p, 1012) > 0, c.pendente2) << c.caso;
        EXPECT_EQ(Envios(p, 1013) > 0, c.pendente3) << c.caso;
    }
}

TEST_F(Ciclo, ComandoDeAlarme)
{
    // A failed command goes again on the next tick; a refused one does not.
    const struct {
        RespostaModBus resposta;
        int envios2Ticks;
    } casos[] = {
        {PortaFalsa::Falha(), 2},
        {PortaFalsa::Excecao(3), 1},
    };
    for (const auto& c : casos) {
        PortaFalsa p{relogio};
        p.escritas[1010] = QQueue<RespostaModBus>({c.resposta, c.resposta});
        CicloOnLine ci(p, p, relogio, dialogos, carregador());
        ci.pedeComunicacao(true);
        ci.seleciona(dados.serie, dados.ref);
        ci.tick();
        dialogos.responde({Dialogos::Sim});
        ASSERT_TRUE(ci.pedeAlarme());
        ci.tick();
        ci.tick();
        EXPECT_EQ(Envios(p, 1010), c.envios2Ticks);
        ASSERT_FALSE(p.trocas.isEmpty());
    }
    // A device without a programmable alarm output, or one whose outputs are not commanded
    // from here, is sent nothing and not even asked about.
    const struct {
        const char* ref;
        bool alarmesP;
    } semAlarme[] = {{"KM8200R", false}, {"KM7300C", true}, {"KM7400C", true}};
    for (const auto& c : semAlarme) {
        dados.ref = QLatin1String(c.ref);
        dados.alarmesP = c.alarmesP;
        PortaFalsa p{relogio};
        CicloOnLine ci(p, p, relogio, dialogos, carregador());
        ci.pedeComunicacao(true);
        ci.seleciona(dados.serie, dados.ref);
        ci.tick();
        dialogos.limpa();
        EXPECT_FALSE(ci.pedeAlarme()) << c.ref;
        EXPECT_TRUE(dialogos.mostradas().isEmpty()) << c.ref;
        ci.tick();
        EXPECT_EQ(Envios(p, 1010), 0) << c.ref;
    }
    dados = EquipTeste();
    // The switched-off state is written with the maker's value.
    PortaFalsa p{relogio};
    CicloOnLine ci(p, p, relogio, dialogos, carregador());
    ci.pedeComunicacao(true);
    ci.seleciona(dados.serie, dados.ref);
    // The output's state is read every third tick: the device's zeros say it is off.
    for (int t = 0; t < 3; ++t)
        ci.tick();
    ASSERT_EQ(ci.botAlarmeTag(), QStringLiteral("1"));
    dialogos.responde({Dialogos::Sim});
    ASSERT_TRUE(ci.pedeAlarme());
    ci.tick();
    bool achou = false;
    for (const auto& t : p.trocas)
        if (t.funcao == 5 && t.inicio == 1010) {
            EXPECT_EQ(t.valores, QList<long>{0x00FF});
            achou = true;
        }
    EXPECT_TRUE(achou);
}

TEST_F(Ciclo, PedidosSoDepoisDeConfirmar)
{
    dados.saidas = 4;
    porta.le(3, 2100, QByteArray::fromHex("0004"));
    ciclo.tick();
    // Both asked; No queues nothing.
    dialogos.responde({Dialogos::Nao, Dialogos::Nao});
    EXPECT_FALSE(ciclo.pedeBanco(4));
    EXPECT_FALSE(ciclo.pedeAlarme());
    EXPECT_EQ(dialogos.mostradas().size(), 2);
    porta.trocas.clear();
    ciclo.tick();
    EXPECT_EQ(Envios(porta, 1014), 0);
    EXPECT_EQ(Envios(porta, 1010), 0);
    // Yes: the next tick sends each once.
    dialogos.responde({Dialogos::Sim, Dialogos::Sim});
    EXPECT_TRUE(ciclo.pedeBanco(4));
    EXPECT_TRUE(ciclo.pedeAlarme());
    porta.trocas.clear();
    ciclo.tick();
    EXPECT_EQ(Envios(porta, 1014), 1);
    EXPECT_EQ(Envios(porta, 1010), 1);
    // A disabled bank is not even asked about.
    EXPECT_FALSE(ciclo.pedeBanco(5));
    EXPECT_EQ(dialogos.mostradas().size(), 4);
    EXPECT_EQ(dialogos.pendentes(), 0);
}

TEST_F(Ciclo, OcorrenciasEmBlocosSobTcpDireto)
{
    const struct {
        bool direto;
        QList<QPair<long, long>> leituras;
    } casos[] = {
        {true, {{10001, 25}, {10026, 5}}},
        {false, {{10001, 30}}},
    };
    for (const auto& c : casos) {
        PortaFalsa p{relogio};
        p.direto = c.direto;
        p.le(4, 10000, QByteArray::fromHex("001E"));  // 30 codes
        QByteArray codigos;
        for (int i = 0; i < 30; ++i)
            {
            codigos.append(char(0));
            codigos.append(char(10 + i));
        }
        p.le(4, 10001, codigos);
        p.le(4, 10026, codigos.left(10));
        CicloOnLine ci(p, p, relogio, dialogos, carregador());
        ci.pedeComunicacao(true);
        ci.seleciona(dados.serie, dados.ref);
        ci.tick();
        QList<QPair<long, long>> lidas;
        for (const auto& t : p.trocas)
            if (t.funcao == 4 && t.inicio > 10000 && t.inicio < 10100)
                lidas.append({t.inicio, t.quantidade});
        EXPECT_EQ(lidas, c.leituras) << c.direto;
        EXPECT_EQ(ci.CodOcorrencia().first(), QStringLiteral("10"));
    }
}

TEST_F(Ciclo, EntradasDigitaisGravamUmaVezPorAtraso)
{
    dados.ref = QStringLiteral("KM4300T");
    GravadorMemoria gravador;
    ciclo.defineGravador(&gravador);
    ciclo.seleciona(dados.serie, dados.ref);
    // Volume 1 = 70000, flow 1 absent (all bytes 255), volume 2 = 5, flow 2 = 3.
    porta.le(4, 57, QByteArray::fromHex("00011170FFFF000000050003"));
    ciclo.tick();
    EXPECT_DOUBLE_EQ(ciclo.pulsos()[0], 70000);
    EXPECT_DOUBLE_EQ(ciclo.pulsos()[1], 0);
    EXPECT_DOUBLE_EQ(ciclo.pulsos()[3], 3);
    ciclo.ligaGravacaoPulsos();
    AjustesOnLine a = ciclo.ajustes();
    a.IntervaloPulsos = 0;  // an empty box: one second, not a reading every tick at no interval
    ciclo.defineAjustes(a);
    relogio.avanca(3500);
    ciclo.tick();
    ASSERT_EQ(gravador.movEd.size(), 1);
    EXPECT_EQ(gravador.movEd[0], QDateTime(QDate(2024, 1, 15), QTime(10, 0, 3)));
    relogio.avanca(400);
    ciclo.tick();
    EXPECT_EQ(gravador.movEd.size(), 1);  // 10:00:03.9: nothing new is due
    // Switched off, then on again later: the first reading is one interval after switching on.
    ciclo.desligaGravacaoPulsos();
    a.IntervaloPulsos = 5;
    ciclo.defineAjustes(a);
    relogio.avanca(10000);
    ciclo.tick();
    EXPECT_EQ(gravador.movEd.size(), 1);
    ciclo.ligaGravacaoPulsos();  // 10:00:13.9
    relogio.avanca(3000);
    ciclo.tick();
    EXPECT_EQ(gravador.movEd.size(), 1);
    relogio.avanca(2500);
    ciclo.tick();
    ASSERT_EQ(gravador.movEd.size(), 2);
    EXPECT_EQ(gravador.movEd[1], QDateTime(QDate(2024, 1, 15), QTime(10, 0, 18, 900)));
}

// A reading that does not go in is told through the error report, never dropped without a
// word: Retry writes the same reading again, Ignore goes on with the tick, Abort ends it.
// The digital inputs are written before the due measurements, in the same tick.
TEST_F(Ciclo, GravacaoQueFalhaVaiAoRelatoDeErro)
{
    const struct {
        const char* nome;
        std::initializer_list<Dialogos::Resposta> respostas;
        int movEd, medidas;  // writes tried
    } casos[] = {
        {"abortar na entrada digital: o resto do tick nao roda", {Dialogos::Abortar}, 1, 0},
        {"ignorar segue para as medidas", {Dialogos::Ignorar, Dialogos::Ignorar}, 1, 1},
        {"repetir grava de novo a mesma leitura", {Dialogos::Repetir, Dialogos::Ignorar, Dialogos::Ignorar}, 2, 1},
        {"repetir nas medidas, depois abortar", {Dialogos::Ignorar, Dialogos::Repetir, Dialogos::Abortar}, 1, 2},
    };
    for (const auto& c : casos) {
        PortaFalsa p{relogio};
        p.le(4, 57, QByteArray::fromHex("00011170FFFF000000050003"));
        DialogosRoteiro d(true);
        DadosEquip comEntradas = dados;
        comEntradas.ref = QStringLiteral("KM4300T");
        CicloOnLine ci(p, p, relogio, d,
                       [&](const QString&, const QString&) { return std::optional<DadosEquip>(comEntradas); });
        GravadorMemoria gravador;
        ci.defineGravador(&gravador);
        ci.pedeComunicacao(true);
        ci.seleciona(comEntradas.serie, comEntradas.ref);
        ci.tick();
        ci.ligaGravacao();
        ci.ligaGravacaoPulsos();
        gravador.falhar = true;
        d.responde(c.respostas);
        relogio.avanca(60000);
        ci.tick();
        EXPECT_EQ(gravador.movEd.size(), c.movEd) << c.nome;
        EXPECT_EQ(gravador.medidas.size(), c.medidas) << c.nome;
        EXPECT_EQ(d.pendentes(), 0) << c.nome;
        int relatos = 0;
        for (const Dialogos::Mensagem& m : d.mostradas()) {
            if (m.botoes != Dialogos::AbortarRepetirIgnorar)
                continue;
            ++relatos;
            EXPECT_TRUE(m.texto.contains(QStringLiteral("frmCHOnline, tmComm_Timer"))) << c.nome;
            EXPECT_TRUE(m.texto.contains(QStringLiteral("lock conflict"))) << c.nome;
        }
        EXPECT_EQ(relatos, int(c.respostas.size())) << c.nome;
        // Every try of a reading carries the same instant.
        for (const QList<QDateTime>* l : {&gravador.movEd, &gravador.medidas})
            for (const QDateTime& t : *l)
                EXPECT_EQ(t, l->first()) << c.nome;
        // Written again, the next due reading goes in without a word.
        gravador.falhar = false;
        d.limpa();
        relogio.avanca(60000);
        ci.tick();
        EXPECT_TRUE(d.mostradas().isEmpty()) << c.nome;
        EXPECT_EQ(gravador.medidas.size(), c.medidas + 1) << c.nome;
    }
}

TEST_F(Ciclo, GravacaoLigadaContaDeAgora)
{
    GravadorMemoria gravador;
    ciclo.defineGravador(&gravador);
    ciclo.tick();
    relogio.avanca(7000);
    ciclo.ligaGravacao();
    const QDateTime ligada = relogio.agora();
    relogio.avanca(3000);
    ciclo.ligaGravacao();  // already on: the count goes on
    ciclo.tick();
    EXPECT_TRUE(gravador.medidas.isEmpty()) << "3 s after switching on nothing is due";
    relogio.avanca(2500);  // the first boundary 5 s after switching on, not after the second call
    ciclo.tick();
    ASSERT_EQ(gravador.medidas.size(), 1);
    EXPECT_EQ(gravador.medidas[0], ligada.addSecs(5));
}

}  // namespace
