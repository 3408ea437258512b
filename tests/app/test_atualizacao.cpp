// The update check: version comparison, accepted installer names, and the cases
// that must never wait or fetch.
#include "Atualizacao.h"
#include "ucDownload.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(Atualizacao, VersaoMaisNova)
{
    const struct {
        const char* servidor;
        const char* atual;
        bool nova;
    } casos[] = {
        {"4.2.10", "4.2.9", true},  // compared as 004.002.010 and 004.002.009
        {"4.2.9", "4.2.9", false},
        {"1.0.0", "1.0.1", false},
        {"", "1.0.0", false},        // no version: never newer
        {"2.0.0", "1.9.99", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VerificaAtualizacao::MaisNova(QString::fromLatin1(c.servidor), QString::fromLatin1(c.atual)), c.nova)
            << c.servidor << " " << c.atual;
}

TEST(Atualizacao, SoNomesSimplesDoServidor)
{
    const struct {
        const char* nome;
        bool aceito;
    } casos[] = {
        {"QuelmarSetup_4_2", true}, {"setup-1.2", true},   {"../../.bashrc", false}, {"/etc/passwd", false},
        {"a/b", false},              {"..", false},        {"", false},              {"x y", false},
        {"nome\\win", false},        {".oculto", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VerificaAtualizacao::NomeSeguro(QString::fromLatin1(c.nome)), c.aceito) << c.nome;
}

TEST(Atualizacao, SemServidorOuSemHttpsNaoEspera)
{
    int pausas = 0;
    int mensagens = 0;
    auto ambiente = [&](const QString& servidor) {
        VerificaAtualizacao::Ambiente a;
        a.servidor = servidor;
        a.versaoAtual = QStringLiteral("1.0.0");
        a.pastaDestino = QStringLiteral("/tmp");
        a.pausa = [&](std::chrono::milliseconds) { ++pausas; };
        qint64 t = 0;
        a.relogioMs = [t]() mutable { return t += 200; };
        a.pergunta = [](const QString&) { return true; };
        a.mensagem = [&](const QString&, int, const QString&) { ++mensagens; };
        return a;
    };
    ucDownload baixa;
    EXPECT_EQ(VerificaAtualizacao(baixa, ambiente(QString())).executa(true).situacao, ResultadoAtualizacao::SemServidor);
    EXPECT_EQ(mensagens, 0);
    // Plain HTTP is refused at once: nothing is fetched and nothing waits.
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(VerificaAtualizacao(baixa, ambiente(QStringLiteral("http://127.0.0.1:9"))).executa(false).situacao,
              ResultadoAtualizacao::SemResposta);
    EXPECT_EQ(pausas, 0);
    EXPECT_LT(relogio.elapsed(), 2000);
    EXPECT_EQ(mensagens, 0);  // the silent check says nothing
    VerificaAtualizacao(baixa, ambiente(QStringLiteral("http://127.0.0.1:9"))).executa(true);
    EXPECT_EQ(mensagens, 1);
}
