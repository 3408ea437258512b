// The programming cycle: identification, the clock question and the requests with the
// copies they leave, over the one fake port with a scripted device.
#include "CicloProgramacao.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "SimuladorPrograma.h"
#include "Textos.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

class GravadoRoteiro : public ProgramaGravado
{
public:
    bool programaGravadoVazio() override { return vazio; }
    void gravaPrograma(const QString&) override { ++gravacoes; }
    bool vazio = true;
    int gravacoes = 0;
};

class Ciclo : public ::testing::Test
{
protected:
    Ciclo() : ciclo(porta, porta, relogio, dialogos, gravado, perguntas, forma)
    {
        dialogos.defineSemRoteiro(Dialogos::Nao);
        horaEquipamento = relogio.agora();
        porta.horaEquipamento = [this] { return horaEquipamento; };
        porta.identidade.versao = QStringLiteral("1.00");
        responde17("KM8700R  4.10 000123 OK ");
        porta.le(3, 44, QByteArray("\x00\x02", 2));
        porta.le(3, 2143, QByteArray("\x00\x03", 2));
        // One page: the read and the send visit its sequence register.
        forma.abas[4] = true;
        // The address field read as 0 stays unsent: the device keeps its address.
        perguntas.aceita = false;
    }
    void seleciona(const char* ref = "KM8700R", const char* serie = "000123", int tipo = 0)
    {
        DadosModelo d;
        d.ref = QLatin1String(ref);
        d.serie = QLatin1String(serie);
        ciclo.seleciona(d, tipo, true);
        ciclo.pedeComunicacao(true);
    }
    // The model's identification answer; empty: it never answers.
    void responde17(const QByteArray& r)
    {
        porta.mudos.remove({17, 0});
        if (r.isEmpty())
            porta.mudos.insert({17, 0});
        else
            porta.le(17, 0, r);
    }
    int trocas(int funcao, long inicio) const
    {
        int n = 0;
        for (const auto& t : porta.trocas)
            n += t.funcao == funcao && (inicio < 0 || t.inicio == inicio);
        return n;
    }
    DispositivoFalso porta;
    PerguntasRoteiro perguntas;
    GravadoRoteiro gravado;
    EstadoForma forma;
    DialogosRoteiro dialogos;
    RelogioFixo relogio{QDateTime(QDate(2026, 12, 12), QTime(21, 0, 0))};
    std::optional<QDateTime> horaEquipamento;
    CicloProgramacao ciclo;
};

TEST_F(Ciclo, IdentificacaoLeVersaoEModos)
{
    seleciona();
    EXPECT_EQ(ciclo.tick(), CicloProgramacao::kIntervaloMs);
    EXPECT_TRUE(ciclo.selecionado());
    EXPECT_EQ(ciclo.dados().versao, "4.10");
    EXPECT_EQ(ciclo.dados().qtdModos, 2);
    EXPECT_EQ(ciclo.dados().qtdModosMed, 3);
    // The identification says it is reading, and that it is done once the model's own
    // identification and its counts are in.
    EXPECT_EQ(porta.estados, (QStringList{TextoRes(1515), TextoRes(1510)}));
    for (int i = 0; i < 19; ++i)
        ciclo.tick();
    EXPECT_EQ(porta.identificacoes, 1);
    ciclo.tick();  // tick 1 of the next cycle
    EXPECT_EQ(porta.identificacoes, 2);
}

TEST_F(Ciclo, EquipamentoQueNaoEOEscolhidoERecusado)
{
    const struct {
        const char* ref;
        const char* serie;
        QByteArray resposta;
        int tipo;
        const char* versaoFamilia;
        bool aceito;
    } casos[] = {
        {"KM8700R", "000123", "KM8700R  4.10 000123 OK ", 0, "1", true},
        {"KM8330R", "000123", "KM8700R  4.10 000123 OK ", 0, "1", false},  // another model
        {"KM8700R", "000124", "KM8700R  4.10 000123 OK ", 0, "1", false},  // another serial
        {"KM8700R", "000123", "KM8700R  4'-- 000123 OK ", 0, "1", false},  // no version text
        {"KM4300T", "000123", "KM4300T  1002 000123 OK ", 3, "100211", false},
        {"KM4300T", "000123", "KM4300T  1002 000123 OK ", 3, "100212", true},
    };
    for (const auto& c : casos) {
        dialogos.limpa();
        responde17(c.resposta);
        porta.identidade.versao = QLatin1String(c.versaoFamilia);
        seleciona(c.ref, c.serie, c.tipo);
        ciclo.tick();
        EXPECT_EQ(ciclo.selecionado(), c.aceito) << c.ref << " " << c.serie << " " << c.versaoFamilia;
        EXPECT_EQ(ciclo.comunicacao(), c.aceito);
        ASSERT_EQ(dialogos.mostradas().isEmpty(), c.aceito);
        if (c.tipo == 3 && !c.aceito) {
            EXPECT_TRUE(dialogos.mostradas().last().texto.contains("[1002.11]"));
        }
    }
}

TEST_F(Ciclo, SemRespostaDesligaAComunicacaoMasGuardaAEscolha)
{
    responde17({});
    seleciona();
    ciclo.tick();
    EXPECT_EQ(trocas(17, -1), 30);
    EXPECT_FALSE(ciclo.comunicacao());
    EXPECT_TRUE(ciclo.selecionado());
}

TEST_F(Ciclo, RelogioDe100SegundosPassa101Pergunta)
{
    const struct {
        qint64 segundos;
        bool pergunta;
    } casos[] = {{0, false}, {100, false}, {-100, false}, {101, true}, {-101, true}};
    for (const auto& c : casos) {
        dialogos.limpa();
        horaEquipamento = relogio.agora().addSecs(c.segundos);
        seleciona();
        ciclo.tick();
        EXPECT_EQ(dialogos.mostradas().size(), c.pergunta ? 1 : 0) << c.segundos;
    }
    dialogos.limpa();
    horaEquipamento = QDateTime(QDate(1989, 12, 31), QTime(0, 0));
    seleciona();
    ciclo.tick();
    EXPECT_EQ(dialogos.mostradas().size(), 1) << "a clock before 1990 is no valid clock";
}

// The computer's clock has milliseconds, the device's whole seconds: the difference is taken
// in whole seconds both ways.
TEST(RelogioEquipamento, DiferencaEmSegundosInteiros)
{
    const QDateTime pc(QDate(2026, 12, 13), QTime(10, 0, 0, 600));
    const QDateTime base(QDate(2026, 12, 13), QTime(10, 0, 0));
    const struct {
        int segundos;
        bool diferente;
    } casos[] = {{100, false}, {-100, false}, {101, true}, {-101, true}, {0, false}};
    for (const auto& c : casos)
        EXPECT_EQ(RelogioDiferente(pc, base.addSecs(c.segundos)), c.diferente) << c.segundos;
}

TEST_F(Ciclo, PerguntaDoRelogioUmaVezPorEscolha)
{
    horaEquipamento = relogio.agora().addSecs(3600);
    seleciona();
    for (int i = 0; i < 60; ++i)
        ciclo.tick();
    EXPECT_EQ(porta.leiturasRelogio, 4) << "the selection tick and every 20th";
    EXPECT_EQ(dialogos.mostradas().size(), 1);
    seleciona();
    ciclo.tick();
    EXPECT_EQ(dialogos.mostradas().size(), 2) << "a new selection asks again";
    dialogos.responde(Dialogos::Sim);
    seleciona();
    ciclo.tick();
    ciclo.tick();
    EXPECT_EQ(porta.acertos, 1);
}

TEST_F(Ciclo, CopiasSoAposTransferenciaCompleta)
{
    const struct {
        bool leituraOk, gravadoVazio, envioOk;
        int gravacoes;
        int envios;
    } casos[] = {
        {false, true, true, 0, 0},  // partial read: nothing stored, send stays locked
        {true, true, false, 1, 1},  // first read stored; failed send stores nothing
        {true, false, true, 1, 1},  // later reads keep the stored programme; a full send replaces it
        {true, true, true, 2, 1},
    };
    for (const auto& c : casos) {
        gravado.gravacoes = 0;
        porta.trocas.clear();
        porta.recusa.clear();
        // A refused register ends the transfer unfinished.
        if (!c.leituraOk)
            porta.recusa.insert({3, 2103});
        if (!c.envioOk)
            porta.recusa.insert({6, 2103});
        gravado.vazio = c.gravadoVazio;
        seleciona();
        ciclo.tick();
        ciclo.pedeReceber();
        ciclo.tick();
        ciclo.pedeEnviar();
        ciclo.tick();
        EXPECT_EQ(ciclo.ultimaLeitura() && ciclo.ultimaLeitura()->concluida, c.leituraOk);
        EXPECT_EQ(gravado.gravacoes, c.gravacoes) << c.leituraOk << c.gravadoVazio << c.envioOk;
        EXPECT_EQ(trocas(6, 2103), c.envios) << c.leituraOk << c.gravadoVazio << c.envioOk;
    }
}

// The window tells how the read or send it asked for ended: one the device never got (its
// identification refused at the next cycle) leaves no result, never the one before.
TEST_F(Ciclo, PedidoSoTemOResultadoDoQueFoiPedido)
{
    seleciona();
    ciclo.tick();
    ciclo.pedeReceber();
    ciclo.tick();
    ciclo.pedeEnviar();
    ciclo.tick();
    ASSERT_TRUE(ciclo.ultimaLeitura() && ciclo.ultimaLeitura()->concluida);
    ASSERT_TRUE(ciclo.ultimoEnvio() && ciclo.ultimoEnvio()->concluida);
    for (int i = 0; i < 20 && ciclo.contador() != 20; ++i)
        ciclo.tick();
    ASSERT_EQ(ciclo.contador(), 20);
    responde17("KM8700R  4.10 000999 OK ");  // another device answers now
    ciclo.pedeReceber();
    ciclo.pedeEnviar();
    ciclo.tick();
    ASSERT_FALSE(ciclo.selecionado());
    EXPECT_FALSE(ciclo.ultimaLeitura().has_value());
    EXPECT_FALSE(ciclo.ultimoEnvio().has_value());
}

TEST_F(Ciclo, EnvioLiberadoPorCopiaCompletaMenosNoKM7800C)
{
    seleciona();
    ciclo.copiaCarregada(false);
    EXPECT_FALSE(ciclo.envioLiberado());
    ciclo.copiaCarregada(true);
    EXPECT_TRUE(ciclo.envioLiberado());
    seleciona("KM7800C", "000123");
    ciclo.copiaCarregada(true);
    EXPECT_FALSE(ciclo.envioLiberado()) << "the KM7800C sends only what it read";
}

// Address 0 is no device on a serial or TCP bus: each tick shows the link's failure and
// waits, nothing is asked of the device. The active server finds the device itself.
TEST_F(Ciclo, SemEnderecoSoComOServidorAtivo)
{
    const struct {
        const char* meio;
        int endereco;
        bool comunicacao;
        bool falha;
    } casos[] = {{"S", 0, true, true}, {"T", 0, true, true}, {"A", 0, true, false}, {"S", 1, true, false},
                 {"S", 0, false, false}};
    for (const auto& c : casos) {
        porta.trocas.clear();
        porta.pausas.clear();
        porta.falhas = porta.identificacoes = 0;
        porta.selecionado.meio = QLatin1String(c.meio);
        porta.enderecoFixo = c.endereco;
        seleciona();
        ciclo.pedeComunicacao(c.comunicacao);
        EXPECT_EQ(ciclo.tick(), CicloProgramacao::kIntervaloMs) << c.meio << c.endereco;
        EXPECT_EQ(ciclo.semEndereco(), c.falha) << c.meio << c.endereco;
        EXPECT_EQ(porta.falhas, c.falha ? 1 : 0) << c.meio << c.endereco;
        EXPECT_EQ(porta.pausas, c.falha ? QList<int>{1000} : QList<int>{}) << c.meio << c.endereco;
        EXPECT_EQ(porta.identificacoes, c.comunicacao && !c.falha ? 1 : 0) << c.meio << c.endereco;
    }
}

// Closing: the tick that serves it closes the link and asks nothing of the device.
TEST_F(Ciclo, FecharEncerraSemPedirNada)
{
    seleciona();
    ciclo.pedeReceber();
    ciclo.pedeFechar();
    EXPECT_EQ(ciclo.tick(), -1);
    EXPECT_TRUE(porta.trocas.isEmpty());
    EXPECT_EQ(porta.identificacoes, 0);
}

}  // namespace
