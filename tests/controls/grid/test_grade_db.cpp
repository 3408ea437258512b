// gGrid over a real embedded Firebird table through the program's Recordset: the host
// below does what a data window does (reads fields in FillRecord, writes in UpdateRecord,
// deletes in DeleteRecord), and the tests drive the grid with keys as a user would.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "FonteContada.h"
#include "FonteLinhasRecordset.h"
#include "../edit/PopupAberto.h"
#include "../edit/SetaDaBarra.h"
#include "FonteLista.h"
#include "Globais.h"
#include "Recordset.h"
#include "gGrid.h"
#include "frmCalend.h"
#include "gMask.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>

using namespace Tarrow;

namespace {

bool executa(QSqlDatabase db, const QString& sql, const QVariantList& v = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return false;
    for (int i = 0; i < v.size(); ++i)
        q.bindValue(i, v[i]);
    return q.exec();
}

QVariant um(QSqlDatabase db, const QString& sql, const QVariantList& v = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (int i = 0; i < v.size(); ++i)
        q.bindValue(i, v[i]);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// ID locked, NOME text, BANCO locked number, VALOR spinner, ATIVO Boolean, TIPO option,
// OBS memo, ACAO action column over a blob.
QVariantMap projeto()
{
    return {
        {"Cols", 8}, {"FillType", 1}, {"AllowUpdate", true},
        {"DataField0", "ID"}, {"Locked0", true}, {"DataType0", 1}, {"ColumnCaption0", "Id"},
        {"DataField1", "NOME"}, {"ColumnCaption1", "Nome"},
        {"DataField2", "BANCO"}, {"DataType2", 1}, {"Locked2", true},
        {"DataField3", "VALOR"}, {"DataType3", 3}, {"Max3", 1000},
        {"DataField4", "ATIVO"}, {"DataType4", 5},
        {"DataField5", "TIPO"}, {"DataType5", 6}, {"ListFields5", "zero|um|dois"},
        {"DataField6", "OBS"}, {"DataType6", 4},
        {"DataField7", "ACAO"}, {"DataType7", 99},
    };
}

class Hospede : public QObject {
public:
    Hospede(gGrid& grade, QSqlDatabase banco) : g(grade), db(banco)
    {
        rs.Open(db, "SELECT ID, NOME, BANCO, VALOR, ATIVO, TIPO, OBS, ACAO FROM GRADE_TESTE ORDER BY ID");
        fonte = std::make_unique<FonteLinhasRecordset>(rs);
        QObject::connect(&g, &gGrid::RowValidate, this, [this](QVariantList&, int, int, int& st) { ev << "RowValidate"; st = statusValidar; });
        QObject::connect(&g, &gGrid::UpdateRecord, this, [this](QVariantList& v, int, int& st) {
            ev << "UpdateRecord";
            st = statusGravar;
            if (st != 0)
                return;
            if (g.EditActive() == 2) {
                rs.AddNew();
                rs.SetValor("ID", proximoId++);
            }
            rs.SetValor("NOME", v[1]);
            rs.SetValor("VALOR", v[3]);
            rs.SetValor("ATIVO", v[4].toBool() ? 1 : 0);
            rs.SetValor("TIPO", v[5]);
            rs.SetValor("OBS", v[6]);
            if (!rs.Update())
                st = 2;
        });
        QObject::connect(&g, &gGrid::PreValidate, this, [this](QVariantList&, int) { ev << "PreValidate"; });
        QObject::connect(&g, &gGrid::RecordTest, this, [this](bool&) { ev << "RecordTest"; });
        QObject::connect(&g, &gGrid::FillRecord, this, [this](QVariantList&, int) { ev << "FillRecord"; });
        QObject::connect(&g, &gGrid::InitializeRow, this, [this](QVariantList&, int) { ev << "InitializeRow"; });
        QObject::connect(&g, &gGrid::BeforeInsert, this, [this](int&) { ev << "BeforeInsert"; });
        QObject::connect(&g, &gGrid::Error, this, [this](int n, const QString&, const QString&) { ev << QString("Error %1").arg(n); });
        QObject::connect(&g, &gGrid::DeleteRecord, this, [this](QVariantList& v, int& st) {
            ev << "DeleteRecord";
            st = statusApagar;
            if (st == 0 && !rs.Delete())
                st = 2;
        });
        QObject::connect(&g, &gGrid::AfterDelete, this, [this] { ev << "AfterDelete"; });
        QObject::connect(&g, &gGrid::SkipRecord, this, [this](bool b) { ev << QString("SkipRecord %1").arg(b); });
        g.ReadProperties(projeto(), true);
        g.setDataSource(fonte.get());
        g.ReBind();
    }
    gGrid& g;
    QSqlDatabase db;
    Recordset rs;
    std::unique_ptr<FonteLinhasRecordset> fonte;
    QStringList ev;
    int statusValidar = 0, statusGravar = 0, statusApagar = 0;
    int proximoId = 1000;
};

class GradeBanco : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        db = banco->db();
        ASSERT_TRUE(executa(db, "CREATE TABLE GRADE_TESTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                                "BANCO INTEGER, VALOR INTEGER, ATIVO SMALLINT, TIPO SMALLINT, OBS VARCHAR(200), ACAO BLOB)"));
    }
    void enche(int n)
    {
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO GRADE_TESTE (ID, NOME, BANCO, VALOR, ATIVO, TIPO, OBS, ACAO) VALUES (?,?,?,?,?,?,?,?)");
        for (int i = 1; i <= n; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QString("nome %1").arg(i));
            q.bindValue(2, i % 5);
            q.bindValue(3, i * 10 % 1000);
            q.bindValue(4, i % 2);
            q.bindValue(5, i % 3);
            q.bindValue(6, QString("obs %1").arg(i));
            q.bindValue(7, i == 1 ? QByteArray("\x04" "abrir") : QByteArray());
            q.exec();
        }
        db.commit();
    }
    // the grid shown and focused, on a cell
    void mostra(gGrid& g, int linha, int coluna)
    {
        g.resize(700, 300);
        g.show();
        QApplication::setActiveWindow(&g);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        g.SetFocusMask();
        QApplication::processEvents();
        g.setRow(linha);
        g.setCol(coluna);
        QApplication::processEvents();
        g.SetFocusMask();
        QApplication::processEvents();
    }
    void digita(gGrid& g, const QString& texto)
    {
        QWidget* alvo = QApplication::focusWidget();
        ASSERT_NE(alvo, nullptr);
        QTest::keyClicks(alvo, texto);
    }
    void tecla(Qt::Key k)
    {
        QWidget* alvo = QApplication::focusWidget();
        ASSERT_NE(alvo, nullptr);
        QTest::keyClick(alvo, k);
    }
    QSqlDatabase db;
};

TEST_F(GradeBanco, LeituraMostraValoresFormatadosEAcao)
{
    enche(3);
    gGrid g;
    Hospede h(g, db);
    EXPECT_EQ(g.modelo()->rowCount(), 4); // three rows and the add-new row
    EXPECT_EQ(g.modelo()->celula(0, 1).toString(), "nome 1");
    EXPECT_EQ(g.modelo()->celula(0, 4).toString(), "X");
    EXPECT_EQ(g.modelo()->celula(1, 4).toString(), " ");
    EXPECT_EQ(g.modelo()->celula(1, 5).toString(), "dois");
    EXPECT_EQ(g.modelo()->celula(0, 7).toString(), "abri");
    EXPECT_EQ(g.modelo()->celula(1, 7).toString(), "");
    EXPECT_EQ(g.Alinhamento(3), 1);

    // the action cell's button reaches the host, as ButtonClick and then with the row's
    // values as ActionButtonClick; the cell's text takes no paste
    QStringList botao;
    QObject::connect(&g, &gGrid::ButtonClick, [&](int col, bool&) { botao << QString("ButtonClick %1").arg(col); });
    QObject::connect(&g, &gGrid::ActionButtonClick, [&](QVariantList& v, int col, bool&) {
        botao << QString("ActionButtonClick %1 %2").arg(col).arg(v.value(1).toString());
    });
    mostra(g, 0, 7);
    gMask* e = g.editorAtual();
    ASSERT_TRUE(e->isVisible());
    ASSERT_TRUE(e->botao()->isVisible());
    QTest::mouseClick(e->botao(), Qt::LeftButton);
    EXPECT_EQ(botao, (QStringList{"ButtonClick 7", "ActionButtonClick 7 nome 1"}));
    auto* caixa = qobject_cast<QLineEdit*>(e->focusProxy());
    ASSERT_NE(caixa, nullptr);
    // text dropped on the box, and the paste keys
    QMimeData texto;
    texto.setText(QStringLiteral("solto"));
    const QPointF meio = caixa->rect().center();
    QDragEnterEvent entra(meio.toPoint(), Qt::CopyAction, &texto, Qt::LeftButton, {});
    QCoreApplication::sendEvent(caixa, &entra);
    QDropEvent solta(meio, Qt::CopyAction, &texto, Qt::LeftButton, {});
    QCoreApplication::sendEvent(caixa, &solta);
    QApplication::clipboard()->setText(QStringLiteral("colado"));
    QTest::keyClick(caixa, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(caixa, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(e->Text(), "abri");
    EXPECT_EQ(g.modelo()->celula(0, 7).toString(), "abri");
    EXPECT_EQ(g.EditActive(), 1);
}

TEST_F(GradeBanco, EscritaEInclusaoPorStatus)
{
    struct Caso { bool inclui; int validar, gravar; QStringList ev; int editActive; bool gravou; };
    const QStringList ok = {"RowValidate", "UpdateRecord", "PreValidate", "RecordTest", "FillRecord"};
    const QStringList okInc = {"InitializeRow", "PreValidate", "RowValidate", "UpdateRecord", "RecordTest"};
    const QList<Caso> casos = {
        {false, 0, 0, ok, 1, true},
        {false, 0, 1, {"RowValidate", "UpdateRecord"}, 1, false},
        {false, 0, 2, {"RowValidate", "UpdateRecord"}, 3, false},
        {false, 1, 0, {"RowValidate"}, 1, false},
        {false, 1, 1, {"RowValidate"}, 1, false},
        {false, 1, 2, {"RowValidate"}, 1, false},
        {false, 2, 0, {"RowValidate"}, 3, false},
        {false, 2, 1, {"RowValidate"}, 3, false},
        {false, 2, 2, {"RowValidate"}, 3, false},
        {true, 0, 0, okInc, 1, true},
        {true, 0, 1, okInc.mid(0, 4), 1, false},
        {true, 0, 2, okInc.mid(0, 4), 2, false},
        {true, 1, 0, okInc.mid(0, 3), 1, false},
        {true, 1, 2, okInc.mid(0, 3), 1, false},
        {true, 2, 0, okInc.mid(0, 3), 2, false},
        {true, 2, 2, okInc.mid(0, 3), 2, false},
    };
    enche(3);
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1 validar %2 gravar %3").arg(c.inclui ? "add" : "write").arg(c.validar).arg(c.gravar).toStdString());
        executa(db, "DELETE FROM GRADE_TESTE WHERE ID >= 1000");
        executa(db, "UPDATE GRADE_TESTE SET NOME = 'nome 2' WHERE ID = 2");
        gGrid g;
        Hospede h(g, db);
        h.statusValidar = c.validar;
        h.statusGravar = c.gravar;
        mostra(g, c.inclui ? g.modelo()->rowCount() - 1 : 1, 1);
        digita(g, "Zeca");
        EXPECT_EQ(g.EditActive(), c.inclui ? 2 : 3);
        h.ev.clear();
        g.Update();
        h.ev.removeAll("SkipRecord 0");
        h.ev.removeAll("SkipRecord 1");
        // Update ends with the row-change handling, which raises PreValidate once more
        EXPECT_EQ(h.ev, c.ev + QStringList{"PreValidate"});
        EXPECT_EQ(g.EditActive(), c.editActive);
        if (c.inclui) {
            EXPECT_EQ(um(db, "SELECT COUNT(*) FROM GRADE_TESTE WHERE ID >= 1000").toInt(), c.gravou ? 1 : 0);
            if (c.gravou) {
                EXPECT_EQ(um(db, "SELECT NOME FROM GRADE_TESTE WHERE ID = 1000").toString(), "Zeca");
                EXPECT_EQ(g.modelo()->celula(3, 1).toString(), "Zeca");
                EXPECT_TRUE(g.modelo()->ehLinhaNova(4));
            }
        } else {
            const QString nome = um(db, "SELECT NOME FROM GRADE_TESTE WHERE ID = 2").toString();
            EXPECT_EQ(nome, c.gravou ? "Zeca" : "nome 2");
            if (c.validar == 1 || (c.validar == 0 && c.gravar == 1)) {
                EXPECT_EQ(g.modelo()->celula(1, 1).toString(), "nome 2") << "dropped changes show the stored values";
            }
        }
    }
}

// Every row event the host sees from the first key typed to the row written and left, in
// order: the row is left with Update or with a click on another row. The table's two locked columns (0 and 2) give their values through
// ColumnDefaultValue; the view's own column and after-update notifications reach
// the host as nothing.
TEST_F(GradeBanco, OrdemCompletaDosEventosAoGravarEIncluir)
{
    enum class Saida { Update, Clique, Coluna };
    struct Caso {
        const char* nome;
        bool inclui;
        Saida saida;
        int validar, gravar;
        QStringList ev;
        int linhaFinal;
        int editActive;
    };
    const QStringList digitaLinha = {"Change", "Change"};
    const QStringList digitaNova = {"BeforeInsert", "Change", "Change"};
    const QStringList valores = {"ColumnDefaultValue 0", "ColumnDefaultValue 2"};
    const QStringList grava = valores + QStringList{"RowValidate", "UpdateRecord", "PreValidate", "RecordTest", "FillRecord"};
    const QStringList inicia = {"InitializeRow", "PreValidate"};
    const QStringList inclui = inicia + valores + QStringList{"RowValidate", "UpdateRecord", "RecordTest"};
    const QStringList mudaLinha = {"RowColChange", "PreValidate", "ColumnsFilters", "SkipRecord 0"};
    const QList<Caso> casos = {
        {"write, Update", false, Saida::Update, 0, 0, digitaLinha + grava + QStringList{"PreValidate"}, 1, 1},
        {"write, click", false, Saida::Clique, 0, 0, digitaLinha + grava + mudaLinha, 0, 1},
        {"write refused, click", false, Saida::Clique, 0, 2,
         digitaLinha + valores + QStringList{"RowValidate", "UpdateRecord"}, 1, 3},
        {"write dropped, click", false, Saida::Clique, 1, 0,
         digitaLinha + valores + QStringList{"RowValidate"} + mudaLinha, 0, 1},
        {"add, Update", true, Saida::Update, 0, 0, digitaNova + inclui + QStringList{"PreValidate", "SkipRecord 0"}, 3, 1},
        {"add, click", true, Saida::Clique, 0, 0, digitaNova + inclui + mudaLinha, 0, 1},
        {"add refused, click", true, Saida::Clique, 2, 0,
         digitaNova + inicia + valores + QStringList{"RowValidate"}, 3, 2},
        {"column changed in the edited row", false, Saida::Coluna, 0, 0,
         digitaLinha + QStringList{"RowColChange", "PreValidate", "ColumnsFilters"} + valores, 1, 3},
    };
    enche(3);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        executa(db, "DELETE FROM GRADE_TESTE WHERE ID >= 1000");
        executa(db, "UPDATE GRADE_TESTE SET NOME = 'nome 2' WHERE ID = 2");
        gGrid g;
        Hospede h(g, db);
        h.statusValidar = c.validar;
        h.statusGravar = c.gravar;
        QObject::connect(&g, &gGrid::Change, &h, [&h] { h.ev << "Change"; });
        QObject::connect(&g, &gGrid::ColumnDefaultValue, &h,
                         [&h](QVariantList&, int col, QVariant&) { h.ev << QString("ColumnDefaultValue %1").arg(col); });
        QObject::connect(&g, &gGrid::ColumnsFilters, &h, [&h](QVariantList&, int) { h.ev << "ColumnsFilters"; });
        QObject::connect(&g, &gGrid::RowColChange, &h, [&h](QVariantList&, int, QVariant&, int) { h.ev << "RowColChange"; });
        QObject::connect(&g, &gGrid::CancelEdit, &h, [&h] { h.ev << "CancelEdit"; });
        const int linha = c.inclui ? g.modelo()->rowCount() - 1 : 1;
        mostra(g, linha, 1);
        h.ev.clear();
        digita(g, "Ze");
        switch (c.saida) {
        case Saida::Update:
            g.Update();
            break;
        case Saida::Clique:
        case Saida::Coluna: {
            const QRect r = g.Grid()->visualRect(g.modelo()->index(c.saida == Saida::Coluna ? linha : 0, 3));
            QTest::mouseClick(g.Grid()->viewport(), Qt::LeftButton, {}, r.center());
            break;
        }
        }
        QApplication::processEvents();
        EXPECT_EQ(h.ev, c.ev) << h.ev.join(", ").toStdString();
        EXPECT_EQ(g.Row(), c.linhaFinal);
        EXPECT_EQ(g.EditActive(), c.editActive);
        const bool gravou = c.validar == 0 && c.gravar == 0 && c.saida != Saida::Coluna;
        if (c.inclui)
            EXPECT_EQ(um(db, "SELECT COUNT(*) FROM GRADE_TESTE WHERE NOME = 'Ze' AND ID >= 1000").toInt(), gravou ? 1 : 0)
                << "stored name: " << um(db, "SELECT NOME FROM GRADE_TESTE WHERE ID >= 1000").toString().toStdString();
        else
            EXPECT_EQ(um(db, "SELECT NOME FROM GRADE_TESTE WHERE ID = 2").toString(), gravou ? "Ze" : "nome 2");
    }
}

// A new row takes the host's InitializeRow values; a Numeric one that reads as 0 with the
// user's decimal separator is left blank, any other is shown ("0,5" is not 0 under a comma).
// An empty cell the user moves onto in the row shows the host's ColumnDefaultValue by the
// same rule; a Memo default is shown as given.
TEST_F(GradeBanco, LinhaNovaMostraOsValoresIniciaisNaoNulos)
{
    const struct {
        const char* separador;
        QVariant valor;
        bool mostrado;
        bool padrao = false; // the value comes as the cell's default, column coluna
        int coluna = 2;
        const char* texto = nullptr; // the cell's text, when it is checked exactly
    } casos[] = {{",", QStringLiteral("0,5"), true},  {".", QStringLiteral("0.5"), true},
                 {",", QStringLiteral("0,00"), false}, {".", QStringLiteral("0.00"), false},
                 {",", QStringLiteral("7"), true},    {",", 0, false},
                 {",", 2.5, true},
                 {",", 0, false, true},
                 {",", QStringLiteral("0,00"), false, true},
                 {",", 5, true, true, 2, "5"},
                 {",", QStringLiteral(" linha 1\nlinha 2 "), true, true, 6, " linha 1\nlinha 2 "},
                 {",", true, true, true, 4, "X"}};
    const QString antes = modGeral::vgSepDecimal;
    enche(2);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.separador) + " " + c.valor.toString().toStdString() + (c.padrao ? " default" : ""));
        modGeral::vgSepDecimal = QLatin1String(c.separador);
        gGrid g;
        Hospede h(g, db);
        h.statusValidar = 2; // the row stays new, as InitializeRow left it
        if (c.padrao) {
            g.setLocked(c.coluna, false);
            QObject::connect(&g, &gGrid::ColumnDefaultValue, &h, [&c](QVariantList&, int col, QVariant& v) {
                if (col == c.coluna)
                    v = c.valor;
            });
        } else {
            QObject::connect(&g, &gGrid::InitializeRow, &h, [&c](QVariantList& v, int) { v[2] = c.valor; });
        }
        const int linha = g.modelo()->rowCount() - 1;
        mostra(g, linha, 1);
        digita(g, "Ze");
        if (c.padrao) {
            g.setCol(c.coluna);
            QApplication::processEvents();
        }
        g.Update();
        QApplication::processEvents();
        ASSERT_EQ(g.EditActive(), 2);
        const QString celula = g.modelo()->celula(linha, c.coluna).toString();
        EXPECT_EQ(!celula.isEmpty(), c.mostrado) << celula.toStdString();
        if (c.texto) {
            EXPECT_EQ(celula, QString::fromUtf8(c.texto));
        }
    }
    modGeral::vgSepDecimal = antes;
}

// The grid's moves to a bookmark over the program's Recordset land on the row the bookmark
// names whatever the way taken: stepping near rows in the query's order, or the
// recordset's own move when sorted, far away, or while the host edits a row (which the
// move must not drop). A bookmark that names no row fails and leaves the position alone.
TEST_F(GradeBanco, IrParaUmaMarcaPeloAdaptador)
{
    struct Caso { const char* nome; std::function<void(Recordset&)> prepara; qint64 marca; bool ok; int id; };
    const QList<Caso> casos = {
        {"forward", [](Recordset&) {}, 7, true, 8},
        {"backward", [](Recordset& rs) { rs.Move(8); }, 2, true, 3},
        {"from the end of the rows", [](Recordset& rs) { rs.MoveLast(); rs.MoveNext(); }, 3, true, 4},
        {"past the rows", [](Recordset& rs) { rs.Move(2); }, 10, false, 3},
        {"a deleted row", [](Recordset& rs) { rs.Move(4); rs.Delete(); rs.MoveFirst(); }, 4, false, 1},
        {"beyond a deleted row", [](Recordset& rs) { rs.Move(4); rs.Delete(); rs.MoveFirst(); }, 5, true, 6},
        {"sorted", [](Recordset& rs) { rs.Sort(QStringLiteral("ID DESC")); }, 2, true, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        executa(db, "DELETE FROM GRADE_TESTE");
        enche(10);
        Recordset rs;
        ASSERT_TRUE(rs.Open(db, "SELECT ID, NOME FROM GRADE_TESTE ORDER BY ID"));
        c.prepara(rs);
        FonteLinhasRecordset f(rs);
        EXPECT_EQ(f.IrPara(c.marca), c.ok);
        if (c.ok) {
            EXPECT_EQ(rs.bookmark(), c.marca);
        }
        EXPECT_EQ(rs.Valor(QStringLiteral("ID")).toInt(), c.id);
    }
    // a row being changed by the host stays changed across the grid's moves
    Recordset rs;
    ASSERT_TRUE(rs.Open(db, "SELECT ID, NOME FROM GRADE_TESTE ORDER BY ID"));
    FonteLinhasRecordset f(rs);
    rs.Move(1);
    ASSERT_TRUE(rs.SetValor(QStringLiteral("NOME"), QStringLiteral("mudado")));
    EXPECT_TRUE(f.IrPara(3));
    EXPECT_EQ(rs.EstadoEdicao(), Recordset::Estado::Editando);
    EXPECT_TRUE(f.IrPara(1));
    EXPECT_EQ(rs.Valor(QStringLiteral("NOME")).toString(), "mudado");
}

// A lookup column shows, for the key stored in the row, the list entry's caption; the
// host's ColumnsFilters restricts the list per row (a key the filter leaves out shows
// nothing); ListsRefill shows entries renamed meanwhile. On the current row the host gets
// the column's key, the list of its editor is filtered for that row, and a choice made in
// the editor gives the locked columns their defaults at once.
TEST_F(GradeBanco, ColunaDeListaComFiltrosEListsRefill)
{
    enche(4); // TIPO 1, 2, 0, 1
    ASSERT_TRUE(executa(db, "CREATE TABLE TIPOS (COD SMALLINT NOT NULL PRIMARY KEY, NOME VARCHAR(20))"));
    for (const auto& [cod, nome] : {std::pair{0, "zero"}, std::pair{1, "um"}, std::pair{2, "dois"}})
        ASSERT_TRUE(executa(db, "INSERT INTO TIPOS (COD, NOME) VALUES (?, ?)", {cod, QString::fromLatin1(nome)}));
    Recordset rs;
    ASSERT_TRUE(rs.Open(db, "SELECT ID, TIPO FROM GRADE_TESTE ORDER BY ID"));
    FonteLinhasRecordset fonte(rs);
    gGrid g;
    g.ReadProperties({{"Cols", 2}, {"FillType", 1}, {"AllowUpdate", true},
                      {"DataField0", "ID"}, {"Locked0", true}, {"DataType0", 1},
                      {"DataField1", "TIPO"}, {"DataType1", 1}, {"FieldColumn1", "TIPO"},
                      {"BoundColumn1", "COD"}, {"ListFields1", "NOME"}},
                     true);
    g.setDataSource(&fonte);
    ASSERT_GT(g.EditorIndex(1), 0) << "the lookup column has its own editor";
    g.setRecordSource(1, std::make_shared<FonteListaSql>(db, "SELECT COD, NOME FROM TIPOS", QVariantList{}, "COD"));
    QString filtro;
    bool porLinha = false; // the filter admits the keys below the row's ID
    QObject::connect(&g, &gGrid::ColumnsFilters, [&](QVariantList& v, int) {
        v[1] = porLinha ? QString("COD < %1").arg(rs.Valor("ID").toInt()) : filtro;
    });
    struct Passo { const char* nome; QString filtro; const char* renomeia; QStringList esperado; };
    const QList<Passo> passos = {
        {"captions of the keys", {}, nullptr, {"um", "dois", "zero", "um"}},
        {"the host's filter per row", "COD <= 1", nullptr, {"um", "", "zero", "um"}},
        {"a renamed entry after ListsRefill", {}, "UPDATE TIPOS SET NOME = 'hum' WHERE COD = 1", {"hum", "dois", "zero", "hum"}},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        filtro = p.filtro;
        if (p.renomeia) {
            ASSERT_TRUE(executa(db, QString::fromLatin1(p.renomeia)));
        }
        g.ListsRefill();
        QStringList vistos;
        for (int r = 0; r < 4; ++r)
            vistos << g.modelo()->celula(r, 1).toString();
        EXPECT_EQ(vistos, p.esperado);
    }

    struct Atual { const char* nome; int linha, coluna; bool porLinha; const char* digitar; QVariant chave; QString filtro; QString id; };
    const QList<Atual> atuais = {
        {"the key while another column is current", 1, 0, false, "", 2, {}, "2"},
        {"the key of another row", 3, 0, false, "", 1, {}, "4"},
        {"the list filtered for the current row", 1, 1, true, "", 2, "COD < 2", "2"},
        {"the empty cell of the new row as a number", 4, 0, false, "", 0, {}, ""},
        {"a choice in the editor gives the locked columns", 0, 1, false, "d", 2, {}, "102"},
    };
    QObject::connect(&g, &gGrid::ColumnDefaultValue, [](QVariantList& v, int col, QVariant& d) {
        if (col == 0)
            d = 100 + v.value(1).toInt();
    });
    for (const Atual& a : atuais) {
        SCOPED_TRACE(a.nome);
        porLinha = a.porLinha;
        filtro.clear();
        g.ListsRefill();
        mostra(g, 2, a.coluna); // another row first: the rows read last are not the current one
        mostra(g, a.linha, a.coluna);
        if (*a.digitar)
            digita(g, a.digitar);
        QApplication::processEvents();
        EXPECT_EQ(g.Value(1), a.chave);
        if (a.coluna == 1) {
            EXPECT_EQ(g.editorAtual()->SelectFilter(), a.filtro);
        }
        EXPECT_EQ(g.modelo()->celula(a.linha, 0).toString(), a.id);
    }
}

TEST_F(GradeBanco, EnterPassaPelasTravadasEGravaAoSairDaLinha)
{
    enche(3);
    gGrid g;
    Hospede h(g, db);
    g.setLocked(4, true);
    g.setLocked(5, true);
    g.setLocked(6, true);
    g.setLocked(7, true);
    mostra(g, 0, 1);
    digita(g, "X");
    tecla(Qt::Key_Return);
    EXPECT_EQ(g.Col(), 3) << "the locked column 2 is passed";
    EXPECT_EQ(g.Row(), 0);
    EXPECT_EQ(g.EditActive(), 3);
    h.ev.clear();
    tecla(Qt::Key_Return); // from the last free column: the next row, first free column
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_TRUE(h.ev.contains("UpdateRecord"));
    EXPECT_EQ(g.EditActive(), 1);
    EXPECT_EQ(um(db, "SELECT NOME FROM GRADE_TESTE WHERE ID = 1").toString(), "X");
    // the editor lies exactly over the current cell
    const QRect celula = g.Grid()->visualRect(g.Grid()->currentIndex());
    EXPECT_EQ(g.editorAtual()->geometry(), celula);
    EXPECT_TRUE(g.editorAtual()->isVisible());
}

TEST_F(GradeBanco, TabelaDeTeclas)
{
    enche(5);
    // Enter afterwards goes the way of the last arrow that moved at rest (right at start):
    // down and up a row, right and left to the next column not locked (0 and 2 are).
    struct Caso { const char* nome; int linha, coluna; const char* digitar; Qt::Key k; int linhaFinal, colFinal; int editActive; int linhaEnter, colEnter; };
    const QList<Caso> casos = {
        {"down at rest moves a row", 1, 1, "", Qt::Key_Down, 2, 1, 1, 3, 1},
        {"up at rest moves a row", 2, 3, "", Qt::Key_Up, 1, 3, 1, 0, 3},
        {"right at rest moves a column", 1, 1, "", Qt::Key_Right, 1, 2, 1, 1, 3},
        {"left at rest moves a column", 1, 3, "", Qt::Key_Left, 1, 2, 1, 1, 1},
        {"down while editing stays in the editor", 1, 1, "a", Qt::Key_Down, 1, 1, 3, 1, 3},
        {"right at the end of the text acts as Enter", 1, 1, "a", Qt::Key_Right, 1, 3, 3, 1, 4},
        {"typing on a locked column is swallowed", 1, 0, "7", Qt::Key_unknown, 1, 0, 1, 1, 1},
        {"Enter at rest stops on a locked column", 1, 1, "", Qt::Key_unknown, 1, 1, 1, 1, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        gGrid g;
        Hospede h(g, db);
        mostra(g, c.linha, c.coluna);
        if (*c.digitar)
            digita(g, c.digitar);
        if (c.k != Qt::Key_unknown)
            tecla(c.k);
        EXPECT_EQ(g.Row(), c.linhaFinal);
        EXPECT_EQ(g.Col(), c.colFinal);
        EXPECT_EQ(g.EditActive(), c.editActive);
        EXPECT_TRUE(g.editorAtual()->isVisible());
        // the keys go on into the cell's editor: the next one is typed where the focus is
        QWidget* foco = QApplication::focusWidget();
        EXPECT_TRUE(foco && (foco == g.editorAtual() || g.editorAtual()->isAncestorOf(foco)))
            << (foco ? foco->metaObject()->className() : "no focus");
        tecla(Qt::Key_Return);
        EXPECT_EQ(g.Row(), c.linhaEnter);
        EXPECT_EQ(g.Col(), c.colEnter);
    }
}

TEST_F(GradeBanco, ApagarUmaLinhaEDuasSelecionadas)
{
    enche(5);
    gGrid g;
    Hospede h(g, db);
    mostra(g, 0, 1);
    auto* sel = g.Grid()->selectionModel();
    sel->select(g.modelo()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(g.modelo()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    h.ev.clear();
    QTest::keyClick(g.Grid(), Qt::Key_Delete);
    EXPECT_EQ(h.ev, QStringList{"Error 65520"});
    EXPECT_EQ(um(db, "SELECT COUNT(*) FROM GRADE_TESTE").toInt(), 5);

    sel->clearSelection();
    sel->select(g.modelo()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    h.ev.clear();
    QTest::keyClick(g.Grid(), Qt::Key_Delete);
    EXPECT_EQ(h.ev.mid(0, 3), (QStringList{"DeleteRecord", "SkipRecord 1", "AfterDelete"}));
    EXPECT_EQ(um(db, "SELECT COUNT(*) FROM GRADE_TESTE").toInt(), 4);
    EXPECT_EQ(g.modelo()->celula(1, 1).toString(), "nome 3");

    h.statusApagar = 2;
    sel->select(g.modelo()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(g.Grid(), Qt::Key_Delete);
    EXPECT_EQ(um(db, "SELECT COUNT(*) FROM GRADE_TESTE").toInt(), 4);
    EXPECT_EQ(g.modelo()->celula(1, 1).toString(), "nome 3");
}

TEST_F(GradeBanco, FiltroBancoEArrumaGrid)
{
    enche(20);
    gGrid g;
    Hospede h(g, db);
    g.setFilter("banco<=3");
    g.Refresh();
    g.ArrumaGrid();
    EXPECT_EQ(g.ApproxRows(), 16);
    EXPECT_EQ(g.modelo()->rowCount(), 17);
    for (int r = 0; r < 16; ++r)
        EXPECT_LE(g.modelo()->celula(r, 2).toString().toInt(), 3);
    EXPECT_THROW(g.setFilter("nome = 'a' OR 1=1"), ErroGrade);
    EXPECT_EQ(g.Filter(), "nome = 'a' OR 1=1");
}

TEST_F(GradeBanco, RolagemPreguicosaEmCemMil)
{
    enche(100000);
    gGrid g;
    Hospede h(g, db);
    FonteContada contada(*h.fonte);
    g.setDataSource(&contada);
    g.ReBind();
    g.resize(600, 400);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_LT(g.modelo()->rowCount(), 1000) << "only the first rows are found at once";
    // every row the grid reads for showing raises the host's FillRecord
    auto lidas = [&] { return h.ev.count(QStringLiteral("FillRecord")); };
    EXPECT_LE(lidas(), 2 * ModeloGrade::LinhasPagina);
    g.ArrumaGrid();
    EXPECT_EQ(g.ApproxRows(), 100000);
    g.Grid()->verticalScrollBar()->setValue(g.Grid()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(g.modelo()->celula(99999, 1).toString(), "nome 100000");
    EXPECT_LT(lidas(), 10 * ModeloGrade::LinhasPagina) << "painting reads only what shows";
    ConfereMemoriaLimitada(*g.modelo(), contada, 100000, 700);
}

TEST_F(GradeBanco, RowColChangeRecebeALinhaNova)
{
    enche(3);
    gGrid g;
    Hospede h(g, db);
    QVariantList recebido;
    QObject::connect(&g, &gGrid::RowColChange, [&](QVariantList& v, int, QVariant&, int) { recebido = v; });
    mostra(g, 0, 1);
    tecla(Qt::Key_Down);
    ASSERT_EQ(recebido.size(), 8);
    EXPECT_EQ(recebido[1].toString(), "nome 2");
    EXPECT_EQ(g.RowBookmark(), QVariant(h.rs.bookmark()));
}

// The lookup list and the calendar drop from the editor lying over the current cell,
// not from the grid's corner.
TEST_F(GradeBanco, PopupsAbremJuntoAoEditorDaCelula)
{
    enche(3);
    Recordset rs;
    ASSERT_TRUE(rs.Open(db, "SELECT ID, TIPO, CAST('2026-01-05' AS DATE) AS DIA FROM GRADE_TESTE ORDER BY ID"));
    FonteLinhasRecordset fonte(rs);
    gGrid g;
    g.ReadProperties({{"Cols", 3}, {"FillType", 1}, {"AllowUpdate", true},
                      {"DataField0", "ID"}, {"Locked0", true}, {"DataType0", 1},
                      {"DataField1", "TIPO"}, {"DataType1", 6}, {"ListFields1", "zero|um|dois"},
                      {"DataField2", "DIA"}, {"DataType2", 2}},
                     true);
    g.setColumnWidth(0, 200); // the editable cells lie well away from the grid's corner
    g.setDataSource(&fonte);
    g.ReBind();
    struct Caso { int linha; int coluna; const char* popup; };
    for (const Caso c : {Caso{1, 1, "lista"}, Caso{2, 2, "calendario"}}) {
        SCOPED_TRACE(c.popup);
        mostra(g, c.linha, c.coluna);
        gMask* e = g.editorAtual();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->isVisible());
        EXPECT_EQ(e->geometry(), g.Grid()->visualRect(g.Grid()->currentIndex()));
        e->PressionaBotao();
        QApplication::processEvents();
        frmCalend* p = PopupAberto();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->isVisible());
        const QRect campo(e->mapToGlobal(QPoint(0, 0)), e->size());
        const QRect janela = p->frameGeometry();
        // right below the editor (or right above it where the screen ends), overlapping it sideways
        EXPECT_TRUE(std::abs(janela.top() - (campo.bottom() + 1)) <= 2 || std::abs(janela.bottom() + 1 - campo.top()) <= 2)
            << "popup " << janela.top() << ".." << janela.bottom() << ", editor " << campo.top() << ".." << campo.bottom();
        EXPECT_TRUE(janela.left() <= campo.right() && janela.right() >= campo.left())
            << "popup " << janela.left() << ".." << janela.right() << ", editor " << campo.left() << ".." << campo.right();
        p->hide();
        QApplication::processEvents();
    }
}

// A Spinner column's ends reach its editor crossed, so the spin bar's up arrow counts
// towards the column's Max and stops there; the down arrow towards its Min.
TEST_F(GradeBanco, SpinnerDaColunaSobeParaOMaxEParaNasPontas)
{
    enche(3); // row 0 holds VALOR 10
    gGrid g;
    Hospede h(g, db);
    g.setMin(3, 1);
    g.setMax(3, 12);
    mostra(g, 0, 3);
    gMask* e = g.editorAtual();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->Min(), 12);
    EXPECT_EQ(e->Max(), 1);
    auto* barra = e->findChild<QScrollBar*>(QStringLiteral("scrV"));
    ASSERT_TRUE(barra && barra->isVisible());
    const auto seta = [barra](QStyle::SubControl sc) { return SetaDaBarra(barra, sc); };
    const struct {
        QStyle::SubControl seta;
        const char* texto;
    } passos[] = {{QStyle::SC_ScrollBarSubLine, "11"},
                  {QStyle::SC_ScrollBarSubLine, "12"},
                  {QStyle::SC_ScrollBarSubLine, "12"},
                  {QStyle::SC_ScrollBarAddLine, "11"},
                  {QStyle::SC_ScrollBarAddLine, "10"}};
    for (const auto& p : passos) {
        QTest::mouseClick(barra, Qt::LeftButton, {}, seta(p.seta));
        EXPECT_EQ(e->Text().trimmed(), QLatin1String(p.texto));
        EXPECT_EQ(g.modelo()->celula(0, 3).toString().trimmed(), QLatin1String(p.texto));
    }
    EXPECT_EQ(g.EditActive(), 3);
}

// The view's looks a host sets at run time: what the grid then shows, and what a design
// saved afterwards keeps (RowHeight is never kept: a grid read back has the designed one).
TEST_F(GradeBanco, AparenciaDaVistaEOProjetoGuardado)
{
    enche(3);
    QFont fonte(QStringLiteral("DejaVu Sans"), 13);
    struct Caso {
        const char* nome;
        std::function<void(gGrid&)> faz;
        std::function<void(gGrid&)> confere; // on the grid set, and on one read from its design
        QStringList chaves;                  // grid-wide keys the design keeps
    };
    const QList<Caso> casos = {
        {"nothing changed", [](gGrid&) {},
         [](gGrid& g) {
             EXPECT_FALSE(g.findChild<QLabel*>()->isVisible());
             EXPECT_EQ(g.Grid()->y(), 0);
         },
         {}},
        {"a caption: a bar over the headers", [](gGrid& g) { g.setCaption(QStringLiteral("Medidores")); },
         [](gGrid& g) {
             auto* l = g.findChild<QLabel*>();
             EXPECT_TRUE(l->isVisible());
             EXPECT_EQ(l->text(), "Medidores");
             EXPECT_EQ(g.Grid()->y(), l->height());
             EXPECT_EQ(g.Grid()->height(), g.height() - l->height());
         },
         {"Caption"}},
        {"background: the table's and the editors'", [](gGrid& g) { g.setBackColor(QColor(255, 255, 0)); },
         [](gGrid& g) {
             EXPECT_EQ(g.Grid()->palette().color(QPalette::Base), QColor(255, 255, 0));
             EXPECT_EQ(g.msk(0)->BackColor(), QColor(255, 255, 0));
         },
         {"BackColor"}},
        {"text colour", [](gGrid& g) { g.setForeColor(QColor(0, 0, 128)); },
         [](gGrid& g) { EXPECT_EQ(g.Grid()->palette().color(QPalette::Text), QColor(0, 0, 128)); }, {"ForeColor"}},
        {"font: the table's and the editor's", [&](gGrid& g) { g.setFonte(fonte); },
         [&](gGrid& g) {
             EXPECT_EQ(g.Font().pointSize(), 13);
             EXPECT_EQ(g.msk(0)->Font().pointSize(), 13);
         },
         {"Font"}},
        {"no column headers", [](gGrid& g) { g.setColumnHeaders(false); },
         [](gGrid& g) {
             EXPECT_FALSE(g.ColumnHeaders());
             EXPECT_TRUE(g.Grid()->horizontalHeader()->isHidden());
         },
         {"ColumnHeaders"}},
        {"disabled", [](gGrid& g) { g.setEnabled(false); }, [](gGrid& g) { EXPECT_FALSE(g.isEnabled()); },
         {"Enabled"}},
    };
    const QStringList olhadas = {"Caption", "BackColor", "ForeColor", "Font", "ColumnHeaders", "Enabled", "RowHeight"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        gGrid g;
        Hospede h(g, db);
        g.resize(500, 200);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        c.faz(g);
        {
            SCOPED_TRACE("as set");
            c.confere(g);
        }
        const QVariantMap projeto = g.WriteProperties();
        QStringList guardadas;
        for (const QString& k : olhadas)
            if (projeto.contains(k))
                guardadas << k;
        EXPECT_EQ(guardadas, c.chaves);
        gGrid lida;
        lida.ReadProperties(projeto, true);
        lida.resize(500, 200);
        lida.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lida));
        SCOPED_TRACE("read back");
        c.confere(lida);
    }

    // a row height set at run time holds for every row and is not kept with the design
    gGrid g;
    Hospede h(g, db);
    const int desenhada = g.RowHeight();
    g.setRowHeight(40);
    EXPECT_EQ(g.RowHeight(), 40);
    EXPECT_EQ(g.Grid()->rowHeight(2), 40);
    gGrid lida;
    lida.ReadProperties(g.WriteProperties(), true);
    EXPECT_EQ(lida.RowHeight(), desenhada);
}

// AddNewMode follows the current row (stored, the add-new row, the add-new row typed
// into); DataChanged False drops what was typed, and True holds back the row's write.
TEST_F(GradeBanco, AddNewModeEDataChanged)
{
    enche(3);
    gGrid g;
    Hospede h(g, db);
    mostra(g, 0, 1);
    EXPECT_EQ(g.AddNewMode(), 0);
    EXPECT_EQ(g.Text(), "nome 1");

    struct Passo {
        const char* nome;
        std::function<void()> faz;
        int addNewMode;
        bool dataChanged;
        QString celula;  // the current cell's text
        QString nome1;   // NOME of ID 1 in the table
        qlonglong linhas;
    };
    const QList<Passo> passos = {
        {"typed into a stored row", [&] { tecla(Qt::Key_End); digita(g, "x"); }, 0, true, "nome 1x", "nome 1", 3},
        {"DataChanged False: the typing is dropped", [&] { g.setDataChanged(false); }, 0, false, "nome 1", "nome 1", 3},
        {"nothing to write after the drop", [&] { g.Update(); }, 0, false, "nome 1", "nome 1", 3},
        {"DataChanged True holds the write back",
         [&] { g.setDataChanged(true); tecla(Qt::Key_End); digita(g, "y"); g.Update(); },
         0, true, "nome 1y", "nome 1", 3},
        {"DataChanged False lets it go again, without the typing",
         [&] { g.setDataChanged(false); tecla(Qt::Key_End); digita(g, "z"); g.Update(); }, 0, false, "nome 1z", "nome 1z", 3},
        {"on the add-new row", [&] { mostra(g, 3, 1); }, 1, false, "", "nome 1z", 3},
        {"the add-new row typed into", [&] { digita(g, "novo"); }, 2, true, "novo", "nome 1z", 3},
        {"the new row stored", [&] { g.Update(); }, 0, false, "novo", "nome 1z", 4},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        p.faz();
        QApplication::processEvents();
        EXPECT_EQ(g.AddNewMode(), p.addNewMode);
        EXPECT_EQ(g.DataChanged(), p.dataChanged);
        EXPECT_EQ(g.Text(), p.celula);
        EXPECT_EQ(um(db, "SELECT NOME FROM GRADE_TESTE WHERE ID = 1").toString(), p.nome1);
        EXPECT_EQ(um(db, "SELECT COUNT(*) FROM GRADE_TESTE").toLongLong(), p.linhas);
    }
}

// A column's field description while the grid runs: a hidden or disabled field is not
// edited, what is typed goes back to the field, its button positions the field's list,
// and the field opens the rows of the list when it can.
TEST_F(GradeBanco, DescricaoDoCampoNaGradeQueCorre)
{
    enche(3);
    struct Campo : DescritorCampo {
        std::optional<int> tipo;
        QString campo;
        std::optional<bool> visivel, habilitado;
        std::optional<QVariant> abre;
        QWidget* ct = nullptr;
        QVariant valor, chave;
        QString texto;
        int posiciona = 0;
        QStringList sqls;
        std::optional<int> DataType() const override { return tipo; }
        std::optional<QString> DataField() const override { return campo; }
        std::optional<int> BrowseVisible() const override { return 2; }
        std::optional<bool> Visible() const override { return visivel; }
        std::optional<bool> Enabled() const override { return habilitado; }
        QWidget* CtPri() const override { return ct; }
        void setValue(const QVariant& v) override { valor = v; }
        void setText(const QString& t) override { texto = t; }
        void setvgValueAtual(const QVariant& v) override { chave = v; }
        void PosicionaLst(bool b) override { posiciona += b ? 1 : 100; }
        std::optional<QVariant> OpenRecordset(const QString& sql) override
        {
            sqls << sql;
            return abre;
        }
    };

    struct Trava { const char* nome; std::optional<bool> visivel, habilitado; bool travado; };
    const QList<Trava> travas = {
        {"a field that says nothing", std::nullopt, std::nullopt, false},
        {"visible and enabled", true, true, false},
        {"hidden", false, true, true},
        {"disabled", true, false, true},
    };
    for (const Trava& t : travas) {
        SCOPED_TRACE(t.nome);
        gGrid g;
        Hospede h(g, db);
        auto o = std::make_shared<Campo>();
        o->tipo = 0;
        o->campo = "NOME";
        o->visivel = t.visivel;
        o->habilitado = t.habilitado;
        g.settxtCampo(1, o);
        mostra(g, 0, 1);
        ASSERT_TRUE(g.editorAtual()->isVisible());
        EXPECT_EQ(g.editorAtual()->Locked(), t.travado);
        tecla(Qt::Key_End);
        digita(g, "x");
        EXPECT_EQ(g.Text(), t.travado ? "nome 1" : "nome 1x");
        EXPECT_EQ(o->texto, t.travado ? "" : "nome 1x") << "what is typed goes back to the field";
    }

    gGrid g;
    Hospede h(g, db);
    // a Boolean field gets the value, an Option field its option checked
    QWidget formulario;
    QList<QRadioButton*> opcoes;
    for (const char* legenda : {"zero", "um", "dois"}) {
        auto* b = new QRadioButton(QString::fromLatin1(legenda), &formulario);
        b->setObjectName(QStringLiteral("opTipo"));
        b->setProperty("Index", int(opcoes.size()));
        opcoes << b;
    }
    auto ativo = std::make_shared<Campo>();
    ativo->tipo = 5;
    ativo->campo = "ATIVO";
    g.settxtCampo(4, ativo);
    auto tipo = std::make_shared<Campo>();
    tipo->tipo = 6;
    tipo->campo = "TIPO";
    tipo->ct = opcoes[0];
    g.settxtCampo(5, tipo);
    ASSERT_EQ(g.ListFields(5), "zero|um|dois");
    mostra(g, 0, 4); // ATIVO 1: checked
    digita(g, " ");
    EXPECT_EQ(ativo->valor, QVariant(false));
    EXPECT_EQ(g.Text(), " ");
    mostra(g, 1, 5); // TIPO 2, "dois"
    ASSERT_TRUE(g.editorAtual()->isVisible());
    digita(g, "u");
    QApplication::processEvents();
    ASSERT_EQ(g.Text(), "um");
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(opcoes[1]->isChecked());
    EXPECT_FALSE(opcoes[2]->isChecked());

    // the button positions the field's list, then the host hears of it
    auto nome = std::make_shared<Campo>();
    nome->tipo = 0;
    nome->campo = "NOME";
    g.settxtCampo(1, nome);
    int botoes = 0;
    QObject::connect(&g, &gGrid::ButtonClick, [&](int col, bool& cancel) {
        EXPECT_EQ(nome->posiciona, 1) << "the list is positioned before the host hears of the button";
        EXPECT_EQ(col, 1);
        ++botoes;
        cancel = true;
    });
    mostra(g, 0, 1);
    ASSERT_TRUE(g.editorAtual()->botao()->isVisible());
    QTest::mouseClick(g.editorAtual()->botao(), Qt::LeftButton);
    EXPECT_EQ(nome->posiciona, 1);
    EXPECT_EQ(botoes, 1);

    // the list's rows: from the field when it opens them, else from the host
    QStringList doHospede;
    QObject::connect(&g, &gGrid::OpenRecordset, [&](QVariant& rs, QString& sql, int col) {
        doHospede << QString("%1 %2").arg(col).arg(sql);
        rs = QStringLiteral("do hospede");
    });
    struct Abre { const char* nome; std::optional<QVariant> doCampo; QVariant esperado; QStringList hospede; };
    const QList<Abre> aberturas = {
        {"the field opens them", QVariant(QStringLiteral("do campo")), QStringLiteral("do campo"), {}},
        {"the field does not", std::nullopt, QStringLiteral("do hospede"), {"1 SELECT 1"}},
    };
    for (const Abre& a : aberturas) {
        SCOPED_TRACE(a.nome);
        doHospede.clear();
        nome->sqls.clear();
        nome->abre = a.doCampo;
        QVariant rs;
        QString sql = QStringLiteral("SELECT 1");
        emit g.editorAtual()->OpenRecordSet(rs, sql);
        EXPECT_EQ(rs, a.esperado);
        EXPECT_EQ(nome->sqls, QStringList{"SELECT 1"});
        EXPECT_EQ(doHospede, a.hospede);
    }
}

// Text wraps in a Memo column's taller row; in any other column it stays on one line.
TEST_F(GradeBanco, SoAColunaMemoQuebraOTexto)
{
    enche(3);
    gGrid g;
    Hospede h(g, db);
    g.resize(600, 300);
    g.setRowHeight(48);
    for (int c : {1, 6})
        g.setColumnWidth(c, 34);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.Grid()->clearSelection();
    g.Grid()->setCurrentIndex(g.modelo()->index(0, 0));
    QApplication::processEvents();
    const QImage tela = g.Grid()->viewport()->grab().toImage();
    // the bands of lines with ink in the cell, apart from its borders
    auto linhasDeTexto = [&](int linha, int coluna) {
        const QRect r = g.Grid()->visualRect(g.modelo()->index(linha, coluna)).adjusted(2, 2, -2, -2);
        int faixas = 0;
        bool antes = false;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            bool tinta = false;
            for (int x = r.left(); x <= r.right() && !tinta; ++x)
                tinta = qGray(tela.pixel(x, y)) < 140;
            if (tinta && !antes)
                ++faixas;
            antes = tinta;
        }
        return faixas;
    };
    struct Caso { const char* nome; int coluna; int faixas; };
    const QList<Caso> casos = {{"Character: one line", 1, 1}, {"Memo: wrapped", 6, 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhasDeTexto(1, c.coluna), c.faixas);
    }
}

// After rows are read below, the lookup list of the current row is filtered for that row
// again, not for the last row read.
TEST_F(GradeBanco, FiltroDaListaVoltaAoRegistroAtualAposLerLinhas)
{
    enche(300);
    ASSERT_TRUE(executa(db, "CREATE TABLE TIPOS (COD SMALLINT NOT NULL PRIMARY KEY, NOME VARCHAR(20))"));
    for (const auto& [cod, nome] : {std::pair{0, "zero"}, std::pair{1, "um"}, std::pair{2, "dois"}})
        ASSERT_TRUE(executa(db, "INSERT INTO TIPOS (COD, NOME) VALUES (?, ?)", {cod, QString::fromLatin1(nome)}));
    Recordset rs;
    ASSERT_TRUE(rs.Open(db, "SELECT ID, TIPO FROM GRADE_TESTE ORDER BY ID"));
    FonteLinhasRecordset fonte(rs);
    gGrid g;
    g.ReadProperties({{"Cols", 2}, {"FillType", 1}, {"AllowUpdate", true},
                      {"DataField0", "ID"}, {"Locked0", true}, {"DataType0", 1},
                      {"DataField1", "TIPO"}, {"DataType1", 1}, {"FieldColumn1", "TIPO"},
                      {"BoundColumn1", "COD"}, {"ListFields1", "NOME"}},
                     true);
    g.setDataSource(&fonte);
    g.setRecordSource(1, std::make_shared<FonteListaSql>(db, "SELECT COD, NOME FROM TIPOS", QVariantList{}, "COD"));
    QObject::connect(&g, &gGrid::ColumnsFilters, [&](QVariantList& v, int) {
        v[1] = QString("COD < %1").arg(rs.Valor("ID").toInt());
    });
    g.ReBind();
    mostra(g, 1, 1);
    ASSERT_EQ(g.editorAtual()->SelectFilter(), "COD < 2");
    // down to the last rows and back, by the scroll bar
    QScrollBar* barra = g.Grid()->verticalScrollBar();
    for (int i = 0; i < 10 && g.modelo()->celula(299, 0).toString() != "300"; ++i) {
        barra->setValue(barra->maximum());
        QApplication::processEvents();
    }
    ASSERT_EQ(g.modelo()->celula(299, 0).toString(), "300");
    barra->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(g.colunas().coluna(1).FilterValue.toString(), "COD < 2");
    const QRect celula = g.Grid()->visualRect(g.modelo()->index(1, 1));
    QTest::mouseClick(g.Grid()->viewport(), Qt::LeftButton, {}, celula.center());
    QApplication::processEvents();
    ASSERT_TRUE(g.editorAtual()->isVisible());
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.editorAtual()->SelectFilter(), "COD < 2");
}

} // namespace
