// Lookup lists over real Firebird and SQLite databases: the list source and the control.
#include "BancoLista.h"
#include "CaixaVisivel.h"
#include "FonteLista.h"
#include "ModFennick.h"
#include "PopupAberto.h"
#include "RegionalFixo.h"
#include "SetaDaBarra.h"
#include "frmCalend.h"
#include "gMask.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QList<QVariantList> Clientes()
{
    const QDateTime d(QDate(2024, 3, 5), QTime(0, 0));
    return {
        {1, QStringLiteral("Ana"), 1, d},
        {2, QStringLiteral("André"), 1, d.addDays(1)},
        {3, QStringLiteral("Beatriz"), 1, d.addDays(2)},
        {4, QStringLiteral("Bruna"), 1, d.addDays(3)},
        {5, QStringLiteral("Bruno"), 1, d.addDays(4)},
        {6, QStringLiteral("Carlos"), 1, d.addDays(5)},
        {7, QStringLiteral("João"), 1, d.addDays(6)},
        {8, QStringLiteral("Brenda"), 0, d.addDays(7)},   // inactive: outside the list's condition
        {9, QStringLiteral("50% Desconto"), 1, d.addDays(8)},
        {10, QStringLiteral("5_0 Lote"), 1, d.addDays(9)},
        {11, QStringLiteral("D'Ávila"), 1, d.addDays(10)},
    };
}

// The rows a list asks of its source, page by page, told by their first position; the
// rows themselves come from the source underneath.
class FonteContada : public FonteLista {
public:
    explicit FonteContada(std::shared_ptr<FonteLista> f) : f_(std::move(f)) {}
    QSet<int> paginasPedidas;
    QStringList campos() const override { return f_->campos(); }
    int tipoCampo(const QString& campo) const override { return f_->tipoCampo(campo); }
    void defineFiltro(const QString& sf, const QList<QPair<QString, QVariant>>& ig) override { f_->defineFiltro(sf, ig); }
    int contagem() override { return f_->contagem(); }
    QList<LinhaLista> linhas(int inicio, int quantas) override
    {
        paginasPedidas.insert(inicio);
        return f_->linhas(inicio, quantas);
    }
    std::optional<LinhaLista> linhaComValor(const QString& campo, const QVariant& valor) override
    {
        return f_->linhaComValor(campo, valor);
    }
    std::optional<LinhaLista> primeiraComPrefixo(const QString& campo, const QString& prefixo) override
    {
        return f_->primeiraComPrefixo(campo, prefixo);
    }
    void recarrega() override { f_->recarrega(); }
    void preparaPosicoes() override { f_->preparaPosicoes(); }
    int posicaoDe(const LinhaLista& linha, const LinhaLista* dica, int posDica) override
    {
        return f_->posicaoDe(linha, dica, posDica);
    }

private:
    std::shared_ptr<FonteLista> f_;
};

class FennickListaBanco : public ::testing::TestWithParam<BancoLista::Tipo> {
protected:
    void SetUp() override
    {
        banco = std::make_unique<BancoLista>(GetParam());
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        ASSERT_TRUE(banco->criaClientes(Clientes())) << banco->erro().toStdString();
        fonte = std::make_shared<FonteListaSql>(banco->db(),
            QStringLiteral("SELECT CODIGO, NOME, DATA FROM CLIENTES WHERE ATIVO = ?"), QVariantList{1}, QStringLiteral("NOME"));
        ASSERT_TRUE(fonte->valida()) << fonte->ultimoErro().toStdString();
    }
    RegionalFixo regional{true, QStringLiteral(",")};
    std::unique_ptr<BancoLista> banco;
    std::shared_ptr<FonteListaSql> fonte;
};

TEST_P(FennickListaBanco, BuscaGuardaACondicaoDaListaEUsaOLimiteDoDialeto)
{
    EXPECT_EQ(fonte->contagem(), 10);
    const QString sql = fonte->sqlBusca(QStringLiteral("T.NOME = ?"), 1);
    EXPECT_FALSE(sql.contains(QLatin1String("TOP ")));
    EXPECT_TRUE(sql.contains(QLatin1String("WHERE ATIVO = ?")));
    EXPECT_TRUE(GetParam() == BancoLista::Firebird ? sql.startsWith(QLatin1String("SELECT FIRST 1 "))
                                                   : sql.endsWith(QLatin1String("LIMIT 1")));
    // the first row in the list's order; the inactive "Brenda" is never found
    auto l = fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("Br"));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("NOME")).toString(), QStringLiteral("Bruna"));
    EXPECT_FALSE(fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("Bre")).has_value());
    // typed text is a value: wildcards and quotes match only themselves
    l = fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("5%"));
    EXPECT_FALSE(l.has_value());
    l = fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("50%"));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("CODIGO")).toInt(), 9);
    l = fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("5_"));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("CODIGO")).toInt(), 10);
    l = fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("D'"));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("NOME")).toString(), QStringLiteral("D'Ávila"));
    // accented text survives the WIN1252 connection
    l = fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("Jo"));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("NOME")).toString(), QStringLiteral("João"));
    // a number or a date is looked for as the value typed: "1" is 1, never 10 or 11 (which
    // come first in the list's order)
    l = fonte->primeiraComPrefixo(QStringLiteral("CODIGO"), QStringLiteral("1"));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("CODIGO")).toInt(), 1);
    EXPECT_FALSE(fonte->primeiraComPrefixo(QStringLiteral("CODIGO"), QStringLiteral("8")).has_value());
    if (GetParam() == BancoLista::Firebird) {
        // (an SQLite column holds its dates as text: they are searched as text)
        l = fonte->primeiraComPrefixo(QStringLiteral("DATA"), QStringLiteral("07/03/2024"));
        ASSERT_TRUE(l.has_value());
        EXPECT_EQ(l->value(QStringLiteral("CODIGO")).toInt(), 3);
        EXPECT_FALSE(fonte->primeiraComPrefixo(QStringLiteral("DATA"), QStringLiteral("07/03")).has_value());
    }
    // a column the query does not return never reaches the SQL
    EXPECT_FALSE(fonte->primeiraComPrefixo(QStringLiteral("NOME; DROP TABLE CLIENTES"), QStringLiteral("A")).has_value());
    EXPECT_EQ(fonte->contagem(), 10);
}

TEST_P(FennickListaBanco, PosicionaPorValorInteiroEData)
{
    auto l = fonte->linhaComValor(QStringLiteral("codigo"), 7);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("NOME")).toString(), QStringLiteral("João"));
    EXPECT_FALSE(fonte->linhaComValor(QStringLiteral("CODIGO"), 8).has_value()); // outside the condition
    l = fonte->linhaComValor(QStringLiteral("DATA"), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->value(QStringLiteral("CODIGO")).toInt(), 3);
}

TEST_P(FennickListaBanco, FiltrosDoHospedeiroComValoresLigados)
{
    bool ok = false;
    auto filtro = fonte->compilaFiltro(QStringLiteral("[CODIGO] = '4' and NOME = 'Bruna'"), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(filtro.size(), 2);
    fonte->defineFiltro(QString(), filtro);
    EXPECT_EQ(fonte->contagem(), 1);
    // a quoted text keeps its doubled apostrophe as one
    fonte->defineFiltro(QString(), fonte->compilaFiltro(QStringLiteral("NOME = 'D''Ávila'"), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(fonte->contagem(), 1);
    fonte->compilaFiltro(QStringLiteral("SEMCAMPO = 1"), &ok);
    EXPECT_FALSE(ok);
    fonte->defineFiltro(QStringLiteral("CODIGO > 5"), {});
    EXPECT_EQ(fonte->contagem(), 5);
    EXPECT_FALSE(fonte->primeiraComPrefixo(QStringLiteral("NOME"), QStringLiteral("A")).has_value());
    fonte->defineFiltro(QString(), {});
    const auto linhas = fonte->linhas(2, 3);
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas.at(0).value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
}

// A window with the lookup control and a box after it.
struct JanelaLista {
    QWidget w;
    gMask* m;
    explicit JanelaLista(std::shared_ptr<FonteLista> fonte)
    {
        auto* l = new QVBoxLayout(&w);
        m = new gMask(&w);
        l->addWidget(m);
        l->addWidget(new QWidget(&w));
        m->setBoundColumn(QStringLiteral("CODIGO"));
        m->setRecordSource(fonte);
        m->setListFields(QStringLiteral("NOME|CODIGO"));
        w.resize(300, 120);
        w.show();
        QApplication::setActiveWindow(&w);
        (void)QTest::qWaitForWindowExposed(&w);
        m->setFocus();
    }
    QWidget* caixa() { return CaixaVisivel(m); }
    QString nome() const { return m->Text().section(modFennick::SepLista(), 0, 0); }
};

TEST_P(FennickListaBanco, BuscaIncrementalNoControle)
{
    JanelaLista j(fonte);
    ASSERT_TRUE(j.m->ComLstExt());
    EXPECT_EQ(j.m->BrowseVisible(), 1);
    int mudancas = 0;
    QObject::connect(j.m, &gMask::Change, [&] { ++mudancas; });
    QTest::keyClicks(j.caixa(), QStringLiteral("Br"));
    EXPECT_EQ(j.nome(), QStringLiteral("Bruna"));
    EXPECT_EQ(j.m->ListBoxSearch, QStringLiteral("Br"));
    EXPECT_EQ(j.m->Value().toInt(), 4);
    EXPECT_EQ(j.m->SelLength(), 2);
    // a rejected letter is dropped; the choice and the search text stay
    const int antes = mudancas;
    QTest::keyClicks(j.caixa(), QStringLiteral("e"));
    EXPECT_EQ(j.m->ListBoxSearch, QStringLiteral("Br"));
    EXPECT_EQ(j.nome(), QStringLiteral("Bruna"));
    EXPECT_EQ(j.m->Value().toInt(), 4);
    EXPECT_EQ(mudancas, antes);
    QTest::keyClicks(j.caixa(), QStringLiteral("uno"));
    EXPECT_EQ(j.nome(), QStringLiteral("Bruno"));
    EXPECT_EQ(j.m->Value().toInt(), 5);
    // Up and Down move through the list in its order
    QTest::keyClick(j.caixa(), Qt::Key_Down);
    EXPECT_EQ(j.nome(), QStringLiteral("Carlos"));
    EXPECT_TRUE(j.m->ListBoxSearch.isEmpty());
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    EXPECT_EQ(j.nome(), QStringLiteral("Bruna"));
    // first letter with no row: empty search text
    QTest::keyClicks(j.caixa(), QStringLiteral("Q"));
    EXPECT_TRUE(j.m->ListBoxSearch.isEmpty());
    EXPECT_EQ(j.nome(), QStringLiteral("Bruna"));
    // Delete clears the choice
    QTest::keyClick(j.caixa(), Qt::Key_Delete);
    EXPECT_TRUE(j.m->Text().isEmpty());
    EXPECT_FALSE(j.m->gValueAtual.isValid());
}

TEST_P(FennickListaBanco, ValorPosicionaEPopupEscolhe)
{
    JanelaLista j(fonte);
    j.m->setValue(7);
    EXPECT_EQ(j.nome(), QStringLiteral("João"));
    EXPECT_EQ(j.m->Value().toInt(), 7);
    int abre = 0, fecha = 0, filtro = 0;
    QObject::connect(j.m, &gMask::DropDown, [&](bool& s) { s ? ++abre : ++fecha; });
    QObject::connect(j.m, &gMask::SetFilter, [&] { ++filtro; });
    j.m->PressionaBotao();
    frmCalend* pop = PopupAberto();
    ASSERT_TRUE(pop && pop->isVisible());
    EXPECT_EQ(abre, 1);
    EXPECT_EQ(filtro, 1);
    EXPECT_EQ(pop->grdCount, 10);
    const int linha = QFontMetrics(pop->font()).height() + 1;
    EXPECT_EQ(pop->height(), linha * 8 + 2); // ten rows open eight high
    QTableView* g = pop->grade();
    const QModelIndexList sel = g->selectionModel()->selectedRows();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(g->model()->index(sel.first().row(), 0).data().toString(), QStringLiteral("João")); // on the value
    // NOME, a VARCHAR(60), opens 50 "m"s wide (the engine's defined size; SQLite tells none)
    const int larguraNome = g->columnWidth(0);
    if (GetParam() == BancoLista::Firebird) {
        EXPECT_EQ(larguraNome, 50 * QFontMetrics(pop->font()).horizontalAdvance(QLatin1Char('m')) + 2);
    }
    // a press on a column's border drags the border and chooses nothing (a border past the
    // grid is taken at its edge, less the vertical bar's 15 pixels)
    const QRect r = g->visualRect(g->model()->index(0, 0));
    const QPoint borda(std::min(g->columnViewportPosition(0) + larguraNome, g->width() - 15) - 3, r.center().y());
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, borda);
    QMouseEvent arrasta(QEvent::MouseMove, QPointF(borda + QPoint(20, 0)),
                        g->viewport()->mapToGlobal(QPointF(borda + QPoint(20, 0))), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &arrasta);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, borda + QPoint(20, 0));
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(g->columnWidth(0), larguraNome + 20);
    EXPECT_EQ(j.m->Value().toInt(), 7);
    // a click on a row picks it and closes the list with one close event
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(g->viewport()->width() / 3, r.center().y()));
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(j.nome(), QStringLiteral("50% Desconto"));
    EXPECT_EQ(j.m->Value().toInt(), 9);
    EXPECT_EQ(fecha, 1);

    // a condition set while the list is open applies at once
    j.m->PressionaBotao();
    ASSERT_TRUE(pop->isVisible());
    j.m->setSelectFilter(QStringLiteral("CODIGO <= 3"));
    EXPECT_EQ(g->model()->rowCount(), 3);
    QTest::keyClick(g, Qt::Key_Escape);
    // few rows open as many rows high; none open nothing
    j.m->PressionaBotao();
    ASSERT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->height(), linha * 3 + 2);
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(pop->isVisible());
    fonte->defineFiltro(QStringLiteral("CODIGO > 100"), {});
    j.m->PressionaBotao();
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(abre, 3);
    EXPECT_EQ(fecha, 3);
}

TEST_P(FennickListaBanco, LetrasNaGradeDoPopup)
{
    JanelaLista j(fonte);
    j.m->PressionaBotao();
    frmCalend* pop = PopupAberto();
    ASSERT_TRUE(pop && pop->isVisible());
    QTableView* g = pop->grade();
    EXPECT_TRUE(g->hasFocus());
    QTest::keyClicks(g, QStringLiteral("Ca"));
    EXPECT_EQ(j.m->ListBoxSearch, QStringLiteral("Ca"));
    EXPECT_EQ(g->model()->index(g->selectionModel()->selectedRows().first().row(), 0).data().toString(), QStringLiteral("Carlos"));
    // scrolling the list by hand ends the search; the row found stays chosen
    QScrollBar* barra = g->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return barra->isVisible(); }, 5000)) << barra->maximum();
    QTest::mouseClick(barra, Qt::LeftButton, {}, SetaDaBarra(barra, QStyle::SC_ScrollBarSubLine));
    EXPECT_TRUE(j.m->ListBoxSearch.isEmpty());
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_FALSE(pop->isVisible());
    EXPECT_EQ(j.nome(), QStringLiteral("Carlos"));
    EXPECT_EQ(j.m->Value().toInt(), 6);
}

TEST_P(FennickListaBanco, ColunaDesconhecidaDeixaOModoDeLista)
{
    QWidget w;
    auto* m = new gMask(&w);
    m->setBoundColumn(QStringLiteral("CODIGO"));
    m->setRecordSource(fonte);
    m->setListFields(QStringLiteral("NOME|SENHA"));
    EXPECT_FALSE(m->ComLstExt());
    EXPECT_TRUE(m->Text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Bancos, FennickListaBanco, ::testing::Values(BancoLista::Firebird, BancoLista::Sqlite),
                         [](const auto& i) { return i.param == BancoLista::Firebird ? std::string("Firebird") : std::string("Sqlite"); });

} // namespace

namespace {

TEST_P(FennickListaBanco, GradeLeSoAsPaginasPrecisas)
{
    // 1,000 more rows, with runs of equal names and a few without a name, so a value deep
    // in the list must be found
    QList<QVariantList> mais;
    for (int i = 0; i < 1000; ++i)
        mais.append({100 + i, i % 400 == 1 ? QVariant() : QVariant(QStringLiteral("Lote %1").arg(i / 4, 3, 10, QLatin1Char('0'))),
                     1, QVariant()});
    ASSERT_TRUE(banco->insereClientes(mais)) << banco->erro().toStdString();
    fonte->recarrega();
    auto contada = std::make_shared<FonteContada>(fonte);
    ModeloLista modelo;
    modelo.define(contada, {QStringLiteral("NOME"), QStringLiteral("CODIGO")});
    EXPECT_EQ(modelo.rowCount(), 1010);
    {
        // page by page every row comes once, the rows without a name first
        ModeloLista todas;
        todas.define(fonte, {QStringLiteral("NOME"), QStringLiteral("CODIGO")});
        QSet<int> codigos;
        for (int i = 0; i < todas.rowCount(); ++i) {
            const QVariant codigo = todas.linha(i).value(QStringLiteral("CODIGO"));
            if (codigo.isValid())
                codigos.insert(codigo.toInt());
        }
        EXPECT_EQ(codigos.size(), 1010);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(todas.linha(i).value(QStringLiteral("NOME")).isNull()) << i;
        EXPECT_FALSE(todas.linha(3).value(QStringLiteral("NOME")).isNull());
    }
    const int p = modelo.linhaComValor(QStringLiteral("CODIGO"), 1098); // "Lote 249", among four equal names
    ASSERT_GE(p, 0);
    EXPECT_EQ(modelo.linha(p).value(QStringLiteral("CODIGO")).toInt(), 1098);
    EXPECT_EQ(modelo.index(p, 0).data().toString(), QStringLiteral("Lote 249"));
    EXPECT_LE(contada->paginasPedidas.size(), 2) << contada->paginasPedidas.size();
    const int q = modelo.linhaComPrefixo(QStringLiteral("NOME"), QStringLiteral("Lote 12"));
    ASSERT_GE(q, 0);
    EXPECT_EQ(modelo.index(q, 0).data().toString(), QStringLiteral("Lote 120"));
    EXPECT_EQ(modelo.index(q - 1, 0).data().toString(), QStringLiteral("Lote 119"));
    // later searches count from the last row found, forwards and backwards
    struct Caso { const char* prefixo; const char* nome; };
    for (const Caso& c : {Caso{"Lote 2", "Lote 200"}, Caso{"Lote 05", "Lote 050"}, Caso{"Lote 0", "Lote 000"},
                          Caso{"Lote 249", "Lote 249"}, Caso{"Bru", "Bruna"}}) {
        const int r = modelo.linhaComPrefixo(QStringLiteral("NOME"), QString::fromUtf8(c.prefixo));
        ASSERT_GE(r, 0) << c.prefixo;
        EXPECT_EQ(modelo.index(r, 0).data().toString(), QString::fromUtf8(c.nome)) << c.prefixo;
        if (r > 0) {
            EXPECT_LT(modelo.index(r - 1, 0).data().toString(), QString::fromUtf8(c.prefixo)) << c.prefixo;
        }
        // a list just opened, with no row found before, puts it at the same place
        ModeloLista novo;
        novo.define(fonte, {QStringLiteral("NOME"), QStringLiteral("CODIGO")});
        EXPECT_EQ(novo.linhaComPrefixo(QStringLiteral("NOME"), QString::fromUtf8(c.prefixo)), r) << c.prefixo;
    }
}

} // namespace
