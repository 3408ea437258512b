#pragma once
// The About box: title, version, notice, the system-information button and the
// interactive update check.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class ucDownload;
class VerificaAtualizacao;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblStatus;
    QLabel* lblDisclaimer;
    QPushButton* botVerUpdate;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
    ucDownload* ucDownload1;

    static void StartSysInfo(QWidget* dono);

private:
    // The check the button started; it ends with the box.
    QPointer<VerificaAtualizacao> verificacao_;
};
