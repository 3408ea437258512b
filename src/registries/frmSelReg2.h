#pragma once
// The record-selection dialog: the caller names a table, the fields, a filter and the
// key now current; the user picks a row, none, all, or creates a record through the
// caller's call-back, and the dialog hands the key back.
#include "SelecaoRegistros.h"

#include <QDialog>
#include <QVariantList>
#include <functional>

class GradeTabela;
class QPushButton;

class frmSelReg2 : public QDialog {
    Q_OBJECT
    // The results, for callers that open the dialog by name (RegistroJanelas).
    Q_PROPERTY(bool Selecionou MEMBER Selecionou)
    Q_PROPERTY(QString RegistroSelecionado MEMBER RegistroSelecionado)
public:
    explicit frmSelReg2(QWidget* pai = nullptr);
    ~frmSelReg2() override;

    // Set by the caller before PrepSelecao.
    QString TituloPesq;
    QWidget* FormRec = nullptr;
    // Creates the new record and returns its key; empty when the user gave it up.
    std::function<QString()> ProcRec;

    // Results.
    bool Selecionou = false;
    QString RegistroSelecionado;
    QVariantList clCampos;

    // False when the list cannot be read (the table or a field is not one the dialog lists,
    // or the query fails): nothing is listed, and the caller reports selecao().erro().
    bool PrepSelecao(QSqlDatabase Conexao, const QString& NomeTabela, const QString& Ordenacao,
                     const QList<CondicaoSelecao>& Filtro, const QString& ValorSelecionado, bool Nenhum, bool Todos,
                     const QStringList& Titulos, const QStringList& Campos);

    QPushButton *botSelecionar, *botTodos, *botNenhum, *botNovoReg, *botCancelar;
    GradeTabela* Grid() const { return grid_; }
    SelecaoRegistros& selecao() { return sel_; }

    // The actions of the buttons (the buttons call these).
    void seleciona();
    void nenhum();
    void todos();
    void novoRegistro();
    void cancela();
    // A click on a column heading.
    void ordenaColuna(int coluna);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void marcaTitulos();
    SelecaoRegistros sel_;
    GradeTabela* grid_;
    QStringList titulos_;
    bool primeiraVez_ = true;
};
