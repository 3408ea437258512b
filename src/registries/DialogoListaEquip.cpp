#include "DialogoListaEquip.h"

#include "Ampulheta.h"
#include "gGrid.h"
#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QShortcut>
#include <QHeaderView>
#include <QSqlError>
#include <QTableView>
#include <QVBoxLayout>

DialogoListaEquip::DialogoListaEquip(QWidget* pai, const QString& nome, const QString& titulo,
                                     const QString& tituloQuadro)
    : QDialog(pai)
{
    setObjectName(nome);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(titulo);
    m_quadro = new QGroupBox(tituloQuadro, this);
    grid = new gGrid(m_quadro);
    grid->setObjectName(QStringLiteral("grid"));
    auto* lq = new QVBoxLayout(m_quadro);
    lq->addWidget(grid);
    // Escape cancels wherever the focus is: the grid's cell editor keeps the key for itself.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, [this] { cancela(); });
}

void DialogoListaEquip::soltaGrade()
{
    disconnect(grid, nullptr, this, nullptr);
    grid->setDataSource(nullptr);
}

void DialogoListaEquip::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_primeiraVez)
        return;
    m_primeiraVez = false;
    // After the dialog's own modal loop has started, so that closing at once ends it.
    QMetaObject::invokeMethod(this, [this] { primeiraAtivacao(); }, Qt::QueuedConnection);
}

void DialogoListaEquip::primeiraAtivacao()
{
    {
        Ampulheta a;
        QSqlError erro;
        if (!leLinhas(&erro))
            Dialogos::atual().pergunta(erro.text(), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
        if (linhasLidas() > 0) {
            montaGrade();
            return;
        }
    }
    Dialogos::atual().pergunta(TextoRes(9981), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1460));
    pOk = false;
    reject();
}

void DialogoListaEquip::colunasInteiras()
{
    QTableView* v = grid->Grid();
    QAbstractItemModel* m = v->model();
    if (!m)
        return;
    // the cell's grid line is part of its column
    const int linha = v->showGrid() ? 1 : 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c))
            continue;
        int precisa = v->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < m->rowCount(); ++r)
            precisa = std::max(precisa, v->sizeHintForIndex(m->index(r, c)).width() + linha);
        if (v->columnWidth(c) < precisa)
            grid->setColumnWidth(c, precisa);
    }
}

void DialogoListaEquip::avisaFalhaAoGravar(const QSqlError& erro)
{
    QApplication::restoreOverrideCursor();
    Dialogos::atual().pergunta(TextoRes(9982) + QStringLiteral("\n\n") + erro.text(), Dialogos::SoOk,
                               Dialogos::Critico, TextoRes(44));
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void DialogoListaEquip::cancela()
{
    pOk = false;
    reject();
}
