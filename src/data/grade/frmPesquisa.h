#pragma once
// The record search dialog over the active data window: field, operator, value, and the
// buttons first / previous / next / last. Remembers the last search of each window.
#include "PesquisaRegistro.h"

#include <QDialog>
#include <QSpacerItem>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class frmPesquisa : public QDialog
{
    Q_OBJECT
public:
    // nomeJanela names the remembered search; tituloJanela goes into the caption.
    frmPesquisa(GradeDados& grade, const QString& nomeJanela, const QString& tituloJanela,
                QWidget* dono = nullptr);
    ~frmPesquisa() override;

    QComboBox* cbCampo;
    QComboBox* cbOpera;
    QLineEdit* EdBox0;
    QToolButton* botao[4];
    QLabel* lbCp[3];

    // One search button (0 first, 1 last, 2 next, 3 previous); true when a record was found.
    bool pesquisa(int indice);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void done(int r) override;

private:
    void primeiraAtivacao();
    void escolheCampo();
    TipoCampo tipoDoCampo(int indice) const;

    GradeDados& grade_;
    // A row as wide as the caption asks: the dialog takes its own size from its layout.
    QSpacerItem* larguraTitulo_ = nullptr;
    QString nomeJanela_;
    QString tituloJanela_;
    QStringList campos_;
    QList<ColunaGrade> colunas_;
    QString ultimoCampo_ = QStringLiteral("_");
    bool primeiraVez_ = true;
    bool gravado_ = false;
};
