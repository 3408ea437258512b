#pragma once
// The small progress window of the grid tools: a progress bar and a cancel button while
// the rows of a data window are walked (totals, export), and the grid listing printed
// with that progress shown.
#include "FormatoGrade.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QListWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QPrinter;
struct ResultadoListagem;

class frmGauge : public QDialog, public Progresso
{
    Q_OBJECT
public:
    explicit frmGauge(QWidget* dono = nullptr);
    ~frmGauge() override;

    // The data window worked for: its grid and its title (vgTitulo).
    GradeDados* vgFrmOrigem = nullptr;
    QString vgTituloOrigem;
    bool vgQuerCancelar = false;
    // The window's toolbar state: 5 while the gauge works (no record action), 1 after.
    std::function<void(int situacao)> aoMudarSituacao;

    // 0: progress with cancel, shown over the main window. 1: prints the grid listing.
    void MostraGauge(int vgParaQue);
    // What the last print mode did (nothing printed while the listing never ran).
    const ResultadoListagem* ultimaListagem() { return ultima_.get(); }

    void defineProgresso(int percentual) override;
    bool cancelado() const override { return vgQuerCancelar; }
    int progresso() const;

    QProgressBar* panGauge = nullptr;
    QPushButton* BotCancela = nullptr;
    QLabel* labTot = nullptr;
    QListWidget* lstTot = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}  // Esc does not close it; the cancel button only asks

private:
    void situacao(int s);
    std::shared_ptr<ResultadoListagem> ultima_;
};
