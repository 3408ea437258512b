// Values read back from archive copies (this program's and older ones), and the
// comment file's bytes.
#include "Arquivamento.h"
#include "ColunasBanco.h"

#include <gtest/gtest.h>
#include <limits>

using namespace modArquivo;

namespace {
ColunaBanco Col(GeneroColuna g, int escala = 0)
{
    ColunaBanco c;
    c.nome = QStringLiteral("C");
    c.genero = g;
    c.precisao = 15;
    c.escala = escala;
    c.tamanho = 10;
    return c;
}
}  // namespace

struct CasoConversao {
    const char* nome;
    ColunaBanco coluna;
    QVariant entrada;
    bool ok;
    QVariant saida;
};

class Conversao : public ::testing::TestWithParam<CasoConversao> {};

TEST_P(Conversao, ValueForTheDatabase)
{
    const CasoConversao& c = GetParam();
    bool ok = false;
    const QVariant v = ConverteValor(c.coluna, c.entrada, &ok);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(v.isNull(), c.saida.isNull());
        EXPECT_EQ(v.toString(), c.saida.toString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Conversao,
    ::testing::Values(
        CasoConversao{"DecimalTexto", Col(GeneroColuna::Decimal, 2), QString("12.50"), true, QString("12.50")},
        // SQLite keeps a decimal that fits 15 digits as a REAL: its scale comes back
        CasoConversao{"DecimalReal", Col(GeneroColuna::Decimal, 2), 12.5, true, QString("12.50")},
        CasoConversao{"DecimalRealInexato", Col(GeneroColuna::Decimal, 3), 0.1 + 0.2, true, QString("0.300")},
        // rounded in decimal from the shortest text that reads back as the REAL
        CasoConversao{"DecimalRealMetade", Col(GeneroColuna::Decimal, 3), 1.0005, true, QString("1.001")},
        CasoConversao{"DecimalRealNegativo", Col(GeneroColuna::Decimal, 2), -0.125, true, QString("-0.13")},
        CasoConversao{"DecimalRealLargo", Col(GeneroColuna::Decimal, 3), 281470681677825.0, true,
                      QString("281470681677825.000")},
        CasoConversao{"DecimalLongoTexto", Col(GeneroColuna::Decimal, 3), QString("123456789012345.678"), true,
                      QString("123456789012345.678")},
        CasoConversao{"DecimalVirgula", Col(GeneroColuna::Decimal, 1), QString("12,5"), true, QString("12.5")},
        CasoConversao{"DecimalInteiro", Col(GeneroColuna::Decimal, 2), qlonglong(7), true, QString("7")},
        CasoConversao{"DecimalLixo", Col(GeneroColuna::Decimal, 2), QString("12a"), false, {}},
        CasoConversao{"Nulo", Col(GeneroColuna::Decimal, 2), QVariant(), true, QVariant()},
        // past the 64-bit range at the column's scale a decimal's double stays a double: the
        // writer refuses it as past the column's range, never as text the engine converts
        CasoConversao{"DecimalRealForaDaFaixa", Col(GeneroColuna::Decimal, 3), 1e300, true, 1e300},
        CasoConversao{"InteiroReal", Col(GeneroColuna::Inteiro), 3.0, true, qlonglong(3)},
        // a double reaches a whole-number column rounded half away from zero, as the
        // decimal text the engine reads
        CasoConversao{"InteiroFracao", Col(GeneroColuna::Inteiro), 3.5, true, qlonglong(4)},
        CasoConversao{"InteiroFracaoNegativa", Col(GeneroColuna::Inteiro), -2.5, true, qlonglong(-3)},
        CasoConversao{"InteiroTextoFracao", Col(GeneroColuna::Inteiro), QString(" 2,5 "), true, qlonglong(3)},
        CasoConversao{"InteiroTextoExpoente", Col(GeneroColuna::Inteiro), QString("1e5"), true, qlonglong(100000)},
        CasoConversao{"InteiroGrande", Col(GeneroColuna::Inteiro), 281470681677825.0, true, qlonglong(281470681677825)},
        CasoConversao{"InteiroForaDaFaixa", Col(GeneroColuna::Inteiro), 1e19, true, 1e19},
        CasoConversao{"InteiroTextoForaDaFaixa", Col(GeneroColuna::Inteiro), QString("9223372036854775808"), true,
                      9223372036854775808.0},
        // an unsigned number past the signed range as it is (never wrapped to -1): the
        // writer refuses it as past the column's range
        CasoConversao{"InteiroSemSinalForaDaFaixa", Col(GeneroColuna::Inteiro),
                      QVariant::fromValue(std::numeric_limits<quint64>::max()), true,
                      QString("18446744073709551615")},
        CasoConversao{"DecimalSemSinalForaDaFaixa", Col(GeneroColuna::Decimal, 2), QVariant::fromValue(quint64(1) << 63),
                      true, QString("9223372036854775808")},
        CasoConversao{"InteiroLixo", Col(GeneroColuna::Inteiro), QString("7x"), false, {}},
        CasoConversao{"InteiroNaN", Col(GeneroColuna::Inteiro), QString("nan"), false, {}},
        CasoConversao{"InteiroTexto", Col(GeneroColuna::Inteiro), QString("42"), true, qlonglong(42)},
        CasoConversao{"DataHoraComFracao", Col(GeneroColuna::DataHora), QString("2026-12-10 23:59:59.9990"), true,
                      QString("2026-12-10 23:59:59.9990")},
        // older copies hold dates as text without a fraction, or a date alone
        CasoConversao{"DataHoraAntiga", Col(GeneroColuna::DataHora), QString("2026-12-10 17:30:05"), true,
                      QString("2026-12-10 17:30:05")},
        CasoConversao{"DataHoraSoData", Col(GeneroColuna::DataHora), QString("2026-12-10"), true,
                      QString("2026-12-10 00:00:00")},
        CasoConversao{"DataDeTimestamp", Col(GeneroColuna::Data), QString("2026-12-10 00:00:00"), true,
                      QString("2026-12-10")},
        CasoConversao{"DataInvalida", Col(GeneroColuna::Data), QString("2026-13-40"), false, {}},
        CasoConversao{"DataLixo", Col(GeneroColuna::DataHora), QString("'; DROP TABLE X"), false, {}},
        CasoConversao{"Hora", Col(GeneroColuna::Hora), QString("07:05:00.0000"), true, QString("07:05:00.0000")},
        CasoConversao{"TextoComApostrofo", Col(GeneroColuna::Texto), QString("D'Ávila"), true, QString("D'Ávila")},
        CasoConversao{"RealTexto", Col(GeneroColuna::Real), QString("1.25"), true, 1.25}),
    [](const ::testing::TestParamInfo<CasoConversao>& i) { return std::string(i.param.nome); });

TEST(Comentario, FourLinesCrLfInCp1252)
{
    EscolhaArquivo e;
    e.tipo = TipoArquivo::Transporte;
    e.ref = "KM4100T";
    e.serie = "000123";
    e.inicio = QDate(2026, 10, 1);
    e.fim = QDate(2026, 10, 31);
    EXPECT_EQ(TextoComentario(e),
              QByteArray("EQUIP  =KM4100T-000123\r\nCOLETAS=TODAS\r\nINICIO =01/10/2026\r\nFINAL  =31/10/2026\r\n\r\n"));
    e.tipo = TipoArquivo::Morto;
    e.todos = true;
    e.coletas = {ColetaEscolhida{"001", {}, {}}};
    EXPECT_EQ(TextoComentario(e),
              QByteArray("EQUIP  =V\xE1rios\r\nCOLETAS=ALGUMAS\r\nINICIO =00/00/0000\r\nFINAL  =31/10/2026\r\n\r\n"));
}

TEST(Nomes, BaseNameAndExtensionByType)
{
    const QDateTime t(QDate(2026, 12, 10), QTime(17, 30, 5));
    EXPECT_EQ(NomeBase(TipoArquivo::Morto, t) + Extensao(TipoArquivo::Morto), "WD_101226-173005.DDD");
    EXPECT_EQ(NomeBase(TipoArquivo::Transporte, t) + Extensao(TipoArquivo::Transporte), "WT_101226-173005.DDT");
    EXPECT_EQ(NomeBase(TipoArquivo::Backup, t) + Extensao(TipoArquivo::Backup), "FB_101226-173005.DDK");
}

// The controller's MQTT password never leaves in an archive copy of the programme text.
TEST(SenhaNuvem, StrippedFromProgrammeTexts)
{
    const struct {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {"", ""},
        {"VERSAO=1.00|TxBox-87=user|TxBox-88=se=gr;edo|TxBox-89=host", "VERSAO=1.00|TxBox-87=user|TxBox-89=host"},
        {"TxBox-88=x", ""},
        {"TxBox-88=|UPDN-1=3", "UPDN-1=3"},
        {"VERSAO=1.00|TxBox-880=9|TxBox-8=8", "VERSAO=1.00|TxBox-880=9|TxBox-8=8"},
        // texts written now keep the field's place empty in the array item
        {"FMT=2|VERSAO=2.10|TxBox*=a;;b", "FMT=2|VERSAO=2.10|TxBox*=a;;b"},
        {"P1=1;P2=ção", "P1=1;P2=ção"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(SemSenhaNuvem(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida)) << c.entrada;
}
