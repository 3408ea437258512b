// Rules of the grid that need no database: column model, design settings, deferred
// refresh, filter text, action-column text, empty values and the paged row reads.
#include "ColunasGrade.h"
#include "FonteContada.h"
#include "FonteMemoria.h"
#include "LeitorLinhas.h"
#include "ModeloGrade.h"
#include "RegrasGrade.h"
#include "gGrid.h"
#include "gMask.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace Tarrow;

// ---------------------------------------------------------------- column model

struct PassoColunas {
    const char* nome;
    bool runMode;
    std::function<void(ColunasGrade&)> acao;
    int cols;
    QList<int> editorIndex; // per column after the step
    int editorCount;
    QList<int> alinhamentos;
    QList<int> descarregados; // editors unloaded by the step
};

TEST(ColunasGrade, TabelaDePassos)
{
    auto lookup = [](ColunasGrade& g, int c) {
        g.coluna(c).FieldColumn = "CODCLI";
        g.coluna(c).BoundColumn = "CODIGO";
        g.coluna(c).ListFields = "NOME";
        g.ArrangeEditors();
    };
    const QList<PassoColunas> passos = {
        {"defaults of a new control", true, [](ColunasGrade&) {}, 2, {0, 0}, 0, {0, 0}, {}},
        {"grow 2 to 4 keeps 0,1 and adds empty columns", true,
         [](ColunasGrade& g) { g.coluna(1).DataType = 1; g.coluna(1).Mask = "#0"; g.setCols(4); },
         4, {0, 0, 0, 0}, 0, {0, 1, 0, 0}, {}},
        {"Cols 0 and -3 change nothing", true, [](ColunasGrade& g) { g.setCols(0); g.setCols(-3); },
         2, {0, 0}, 0, {0, 0}, {}},
        {"lookup set in order Field, Bound, List loads editor 1 on the third", true,
         [](ColunasGrade& g) {
             g.coluna(1).DataType = 1;
             g.coluna(1).FieldColumn = "A"; g.ArrangeEditors();
             g.coluna(1).BoundColumn = "B"; g.ArrangeEditors();
             EXPECT_EQ(g.coluna(1).EditorIndex, 0);
             g.coluna(1).ListFields = "C"; g.ArrangeEditors();
         },
         2, {0, -1}, 1, {0, 0}, {}},
        {"lookup set in order List, Field, Bound", true,
         [](ColunasGrade& g) {
             g.coluna(0).ListFields = "C"; g.ArrangeEditors();
             g.coluna(0).FieldColumn = "A"; g.ArrangeEditors();
             g.coluna(0).BoundColumn = "B"; g.ArrangeEditors();
         },
         2, {-1, 0}, 1, {0, 0}, {}},
        {"clearing one setting unloads; a later lookup gets a higher index", true,
         [lookup](ColunasGrade& g) {
             lookup(g, 0);
             g.coluna(0).BoundColumn.clear(); g.ArrangeEditors();
             lookup(g, 1);
         },
         2, {0, -2}, 2, {0, 0}, {1}},
        {"designer never loads editors", false, [lookup](ColunasGrade& g) { lookup(g, 0); }, 2, {0, 0}, 0, {0, 0}, {}},
        {"shrinking unloads the removed columns' editors", true,
         [lookup](ColunasGrade& g) { g.setCols(3); lookup(g, 1); lookup(g, 2); g.setCols(2); },
         2, {0, -1}, 2, {0, 0}, {2}},
        {"a Numeric lookup is left-aligned, a Spinner right", true,
         [lookup](ColunasGrade& g) { g.coluna(0).DataType = 1; lookup(g, 0); g.coluna(1).DataType = 3; },
         2, {-1, 0}, 1, {0, 1}, {}},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        ColunasGrade g;
        g.InitProperties();
        g.RunMode = p.runMode;
        QList<int> carregados, descarregados;
        g.carregaEditor = [&](int n, int) { carregados << n; };
        g.descarregaEditor = [&](int n) { descarregados << n; };
        p.acao(g);
        ASSERT_EQ(g.Cols(), p.cols);
        for (int c = 0; c < p.cols; ++c) {
            EXPECT_EQ(g.coluna(c).EditorIndex, p.editorIndex.value(c)) << "column " << c;
            EXPECT_EQ(g.coluna(c).alinhamento(), p.alinhamentos.value(c)) << "column " << c;
        }
        // editors are numbered as loaded, never reusing a number: 1 up to the count
        QList<int> numerados;
        for (int n = 1; n <= p.editorCount; ++n)
            numerados << n;
        EXPECT_EQ(carregados, numerados);
        EXPECT_EQ(descarregados, p.descarregados);
    }
}

TEST(ColunasGrade, ColunasAcrescentadasVemVaziasEIndiceForaDaFaixaEErro9)
{
    ColunasGrade g;
    g.InitProperties();
    g.coluna(0).Max = 50;
    g.setCols(4);
    EXPECT_EQ(g.coluna(0).Max, 50);
    EXPECT_EQ(g.coluna(1).Max, 32767);
    for (int c : {2, 3}) {
        EXPECT_EQ(g.coluna(c).Max, 0);
        EXPECT_EQ(g.coluna(c).SmallChange, 0);
        EXPECT_EQ(g.coluna(c).LargeChange, 0);
        EXPECT_TRUE(g.coluna(c).Mask.isEmpty());
    }
    for (int fora : {4, -2, 100}) {
        try {
            g.coluna(fora);
            ADD_FAILURE() << "index " << fora << " accepted";
        } catch (const ErroGrade& e) {
            EXPECT_EQ(e.numero, 9);
        }
    }
    g.Col = 2;
    EXPECT_EQ(&g.coluna(-1), &g.coluna(2));
}

// ---------------------------------------------------------------- design settings

TEST(ColunasGrade, ProjetoIdaEVolta)
{
    ColunasGrade g;
    g.InitProperties();
    g.AllowUpdate = true;
    g.setCols(3);
    g.coluna(0) = ColunaConfig();          // all defaults: no key at all
    g.coluna(1) = ColunaConfig();
    g.coluna(1).Largura = 150;             // only the width changed
    g.coluna(2) = ColunaConfig();
    g.coluna(2).Mask = "##0,00";
    g.coluna(2).DataType = 3;
    g.coluna(2).Max = 500;
    g.coluna(2).Locked = true;
    g.coluna(2).ColumnCaption = "Valor";
    g.coluna(2).DataField = "VALOR";
    g.Filter = "banco<=3";
    g.Col = 2;
    const QVariantMap m = g.WriteProperties();
    EXPECT_EQ(m.value("Cols").toInt(), 3);
    EXPECT_EQ(m.value("Col").toInt(), 2);
    for (const QString& k : m.keys())
        EXPECT_FALSE(k.endsWith('0')) << "column 0 is all defaults, yet stored " << k.toStdString();
    EXPECT_EQ(m.value("ColumnWidth1").toInt(), 150);
    EXPECT_EQ(m.keys().filter(QRegularExpression("1$")).size(), 1);
    EXPECT_EQ(m.value("Mask2").toString(), "##0,00");
    EXPECT_FALSE(m.contains("AllowUpdate"));
    EXPECT_FALSE(m.contains("LargeChange2"));

    ColunasGrade lido;
    lido.ReadProperties(m, true);
    EXPECT_EQ(lido.WriteProperties(), m);
    EXPECT_EQ(lido.coluna(2).Max, 500);
    EXPECT_TRUE(lido.coluna(2).Locked);
    EXPECT_EQ(lido.coluna(2).EditorIndex, 0);
    EXPECT_EQ(lido.Filter, "banco<=3");

    // keys of two-digit columns: the word and the number, nothing between
    ColunasGrade largo;
    largo.InitProperties();
    largo.setCols(13);
    largo.coluna(12).Mask = "@";
    EXPECT_EQ(largo.WriteProperties().value("Mask12").toString(), "@");
}

TEST(ColunasGrade, ProjetoSemColunas)
{
    for (int n : {0, -3}) {
        ColunasGrade g;
        g.ReadProperties({{"Cols", n}, {"Mask0", "x"}}, true);
        EXPECT_EQ(g.Cols(), 0);
        const QVariantMap m = g.WriteProperties();
        EXPECT_EQ(m.value("Cols").toInt(), 0);
        EXPECT_TRUE(m.contains("Col"));
        EXPECT_FALSE(m.contains("Mask0"));
    }
}

TEST(ColunasGrade, ControleNovoTemDuasColunasSemAllowUpdate)
{
    ColunasGrade g;
    g.InitProperties();
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_FALSE(g.AllowUpdate);
    EXPECT_EQ(g.coluna(1).Largura, LarguraPadrao);
    EXPECT_EQ(g.coluna(1).LargeChange, 10);
    EXPECT_EQ(g.WriteProperties().value("AllowUpdate"), QVariant(false));
}

// ---------------------------------------------------------------- deferred refresh

TEST(gGridUnit, EstabStatusTransicoes)
{
    struct Caso { QList<int> sets; int esperado; };
    const QList<Caso> casos = {
        {{2, 0}, 0}, {{1, 2}, 1}, {{1, 0}, 1}, {{2, 1}, 1}, {{0, 2}, 2}, {{2}, 2},
    };
    for (const auto& c : casos) {
        gGrid g;
        for (int v : c.sets)
            g.setEstabStatus(v);
        EXPECT_EQ(g.EstabStatus(), c.esperado) << "after " << c.sets.size() << " sets ending " << c.sets.last();
    }
}

TEST(gGridUnit, PedidoAtendidoPeloBookmark)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(5));
    gGrid g;
    g.ReadProperties({{"Cols", 1}, {"DataField0", "ID"}, {"FillType", 1}});
    g.setDataSource(&f);
    g.Refresh();
    int saltos = 0;
    QObject::connect(&g, &gGrid::SkipRecord, [&](bool) { ++saltos; });
    g.setEstabStatus(2);
    g.Bookmark();
    EXPECT_EQ(g.EstabStatus(), 0);
    EXPECT_EQ(saltos, 0) << "a served request raises no SkipRecord";
    g.setEstabStatus(1);
    g.setEstabStatus(2);
    EXPECT_EQ(g.EstabStatus(), 1);
}

TEST(gGridUnit, ProgIdEAllowDeleteSemEfeito)
{
    std::unique_ptr<QWidget> w(CriaControleTarrow("tarrow.ggrid"));
    ASSERT_NE(qobject_cast<gGrid*>(w.get()), nullptr);
    EXPECT_EQ(CriaControleTarrow("Tarrow.Outro"), nullptr);
    auto* g = qobject_cast<gGrid*>(w.get());
    g->ReadProperties({{"Cols", 2}});
    const bool ativo = g->msk(0)->Enabled();
    EXPECT_TRUE(g->AllowDelete());
    EXPECT_EQ(g->msk(0)->Enabled(), ativo);
    EXPECT_THROW(g->DataType(5), ErroGrade);
    EXPECT_THROW(g->setMask(2, "x"), ErroGrade);
}

// ---------------------------------------------------------------- filter text

TEST(Filtro, Leitura)
{
    using O = Condicao::Operador;
    struct Caso { const char* texto; QList<Condicao> esperado; };
    const QList<Caso> casos = {
        {"", {}},
        {"banco<=3", {{"banco", O::MenorIgual, "3"}}},
        {"  BANCO >= 2 and nome <> 'x'", {{"BANCO", O::MaiorIgual, "2"}, {"nome", O::Diferente, "x"}}},
        {"nome = 'O''Brien'", {{"nome", O::Igual, "O'Brien"}}},
        {"nome = 'a AND b'", {{"nome", O::Igual, "a AND b"}}},
        {"[Data Col] > 25/12/2003", {{"Data Col", O::Maior, "25/12/2003"}}},
        {"nome = 'x; DROP TABLE EQUIP; --'", {{"nome", O::Igual, "x; DROP TABLE EQUIP; --"}}},
        {"a<1 AND b>2 AND c=3", {{"a", O::Menor, "1"}, {"b", O::Maior, "2"}, {"c", O::Igual, "3"}}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CompilaFiltro(c.texto), c.esperado) << c.texto;

    for (const char* ruim : {"nome = 'x' OR 1=1", "banco <= 3; DELETE FROM EQUIP", "nome = 'aberto", "= 3",
                             "banco", "banco ~ 3", "banco = 3 AND", "nome LIKE 'a%'", "banco = (SELECT 1)"}) {
        try {
            CompilaFiltro(ruim);
            ADD_FAILURE() << "accepted: " << ruim;
        } catch (const ErroGrade& e) {
            EXPECT_FALSE(e.descricao.isEmpty());
        }
    }
}

TEST(Filtro, TiposECamposDaFonte)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(3));
    const auto c = TipaFiltro(CompilaFiltro("banco <= 3 AND nome = 'nome 1'"), f);
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].campo, "BANCO");
    EXPECT_EQ(c[0].valor.typeId(), QMetaType::Double);
    EXPECT_EQ(c[1].valor.typeId(), QMetaType::QString);
    EXPECT_THROW(TipaFiltro(CompilaFiltro("agencia = 1"), f), ErroGrade);
    EXPECT_THROW(TipaFiltro(CompilaFiltro("banco = abc"), f), ErroGrade);
}

TEST(Filtro, TextoIlegivelFicaGuardadoENaoMostraLinhas)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(10));
    gGrid g;
    g.ReadProperties({{"Cols", 1}, {"DataField0", "ID"}, {"FillType", 1}});
    g.setDataSource(&f);
    EXPECT_THROW(g.setFilter("agencia = 2"), ErroGrade);
    EXPECT_EQ(g.Filter(), "agencia = 2");
    g.Refresh();
    EXPECT_EQ(g.modelo()->linhasConhecidas(), 0);
    g.setFilter("banco<=3");
    g.Refresh();
    g.ArrumaGrid();
    EXPECT_EQ(g.ApproxRows(), 8); // banco is i % 5: 1,2,3,(4),0 -> 4 of each 5 rows
}

// ---------------------------------------------------------------- action column and empty values

TEST(TextoBinario, Tabela)
{
    auto cab = [](quint32 l, const QByteArray& bloco, const QByteArray& texto) {
        QByteArray b("lt\0\0", 4);
        b.append(char(l & 0xff)).append(char(l >> 8 & 0xff)).append(char(l >> 16 & 0xff)).append(char(l >> 24 & 0xff));
        return b + bloco + texto;
    };
    struct Caso { const char* nome; QByteArray dados; QString esperado; };
    const QList<Caso> casos = {
        {"empty", {}, ""},
        {"one byte", QByteArray(1, 'A'), ""},
        {"counted", QByteArray("\x03" "abcdef"), "abc"},
        {"counted, cp1252", QByteArray("\x02\xe7\xe3"), QString::fromUtf8("çã")},
        {"counted past the end", QByteArray("\x09" "ab"), ""},
        {"headered L = 0", cab(0, {}, QByteArray("texto\0lixo", 10)), "texto"},
        {"headered skips L bytes", cab(3, "xyz", "ok"), "ok"},
        {"headered L past the end", cab(0xFFFFFFF0u, {}, "nada"), ""},
        {"headered L just at the end", cab(2, "zz", {}), ""},
        {"truncated header", QByteArray("lt\0\0\x01", 5), ""},
        {"headered text capped at 255", cab(0, {}, QByteArray(300, 'a')), QString(255, 'a')},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoBinario(c.dados), c.esperado) << c.nome;
}

TEST(SubstituiNulo, Tabela)
{
    struct Caso { int tipo; bool temCampo; QVariant esperado; };
    const QList<Caso> casos = {
        {0, false, QString()}, {4, true, QString()}, {99, false, QString()},
        {1, false, 0}, {1, true, -1}, {3, false, 0}, {3, true, -1}, {6, false, 0}, {6, true, -1},
        {2, false, QVariant()}, {5, false, false}, {7, false, QVariant()},
    };
    for (const auto& c : casos) {
        const QVariant v = SubstituiNulo(c.tipo, c.temCampo);
        EXPECT_EQ(v.isNull(), c.esperado.isNull()) << c.tipo;
        if (!c.esperado.isNull()) {
            EXPECT_EQ(v, c.esperado) << c.tipo << " " << c.temCampo;
        }
    }
}

// ---------------------------------------------------------------- row reads

TEST(LeitorLinhas, VinteECincoEmBlocosDeDezNosDoisSentidos)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(25));
    f.pos = 7; // the host stands on the eighth row
    LeitorLinhas l;
    l.fonte = &f;
    l.montaLinha = [&] { return QVector<QVariant>{f.Valor(0)}; };
    struct Passo { bool anteriores; QList<int> tamanhos; int primeiro; };
    for (const Passo& p : {Passo{false, {10, 10, 5, 0}, 1}, Passo{true, {10, 10, 5, 0}, 25}}) {
        std::optional<FonteLinhas::Marca> inicio;
        QList<int> lidos;
        QList<int> ids;
        for (int i = 0; i < 4; ++i) {
            const auto linhas = l.Le(inicio, 10, p.anteriores);
            lidos << int(linhas.size());
            for (const auto& x : linhas)
                ids << x.celulas.value(0).toInt();
            if (!linhas.isEmpty())
                inicio = linhas.last().marca;
            EXPECT_EQ(f.pos, 7) << "the source is put back";
        }
        EXPECT_EQ(lidos, p.tamanhos);
        EXPECT_EQ(ids.size(), 25);
        EXPECT_EQ(ids.first(), p.primeiro);
        EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), 25) << "no row twice";
    }
}

TEST(LeitorLinhas, FalhaNaTerceiraLinhaEFonteVazia)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(25));
    f.falhaNaMarca = 1002;
    f.pos = 12;
    LeitorLinhas l;
    l.fonte = &f;
    int filtros = 0;
    l.montaLinha = [&] { return QVector<QVariant>{f.Valor(0)}; };
    l.aposRestaurar = [&] { ++filtros; };
    const auto linhas = l.Le(std::nullopt, 10);
    EXPECT_EQ(linhas.size(), 2);
    EXPECT_EQ(f.pos, 12);
    EXPECT_EQ(filtros, 1);

    FonteMemoria vazia({"ID"}, {});
    l.fonte = &vazia;
    EXPECT_TRUE(l.Le(std::nullopt, 10).isEmpty());
    EXPECT_FALSE(l.Pula(std::nullopt, 0).has_value()); // no first row: the model finds none

    // a read that starts on the last row delivers nothing, not that row again
    FonteMemoria tres({"ID"}, {{1}, {2}, {3}});
    l.fonte = &tres;
    l.montaLinha = [&] { return QVector<QVariant>{tres.Valor(0)}; };
    EXPECT_TRUE(l.Le(1002, 10).isEmpty());
    EXPECT_TRUE(l.Le(1000, 10, true).isEmpty());
}

TEST(ModeloGrade, MemoriaLimitadaAteOFim)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(200000));
    FonteContada contada(f);
    ModeloGrade m;
    m.leitor.fonte = &contada;
    m.leitor.montaLinha = [&] { return QVector<QVariant>{f.Valor(0)}; };
    m.ligado = true;
    m.linhaNova = false;
    m.defineColunas({"ID"}, {0});
    m.Releitura();
    EXPECT_LT(m.rowCount(), 200000) << "rows are found as needed";
    EXPECT_TRUE(m.canFetchMore());
    m.descobreAte(-1);
    EXPECT_EQ(m.rowCount(), 200000);
    for (int r : {0, 199999, 100000, 64, 12345, 199936})
        EXPECT_EQ(m.celula(r, 0).toInt(), r + 1) << r;
    for (int r = 0; r < 200000; r += 997)
        m.celula(r, 0);
    ConfereMemoriaLimitada(m, contada, 200000, 2000);
    EXPECT_EQ(m.linhaDe(1000 + 150000), 150000);
}

// The row of a bookmark (the host's recordset moved elsewhere and the grid follows) is
// found without reading any row through the host's events, however far it lies; with a
// filter the admitted rows are counted, and a bookmark the filter leaves out has no row.
TEST(ModeloGrade, LinhaDeUmaMarcaNaoLeLinhas)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(100000));
    f.pos = 10;
    ModeloGrade m;
    m.leitor.fonte = &f;
    int lidas = 0;
    m.leitor.montaLinha = [&] {
        ++lidas;
        return QVector<QVariant>{f.Valor(0)};
    };
    m.ligado = true;
    m.linhaNova = false;
    m.defineColunas({"ID"}, {0});
    struct Caso { QList<Condicao> filtro; qint64 marca; int linha; };
    const Condicao bancoZero{QStringLiteral("BANCO"), Condicao::Operador::Igual, 0.0};
    const QList<Caso> casos = {
        {{}, 1000 + 99999, 99999},
        {{}, 1000 + 70, 70},
        {{}, 1000, 0},
        {{}, 1000 + 100000, -1},
        {{}, 999, -1},
        {{bancoZero}, 1000 + 4, 0},   // ID 5
        {{bancoZero}, 1000 + 99999, 19999}, // ID 100000
        {{bancoZero}, 1000 + 5, -1},  // ID 6 is filtered out
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.marca);
        m.leitor.condicoes = c.filtro;
        m.Releitura();
        lidas = 0;
        EXPECT_EQ(m.linhaDe(c.marca), c.linha);
        EXPECT_EQ(lidas, 0);
        EXPECT_EQ(f.pos, 10) << "the source is put back";
        if (c.linha >= 0) {
            EXPECT_EQ(m.marcaDe(c.linha), c.marca);
        }
    }
}

// A cell cut off at the grid's right or bottom edge, clicked where it shows, is brought into
// view with its editor over it.
TEST(gGridUnit, CelulaCortadaTrazidaAVistaComOEditor)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(40));
    gGrid g;
    g.ReadProperties({{"Cols", 3}, {"FillType", 1}, {"AllowUpdate", true}, {"DataField0", "ID"},
                      {"DataField1", "NOME"}, {"DataField2", "BANCO"}});
    g.setDataSource(&f);
    g.ReBind();
    g.resize(220, 160);
    g.show();
    QApplication::setActiveWindow(&g);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QTableView* v = g.Grid();
    // (-1: the first row or column that the viewport's edge cuts)
    struct Caso { const char* nome; int linha, coluna; };
    for (const Caso& c : {Caso{"column cut at the right", 0, -1}, Caso{"row cut at the bottom", -1, 0}}) {
        SCOPED_TRACE(c.nome);
        v->horizontalScrollBar()->setValue(0);
        v->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        const QRect area = v->viewport()->rect();
        int linha = c.linha, coluna = c.coluna;
        for (int r = 0; linha < 0 && r < v->model()->rowCount(); ++r)
            if (v->rowViewportPosition(r) + v->rowHeight(r) > area.height())
                linha = r;
        for (int k = 0; coluna < 0 && k < v->model()->columnCount(); ++k)
            if (v->columnViewportPosition(k) + v->columnWidth(k) > area.width())
                coluna = k;
        ASSERT_GE(linha, 0);
        ASSERT_GE(coluna, 0);
        const QRect visivel = v->visualRect(v->model()->index(linha, coluna)).intersected(area);
        ASSERT_FALSE(visivel.isEmpty());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, visivel.center());
        QApplication::processEvents();
        const QRect depois = v->visualRect(v->model()->index(linha, coluna));
        EXPECT_TRUE(area.contains(depois)) << depois.x() << "," << depois.y() << " " << depois.width() << "x"
                                           << depois.height();
        gMask* m = g.editorAtual();
        ASSERT_TRUE(m && m->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return m->geometry() == depois; }, 2000))
            << m->geometry().x() << "," << m->geometry().y();
    }
}

// Clicks on the column headers and on the record selectors put the editor aside (the
// header still selects its column or row) and reach the host; a left click on the current
// cell brings the editor back. Rows are never lower than the editor plus two pixels.
TEST(gGridUnit, CabecalhosSeletoresEAlturaDasLinhas)
{
    FonteMemoria f({"ID", "NOME", "BANCO"}, linhasNumeradas(40));
    gGrid g;
    g.ReadProperties({{"Cols", 3}, {"FillType", 1}, {"AllowUpdate", true}, {"DataField0", "ID"},
                      {"DataField1", "NOME"}, {"DataField2", "BANCO"}});
    g.setDataSource(&f);
    g.ReBind();
    g.resize(300, 200);
    g.show();
    QApplication::setActiveWindow(&g);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.setRow(2);
    g.setCol(1);
    g.SetFocusMask();
    QApplication::processEvents();
    QTableView* v = g.Grid();
    struct Caso { const char* nome; QWidget* onde; QPoint ponto; int colunaSelecionada; int linhaSelecionada; int curCol; };
    const int xCol2 = v->columnViewportPosition(2) + 5;
    const int yLinha3 = v->rowViewportPosition(3) + 5;
    const QList<Caso> casos = {
        {"column header", v->horizontalHeader()->viewport(), QPoint(xCol2, 5), 2, -1, 2},
        {"record selector", v->verticalHeader()->viewport(), QPoint(v->verticalHeader()->width() / 2, yLinha3), -1, 3, -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        g.setRow(2);
        g.setCol(1);
        g.SetFocusMask();
        QApplication::processEvents();
        ASSERT_TRUE(g.editorAtual()->isVisible());
        QList<int> cols;
        auto con = QObject::connect(&g, &gGrid::MouseDown, [&](int&, int&, double, double, int col) { cols << col; });
        QTest::mouseClick(c.onde, Qt::LeftButton, {}, c.ponto);
        QObject::disconnect(con);
        EXPECT_FALSE(g.editorAtual()->isVisible());
        EXPECT_EQ(cols, QList<int>{c.curCol});
        if (c.colunaSelecionada >= 0) {
            EXPECT_TRUE(v->selectionModel()->isColumnSelected(c.colunaSelecionada, {}));
        }
        if (c.linhaSelecionada >= 0) {
            EXPECT_TRUE(v->selectionModel()->isRowSelected(c.linhaSelecionada, {}));
            EXPECT_EQ(g.SelBookmarks(), QVariantList{QVariant(FonteLinhas::Marca(1000 + c.linhaSelecionada))});
        }
        // the current cell clicked again: editor back, selections gone
        const QRect atual = v->visualRect(v->currentIndex());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, atual.center());
        QApplication::processEvents();
        EXPECT_TRUE(g.editorAtual()->isVisible());
        EXPECT_TRUE(g.SelBookmarks().isEmpty());
    }

    // an editor taller than the header's own least row: rows keep room for it
    QFont grande = g.msk(0)->Font();
    grande.setPointSize(28);
    g.msk(0)->setFonte(grande);
    g.setRow(2);
    g.setCol(1);
    g.SetFocusMask();
    QApplication::processEvents();
    const int minimo = std::max(13, g.msk(0)->minimumHeight()) + 2;
    ASSERT_GT(minimo, v->verticalHeader()->minimumSectionSize());
    struct Altura { int linha; int altura; int esperada; };
    for (const Altura a : {Altura{2, 3, minimo}, Altura{2, minimo - 1, minimo}, Altura{2, minimo + 10, minimo + 10},
                           Altura{1, minimo + 20, minimo + 20}, Altura{0, 4, minimo}}) {
        SCOPED_TRACE(QString("row %1 to %2").arg(a.linha).arg(a.altura).toStdString());
        v->verticalHeader()->resizeSection(a.linha, a.altura);
        EXPECT_EQ(v->rowHeight(a.linha), a.esperada);
        EXPECT_EQ(g.editorAtual()->geometry(), v->visualRect(v->currentIndex())) << "the editor stays over its cell";
    }
    // a column left of the editor's widened: the editor moves with its cell
    g.setColumnWidth(0, 140);
    EXPECT_EQ(g.editorAtual()->geometry(), v->visualRect(v->currentIndex()));

    // the first visible column and the columns in view
    g.setColumnWidth(0, 200);
    g.setColumnWidth(1, 200);
    g.setColumnWidth(2, 200);
    QApplication::processEvents();
    EXPECT_EQ(g.LeftCol(), 0);
    EXPECT_EQ(g.VisibleCols(), 2);
    g.setLeftCol(1);
    QApplication::processEvents();
    EXPECT_EQ(g.LeftCol(), 1);

    // a scroll the host refuses has happened in the view all the same: the editor, a child
    // of the view's viewport, is carried with its cell, it is not left over another row
    int recusa = 1;
    QObject::connect(&g, &gGrid::Scroll, [&](int& cancel) { cancel = recusa; });
    g.setRow(2);
    g.setCol(1);
    g.SetFocusMask();
    QApplication::processEvents();
    ASSERT_TRUE(g.editorAtual()->isVisible());
    const QRect antes = v->visualRect(v->currentIndex());
    v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + 1);
    QApplication::processEvents();
    ASSERT_NE(v->visualRect(v->currentIndex()), antes) << "the view scrolled";
    EXPECT_TRUE(g.editorAtual()->isVisible());
    EXPECT_EQ(g.editorAtual()->geometry(), v->visualRect(v->currentIndex()));

    // a disabled grid shows no editor over its cells
    g.setEnabled(false);
    EXPECT_FALSE(g.editorAtual()->isVisible());
    g.setEnabled(true);
}

// Text typed into a cell and left in the editor reaches the host as the row's new value
// when the host asks for Update and when the focus leaves the grid for a button (the host
// writing on LostFocusGrid), in any grid shape: a single row or a single column makes the
// current cell a whole column or row, and that must not keep the editor away from it.
TEST(gGridUnit, TextoDigitadoChegaAoHostPeloUpdateEPelaSaidaDoFoco)
{
    struct Caso { const char* nome; int linhas; int colunas; int linha; int coluna; bool peloBotao; };
    const QList<Caso> casos = {
        {"several rows and columns, Update", 3, 3, 1, 1, false},
        {"one row, Update", 1, 3, 0, 1, false},
        {"one row, button clicked", 1, 3, 0, 2, true},
        {"one column, Update", 3, 1, 2, 0, false},
        {"one column, button clicked", 3, 1, 1, 0, true},
        {"one cell, Update", 1, 1, 0, 0, false},
        {"one cell, button clicked", 1, 1, 0, 0, true},
    };
    const QStringList nomes{"A", "B", "C"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QList<QVariantList> linhas;
        for (int l = 0; l < c.linhas; ++l) {
            QVariantList v;
            for (int k = 0; k < c.colunas; ++k)
                v << QStringLiteral("v%1%2").arg(l).arg(k);
            linhas << v;
        }
        FonteMemoria f(nomes.mid(0, c.colunas), linhas);
        QWidget janela;
        auto* g = new gGrid(&janela);
        auto* botao = new QPushButton(QStringLiteral("OK"), &janela);
        g->setGeometry(0, 0, 300, 150);
        botao->setGeometry(0, 160, 80, 24);
        QVariantMap projeto{{"Cols", c.colunas}, {"FillType", 1}, {"AllowAddNew", false}, {"AllowUpdate", true}};
        for (int k = 0; k < c.colunas; ++k)
            projeto.insert(QStringLiteral("DataField%1").arg(k), nomes[k]);
        g->ReadProperties(projeto);
        g->setDataSource(&f);
        g->ReBind();
        QList<QVariantList> gravadas;
        QObject::connect(g, &gGrid::UpdateRecord, [&](QVariantList& v, int, int&) { gravadas << v; });
        QObject::connect(g, &gGrid::LostFocusGrid, g, [g] { g->Update(); });
        janela.resize(320, 200);
        janela.show();
        QApplication::setActiveWindow(&janela);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));

        g->setFocus();
        g->setRow(c.linha);
        g->setCol(c.coluna);
        g->SetFocusMask();
        QApplication::processEvents();
        QWidget* alvo = QApplication::focusWidget();
        const bool noEditor = g->editorAtual()->isVisible() && alvo
                              && (alvo == g->editorAtual() || g->editorAtual()->isAncestorOf(alvo));
        EXPECT_TRUE(noEditor) << "the editor is over the cell and has the focus";
        if (!noEditor)
            continue;
        QTest::keyClicks(alvo, QStringLiteral("77")); // the cell's text is selected: replaced
        if (c.peloBotao)
            QTest::mouseClick(botao, Qt::LeftButton);
        else
            g->Update();
        QApplication::processEvents();

        EXPECT_EQ(gravadas.size(), 1);
        if (!gravadas.isEmpty()) {
            EXPECT_EQ(gravadas[0].value(c.coluna).toString(), QStringLiteral("77"));
        }
        g->setDataSource(nullptr);
    }
}

// A grid closed while its view has the focus (its dialog closing) tells its host of no
// focus change on the way: by then it is being destroyed.
TEST(gGridUnit, GradeDestruidaComOFocoNaoAvisaOHost)
{
    QWidget janela;
    auto* g = new gGrid(&janela);
    g->setGeometry(0, 0, 300, 150);
    janela.resize(320, 200);
    janela.show();
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    g->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget() && g->isAncestorOf(QApplication::focusWidget()));
    int avisos = 0;
    QObject::connect(g, &gGrid::LostFocusGrid, &janela, [&] { ++avisos; });
    delete g;
    EXPECT_EQ(avisos, 0);
}

// ---------------------------------------------------------------- the view's columns

namespace {

// A grid of three columns (text, number, date) over one row, so that the cells' painted
// alignment can be read from the view's model.
struct GradeTres {
    FonteMemoria fonte{{"NOME", "VALOR", "DATA"}, {{QStringLiteral("a"), 1, QStringLiteral("01/02/2026")}}};
    gGrid g;
    GradeTres()
    {
        g.ReadProperties({{"Cols", 3}, {"FillType", 1}, {"AllowAddNew", false},
                          {"DataField0", "NOME"}, {"DataField1", "VALOR"}, {"DataField2", "DATA"},
                          {"ColumnCaption0", "Nome"}, {"ColumnCaption1", "Valor"}, {"ColumnCaption2", "Data"},
                          {"DataType1", 1}, {"DataType2", 2}});
        g.setDataSource(&fonte);
        g.ReBind();
    }
    ~GradeTres() { g.setDataSource(nullptr); }
    int pintada(int c) const
    {
        const int a = g.modelo()->index(0, c).data(Qt::TextAlignmentRole).toInt();
        return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
    }
};

} // namespace

TEST(gGridColumns, AcessoPorNumeroENome)
{
    GradeTres t;
    auto cols = t.g.Columns();
    EXPECT_EQ(cols.Count(), 3);
    struct Caso { const char* nome; QVariant indice; int coluna; };
    const QList<Caso> casos = {
        {"number", 1, 1},
        {"field name", QStringLiteral("DATA"), 2},
        {"field name, other case", QStringLiteral("valor"), 1},
        {"header text", QStringLiteral("Nome"), 0},
        {"past the last column", 3, -1},
        {"negative", -1, -1},
        {"unknown name", QStringLiteral("PRECO"), -1},
        {"empty name", QString(), -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.coluna < 0) {
            try {
                t.g.Columns(c.indice);
                ADD_FAILURE() << "no error";
            } catch (const ErroGrade& e) {
                EXPECT_EQ(e.numero, 9);
            }
        } else {
            // the column found is the one of that number: its header text
            const QStringList titulos = {QStringLiteral("Nome"), QStringLiteral("Valor"), QStringLiteral("Data")};
            EXPECT_EQ(t.g.Columns(c.indice).Caption(), titulos.value(c.coluna));
        }
    }
}

TEST(gGridColumns, PropriedadesDaColunaDaVista)
{
    GradeTres t;
    ColunaContida c = t.g.Columns(1);
    EXPECT_TRUE(c.Locked()); // the grid keeps every view column locked
    EXPECT_TRUE(c.Visible());
    EXPECT_EQ(c.Caption(), "Valor");
    EXPECT_EQ(c.Alignment(), 1);

    c.setWidth(77);
    EXPECT_EQ(t.g.ColumnWidth(1), 77);
    EXPECT_EQ(t.g.WriteProperties().value("ColumnWidth1").toInt(), 77);
    c.setCaption("Preço");
    EXPECT_EQ(t.g.modelo()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Preço");
    EXPECT_EQ(t.g.ColumnCaption(1), "Valor"); // the grid's own setting is not the view's
    c.setVisible(false);
    EXPECT_TRUE(t.g.Grid()->isColumnHidden(1));
    c.setLocked(false);
    EXPECT_FALSE(c.Locked());
    try {
        c.setAlignment(3);
        ADD_FAILURE() << "no error";
    } catch (const ErroGrade& e) {
        EXPECT_EQ(e.numero, 380);
    }
    EXPECT_EQ(c.Alignment(), 1);
    // setting the type locks the view's column again
    t.g.setDataType(1, 1);
    EXPECT_TRUE(c.Locked());

    // a width the user drags on the headers is the host's to refuse (the column gets its
    // width back); one the program sets is not asked about
    t.g.resize(400, 150);
    t.g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.g));
    QList<int> pedidas;
    int recusa = 0;
    QObject::connect(&t.g, &gGrid::ColResize, [&](int col, int& cancel) {
        pedidas << col;
        cancel = recusa;
    });
    t.g.setColumnWidth(0, 90);
    EXPECT_TRUE(pedidas.isEmpty());
    struct Arrasto { int coluna; int dx; int recusa; int largura; };
    for (const Arrasto a : {Arrasto{0, 30, 0, 120}, Arrasto{0, 30, 1, 120}, Arrasto{2, -20, 0, 80}}) {
        SCOPED_TRACE(QString("column %1 by %2, refused %3").arg(a.coluna).arg(a.dx).arg(a.recusa).toStdString());
        if (a.coluna == 2)
            t.g.setColumnWidth(2, 100);
        pedidas.clear();
        recusa = a.recusa;
        QHeaderView* h = t.g.Grid()->horizontalHeader();
        const QPoint borda(h->sectionViewportPosition(a.coluna) + h->sectionSize(a.coluna) - 1, h->height() / 2);
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, borda);
        QTest::mouseMove(h->viewport(), borda + QPoint(a.dx, 0));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, borda + QPoint(a.dx, 0));
        EXPECT_FALSE(pedidas.isEmpty());
        EXPECT_EQ(pedidas.count(a.coluna), pedidas.size());
        EXPECT_EQ(t.g.ColumnWidth(a.coluna), a.largura);
    }

    // a column object of a column that went away fails, it does not crash
    ColunaContida ultima = t.g.Columns(2);
    t.g.setCols(2);
    try {
        ultima.Alignment();
        ADD_FAILURE() << "no error";
    } catch (const ErroGrade& e) {
        EXPECT_EQ(e.numero, 9);
    }
}

TEST(gGridColumns, CentragemEOTipoDaColuna)
{
    // The column's type re-aligns it; a centring set after the type stands, through what
    // leaves the type alone.
    struct Caso { const char* nome; std::function<void(gGrid&)> passos; int esperado; };
    const QList<Caso> casos = {
        {"type then centre", [](gGrid& g) { g.setDataType(1, 1); g.Columns(1).setAlignment(2); }, 2},
        {"centre then Numeric type", [](gGrid& g) { g.Columns(1).setAlignment(2); g.setDataType(1, 1); }, 1},
        {"centre then Boolean type", [](gGrid& g) { g.Columns(1).setAlignment(2); g.setDataType(1, 5); }, 0},
        {"centre then mask, width, caption, lock",
         [](gGrid& g) {
             g.Columns(1).setAlignment(2);
             g.setMask(1, "#0");
             g.setColumnWidth(1, 40);
             g.setColumnCaption(1, "V");
             g.setLocked(1, true);
         },
         2},
        {"centre then rows read again", [](gGrid& g) { g.Columns(1).setAlignment(2); g.Refresh(); g.ReBind(); }, 2},
        {"centre then more columns", [](gGrid& g) { g.Columns(1).setAlignment(2); g.setCols(5); }, 2},
        {"centre then fewer columns", [](gGrid& g) { g.Columns(1).setAlignment(2); g.setCols(2); }, 2},
        {"centre then a lookup setting", [](gGrid& g) { g.Columns(1).setAlignment(2); g.setListFields(1, "X"); }, 1},
        {"centre, then the design read again", [](gGrid& g) {
             g.Columns(1).setAlignment(2);
             g.ReadProperties(g.WriteProperties());
         },
         1},
        {"left on a Numeric column", [](gGrid& g) { g.Columns(1).setAlignment(0); }, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        GradeTres t;
        c.passos(t.g);
        EXPECT_EQ(t.g.Columns(1).Alignment(), c.esperado);
        EXPECT_EQ(t.g.Alinhamento(1), c.esperado);
        if (t.g.Bound() && t.g.modelo()->rowCount() > 0) {
            EXPECT_EQ(t.pintada(1), c.esperado);
        }
        EXPECT_EQ(t.pintada(0), 0); // the neighbour is untouched
    }
}

// ---------------------------------------------------------------- txtCampo

namespace {

struct Descritor : DescritorCampo {
    std::optional<int> tipo, maxLength, largeChange, smallChange, browse, max, min, largura;
    std::optional<QString> campo, lista, mascara, tag, stuff, bound;
    QWidget* ctPri = nullptr;
    std::optional<int> DataType() const override { return tipo; }
    std::optional<QString> DataField() const override { return campo; }
    std::optional<QString> ListFields() const override { return lista; }
    std::optional<int> MaxLength() const override { return maxLength; }
    std::optional<QString> Mask() const override { return mascara; }
    std::optional<QString> Tag() const override { return tag; }
    std::optional<QString> StuffChar() const override { return stuff; }
    std::optional<QString> BoundColumn() const override { return bound; }
    std::optional<int> LargeChange() const override { return largeChange; }
    std::optional<int> SmallChange() const override { return smallChange; }
    std::optional<int> BrowseVisible() const override { return browse; }
    std::optional<int> Max() const override { return max; }
    std::optional<int> Min() const override { return min; }
    std::optional<int> Width() const override { return largura; }
    QWidget* CtPri() const override { return ctPri; }
};

// The column's settings that txtCampo may fill, as one line of text.
QString ajustes(gGrid& g, int c)
{
    return QStringList{QString::number(g.DataType(c)), g.DataField(c), g.FieldColumn(c), g.BoundColumn(c),
                       g.ListFields(c), g.Mask(c), g.colunas().coluna(c).ColumnTag, g.colunas().coluna(c).StuffChar,
                       QString::number(g.MaxLength(c)), QString::number(g.colunas().coluna(c).LargeChange),
                       QString::number(g.colunas().coluna(c).SmallChange), QString::number(g.Max(c)),
                       QString::number(g.Min(c)), QString::number(g.BrowseVisible(c)), g.Locked(c) ? "L" : "-",
                       g.ColumnCaption(c)}
        .join(u';');
}

} // namespace

TEST(txtCampo, CopiaOsAjustesDaColuna)
{
    // Column 1 starts as: type 0, field "ANTES", mask "@", tag "t", MaxLength 5, the
    // defaults of a new control otherwise.
    auto completo = [] {
        auto d = std::make_shared<Descritor>();
        d->tipo = 1; d->campo = "VALOR"; d->lista = ""; d->maxLength = 8; d->mascara = "#0.00"; d->tag = "T";
        d->stuff = "_"; d->bound = ""; d->largeChange = 20; d->smallChange = 2; d->browse = 0; d->max = 999;
        d->min = -9; d->largura = 90;
        return d;
    };
    struct Caso {
        const char* nome;
        std::function<std::shared_ptr<Descritor>()> objeto;
        QString esperado;
        int alinhamento;
    };
    const QList<Caso> casos = {
        {"every member", completo, "1;VALOR;VALOR;;;#0.00;T;_;8;20;2;999;-9;0;-;VALOR", 1},
        {"no DataType: field, caption and ellipsis only",
         [completo] { auto d = completo(); d->tipo.reset(); return d; },
         "0;VALOR;;;;@;t;;5;10;1;32767;0;2;-;VALOR", 0},
        {"action column (99): the same, the type kept",
         [completo] { auto d = completo(); d->tipo = 99; return d; },
         "99;VALOR;;;;@;t;;5;10;1;32767;0;2;-;VALOR", 0},
        {"only a type and a mask",
         [] { auto d = std::make_shared<Descritor>(); d->tipo = 3; d->mascara = "99"; return d; },
         "3;ANTES;;;;99;t;;5;10;1;32767;0;0;-;ANTES", 1},
        {"lookup settings: a list column, left-aligned",
         [completo] { auto d = completo(); d->lista = "NOME"; d->bound = "CODIGO"; return d; },
         "1;VALOR;VALOR;CODIGO;NOME;#0.00;T;_;8;20;2;999;-9;0;-;VALOR", 0},
        {"nothing (no object)", [] { return std::shared_ptr<Descritor>(); },
         "0;ANTES;;;;@;t;;5;10;1;32767;0;2;-;ANTES", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        gGrid g;
        g.ReadProperties({{"Cols", 3}, {"DataField1", "ANTES"}, {"Mask1", "@"}, {"Tag1", "t"}, {"MaxLength1", 5}});
        const auto objeto = c.objeto();
        g.settxtCampo(1, objeto);
        EXPECT_EQ(ajustes(g, 1).toStdString(), c.esperado.toStdString());
        EXPECT_EQ(g.txtCampo(1), objeto);
        EXPECT_EQ(g.Alinhamento(1), c.alinhamento);
        EXPECT_EQ(g.modelo()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), g.DataField(1));
        EXPECT_EQ(g.EditorIndex(1) != 0, g.colunas().coluna(1).lookup()) << "a lookup column gets its editor";
    }
}

TEST(txtCampo, LarguraTravaEColunaInvalida)
{
    gGrid g;
    g.ReadProperties({{"Cols", 2}});
    const int legenda = QFontMetrics(g.Grid()->font()).horizontalAdvance(QStringLiteral("UM_NOME_DE_CAMPO_LONGO")) + 6;
    struct Caso { const char* nome; std::optional<int> largura; int esperada; };
    const QList<Caso> casos = {
        {"object wider than its caption", legenda + 40, legenda + 40},
        {"caption wider than the object", 10, legenda},
        {"no width: the caption's", std::nullopt, legenda},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto d = std::make_shared<Descritor>();
        d->tipo = 0;
        d->campo = "UM_NOME_DE_CAMPO_LONGO";
        d->largura = c.largura;
        g.settxtCampo(0, d);
        EXPECT_EQ(g.ColumnWidth(0), c.esperada);
    }

    // the primary control's lock
    QWidget pai;
    gMask ct(&pai);
    ct.setLocked(true);
    auto d = std::make_shared<Descritor>();
    d->tipo = 0;
    d->ctPri = &ct;
    g.settxtCampo(1, d);
    EXPECT_TRUE(g.Locked(1));

    // a column outside the grid: error 9 and nothing stored
    for (int indice : {2, -2}) {
        try {
            g.settxtCampo(indice, d);
            ADD_FAILURE() << "no error for " << indice;
        } catch (const ErroGrade& e) {
            EXPECT_EQ(e.numero, 9);
        }
    }
    EXPECT_EQ(g.txtCampo(0)->CtPri(), nullptr);
}

TEST(txtCampo, OpcoesDoArrayDoControlePrincipal)
{
    // Option buttons named alike (any case) under one parent, indexes 0, 1 and 3; a
    // control of another name and one outside the indexes are not options.
    struct Botao { const char* nome; int indice; const char* texto; };
    struct Caso { const char* nome; QList<Botao> botoes; QString lista; int browse; };
    const QList<Caso> casos = {
        {"indexes 0, 1 and 3",
         {{"optTipo", 0, "Mensal"}, {"OPTTIPO", 1, "Diário"}, {"opttipo", 3, "Anual"}, {"optOutro", 2, "X"},
          {"optTipo", 401, "Y"}},
         "Mensal|Diário||Anual", 1},
        {"one option without a caption", {{"optTipo", 0, ""}}, "", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget pai;
        QList<QPushButton*> botoes;
        for (const Botao& b : c.botoes) {
            auto* w = new QPushButton(QString::fromUtf8(b.texto), &pai);
            w->setObjectName(QString::fromLatin1(b.nome));
            w->setProperty("Index", b.indice);
            botoes << w;
        }
        gGrid g;
        g.ReadProperties({{"Cols", 1}, {"BrowseVisible0", 0}});
        auto d = std::make_shared<Descritor>();
        d->tipo = 6;
        d->campo = "TIPO";
        d->lista = "ignorada";
        d->ctPri = botoes.first();
        g.settxtCampo(0, d);
        EXPECT_EQ(g.ListFields(0), c.lista);
        EXPECT_EQ(g.BrowseVisible(0), c.browse);
    }
}

TEST(gGridUnit, PonteiroEIconeDoMouseGuardadosNoProjeto)
{
    QPixmap icone(4, 4);
    icone.fill(Qt::red);
    struct Caso { const char* nome; int ponteiro; QPixmap icone; bool comChaves; };
    const QList<Caso> casos = {
        {"defaults: no keys", 0, QPixmap(), false},
        {"pointer and picture", 11, icone, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        gGrid g;
        g.setMousePointer(c.ponteiro);
        g.setMouseIcon(c.icone);
        const QVariantMap m = g.WriteProperties();
        EXPECT_EQ(m.contains("MousePointer"), c.comChaves);
        EXPECT_EQ(m.contains("MouseIcon"), c.comChaves);
        gGrid lido;
        lido.ReadProperties(m);
        EXPECT_EQ(lido.MousePointer(), c.ponteiro);
        EXPECT_EQ(lido.MouseIcon().isNull(), c.icone.isNull());
        if (!c.icone.isNull()) {
            EXPECT_EQ(lido.MouseIcon().size(), c.icone.size());
            EXPECT_EQ(lido.MouseIcon().toImage().pixelColor(1, 1), QColor(Qt::red));
        }
        EXPECT_EQ(lido.cursor().shape(), Qt::ArrowCursor); // applied to nothing
    }
}

// A design setting changed through its member is announced under the member's name; run
// state, values ignored and a field description are not.
TEST(gGridUnit, AjustesDoProjetoAvisamPeloNome)
{
    struct Caso { const char* nome; std::function<void(gGrid&)> faz; QStringList avisos; };
    const QList<Caso> casos = {
        {"a column's mask and tag", [](gGrid& g) { g.setMask(1, "99"); g.setColumnTag(-1, "t"); }, {"Mask", "ColumnTag"}},
        {"a column's width and caption", [](gGrid& g) { g.setColumnWidth(0, 80); g.setColumnCaption(0, "Id"); },
         {"ColumnWidth", "ColumnCaption"}},
        {"the lookup settings", [](gGrid& g) { g.setFieldColumn(1, "A"); g.setBoundColumn(1, "B"); g.setListFields(1, "C"); },
         {"FieldColumn", "BoundColumn", "ListFields"}},
        {"Cols 3, then 0 and -3 ignored", [](gGrid& g) { g.setCols(3); g.setCols(0); g.setCols(-3); }, {"Cols"}},
        {"Col 1, then Col = Cols ignored", [](gGrid& g) { g.setCol(1); g.setCol(g.Cols()); }, {"Col"}},
        {"the view's looks",
         [](gGrid& g) { g.setCaption("T"); g.setBackColor(Qt::yellow); g.setRowHeight(30); g.setColumnHeaders(false); },
         {"Caption", "BackColor", "RowHeight", "ColumnHeaders"}},
        {"disabled, then disabled again", [](gGrid& g) { g.setEnabled(false); g.setEnabled(false); }, {"Enabled"}},
        {"only the parent disabled", [](gGrid& g) { g.parentWidget()->setEnabled(false); }, {}},
        {"a design read, disabled and with a caption",
         [](gGrid& g) { g.ReadProperties({{"Cols", 3}, {"Enabled", false}, {"Caption", "T"}, {"Col", 2}}); }, {}},
        {"not design settings",
         [](gGrid& g) {
             g.setEstabStatus(2);
             g.setIndexFields("ID");
             g.setLeftCol(1);
             g.setSelStartCol(-1);
             g.setText("x");
             g.setDataChanged(false);
             g.settxtCampo(0, std::make_shared<DescritorCampo>());
         },
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget pai;
        auto* g = new gGrid(&pai);
        g->ReadProperties({{"Cols", 2}});
        QStringList avisos;
        QObject::connect(g, &gGrid::propriedadeAlterada, [&](const QString& n) { avisos << n; });
        c.faz(*g);
        EXPECT_EQ(avisos, c.avisos);
    }
}
