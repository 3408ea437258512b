// A table the run builds in memory (compact columns) handed to a data set: the pages are
// those of the same rows handed as values; columns keep their values across their storage
// blocks; a column the layout uses and the table lacks is refused by name.
#include "Apoio.h"
#include "Instantaneo.h"

#include <cmath>
#include <cstring>

namespace {

// LinhasPorDia's rows as a table, with a column the layout does not use.
std::shared_ptr<motor::TabelaInstantaneo> TabelaPorDia(int dias, int porDia)
{
    auto t = std::make_shared<motor::TabelaInstantaneo>();
    motor::Coluna& data = t->novaColuna(QStringLiteral("Data"), motor::Valor::DataHora);
    motor::Coluna& valor = t->novaColuna(QStringLiteral("VALOR"), motor::Valor::Numero);
    motor::Coluna& extra = t->novaColuna(QStringLiteral("EXTRA"), motor::Valor::Texto);
    const qint64 base = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    for (int d = 0; d < dias; ++d)
        for (int i = 0; i < porDia; ++i) {
            data.acrescentaData(base + qint64(d) * 86400000 + qint64(i) * 60000);
            valor.acrescentaNumero(double(i + 1));
            extra.acrescentaTexto(QStringLiteral("x"));
            ++t->linhas;
        }
    return t;
}

TEST(TabelaInstantaneo, PaginasIguaisAsDasLinhasDadas)
{
    auto linhas = AbreTeste();
    auto tabela = AbreTeste();
    ASSERT_TRUE(linhas && tabela);
    linhas->defineLinhas(QStringLiteral("Medidas"), LinhasPorDia(3, 500));
    ASSERT_TRUE(tabela->defineTabela(QStringLiteral("medidas"), TabelaPorDia(3, 500)));
    EXPECT_FALSE(tabela->defineTabela(QStringLiteral("Nenhum"), TabelaPorDia(1, 1)));
    EXPECT_FALSE(tabela->defineTabela(QStringLiteral("Medidas"), nullptr));
    for (auto* r : {linhas.get(), tabela.get()})
        r->defineLinhas(QStringLiteral("Ocorre"), motor::Linhas{});
    motor::ErroDados e;
    auto a = linhas->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(a) << e.descricao.toStdString();
    auto b = tabela->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(b) << e.descricao.toStdString();
    EXPECT_EQ(b->registrosLidos(), 1500);
    const QStringList ta = TodosTextos(*a), tb = TodosTextos(*b);
    ASSERT_EQ(ta.size(), tb.size());
    for (qsizetype i = 0; i < ta.size(); ++i)
        ASSERT_EQ(ta[i], tb[i]) << "text " << i;
    // the report kept the columns its layout uses: a second reading gives the same pages
    auto c = tabela->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(c) << e.descricao.toStdString();
    EXPECT_EQ(TodosTextos(*c), tb);
}

TEST(TabelaInstantaneo, ColunaSemAUsadaRecusadaPeloNome)
{
    auto r = AbreTeste();
    ASSERT_TRUE(r);
    auto t = std::make_shared<motor::TabelaInstantaneo>();
    t->novaColuna(QStringLiteral("DATA"), motor::Valor::DataHora).acrescentaData(0);
    t->linhas = 1;
    ASSERT_TRUE(r->defineTabela(QStringLiteral("Medidas"), t));
    r->defineLinhas(QStringLiteral("Ocorre"), motor::Linhas{});
    motor::ErroDados e;
    EXPECT_FALSE(r->leDados(QSqlDatabase(), &e));
    EXPECT_EQ(e.descricao, QStringLiteral("Medidas.VALOR"));

    // without rows a table may come without its columns
    ASSERT_TRUE(r->defineTabela(QStringLiteral("Medidas"), std::make_shared<motor::TabelaInstantaneo>()));
    auto doc = r->leDados(QSqlDatabase(), &e);
    ASSERT_TRUE(doc) << e.descricao.toStdString();
    EXPECT_EQ(doc->registrosLidos(), 0);
}

// Values, nulls before the first value and here and there, across many storage blocks.
TEST(TabelaInstantaneo, ColunaAtravesDosBlocos)
{
    const qint64 n = 3 * qint64(motor::Blocos<double>::kBloco) + 17;
    motor::Coluna numeros, textos;
    for (qint64 i = 0; i < n; ++i) {
        const bool nulo = i < 3 || i % 7 == 0;
        numeros.acrescenta(nulo ? motor::Valor() : motor::Valor::deNumero(double(i) / 3));
        textos.acrescenta(nulo ? motor::Valor() : motor::Valor::deTexto(QString::number(i / 1000)));
    }
    ASSERT_EQ(qint64(numeros.nulos.size()), n);
    EXPECT_EQ(numeros.tipo, motor::Valor::Numero);
    EXPECT_EQ(textos.tipo, motor::Valor::Texto);
    for (qint64 i = 0; i < n; ++i) {
        const bool nulo = i < 3 || i % 7 == 0;
        const motor::Valor v = numeros.valor(i), t = textos.valor(i);
        ASSERT_EQ(v.ehNulo(), nulo) << i;
        ASSERT_EQ(t.ehNulo(), nulo) << i;
        if (!nulo) {
            ASSERT_EQ(v.numero, double(i) / 3) << i;
            ASSERT_EQ(t.texto, QString::number(i / 1000)) << i;
        }
    }
    EXPECT_TRUE(numeros.valor(n).ehNulo());
    EXPECT_TRUE(numeros.valor(-1).ehNulo());
}

// A numeric column keeps whole hundredths compactly: every value comes back bit for bit,
// whether it is one (220.91, -0.85, big counters) or not (a third, -0.0, beyond 32 bits of
// hundredths, NaN), also when such a value arrives in the middle of a block of hundredths.
TEST(TabelaInstantaneo, NumerosVoltamBitABit)
{
    const double valores[] = {220.91, -0.85, 0.0, -0.0, 1.0 / 3, 12345678.99, 3.0e7, -21474836.49, 1e300,
                              std::nan(""), 0.1 + 0.2, 1.005};
    const qint64 bloco = qint64(motor::BlocosNumeros::kBloco);
    for (const double v : valores) {
        SCOPED_TRACE(v);
        motor::Coluna c;
        c.tipo = motor::Valor::Numero;
        // hundredths before and after the value, which comes once in the middle of the second block
        const qint64 n = 2 * bloco + 5, meio = bloco + bloco / 2;
        auto esperado = [&](qint64 i) { return i == meio ? v : double(i % 1000) / 100.0; };
        for (qint64 i = 0; i < n; ++i)
            c.acrescentaNumero(esperado(i));
        for (qint64 i = 0; i < n; ++i) {
            const double lido = c.valor(i).numero, e = esperado(i);
            ASSERT_EQ(std::memcmp(&lido, &e, sizeof e), 0) << i << ": " << lido;
        }
    }
}

}  // namespace
