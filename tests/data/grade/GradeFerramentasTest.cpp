// Export, totals, hiding columns and the pop-up menu on a grid over a real recordset.
#include "BaseGrade.h"
#include "CasaTemporaria.h"
#include "Cp1252.h"
#include "DialogoArquivo.h"
#include "FerramentasGrade.h"
#include "Globais.h"
#include "VigiaGauge.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>

namespace {

class GradeFerramentas : public BaseGrade
{
protected:
    void SetUp() override
    {
        BaseGrade::SetUp();
        // Fixes the decimal mark for the whole group, so the totals expected below, such as
        // 1.234,50, do not depend on what ran before.
        modGeral::vgSepDecimal = QStringLiteral(",");
    }
    QByteArray le(const QString& arquivo)
    {
        QFile f(arquivo);
        // A file that cannot be opened reads as empty, so a missing file shows up as a failed size
        // or line count in the caller.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Cancels once it has been asked after a given number of rows.
class CancelaApos : public Progresso
{
public:
    explicit CancelaApos(int linhas) : linhas_(linhas) {}
    void defineProgresso(int p) override { percentuais << p; }
    // Counts the questions, not the rows: with 80, the first 80 answers are false and the 81st is
    // true. The method is const in the interface, hence the mutable counter.
    bool cancelado() const override { return ++perguntas_ > linhas_; }
    QList<int> percentuais;

private:
    int linhas_;
    mutable int perguntas_ = 0;
};

TEST_F(GradeFerramentas, ExportacaoArquivoDeReferencia)
{
    // The export turns CR and LF into one space each and cuts the text at 30 characters, so this
    // value ends right after "com mais ", its last space included.
    const QString obs = QStringLiteral("linha um\r\nlinha dois com mais de trinta caracteres no total");
    insere({1, QStringLiteral("Ana \"Bia\""), 12.5, QStringLiteral("2024-03-05T14:07:09"), 1, obs, 7, QVariant()});
    // Nulls are written as empty quotes, but a 0 in ATIVO is written as "Não", unlike the grid's
    // display format, which leaves false blank.
    insere({2, QVariant(), QVariant(), QVariant(), 0, QVariant(), QVariant(), QVariant()});
    insere({3, QStringLiteral("Çé, ok"), -0.25, QStringLiteral("2024-12-31T23:59:59"), 1, QStringLiteral("x"), 1,
            QVariant()});
    abre();
    grade.DefineVisivel(6, false);        // PEQUENO hidden
    // The selection covers column 1 alone, yet the export runs from there to the last column.
    // CODIGO is left out for being before it and PEQUENO for being hidden, which leaves six
    // columns.
    grade.DefineSelecaoColunas(1, 1);     // from NOME on
    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    const ResultadoExportacao r = GravaTxt(grade, saida, nullptr);
    EXPECT_EQ(r.gravados, 3);
    EXPECT_FALSE(r.cancelado);
    // Quotes inside a value are doubled, the title "Data/Hora" loses its slash, and numbers are
    // written with a point although the decimal mark is set to a comma.
    const QString esperado =
        QStringLiteral("\"Nome\",\"Valor\",\"DataHora\",\"Ativo\",\"Observação\",\"Foto\"\r\n")
        + QStringLiteral("\"Ana \"\"Bia\"\"\",\"12.5\",\"05/03/2024 14:07:09\",\"Sim\",\"")
        + QStringLiteral("linha um  linha dois com mais ") + QStringLiteral("\",\"\"\r\n")
        + QStringLiteral("\"\",\"\",\"\",\"Não\",\"\",\"\"\r\n")
        + QStringLiteral("\"Çé, ok\",\"-0.25\",\"31/12/2024 23:59:59\",\"Sim\",\"x\",\"\"\r\n");
    // Compared as bytes in code page 1252, where accented letters such as Ç take one byte, so a
    // file written in UTF-8 would fail here.
    EXPECT_EQ(saida.data(), ParaCp1252(esperado));
}

TEST_F(GradeFerramentas, ExportacaoSemSelecaoComecaNaPrimeiraColuna)
{
    insereVarias(2);
    abre();
    const QList<int> todas = ColunasExportadas(grade);
    EXPECT_EQ(todas, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The end of the selection does not limit the export: starting at 2 with column 5 hidden gives
    // 2, 3, 4, 6 and 7.
    grade.DefineSelecaoColunas(2, 3);
    grade.DefineVisivel(5, false);
    EXPECT_EQ(ColunasExportadas(grade), (QList<int>{2, 3, 4, 6, 7}));
}

TEST_F(GradeFerramentas, CancelarDepoisDeOitentaLinhasDeixaArquivoParcial)
{
    insereVarias(150);
    abre();
    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    CancelaApos progresso(80);
    const ResultadoExportacao r = GravaTxt(grade, saida, &progresso);
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.gravados, 80);
    // One line for the header and 80 for the rows written before the cancel.
    EXPECT_EQ(saida.data().count("\r\n"), 81);
    // The step at 50 percent is 75 of the 150 rows; the next one would come at row 150, which the
    // cancel at 80 prevents.
    EXPECT_EQ(progresso.percentuais, QList<int>{50});
}

TEST_F(GradeFerramentas, ExportaTxtCompletoCanceladoERecusado)
{
    insereVarias(150);
    abre();
    rs.MoveFirst();
    // Puts the window on its tenth row, away from both ends, so that an export that left the
    // recordset moved would change the bookmark compared further down.
    rs.Move(9);
    const Recordset::Bookmark antes = rs.bookmark();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("clientes.txt"));
    QList<int> progresso;
    // The gauge appears while ExportaTxt is running, so the test can reach its progress bar just
    // through this callback.
    auto vigia = std::make_unique<VigiaGauge>([&](frmGauge& g) {
        QObject::connect(g.panGauge, &QProgressBar::valueChanged, [&](int v) { progresso << v; });
    });
    QString vgNomeTxt;
    // The file is chosen in the save dialog each time.
    const auto exporta = [&](const QString& titulo = {}) {
        ResultadoExportacao feita;
        // ExportaTxt blocks while its dialog is open, so it runs as an action inside the helper
        // that answers the dialog, and its result comes out through the captured variable.
        const RespostaArquivo escolha = RespondeArquivo(dir.path(), QStringLiteral("clientes.txt"),
                                                        [&] { feita = ExportaTxt(grade, vgNomeTxt, &grade, titulo); });
        EXPECT_TRUE(escolha.aberto);
        EXPECT_EQ(escolha.modo, QFileDialog::AcceptSave);
        EXPECT_TRUE(escolha.fechou) << escolha.aviso.toStdString();
        return feita;
    };

    ResultadoExportacao r = exporta(QStringLiteral("Clientes"));
    EXPECT_EQ(r.gravados, 150);
    // Two steps for 150 rows, at row 75 and at row 150.
    EXPECT_EQ(progresso, (QList<int>{50, 100}));
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Operação concluída\n\nRegistros Gravados: 150"));
    EXPECT_EQ(dialogos.mostradas()[0].titulo, QStringLiteral("Exportar Arquivo TXT"));
    EXPECT_EQ(vgNomeTxt, arquivo);
    EXPECT_EQ(le(arquivo).count("\r\n"), 151);
    EXPECT_EQ(rs.bookmark(), antes);  // the window's current row stays
    EXPECT_TRUE(grade.isEnabled());

    // Overwriting asked and refused: the file stays as it was.
    dialogos.limpa();
    // Cuts the finished file to 10 bytes, so that any rewriting after the refusal would show in
    // its size.
    QFile::resize(arquivo, 10);
    dialogos.responde(Dialogos::Nao);
    exporta();
    EXPECT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Arquivo já existente. Sobrescrever?"));
    EXPECT_EQ(le(arquivo).size(), 10);

    // Cancelled from the gauge at its first step: a partial file and the cancel message.
    dialogos.limpa();
    // This answers the overwrite question, which is shown again because the file still exists; the
    // cancel message is then the second box.
    dialogos.responde(Dialogos::Sim);
    vigia = std::make_unique<VigiaGauge>([](frmGauge& g) {
        // The click comes from inside the progress signal, at the first step: 75 of 150 rows are
        // written, and with the header the file has 76 lines.
        QObject::connect(g.panGauge, &QProgressBar::valueChanged, [&g](int) { g.BotCancela->click(); });
    });
    r = exporta();
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(le(arquivo).count("\r\n"), 1 + r.gravados);
    ASSERT_EQ(dialogos.mostradas().size(), 2);
    EXPECT_TRUE(dialogos.mostradas()[1].texto.startsWith(QStringLiteral("Operação cancelada")));
    EXPECT_TRUE(dialogos.mostradas()[1].texto.endsWith(QStringLiteral("Registros Gravados: 75")));
}

TEST_F(GradeFerramentas, ExportaTxtArquivoQueNaoPodeSerCriado)
{
    insereVarias(3);
    abre();
    // A whole path typed in the save dialog, in a folder that does not exist.
    QTemporaryDir dir;
    const QString arquivo = QStringLiteral("/nao/existe/pasta/x.txt");
    QString vgNomeTxt = QStringLiteral("antigo.txt");
    ResultadoExportacao r;
    const RespostaArquivo escolha = RespondeArquivo(dir.path(), arquivo, [&] { r = ExportaTxt(grade, vgNomeTxt, &grade); });
    ASSERT_TRUE(escolha.aberto);
    EXPECT_TRUE(escolha.fechou) << escolha.aviso.toStdString();
    EXPECT_TRUE(r.falhou);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Ocorreu um erro ao criar arquivo \"") + arquivo + u'"');
    EXPECT_EQ(dialogos.mostradas()[0].icone, Dialogos::Critico);
    // The name remembered by the caller changes when a file is really created, so after a failure
    // the next export still starts from the old one.
    EXPECT_EQ(vgNomeTxt, QStringLiteral("antigo.txt"));
}

TEST_F(GradeFerramentas, ExportaTxtSemRegistrosNaoPerguntaNada)
{
    // With an empty table the export returns before opening the save dialog, so there is neither a
    // file to choose nor a message.
    abre();
    QString vgNomeTxt;
    const RespostaArquivo escolha = RespondeArquivo(QString(), QString(), [&] { ExportaTxt(grade, vgNomeTxt, &grade); });
    EXPECT_FALSE(escolha.aberto);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
}

TEST_F(GradeFerramentas, TotalizaSoColunasNumericas)
{
    // The expected totals come from these three rows, with nulls skipped: VALOR 1000.25 + 234.25 =
    // 1234.50, PEQUENO 3 + 4 = 7 and CODIGO 1 + 2 + 3 = 6.
    insere({1, QStringLiteral("a"), 1000.25, QVariant(), 1, QVariant(), 3, QByteArray("\x01\x02", 2)});
    insere({2, QStringLiteral("b"), QVariant(), QVariant(), 0, QVariant(), 4, QVariant()});
    insere({3, QStringLiteral("c"), 234.25, QVariant(), 1, QVariant(), QVariant(), QVariant()});
    abre();
    struct Caso { int inicio, fim; QString texto; };
    // A total needs exactly one selected column: a range such as 2 to 3 gets the same message as
    // no selection. The message names the field, CODIGO, not the title "Código", and shows two
    // decimals even for integers.
    const Caso casos[] = {
        {-1, -1, QStringLiteral("Não existe coluna selecionada")},
        {2, 3, QStringLiteral("Não existe coluna selecionada")},
        {1, 1, QStringLiteral("Este campo não pode ser totalizado.")},
        {7, 7, QStringLiteral("Este campo não pode ser totalizado.")},  // binary
        {2, 2, QStringLiteral("Total de VALOR:\n\n1.234,50")},
        {6, 6, QStringLiteral("Total de PEQUENO:\n\n7,00")},  // small integers count too
        {0, 0, QStringLiteral("Total de CODIGO:\n\n6,00")},
    };
    for (const Caso& c : casos) {
        // Cleared on each turn, so that the size of 1 checked below counts this case's box alone.
        dialogos.limpa();
        grade.DefineSelecaoColunas(c.inicio, c.fim);
        TotalizaColuna(grade, &grade);
        ASSERT_EQ(dialogos.mostradas().size(), 1) << c.inicio;
        EXPECT_EQ(dialogos.mostradas()[0].texto, c.texto) << c.inicio;
    }
}

TEST_F(GradeFerramentas, TotalDeNulosEDeJanelaFiltrada)
{
    insere({1, QStringLiteral("a"), QVariant(), QVariant(), 1, QVariant(), 10, QVariant()});
    insere({2, QStringLiteral("b"), QVariant(), QVariant(), 0, QVariant(), 20, QVariant()});
    insere({3, QStringLiteral("c"), QVariant(), QVariant(), 1, QVariant(), 30, QVariant()});
    abre();
    grade.DefineSelecaoColunas(2, 2);
    TotalizaColuna(grade, &grade);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    // A column with nothing but nulls adds up to zero and is still reported, not refused.
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Total de VALOR:\n\n0,00"));

    // The filter leaves the rows with 10 and 30, so the total of PEQUENO is 40 and not the 60 of
    // the whole table. The grid is bound again afterwards to follow the filtered rows.
    rs.Filter(Recordset::Criterio(QStringLiteral("ATIVO"), Recordset::Operador::Igual, 1));
    grade.Religa();
    EXPECT_TRUE(TemFiltro(grade));
    grade.DefineSelecaoColunas(6, 6);
    const ResultadoTotal r = TotalizaColuna(grade, &grade);
    EXPECT_DOUBLE_EQ(r.total, 40.0);
    rs.Filter({});
    // Removing the filter from the recordset is enough for this answer to change; the grid has not
    // been bound again in between.
    EXPECT_FALSE(TemFiltro(grade));
}

TEST_F(GradeFerramentas, TotalCanceladoNaoMostraNada)
{
    insereVarias(200);
    abre();
    grade.DefineSelecaoColunas(2, 2);
    VigiaGauge vigia([](frmGauge& g) {
        // Sets the flag directly instead of clicking the button as the export test does. The sum
        // stops partway, and a partial total must not be shown.
        QObject::connect(g.panGauge, &QProgressBar::valueChanged, [&g](int) { g.vgQuerCancelar = true; });
    });
    const ResultadoTotal r = TotalizaColuna(grade, &grade);
    EXPECT_FALSE(r.feito);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
}

TEST_F(GradeFerramentas, OcultaColunasSelecionadas)
{
    insereVarias(3);
    abre();
    // Nothing is selected yet, so this call warns and leaves all eight columns visible.
    OcultaColunas(grade);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, QStringLiteral("Não existem colunas selecionadas"));
    EXPECT_EQ(dialogos.mostradas()[0].icone, Dialogos::Exclamacao);
    EXPECT_EQ(ColunasVisiveis(grade), 8);

    // Both ends are included: columns 2, 3 and 4 go, and five of eight remain. The selection is
    // cleared as well, so a second call could not act on columns already hidden.
    grade.DefineSelecaoColunas(2, 4);
    OcultaColunas(grade);
    EXPECT_EQ(ColunasVisiveis(grade), 5);
    EXPECT_FALSE(grade.Coluna(3).visivel);
    EXPECT_EQ(grade.SelStartCol(), -1);
    EXPECT_EQ(grade.SelEndCol(), -1);
}

TEST_F(GradeFerramentas, MenuDaGradeNaJanela)
{
    insereVarias(3);
    abre();
    MenuPropGrade menu;
    EXPECT_FALSE(MenuGrid(grade, menu, 1, true, QPoint(10, 10)));  // left click, no selection
    // The right button opens the menu even without a selection; the items that work on a column
    // are then disabled, while the export stays available.
    EXPECT_TRUE(MenuGrid(grade, menu, 2, true, QPoint(10, 10)));
    menu.hide();
    EXPECT_FALSE(menu.M_Grd_OrdCol->isEnabled());
    EXPECT_FALSE(menu.M_Grd_ApgCol->isEnabled());
    EXPECT_FALSE(menu.M_Grd_Tot->isEnabled());
    EXPECT_TRUE(menu.M_Exp_Txt->isEnabled());
    grade.DefineSelecaoColunas(1, 1);
    // A hidden column gives M_Grd_Constroi something to bring back when it is checked below, and
    // the selected column is what lets the left button open the menu this time.
    grade.DefineVisivel(0, false);
    EXPECT_TRUE(MenuGrid(grade, menu, 1, true, QPoint(10, 10)));
    menu.hide();
    EXPECT_TRUE(menu.M_Grd_OrdCol->isEnabled());
    EXPECT_TRUE(menu.M_Grd_Constroi->isEnabled());
    EXPECT_TRUE(menu.M_Grd_Tot->isEnabled());
}

TEST_F(GradeFerramentas, RodaDoMouseRolaAGrade)
{
    insereVarias(300);
    abre();
    grade.resize(300, 200);
    // The grid has to be laid out before its scroll bar gets a range; 300 rows in a height of 200
    // leave plenty to scroll.
    grade.show();
    InstalaRodaMouse(grade.viewport(), &grade);
    // A delta of 120 is one notch of a common wheel, negative for scrolling down, and moves the
    // grid three rows.
    QWheelEvent baixo(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(grade.viewport(), &baixo);
    EXPECT_EQ(grade.verticalScrollBar()->value(), 3);
    QWheelEvent rapido(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(grade.viewport(), &rapido);
    // Two notches in a single event count double: 3 + 6 = 9.
    EXPECT_EQ(grade.verticalScrollBar()->value(), 9);
    RemoveRodaMouse(grade.viewport());
}

TEST_F(GradeFerramentas, AdaptadorDaTabelaSegueASelecaoDoUsuario)
{
    insereVarias(10);
    abre();
    QItemSelectionModel* sm = grade.selectionModel();
    // The range runs over all ten rows, as a click on the headers of columns 2 and 3 would, so the
    // grid reports them as whole selected columns.
    sm->select(QItemSelection(grade.model()->index(0, 2), grade.model()->index(9, 3)), QItemSelectionModel::Select);
    EXPECT_EQ(grade.SelStartCol(), 2);
    EXPECT_EQ(grade.SelEndCol(), 3);
    EXPECT_EQ(ColunasSelecionadas(grade), 2);
    grade.clearSelection();
    EXPECT_EQ(grade.SelStartCol(), -1);

    // Choosing a row moves the window's recordset; reading other rows does not.
    grade.setCurrentIndex(grade.model()->index(6, 1));
    // Row index 6 is the seventh record, so CODIGO is 7. Reading row 2 through the model next must
    // give 3 and leave the recordset on 7, since the window's fields depend on its current row.
    EXPECT_EQ(rs.Valor(QStringLiteral("CODIGO")).toInt(), 7);
    EXPECT_EQ(grade.model()->index(2, 0).data().toInt(), 3);
    EXPECT_EQ(rs.Valor(QStringLiteral("CODIGO")).toInt(), 7);
    grade.DefineTitulo(1, QStringLiteral("Cliente"));
    EXPECT_EQ(grade.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Cliente"));

    // A grid that selects whole rows: every row chosen chooses no column (nor would its only
    // row in a grid of one).
    grade.setSelectionBehavior(QAbstractItemView::SelectRows);
    grade.selectAll();
    EXPECT_EQ(grade.SelStartCol(), -1);
    EXPECT_EQ(grade.SelEndCol(), -1);
    EXPECT_EQ(ColunasSelecionadas(grade), 0);
    grade.clearSelection();
    grade.setSelectionBehavior(QAbstractItemView::SelectItems);
}

// Painting the grid reads every visible row; a pending edit or new row of the window's
// recordset must survive it, in natural order, sorted, and with a deleted row in between.
TEST_F(GradeFerramentas, LerLinhasNaoCancelaEdicaoPendente)
{
    struct Caso {
        const char* ordem;
        bool excluiUma;
        bool inclui;
    };
    // The pairs cover a new row and an edit in natural and in descending order, and each of the
    // two with a row deleted beforehand.
    const Caso casos[] = {{"", false, true}, {"", false, false}, {"CODIGO DESC", false, true},
                          {"CODIGO DESC", true, false}, {"", true, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ordem) + (c.excluiUma ? " excluída" : "") + (c.inclui ? " inclusão" : " edição"));
        // The database lives through the whole test, so the rows of the previous case must go
        // before CODIGO 1 to 6 are inserted again.
        QSqlQuery(db()).exec(QStringLiteral("DELETE FROM CLIENTES"));
        insereVarias(6);
        abre();
        if (*c.ordem) {
            ASSERT_TRUE(rs.Sort(QString::fromLatin1(c.ordem)));
        }
        if (c.excluiUma) {
            rs.MoveFirst();
            rs.Move(2);
            ASSERT_TRUE(rs.Delete());
            // The grid is bound again after the deletion, and its row count below must be 5.
            grade.defineDados(&rs, colunas());
        }
        // Descending order puts CODIGO 6 first. The deletion takes the third row, 4 in that order
        // or 3 in natural order, so the first one is not affected.
        const int primeiro = *c.ordem ? 6 : 1;
        rs.MoveFirst();
        if (c.inclui) {
            rs.AddNew();
            rs.SetValor(QStringLiteral("CODIGO"), 99);
        }
        // Without AddNew before it, setting a value on the current row is what starts the edit;
        // the state checked after the reads is then Editando.
        rs.SetValor(QStringLiteral("NOME"), QStringLiteral("digitado"));
        const int linhas = grade.model()->rowCount();
        // A new row still pending is not counted, so the grid has the same number of rows for an
        // inclusion as for an edit.
        EXPECT_EQ(linhas, c.excluiUma ? 5 : 6);
        EXPECT_EQ(grade.model()->index(0, 0).data().toInt(), primeiro);
        for (int r = 0; r < linhas; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(grade.model()->index(r, k).data().isValid());
        // The reads above went through other rows; had they moved the recordset itself, the
        // pending change would be lost and this state with it.
        EXPECT_EQ(rs.EstadoEdicao(), c.inclui ? Recordset::Estado::Incluindo : Recordset::Estado::Editando);
        ASSERT_TRUE(rs.Update()) << qPrintable(rs.UltimoErro().text());
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN NOME = 'digitado' THEN 1 ELSE 0 END) FROM CLIENTES")));
        ASSERT_TRUE(q.next());
        // Deleting one and adding one brings the count back to 6. Exactly one row may hold the
        // typed name, which shows that the save reached a single record.
        EXPECT_EQ(q.value(0).toInt(), (c.excluiUma ? 5 : 6) + (c.inclui ? 1 : 0));
        EXPECT_EQ(q.value(1).toInt(), 1);
        // The grid is released before the recordset closes, in the same order as TearDown, because
        // the next case opens the same recordset again.
        grade.defineDados(nullptr, {});
        rs.Close();
    }
}

// The first export proposes a folder that exists: the documents folder when the user has
// one, else the home folder.
TEST_F(GradeFerramentas, ExportaTxtPropoePastaQueExiste)
{
    insereVarias(3);
    abre();
    CasaTemporaria casa;
    ASSERT_TRUE(casa.valida());
    casa.conferePastasPropostas([&](const QString& esperada) {
        // Starts empty on each call, so the proposed folder cannot come from the file name of an
        // earlier export.
        QString vgNomeTxt;
        const RespostaArquivo escolha =
            RespondeArquivo(QString(), QString(), [&] { ExportaTxt(grade, vgNomeTxt, &grade); });
        ASSERT_TRUE(escolha.aberto);
        EXPECT_EQ(escolha.pastaOferecida, esperada);
        EXPECT_TRUE(vgNomeTxt.isEmpty());  // cancelled: no file taken
    });
}

} // namespace
