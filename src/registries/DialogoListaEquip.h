#pragma once
// A modal dialog that edits one list of equipment rows in a grid, apart from the
// database until OK writes them all; the opener shows it and reads pOk. The rows are
// read once the dialog's own modal loop runs: with none, the user is told and the
// dialog closes.
#include <QDialog>

class gGrid;
class QGroupBox;
class QSqlError;

class DialogoListaEquip : public QDialog {
    Q_OBJECT
public:
    // Result: true after OK.
    bool pOk = false;

    gGrid* grid;

    void cancela();

protected:
    // nome: the object name; titulo: the window's; tituloQuadro: the frame's around the grid.
    DialogoListaEquip(QWidget* pai, const QString& nome, const QString& titulo, const QString& tituloQuadro);

    QGroupBox* quadro() const { return m_quadro; }

    // The grid lets the list go and no longer calls back: each dialog's destructor
    // calls it before its list goes.
    void soltaGrade();

    // Each column as wide as its heading and the values it shows, whatever the language and
    // the fonts: after the rows are in the grid.
    void colunasInteiras();

    // Under the hour-glass: the rows could not be written.
    void avisaFalhaAoGravar(const QSqlError& erro);

    void showEvent(QShowEvent* e) override;

    // Reads the rows (under the hour-glass); false with *erro when the database failed.
    virtual bool leLinhas(QSqlError* erro) = 0;
    virtual int linhasLidas() = 0;
    // Shows the rows read in the grid.
    virtual void montaGrade() = 0;

private:
    void primeiraAtivacao();

    QGroupBox* m_quadro;
    bool m_primeiraVez = true;
};
