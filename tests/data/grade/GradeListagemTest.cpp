// The grid listing: its columns and header, and the printed document (PDF read back with
// pdftotext / pdfinfo).
#include "BaseGrade.h"
#include "DialogoImpressao.h"
#include "Globais.h"
#include "ImprimeFormAtivo.h"
#include "ListagemGrade.h"
#include "OrdemGrade.h"
#include "RelogioFixo.h"
#include "frmGauge.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTest>

namespace {

// The user picks rows on the row header: a click on the first, Ctrl+click on each next one.
void ClicaCabecalhoDasLinhas(QTableView& v, const QList<int>& linhas)
{
    // The click is aimed by pixel, so the row is scrolled into view before its position is read:
    // sectionViewportPosition depends on the scroll offset. The plain click starts a new selection
    // and the Ctrl clicks add to it in list order. The first row must not appear again later in
    // the list, because it would get a plain click and drop the earlier picks.
    QHeaderView* h = v.verticalHeader();
    for (int r : linhas) {
        v.scrollTo(v.model()->index(r, 0));
        const QPoint p(h->width() / 2, h->sectionViewportPosition(r) + h->sectionSize(r) / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, r == linhas.first() ? Qt::NoModifier : Qt::ControlModifier, p);
    }
}

// Blocks until the program ends, for at most 60 seconds, and returns only its standard output. The
// exit code is not examined: a program that cannot start yields an empty string, which paginasPdf
// turns into 0 and deitado into false.
QString Executa(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each case prints into a PDF inside its own temporary directory and judges the result through the
// external tools, so both pdftotext and pdfinfo must be on the path.
class GradeListagem : public BaseGrade
{
protected:
    void SetUp() override
    {
        BaseGrade::SetUp();
        // Set after the base set-up so that this value stands; expected texts such as "373,5" rely
        // on the decimal comma.
        modGeral::vgSepDecimal = QStringLiteral(",");
    }
    // The final "-" sends the text to standard output, where Executa picks it up, and -layout
    // keeps the columns of a row on one line.
    QString texto() { return Executa(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}); }
    int paginasPdf()
    {
        const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
        return re.match(Executa(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
    }
    // Compares the width and height that pdfinfo reports; a missing file or an unmatched line
    // gives 0 > 0, hence false.
    bool deitado()
    {
        const QRegularExpression re(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
        const auto m = re.match(Executa(QStringLiteral("pdfinfo"), {pdf}));
        return m.captured(1).toDouble() > m.captured(2).toDouble();
    }
    // The print command of the grid at a fixed instant, into the PDF file typed in the
    // print dialog.
    ResultadoListagem imprime(const QString& titulo = QStringLiteral("Clientes"), frmGauge* gauge = nullptr)
    {
        // The fixed clock is a local object, so it stays in force for the whole print call and
        // ends on return. The page headers therefore show 05/03/24 14:07:09.
        RelogioFixo relogio(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), true);
        return ImprimeListagem(grade, titulo, gauge);
    }

    // Declaration order matters here: pdf is built from dir, and impressao from pdf. The directory
    // is destroyed last of the three and takes the printed file with it.
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    // Every print dialog of the case prints to pdf.
    RespondeImpressao impressao{pdf};
};

// A listing with a single text column, so that tamanho alone decides the length of the header
// line.
QList<ColunaGrade> SoNome(int tamanho)
{
    return {{QStringLiteral("NOME"), QStringLiteral("Nome"), true, 0, TipoCampo::Texto, tamanho, 0}};
}

// A column takes its width plus one separating blank, so size 109 gives a header of 110
// characters, the longest one still upright, and size 110 gives 111 and turns the page. Both sides
// of the limit are tested.
TEST_F(GradeListagem, OrientacaoPeloTamanhoDoCabecalho)
{
    insereVarias(1);
    struct Caso { int tamanho; int cabecalho; QPageLayout::Orientation orientacao; };
    const Caso casos[] = {
        {109, 110, QPageLayout::Portrait},
        {110, 111, QPageLayout::Landscape},
        {0, 11, QPageLayout::Portrait},  // no defined size: 10 characters
    };
    for (const Caso& c : casos) {
        abre(QStringLiteral("SELECT * FROM CLIENTES"), SoNome(c.tamanho));
        const ListagemGrade l(grade);
        EXPECT_EQ(l.linhaCabecalho().size(), c.cabecalho) << c.tamanho;
        EXPECT_EQ(l.orientacao(), c.orientacao) << c.tamanho;
    }
}

TEST_F(GradeListagem, LargurasPorTipoENumerosNuncaCortados)
{
    insere({1, QStringLiteral("a"), 1.5, QStringLiteral("2024-03-05T14:07:09"), 1,
            QStringLiteral("memo\r\ncom mais de trinta caracteres aqui dentro"), 1, QVariant()});
    // The long number is in the second record, so the column width has to come from the data and
    // not from the first row alone.
    insere({2, QStringLiteral("b"), 123456789012.5, QVariant(), 0, QVariant(), 2, QVariant()});
    abre();
    grade.DefineVisivel(7, false);
    const ListagemGrade l(grade);
    ASSERT_EQ(l.colunas().size(), 7);
    // The third width, 14, is the length of "123456789012,5"; the same column is 10 wide when its
    // values are short. The memo text is capped at 30. Hiding column 7 leaves the seven widths
    // listed here.
    const int esperadas[] = {10, 40, 14, 19, 10, 30, 10};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(l.colunas()[i].largura, esperadas[i]) << i;
    rs.MoveFirst();
    rs.MoveNext();
    // linhaRegistro formats the record the recordset stands on, so the test moves rs before each
    // call while the widths stay those measured when l was built.
    const QString linha = l.linhaRegistro(rs);
    EXPECT_TRUE(linha.contains(QStringLiteral(" 123456789012,5 "))) << qPrintable(linha);
    rs.MoveFirst();
    const QString primeira = l.linhaRegistro(rs);
    // The carriage return and the line feed each become one blank, which keeps the record on one
    // printed line. With these two blanks the cut after 30 characters falls inside "caracteres",
    // and the separating blank follows.
    EXPECT_TRUE(primeira.contains(QStringLiteral("memo  com mais de trinta carac "))) << qPrintable(primeira);
    EXPECT_TRUE(primeira.startsWith(QStringLiteral("          1 a")));
}

TEST_F(GradeListagem, SinaisDeOrdemNoCabecalhoEColunasSelecionadas)
{
    insereVarias(3);
    abre();
    // The sort arrows are part of the grid titles, and the listing turns them into one character:
    // "-" for descending and "+" for ascending. "Valor+" has 6 characters, so 4 blanks precede it
    // in the column of 10.
    grade.DefineTitulo(1, QStringLiteral("Nome") + SetaDescendente);
    grade.DefineTitulo(2, QStringLiteral("Valor") + SetaAscendente);
    // With a column selection, only columns 1 to 2 are listed, although the grid shows more.
    grade.DefineSelecaoColunas(1, 2);
    const ListagemGrade l(grade);
    ASSERT_EQ(l.colunas().size(), 2);
    EXPECT_TRUE(l.linhaCabecalho().startsWith(QStringLiteral("Nome-")));
    // Valor is right-aligned in its column of 10.
    EXPECT_TRUE(l.linhaCabecalho().endsWith(QStringLiteral("    Valor+ "))) << qPrintable(l.linhaCabecalho());
}

TEST_F(GradeListagem, PdfComPaginasCabecalhosELinhaFinal)
{
    insereVarias(250);
    // The query and the column list are cut to the same three fields, which keeps the header short
    // enough for an upright page.
    abre(QStringLiteral("SELECT CODIGO, NOME, VALOR FROM CLIENTES ORDER BY CODIGO"), colunas().mid(0, 3));
    const ResultadoListagem r = imprime();
    ASSERT_TRUE(r.impresso);
    EXPECT_EQ(r.registros, 250);
    EXPECT_FALSE(deitado());
    const QString t = texto();
    EXPECT_GT(r.paginas, 1);
    EXPECT_EQ(paginasPdf(), r.paginas);
    // The line break in the searched text keeps "Página 1" from being satisfied by "Página 10".
    for (int p = 1; p <= r.paginas; ++p)
        EXPECT_TRUE(t.contains(QStringLiteral("Página %1\n").arg(p))) << p;
    EXPECT_EQ(t.count(QStringLiteral("Quelmar (CLIENTES)")), r.paginas);
    EXPECT_EQ(t.count(QStringLiteral("05/03/24 14:07:09")), r.paginas);
    // The text extractor does not keep runs of blanks exactly.
    QString plano = t;
    plano.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
    // Record 249 carries 249 x 1.5 = 373,5, so the line proves that code, name and value of one
    // record stay together.
    EXPECT_TRUE(plano.contains(QStringLiteral(" 249 Cliente 249 373,5\n")));
    EXPECT_TRUE(plano.contains(QStringLiteral(" Código Nome Valor\n")));
    EXPECT_TRUE(plano.trimmed().endsWith(QStringLiteral("* * * Listados 250 registros"))) << qPrintable(t.right(300));
    // Every row once, in order; every page but the last equally full; the page count is
    // what that capacity gives for the rows and the two closing lines.
    const QStringList paginas = t.split(u'\f', Qt::SkipEmptyParts);
    const QRegularExpression linha(QStringLiteral("Cliente (\\d+)"));
    QList<int> porPagina;
    int esperado = 1;
    for (const QString& pg : paginas) {
        if (!pg.contains(QStringLiteral("Página")))
            continue;
        int n = 0;
        for (auto it = linha.globalMatch(pg); it.hasNext();) {
            // The expected number runs on across the pages, so a lost, repeated or misplaced row
            // shows up at once; after 250 rows it stands at 251.
            EXPECT_EQ(it.next().captured(1).toInt(), esperado++);
            ++n;
        }
        porPagina << n;
    }
    EXPECT_EQ(esperado, 251);
    ASSERT_EQ(porPagina.size(), r.paginas);
    const int capacidade = porPagina.first();
    EXPECT_GT(capacidade, 40);
    for (int i = 0; i + 1 < porPagina.size(); ++i)
        EXPECT_EQ(porPagina[i], capacidade) << i;
    // Division rounded up: with a capacity of 60, for example, (252 + 59) / 60 gives 5 pages. The
    // two closing lines count like rows and can push the listing onto a further page.
    EXPECT_EQ(r.paginas, (250 + 2 + capacidade - 1) / capacidade);
}

TEST_F(GradeListagem, CabecalhoLargoSaiDeitado)
{
    insereVarias(5);
    // Through the whole print command: the orientation is set before the printer is chosen.
    struct Caso { int tamanho; bool deitado; };
    const Caso casos[] = {{109, false}, {110, true}, {120, true}};
    // Each round prints over the same PDF, so deitado reads the document of the current size.
    for (const Caso& c : casos) {
        abre(QStringLiteral("SELECT * FROM CLIENTES"), SoNome(c.tamanho));
        const ResultadoListagem r = ImprimeListagem(grade, QStringLiteral("Clientes"), nullptr);
        ASSERT_TRUE(r.impresso) << c.tamanho;
        EXPECT_EQ(deitado(), c.deitado) << c.tamanho;
        EXPECT_EQ(r.paginas, 1);
        EXPECT_EQ(r.registros, 5);
    }
}

TEST_F(GradeListagem, LinhasSelecionadasNaOrdemDaSelecao)
{
    insereVarias(12);
    abre(QStringLiteral("SELECT * FROM CLIENTES ORDER BY CODIGO"));
    grade.show();
    // The window has to be on screen before the clicks, since they use the real geometry of the
    // row header.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grade));
    ClicaCabecalhoDasLinhas(grade, {8, 1, 4});
    const ResultadoListagem r = imprime();
    EXPECT_EQ(r.registros, 3);
    const QString t = texto();
    // Row indexes 8, 1 and 4 hold clients 9, 2 and 5. The trailing blank stops "Cliente 2 " from
    // matching a longer number. A missing text gives -1, which breaks the rising order tested
    // next.
    const qsizetype a = t.indexOf(QStringLiteral("Cliente 9 ")), b = t.indexOf(QStringLiteral("Cliente 2 ")),
                    c = t.indexOf(QStringLiteral("Cliente 5 "));
    EXPECT_TRUE(a >= 0 && b > a && c > b) << qPrintable(t);
    EXPECT_FALSE(t.contains(QStringLiteral("Cliente 3 ")));
    EXPECT_TRUE(t.contains(QStringLiteral("Listados 3 registros")));
}

TEST_F(GradeListagem, CanceladaNaoDeixaDocumento)
{
    insereVarias(300);
    abre();
    // Cancel pressed on the progress window once it passes 10 %.
    struct Cancela : frmGauge {
        // The base method runs first so the window still updates, then the flag is raised. The
        // test uses >= because the progress may jump past exactly 10.
        void defineProgresso(int p) override
        {
            frmGauge::defineProgresso(p);
            if (p >= 10)
                vgQuerCancelar = true;
        }
    } gauge;
    const ResultadoListagem r = imprime(QStringLiteral("Clientes"), &gauge);
    EXPECT_TRUE(r.cancelado);
    EXPECT_FALSE(r.impresso);
    EXPECT_LT(r.registros, 300);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(GradeListagem, ImprimeFormAtivoDaJanelaDeCadastro)
{
    insereVarias(20);
    abre();
    rs.MoveFirst();
    // Leaves the recordset on record 6, so the later check of position 1 proves that printing
    // moved it.
    rs.Move(5);
    QList<int> situacoes;
    JanelaImpressao j;
    j.vgTipo = 1;
    j.vgTitulo = QStringLiteral("Clientes");
    j.janela = &grade;
    j.grade = &grade;
    // Collects every situation reported during printing; the first must be 5 and the last 1.
    j.aoMudarSituacao = [&](int s) { situacoes << s; };
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::Impresso);
    EXPECT_EQ(impressao.abertos, 1);
    EXPECT_TRUE(texto().contains(QStringLiteral("Listados 20 registros")));
    EXPECT_EQ(situacoes.first(), 5);
    EXPECT_EQ(situacoes.last(), 1);
    EXPECT_EQ(rs.AbsolutePosition(), 1);  // back on the first record

    // The printer dialog cancelled: nothing printed.
    QFile::remove(pdf);
    // The old PDF was removed just before, so its absence afterwards proves that the cancelled run
    // wrote none. The dialog count still rises to 2, as the dialog did open.
    impressao.responde({});
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::NadaImpresso);
    EXPECT_EQ(impressao.abertos, 2);
    EXPECT_FALSE(QFile::exists(pdf));
}

// The empty grid is noticed before the print dialog: the user gets one message and the dialog
// count stays 0.
TEST_F(GradeListagem, ImprimeFormAtivoSemRegistrosAvisa)
{
    abre();
    JanelaImpressao j;
    j.vgTipo = 5;
    j.grade = &grade;
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::NadaImpresso);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Não existem registros listados para impressão."));
    EXPECT_EQ(impressao.abertos, 0);
}

TEST_F(GradeListagem, ImprimeGraficoPerguntaAntes)
{
    QImage figura(400, 200, QImage::Format_RGB32);
    figura.fill(Qt::green);
    int copias = 0, impressoes = 0;
    JanelaImpressao j;
    j.vgTitulo = QStringLiteral("Harmônicas");
    j.copiaGrafico = [&] { ++copias; return figura; };
    j.imprimeGrafico = [&] { ++impressoes; };

    j.vgTipo = 12;
    // The question shows the title in capitals, accents included. A refusal comes before the chart
    // is copied, so both counters stay at 0.
    dialogos.responde(Dialogos::Nao);
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::Recusado);
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Imprimir o gráfico HARMÔNICAS?"));
    EXPECT_EQ(copias, 0);
    EXPECT_EQ(impressao.abertos, 0);

    dialogos.responde(Dialogos::Sim);
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::Impresso);
    EXPECT_EQ(copias, 1);
    EXPECT_TRUE(deitado());
    // Printing this kind also leaves the chart image on the clipboard, at its full size of 400 x
    // 200.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), figura.size());

    j.vgTipo = 3;
    // Two answers are queued for the two calls that follow; only the accepted one reaches
    // imprimeGrafico, hence a count of 1.
    dialogos.responde({Dialogos::Nao, Dialogos::Sim});
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::Recusado);
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::Impresso);
    EXPECT_EQ(impressoes, 1);

    // A vgTipo with nothing to print returns NadaImpresso, even though both chart callbacks are
    // set.
    j.vgTipo = 7;
    EXPECT_EQ(ImprimeFormAtivo(j), ResultadoImpressao::NadaImpresso);
}

} // namespace
