// The engine on the page model: day groups with sums, averages and maxima, page headers
// on every page, totals on the last page, suppressed empty sub-reports, lazy pages.
#include "Apoio.h"

namespace {

// Opens the test layout and gives its two data sets rows from memory, so the default, unconnected
// QSqlDatabase is enough to read the report. Null means the layout did not open, which is why
// callers assert the result before using it. Without a third argument "Ocorre" has no rows.
std::unique_ptr<motor::Documento> Documento(int dias, int porDia, const motor::Linhas& ocorre = {})
{
    auto r = AbreTeste();
    if (!r)
        return nullptr;
    r->defineLinhas(QStringLiteral("Medidas"), LinhasPorDia(dias, porDia));
    r->defineLinhas(QStringLiteral("Ocorre"), ocorre);
    return r->leDados(QSqlDatabase());
}

// One size of report with the texts expected from it, already formatted with a decimal comma. The
// sum, average and maximum hold for each day alike, as every day has the same values; the total
// and the line count span all days.
struct CasoGrupos {
    int dias, porDia;
    const char* soma;      // per day
    const char* media;
    const char* maximo;
    const char* total;
    const char* linhas;
};

class Grupos : public ::testing::TestWithParam<CasoGrupos> {};

TEST_P(Grupos, SubtotaisPorDiaETotaisNaUltimaPagina)
{
    const CasoGrupos& c = GetParam();
    auto doc = Documento(c.dias, c.porDia);
    ASSERT_TRUE(doc);
    // The cast comes before the product, so the multiplication is done in 64 bits.
    EXPECT_EQ(doc->registrosLidos(), qint64(c.dias) * c.porDia);
    const int n = doc->totalPaginas();
    ASSERT_GE(n, 1);

    QStringList todos;
    int subtotais = 0;
    for (int i = 0; i < n; ++i) {
        const motor::Pagina p = doc->pagina(i);
        const QStringList t = TextosEmOrdem(p);
        // The page header on every page, the page number at its foot.
        EXPECT_TRUE(t.contains(QStringLiteral("Data/hora"))) << "page " << i + 1;
        EXPECT_EQ(t.last(), QStringLiteral("Página %1").arg(i + 1));
        // No text may reach into the bottom margin of 10; the 1e-6 absorbs floating-point rounding
        // in the summed positions.
        for (const motor::ItemTexto& x : p.textos)
            EXPECT_LE(x.area.bottom(), p.tamanho.height() - 10 + 1e-6) << x.texto.toStdString();
        for (int k = 0; k < t.size(); ++k)
            if (t[k] == u"Subtot.:") {
                ++subtotais;
                // The three values follow the label in reading order. This has to be an ASSERT,
                // since the next lines index up to k + 3.
                ASSERT_LT(k + 3, t.size());
                EXPECT_EQ(t[k + 1], QString::fromUtf8(c.soma));
                EXPECT_EQ(t[k + 2], QString::fromUtf8(c.media));
                EXPECT_EQ(t[k + 3], QString::fromUtf8(c.maximo));
            }
        todos << t;
    }
    EXPECT_EQ(subtotais, c.dias);
    // The day is padded to two digits, so d = 0 looks for "DATA: 01/03/2026". A count of exactly 1
    // also means that a group running over several pages does not repeat its header.
    for (int d = 0; d < c.dias; ++d)
        EXPECT_EQ(todos.count(QStringLiteral("DATA: %1/03/2026").arg(d + 1, 2, 10, QLatin1Char('0'))), 1);

    // Totals only on the last page, over every row.
    const QStringList ultima = TextosEmOrdem(doc->pagina(n - 1));
    // The total's values stand in the same order as a subtotal's: k + 1 is the sum and k + 3 the
    // maximum. The overall maximum equals the daily one because the days repeat the same values.
    const qsizetype k = ultima.indexOf(QStringLiteral("Total:"));
    ASSERT_GE(k, 0);
    EXPECT_EQ(ultima[k + 1], QString::fromUtf8(c.total));
    EXPECT_EQ(ultima[k + 3], QString::fromUtf8(c.maximo));
    EXPECT_TRUE(ultima.contains(QString::fromUtf8(c.linhas)));
    EXPECT_TRUE(ultima.contains(QStringLiteral("1d 01:01:01")));
    EXPECT_EQ(todos.count(QStringLiteral("Total:")), 1);
    // Value / 0 on every row: the ratio column stays empty.
    EXPECT_EQ(todos.filter(QStringLiteral("Razão")).size(), n);
}

// Each day's values run from 1 to porDia. With 400 a day the sum is 400 * 401 / 2 = 80200, the
// average 80200 / 400 = 200,50, and three days total 240600. The case of one row a day makes sum,
// average and maximum coincide.
INSTANTIATE_TEST_SUITE_P(Casos, Grupos,
                         ::testing::Values(CasoGrupos{1, 3, "6,00", "2,00", "3,00", "6,00", "Linhas: 3"},
                                           CasoGrupos{3, 400, "80200,00", "200,50", "400,00", "240600,00",
                                                      "Linhas: 1200"},
                                           CasoGrupos{2, 1, "1,00", "1,00", "1,00", "2,00", "Linhas: 2"}));

TEST(Paginas, SubrelatorioVazioSuprimido)
{
    auto vazio = Documento(1, 5);
    ASSERT_TRUE(vazio);
    EXPECT_FALSE(TodosTextos(*vazio).contains(QStringLiteral("Ocorrências")));

    motor::Linhas o;
    o.colunas = {QStringLiteral("DATA"), QStringLiteral("TEXTO")};
    o.linhas << QVariantList{QDateTime(QDate(2026, 3, 1), QTime(8, 0)), QStringLiteral("Falta de fase")};
    auto cheio = Documento(1, 5, o);
    ASSERT_TRUE(cheio);
    const QStringList t = TodosTextos(*cheio);
    EXPECT_TRUE(t.contains(QStringLiteral("Ocorrências")));
    EXPECT_TRUE(t.contains(QStringLiteral("Falta de fase")));
    // The main report still shows its totals.
    EXPECT_TRUE(t.contains(QStringLiteral("Total:")));
}

TEST(Paginas, PaginasPreparadasSobDemandaERepetiveis)
{
    auto doc = Documento(10, 300);
    ASSERT_TRUE(doc);
    const motor::Pagina primeira = doc->pagina(0);
    // Asking for the first page may lay out one page beyond it, but not the whole report.
    EXPECT_LE(doc->paginasProntas(), 2);
    EXPECT_FALSE(doc->paginacaoCompleta());
    const motor::Pagina segunda = doc->pagina(1);
    // Counting the pages forces the layout to run to the end, which the next check confirms.
    const int n = doc->totalPaginas();
    EXPECT_TRUE(doc->paginacaoCompleta());
    EXPECT_GT(n, 20);
    // Laid out again from the saved state, a page is the same.
    EXPECT_EQ(TextosEmOrdem(doc->pagina(1)), TextosEmOrdem(segunda));
    EXPECT_EQ(TextosEmOrdem(doc->pagina(0)), TextosEmOrdem(primeira));
    // Indexes start at 0, so n is one past the last page; the answer is a page numbered 0, not a
    // failure.
    EXPECT_EQ(doc->pagina(n).numero, 0);

    // Landscape holds fewer rows per page.
    doc->defineOrientacao(motor::Orientacao::Paisagem);
    // The orientation changes after the portrait pages were all laid out, so the size and the page
    // count must both be worked out anew.
    EXPECT_EQ(doc->tamanhoPagina(), QSizeF(297, 210));
    EXPECT_GT(doc->totalPaginas(), n);
}

// Pages asked for out of order (backwards, jumping across the saved states a long report
// keeps every few dozen pages) are the pages laid out in order.
TEST(Paginas, PaginasForaDeOrdemIguaisAsEmOrdem)
{
    auto emOrdem = Documento(40, 300);
    ASSERT_TRUE(emOrdem);
    QList<QStringList> esperadas;
    // Lays out one page more at each turn and stops when preparaAte no longer gets past i, so the
    // expected texts are taken strictly in order without asking for the total first.
    for (int i = 0; emOrdem->preparaAte(i + 1) > i; ++i)
        esperadas << TextosEmOrdem(emOrdem->pagina(i));
    const int n = int(esperadas.size());
    // The fixed page indexes used below go up to 96, so the report must be longer than that.
    ASSERT_GT(n, 100);
    auto doc = Documento(40, 300);
    ASSERT_TRUE(doc);
    // The count lays out the whole second document, so the requests that follow all go back to
    // pages already passed.
    ASSERT_EQ(doc->totalPaginas(), n);
    std::vector<int> ordem;
    for (int i = n; i-- > 0;)
        ordem.push_back(i);
    // Steps of 37 pages, wrapping at n: 0, 37, 74 and so on. As 37 is prime, this visits every
    // page once unless n is a multiple of 37.
    for (int i = 0; i < n; ++i)
        ordem.push_back(i * 37 % n);
    // Pages on both sides of the multiples of 32, mixed with jumps to the start and the end, so
    // that neighbouring requests fall on different sides of a boundary.
    for (int i : {31, 32, 33, 63, 64, 0, 65, 95, 96, 1, n - 1, 32})
        ordem.push_back(i);
    for (const int i : ordem)
        ASSERT_EQ(TextosEmOrdem(doc->pagina(i)), esperadas[i]) << "page " << i;
}

}  // namespace

namespace {

// Orders with their items in a sub-report linked by the order number and placed in the
// detail band; an order without items shows no sub-report header; a logo image.
const char* kPedidos = R"J({"conjuntos":[{"alias":"P","colunas":["NUM"]},{"alias":"I","colunas":["NUM","ITEM"]}],
  "relatorio":{"conjunto":"P",
    "cabecalhoRelatorio":{"altura":10,"elementos":[{"tipo":"imagem","arquivo":"logo_teste.png","x":0,"y":0,"largura":20,"altura":10}]},
    "detalhe":{"altura":5,"elementos":[
      {"tipo":"texto","x":0,"y":0,"largura":40,"altura":5,"formula":"'Pedido ' + ToText({P.NUM}, 0)"},
      {"tipo":"subrelatorio","nome":"Itens"}]}},
  "subrelatorios":[{"nome":"Itens","conjunto":"I","vinculo":{"campo":"NUM","valor":"{P.NUM}"},
    "cabecalho":{"altura":4,"elementos":[{"tipo":"texto","x":5,"y":0,"largura":40,"altura":4,"texto":"Itens:"}]},
    "detalhe":{"altura":4,"elementos":[{"tipo":"texto","x":5,"y":0,"largura":40,"altura":4,"formula":"{I.ITEM}"}]},
    "rodape":{"altura":4,"elementos":[{"tipo":"texto","x":5,"y":0,"largura":40,"altura":4,"formula":"'Qtd. ' + ToText(Count({I.ITEM}), 0)"}]}}]})J";

TEST(Paginas, SubrelatorioVinculadoPorLinha)
{
    motor::ErroAbertura e;
    // The layout names its logo without a folder; the path given here puts the layout in the
    // tests' folder, and the image must turn out loaded below.
    auto r = motor::Relatorio::AbreTexto(kPedidos, PastaTestesMotor() + QStringLiteral("/PEDIDOS.json"), &e);
    ASSERT_TRUE(r) << e.mensagem.toStdString();
    motor::Linhas p{{QStringLiteral("NUM")}, {{1}, {2}, {3}}};
    // The items of order 1 are not adjacent, so the link has to select rows by number and not rely
    // on their order. Order 2 has none.
    motor::Linhas i{{QStringLiteral("NUM"), QStringLiteral("ITEM")},
                    {{1, QStringLiteral("a")}, {3, QStringLiteral("b")}, {1, QStringLiteral("c")}}};
    r->defineLinhas(QStringLiteral("P"), p);
    r->defineLinhas(QStringLiteral("I"), i);
    auto doc = r->leDados(QSqlDatabase());
    ASSERT_TRUE(doc);
    const motor::Pagina pg = doc->pagina(0);
    // "Qtd." counts only the linked rows: 2 for order 1 and 1 for order 3. Within an order the
    // items keep the order they were given in.
    EXPECT_EQ(TextosEmOrdem(pg), (QStringList{QStringLiteral("Pedido 1"), QStringLiteral("Itens:"), QStringLiteral("a"),
                                               QStringLiteral("c"), QStringLiteral("Qtd. 2"), QStringLiteral("Pedido 2"),
                                               QStringLiteral("Pedido 3"), QStringLiteral("Itens:"), QStringLiteral("b"),
                                               QStringLiteral("Qtd. 1")}));
    ASSERT_EQ(pg.imagens.size(), 1);
    EXPECT_FALSE(pg.imagens[0].imagem.isNull());
    // The element sits at 0,0 in its band, so the 10,10 here is the page margin.
    EXPECT_EQ(pg.imagens[0].area, QRectF(10, 10, 20, 10));
}

// A picture the run draws (a chart) reaches the page from memory, by the element's name;
// until it is handed over the element draws nothing.
TEST(Paginas, ImagemEntregueEmMemoria)
{
    const char* json = R"J({"conjuntos":[{"alias":"P","colunas":["NUM"]}],
      "relatorio":{"conjunto":"P","detalhe":{"altura":30,"elementos":[
        {"tipo":"imagem","nome":"Grafico","x":5,"y":2,"largura":40,"altura":20}]}},
      "subrelatorios":[]})J";
    motor::ErroAbertura e;
    auto r = motor::Relatorio::AbreTexto(json, QStringLiteral("GRAF.json"), &e);
    ASSERT_TRUE(r) << e.mensagem.toStdString();
    r->defineLinhas(QStringLiteral("P"), motor::Linhas{{QStringLiteral("NUM")}, {{1}}});
    auto antes = r->leDados(QSqlDatabase());
    ASSERT_TRUE(antes);
    // The element still yields an item on the page, holding a null image, so the list has one
    // entry before and after the picture is given.
    ASSERT_EQ(antes->pagina(0).imagens.size(), 1);
    EXPECT_TRUE(antes->pagina(0).imagens[0].imagem.isNull());

    QImage grafico(80, 40, QImage::Format_RGB32);
    grafico.fill(Qt::red);
    // A name that no image element has is refused. The next call is accepted although the layout
    // writes "Grafico", so case does not matter.
    EXPECT_FALSE(r->defineImagem(QStringLiteral("Outro"), grafico));
    EXPECT_TRUE(r->defineImagem(QStringLiteral("GRAFICO"), grafico));
    // The picture shows in a document read after it was handed over, hence this second reading.
    auto doc = r->leDados(QSqlDatabase());
    ASSERT_TRUE(doc);
    const motor::Pagina pg = doc->pagina(0);
    ASSERT_EQ(pg.imagens.size(), 1);
    EXPECT_EQ(pg.imagens[0].imagem, grafico);
    // Position 5,2 plus the margin of 10 gives 15,12. The size is the layout's 40 by 20, not the
    // picture's 80 by 40 pixels.
    EXPECT_EQ(pg.imagens[0].area, QRectF(15, 12, 40, 20));
    // the document read earlier keeps its own snapshot
    EXPECT_TRUE(antes->pagina(0).imagens[0].imagem.isNull());
}

}  // namespace

namespace {

// The sub-report sits in a header band only 5 high, yet its 120 rows of 5 need 600, more than two
// pages 297 high could hold. The band must therefore grow and break across pages, with the main
// report's detail following it.
TEST(Paginas, SubrelatorioLongoNoCabecalhoAtravessaPaginas)
{
    const char* json = R"J({"conjuntos":[{"alias":"P","colunas":["NUM"]},{"alias":"I","colunas":["ITEM"]}],
      "relatorio":{"conjunto":"P",
        "cabecalhoRelatorio":{"altura":5,"elementos":[{"tipo":"subrelatorio","nome":"Itens"}]},
        "cabecalhoPagina":{"altura":5,"elementos":[{"tipo":"texto","x":0,"y":0,"largura":40,"altura":5,"texto":"Cab"}]},
        "detalhe":{"altura":5,"elementos":[{"tipo":"texto","x":0,"y":0,"largura":40,"altura":5,"formula":"'P' + ToText({P.NUM}, 0)"}]}},
      "subrelatorios":[{"nome":"Itens","conjunto":"I",
        "detalhe":{"altura":5,"elementos":[{"tipo":"texto","x":0,"y":0,"largura":40,"altura":5,"formula":"{I.ITEM}"}]}}]})J";
    motor::ErroAbertura e;
    auto r = motor::Relatorio::AbreTexto(json, QStringLiteral("LONGO.json"), &e);
    ASSERT_TRUE(r) << e.mensagem.toStdString();
    motor::Linhas i{{QStringLiteral("ITEM")}, {}};
    for (int k = 0; k < 120; ++k)
        i.linhas << QVariantList{QStringLiteral("i%1").arg(k)};
    r->defineLinhas(QStringLiteral("P"), motor::Linhas{{QStringLiteral("NUM")}, {{1}}});
    r->defineLinhas(QStringLiteral("I"), i);
    auto doc = r->leDados(QSqlDatabase());
    ASSERT_TRUE(doc);
    const int n = doc->totalPaginas();
    EXPECT_GE(n, 3);
    QStringList todos;
    for (int k = 0; k < n; ++k) {
        const motor::Pagina p = doc->pagina(k);
        for (const motor::ItemTexto& x : p.textos)
            EXPECT_LE(x.area.bottom(), p.tamanho.height() - 10 + 1e-6) << "page " << k + 1 << " " << x.texto.toStdString();
        // The main report's page header must also appear on pages filled by the sub-report alone.
        EXPECT_TRUE(TextosEmOrdem(p).contains(QStringLiteral("Cab"))) << "page " << k + 1;
        todos << TextosEmOrdem(p);
    }
    // Exactly one of each shows that no row is lost or repeated at a page break. The count
    // compares whole texts, so "i1" does not match "i10".
    for (int k = 0; k < 120; ++k)
        EXPECT_EQ(todos.count(QStringLiteral("i%1").arg(k)), 1) << k;
    EXPECT_EQ(todos.count(QStringLiteral("P1")), 1);
}

}  // namespace
