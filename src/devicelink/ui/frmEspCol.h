#pragma once
// "Especificação das Coletas": one row per batch of a portable meter; the user picks each
// batch's client (or none) and place. The rules live in Coleta::EspecificacaoColetas.
#include "ColetaPortatil.h"
#include "EspecificacaoColetas.h"

#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

class frmEspCol : public QDialog {
    Q_OBJECT
public:
    explicit frmEspCol(QWidget* pai = nullptr);
    ~frmEspCol() override;

    QTableWidget* grid() const { return m_grid; }
    QPushButton* botOk() const { return m_botOk; }
    QPushButton* botCancelar() const { return m_botCancelar; }

    // The client button of a row (0-based); what the grid's client column does on a double
    // click.
    void grid_ButtonClick(int linha);
    // Called back by the record-selection dialog's "new" button.
    QString NovoCliente();

    // Shows the window modal over the batches; nullopt when it was cancelled (or closed
    // itself for want of batches), else the batches with their clients and places.
    static std::optional<QList<Coleta::Lote>> Especifica(QWidget* pai, const QList<Coleta::Lote>& lotes);

    // The grid's keys (and those of its cell editor): see EspecificacaoColetas::TeclaAceita
    // and DepoisDoEnter.
    bool eventFilter(QObject* o, QEvent* e) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void mostraLinhas();
    std::optional<QString> selecionaCliente(const QString& atual);

    Coleta::EspecificacaoColetas m_logica;
    QTableWidget* m_grid;
    QLabel* m_label1;
    QPushButton* m_botOk;
    QPushButton* m_botCancelar;
    bool m_primeira = true;
    bool m_mostrando = false;
};
