#pragma once
// The small progress window of long jobs (structure adaptation, chart and report
// preparation) and the message list of the automatic collection.
#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

// What the progress window does apart from drawing: the cancel request of the job.
class EstadoAdapta
{
public:
    void carrega();     // a new job: any old cancel request is cleared
    void cancela();     // the job notices modGeral::vgCancelar at its next test
};

class frmAdapta : public QDialog
{
    Q_OBJECT
public:
    explicit frmAdapta(QWidget* pForm = nullptr);
    ~frmAdapta() override;

    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* SGauge;
    QProgressBar* gTabela;
    QPushButton* Command1;
    QToolButton* botCancelar;
    QWidget* pForm;  // the window it stays above; may be null
    bool vgCarregado = false;  // painted at least once since it was made

    // 810 or 880 twips show the message line only; 1800 also the bars and Cancel.
    void defineAltura(int twips);
    // The overall gauge's width: 2475 twips beside the table's bar, 4960 across the window.
    void defineLarguraGauge(int twips);
    void defineMensagem(const QString& texto);
    // The loaded instance of the program, if any (the main window gives it the focus).
    static frmAdapta* atual();

protected:
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    EstadoAdapta estado_;
};

class frmMsgCol : public QDialog
{
    Q_OBJECT
public:
    explicit frmMsgCol(QWidget* dono = nullptr);
    QListWidget* List1;
    QPushButton* botOk;
};
