// The programming cycle: identification, the clock question and the requests with the
// copies they leave, over a scripted device.
#include "CicloProgramacao.h"
#include "Dialogos.h"
#include "Relogio.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

class OperacoesRoteiro : public OperacoesCiclo
{
public:
    bool identifica(QString& versao) override
    {
        ++identificacoes;
        versao = versaoFamilia;
        return identificaOk;
    }
    RespostaModBus comando(int fn, long inicio, long) override
    {
        RespostaModBus r;
        if (fn == 17) {
            ++pedidos17;
            if (resposta17.isEmpty())
                return r;
            r.estado = RespostaModBus::Dados;
            r.dados = resposta17;
        } else if (fn == 3) {
            r.estado = RespostaModBus::Dados;
            r.dados = inicio == 44 ? QByteArray("\x00\x02", 2) : QByteArray("\x00\x03", 2);
        }
        return r;
    }
    std::optional<QDateTime> leRelogio() override
    {
        ++leiturasRelogio;
        return relogio;
    }
    bool acertaRelogio() override { return ++acertos, true; }
    ResultadoTransferencia le(const DadosModelo&, ValoresForma&) override
    {
        ++leituras;
        ResultadoTransferencia r;
        r.concluida = leituraOk;
        return r;
    }
    ResultadoTransferencia envia(const DadosModelo&, const ValoresForma&) override
    {
        ++envios;
        ResultadoTransferencia r;
        r.concluida = envioOk;
        return r;
    }
    bool programaGravadoVazio() override { return gravadoVazio; }
    void gravaPrograma(const ValoresForma&) override { ++gravacoes; }

    QString versaoFamilia = QStringLiteral("1.00");
    bool identificaOk = true;
    QByteArray resposta17 = "KM8700R  4.10 000123 OK ";
    std::optional<QDateTime> relogio;
    bool leituraOk = true, envioOk = true, gravadoVazio = true;
    int identificacoes = 0, pedidos17 = 0, leiturasRelogio = 0, acertos = 0, leituras = 0, envios = 0, gravacoes = 0;
};

class Ciclo : public ::testing::Test
{
protected:
    Ciclo() : ciclo(op, dialogos, relogio)
    {
        dialogos.defineSemRoteiro(Dialogos::Nao);
        op.relogio = relogio.agora();
    }
    void seleciona(const char* ref = "KM8700R", const char* serie = "000123", int tipo = 0)
    {
        DadosModelo d;
        d.ref = QLatin1String(ref);
        d.serie = QLatin1String(serie);
        ciclo.seleciona(d, tipo, true);
        ciclo.comunicacao = true;
    }
    OperacoesRoteiro op;
    DialogosRoteiro dialogos;
    RelogioFixo relogio{QDateTime(QDate(2026, 12, 12), QTime(21, 0, 0))};
    CicloProgramacao ciclo;
};

TEST_F(Ciclo, IdentificacaoLeVersaoEModos)
{
    seleciona();
    ciclo.tick();
    EXPECT_TRUE(ciclo.selecionado());
    EXPECT_EQ(ciclo.dados().versao, "4.10");
    EXPECT_EQ(ciclo.dados().qtdModos, 2);
    EXPECT_EQ(ciclo.dados().qtdModosMed, 3);
    for (int i = 0; i < 19; ++i)
        ciclo.tick();
    EXPECT_EQ(op.identificacoes, 1);
    ciclo.tick();  // tick 1 of the next cycle
    EXPECT_EQ(op.identificacoes, 2);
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
        op.resposta17 = c.resposta;
        op.versaoFamilia = QLatin1String(c.versaoFamilia);
        seleciona(c.ref, c.serie, c.tipo);
        ciclo.tick();
        EXPECT_EQ(ciclo.selecionado(), c.aceito) << c.ref << " " << c.serie << " " << c.versaoFamilia;
        EXPECT_EQ(ciclo.comunicacao, c.aceito);
        ASSERT_EQ(dialogos.mostradas().isEmpty(), c.aceito);
        if (c.tipo == 3 && !c.aceito) {
            EXPECT_TRUE(dialogos.mostradas().last().texto.contains("[1002.11]"));
        }
    }
}

TEST_F(Ciclo, SemRespostaDesligaAComunicacaoMasGuardaAEscolha)
{
    op.resposta17.clear();
    seleciona();
    ciclo.tick();
    EXPECT_EQ(op.pedidos17, 30);
    EXPECT_FALSE(ciclo.comunicacao);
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
        op.relogio = relogio.agora().addSecs(c.segundos);
        seleciona();
        ciclo.tick();
        EXPECT_EQ(dialogos.mostradas().size(), c.pergunta ? 1 : 0) << c.segundos;
    }
    dialogos.limpa();
    op.relogio = QDateTime(QDate(1989, 12, 31), QTime(0, 0));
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
    op.relogio = relogio.agora().addSecs(3600);
    seleciona();
    for (int i = 0; i < 60; ++i)
        ciclo.tick();
    EXPECT_EQ(op.leiturasRelogio, 4) << "the selection tick and every 20th";
    EXPECT_EQ(dialogos.mostradas().size(), 1);
    seleciona();
    ciclo.tick();
    EXPECT_EQ(dialogos.mostradas().size(), 2) << "a new selection asks again";
    dialogos.responde(Dialogos::Sim);
    seleciona();
    ciclo.tick();
    ciclo.tick();
    EXPECT_EQ(op.acertos, 1);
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
        op.gravacoes = op.envios = 0;
        op.leituraOk = c.leituraOk;
        op.gravadoVazio = c.gravadoVazio;
        op.envioOk = c.envioOk;
        seleciona();
        ciclo.tick();
        ciclo.bReceber = true;
        ciclo.tick();
        ciclo.bEnviar = true;
        ciclo.tick();
        EXPECT_EQ(op.gravacoes, c.gravacoes) << c.leituraOk << c.gravadoVazio << c.envioOk;
        EXPECT_EQ(op.envios, c.envios) << c.leituraOk << c.gravadoVazio << c.envioOk;
    }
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

}  // namespace
