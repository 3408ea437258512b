// The grid tools on every record window opened from the real main window (sort, hide,
// total, export, listing to PDF, search), and the window layouts, column widths and sort
// orders that a restart of the main window brings back.
#include "JanelasCadastroTeste.h"
#include "JanelaCadastro.h"

#include "DialogoArquivo.h"
#include "DialogoImpressao.h"
#include "FerramentasGrade.h"
#include "FormatoGrade.h"
#include "GradeTabela.h"
#include "OrdemGrade.h"
#include "frmPesquisa.h"
#include "shell/Textos.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class FerramentasCadastroTeste : public JanelasCadastroTeste {
protected:
    void SetUp() override
    {
        JanelasCadastroTeste::SetUp();
        modGeral::vgSepDecimal = QStringLiteral(",");
        equip(1, QStringLiteral("KM2"), QStringLiteral("A"));
        equip(2, QStringLiteral("KM3"), QStringLiteral("C"));
        equip(3, QStringLiteral("KM1"), QStringLiteral("B"));
        for (const auto& [c, n] : {std::pair{"001", "Alfa"}, {"002", "Gama"}, {"003", "Beta"}})
            sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES (?,?)"), {QLatin1String(c), QLatin1String(n)});
        for (const auto& [c, d] : {std::pair{"01", "Registro Normal"}, {"02", "Falta"}, {"03", "Retorno"}})
            sql(QStringLiteral("UPDATE OR INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES (?,?) MATCHING (CODIGO)"),
                {QLatin1String(c), QLatin1String(d)});
        for (int nominal : {127, 220, 380})
            sql(QStringLiteral("UPDATE OR INSERT INTO TFXTENSAO (SISTEMA,NOMINAL) VALUES ('M',?) MATCHING (SISTEMA,NOMINAL)"),
                {nominal});
    }
    JanelaCadastro* abre(const char* item, const char* nome)
    {
        menu(item);
        return janela<JanelaCadastro>(nome);
    }
    QMdiSubWindow* quadro(QWidget* w)
    {
        return qobject_cast<QMdiSubWindow*>(w->parentWidget());
    }
    // The main window closes (with the record window still open) and starts again.
    void reiniciaPrincipal()
    {
        principal->close();
        principal.reset();
        principal = std::make_unique<Principal>();
        principal->servicos.configuracoes = [] {};
        principal->HabilitaMenus();
        principal->show();
    }
    QString valorExtremo(const char* tabela, const char* campo, bool maior)
    {
        QSqlQuery q(db());
        const QString s = QStringLiteral("SELECT %1(%2) FROM %3")
                              .arg(maior ? QStringLiteral("MAX") : QStringLiteral("MIN"), QLatin1String(campo),
                                   QLatin1String(tabela));
        return q.exec(s) && q.next() ? q.value(0).toString() : QString();
    }
};

struct CasoJanela {
    const char* item;
    const char* nome;
    const char* tabela;
    int colunaOrdem;        // grid column sorted on (and searched for); not the window's
                            // default order, which the first sort turns descending
    const char* campoOrdem;
    int colunaTotal;        // a numeric column, -1 when the window shows none
};

const CasoJanela kJanelas[] = {
    {"mnuCadEquip", "frmEquip", "EQUIP", 1, "REF", 0},
    {"mnuCadCli", "frmCliente", "CLIENTES", 0, "CODIGO", -1},
    {"mnuTabEve", "frmTabEve", "TABOCORRE", 1, "DESCRICAO", -1},
    {"mnuCadFxTensao", "frmFxTensao", "TFXTENSAO", 1, "NOMINAL", 1},
};

TEST_F(FerramentasCadastroTeste, FerramentasDaGradeEmCadaJanela)
{
    QTemporaryDir pasta;
    for (const CasoJanela& c : kJanelas) {
        SCOPED_TRACE(c.nome);
        JanelaCadastro* j = abre(c.item, c.nome);
        ASSERT_TRUE(j);
        GradeTabela* g = j->grade();
        Recordset& rs = j->registros();
        const qint64 linhas = rs.RecordCount();
        ASSERT_GE(linhas, 3);
        const QString campo = QLatin1String(c.campoOrdem);

        // Search: the smallest value of the column, from the menu's search dialog.
        const QString procurado = valorExtremo(c.tabela, c.campoOrdem, false);
        bool achou = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmPesquisa*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no search dialog";
                return;
            }
            // titled after the window's caption as it reads
            EXPECT_EQ(d->windowTitle(), TextoRes(4890) + j->windowTitle());
            d->cbCampo->setCurrentIndex(c.colunaOrdem);
            d->cbOpera->setCurrentIndex(0);
            d->EdBox0->setText(procurado);
            achou = d->pesquisa(0);
            d->close();
        });
        menu("mnuPesquisa");
        EXPECT_TRUE(achou);
        EXPECT_EQ(rs.Valor(campo).toString(), procurado);

        // Sort twice on the column: descending, remembered, first row the largest.
        for (int vez = 0; vez < 2; ++vez) {
            g->DefineSelecaoColunas(c.colunaOrdem, c.colunaOrdem);
            menu("M_Grd_OrdCol");
        }
        EXPECT_EQ(registro.le(QStringLiteral("SelReg"), ChaveOrdem(QLatin1String(c.nome)), {}), QLatin1Char('D') + campo);
        EXPECT_TRUE(g->model()->headerData(c.colunaOrdem, Qt::Horizontal).toString().endsWith(SetaDescendente));
        rs.MoveFirst();
        EXPECT_EQ(rs.Valor(campo).toString(), valorExtremo(c.tabela, c.campoOrdem, true));

        // Total of a numeric column, shown with the field's name.
        dialogos->limpa();
        if (c.colunaTotal >= 0) {
            g->DefineSelecaoColunas(c.colunaTotal, c.colunaTotal);
            menu("M_Grd_Tot");
            ASSERT_EQ(dialogos->mostradas().size(), 1);
            QSqlQuery q(db());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT SUM(%1) FROM %2")
                                   .arg(g->Coluna(c.colunaTotal).campo, QLatin1String(c.tabela))));
            ASSERT_TRUE(q.next());
            const QString texto = dialogos->mostradas().last().texto;
            EXPECT_TRUE(texto.startsWith(TextoRes(9595))) << texto.toStdString();
            EXPECT_TRUE(texto.endsWith(FormataMilhares(q.value(0).toDouble(), 2))) << texto.toStdString();
        }

        // Export: a header and one line per row.
        const QString txt = pasta.filePath(QLatin1String(c.nome) + QStringLiteral(".txt"));
        g->DefineSelecaoColunas(-1, -1);
        const RespostaArquivo escolha =
            RespondeArquivo(pasta.path(), QLatin1String(c.nome) + QStringLiteral(".txt"), [&] { menu("M_Exp_Txt"); });
        ASSERT_TRUE(escolha.aberto);
        EXPECT_TRUE(escolha.fechou) << escolha.aviso.toStdString();
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().trimmed().split('\n').size(), linhas + 1);

        // The listing to a PDF file through the print command.
        const QString pdf = pasta.filePath(QLatin1String(c.nome) + QStringLiteral(".pdf"));
        {
            RespondeImpressao impressao(pdf);
            menu("mnuImprimir");
            EXPECT_EQ(impressao.abertos, 1);
        }
        EXPECT_GT(QFileInfo(pdf).size(), 0);

        // Hide the sorted column.
        g->DefineSelecaoColunas(c.colunaOrdem, c.colunaOrdem);
        menu("M_Grd_ApgCol");
        EXPECT_FALSE(g->Coluna(c.colunaOrdem).visivel);
        EXPECT_EQ(j->vgSituacao, Situacao::Navegando);
        quadro(j)->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(FerramentasCadastroTeste, LayoutLargurasEOrdemSobrevivemAoReinicio)
{
    const struct {
        const char* item;
        const char* nome;
        int colunaOrdem;
        const char* campoOrdem;
        const char* primeiro;  // first row once sorted descending
    } casos[] = {{"mnuCadEquip", "frmEquip", 1, "REF", "KM3"}, {"mnuCadCli", "frmCliente", 0, "CODIGO", "003"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        JanelaCadastro* j = abre(c.item, c.nome);
        ASSERT_TRUE(j);
        QMdiSubWindow* s = quadro(j);
        ASSERT_TRUE(s);
        j->grade()->setColumnWidth(2, 123);
        j->grade()->setColumnHidden(3, true);
        for (int vez = 0; vez < 2; ++vez) {
            j->grade()->DefineSelecaoColunas(c.colunaOrdem, c.colunaOrdem);
            menu("M_Grd_OrdCol");
        }
        // The window is closed, then the main window; both open again.
        s->close();
        QCoreApplication::processEvents();
        reiniciaPrincipal();
        j = abre(c.item, c.nome);
        ASSERT_TRUE(j);
        EXPECT_EQ(j->grade()->columnWidth(2), 123);
        EXPECT_TRUE(j->grade()->isColumnHidden(3));
        EXPECT_FALSE(j->grade()->isColumnHidden(2));
        EXPECT_TRUE(j->grade()->model()->headerData(c.colunaOrdem, Qt::Horizontal).toString().endsWith(SetaDescendente));
        j->registros().MoveFirst();
        EXPECT_EQ(j->registros().Valor(QLatin1String(c.campoOrdem)).toString(), QLatin1String(c.primeiro));

        // Left open when the main window closes: kept all the same.
        j->grade()->setColumnWidth(2, 77);
        reiniciaPrincipal();
        j = abre(c.item, c.nome);
        ASSERT_TRUE(j);
        EXPECT_EQ(j->grade()->columnWidth(2), 77);
        quadro(j)->close();
        QCoreApplication::processEvents();
    }
}

// The place and size of a record window: restored onto the MDI frame, so the frame's are
// the ones kept (the window inside it would move and shrink at each restart).
TEST_F(FerramentasCadastroTeste, LugarDaJanelaSobreviveAoReinicio)
{
    for (const auto& [item, nome] : {std::pair{"mnuCadEquip", "frmEquip"}, {"mnuCadCli", "frmCliente"}}) {
        SCOPED_TRACE(nome);
        JanelaCadastro* j = abre(item, nome);
        ASSERT_TRUE(j);
        QMdiSubWindow* s = quadro(j);
        s->move(17, 11);
        s->resize(s->width() + 45, s->height() + 30);
        const QRect lugar = s->geometry();
        s->close();
        QCoreApplication::processEvents();
        reiniciaPrincipal();
        j = abre(item, nome);
        ASSERT_TRUE(j);
        EXPECT_EQ(quadro(j)->geometry(), lugar);
        quadro(j)->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
