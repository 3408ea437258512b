// A stored result is read back in the reader's language with its values as they were, and
// a text an older version stored is shown as it stands.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Globais.h"
#include "MensagemRes.h"
#include "Textos.h"

namespace {

class MensagemResTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString a = dir.filePath(QStringLiteral("m.tsv"));
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("7\tColeta Terminada.\tColecta Terminada.\n"
                "8\tNão foi possível conectar equipamento %1 - %2\tNo fue posible conectar el equipo %1 - %2\n"
                "9\tA porta %1 está com o serviço\tEl puerto %1 está con el servicio\n");
        f.close();
        ASSERT_TRUE(CarregaTextos({a}));
        lingua = modGeral::vgLingua;
    }
    void TearDown() override
    {
        modGeral::vgLingua = lingua;
        CarregaTextos(ArquivosDeTexto());
    }
    QTemporaryDir dir;
    int lingua = 0;
};

struct CasoMensagem {
    const char* nome;
    MensagemRes mensagem;
    const char* pt;
    const char* es;
};

TEST_F(MensagemResTeste, StoredResultsShowInTheReadersLanguageWithTheirValues)
{
    const CasoMensagem casos[] = {
        {"sem valores", MensagemRes::De(7), "Coleta Terminada.", "Colecta Terminada."},
        {"dois valores", MensagemRes::De(8, {QStringLiteral("123456"), QStringLiteral("KM4300T")}),
         "Não foi possível conectar equipamento 123456 - KM4300T", "No fue posible conectar el equipo 123456 - KM4300T"},
        // a value holding the separator, the escape and a placeholder of its own
        {"valor com | \\ e %2", MensagemRes::De(8, {QStringLiteral("a|b\\c"), QStringLiteral("%1 x")}),
         "Não foi possível conectar equipamento a|b\\c - %1 x", "No fue posible conectar el equipo a|b\\c - %1 x"},
        {"valor vazio", MensagemRes::De(9, {QString()}), "A porta  está com o serviço", "El puerto  está con el servicio"},
        {"texto de um erro do servidor", MensagemRes::Literal(QStringLiteral("lock conflict on no wait transaction")),
         "lock conflict on no wait transaction", "lock conflict on no wait transaction"},
    };
    for (const CasoMensagem& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString guardada = c.mensagem.guarda();
        EXPECT_EQ(MensagemRes::Le(guardada), c.mensagem) << guardada.toStdString();
        modGeral::vgLingua = 0;
        EXPECT_EQ(TextoDoGuardado(guardada), QString::fromUtf8(c.pt));
        modGeral::vgLingua = 30000;
        EXPECT_EQ(TextoDoGuardado(guardada), QString::fromUtf8(c.es));
    }
}

// What older databases hold (the text itself) and what a newer version may store.
TEST_F(MensagemResTeste, OlderTextsAndUnknownNumbersShowAsStored)
{
    modGeral::vgLingua = 30000;
    for (const char* t : {"Não foi possível conectar equipamento 123456 - KM4300T", "Coleta Terminada.", "", "#",
                          "#12a", "# 7", "#0", "#99999|x"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(TextoDoGuardado(QString::fromUtf8(t)), QString::fromUtf8(t));
    }
    EXPECT_EQ(TextoDoGuardado(QStringLiteral("#7")), QStringLiteral("Colecta Terminada."));
}

}  // namespace
