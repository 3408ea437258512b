#pragma once
// The About box: title, version, notice, the system-information button and the
// interactive update check.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class ucDownload;
struct ResultadoAtualizacao;

// The update check's surroundings as the program runs it (server from the settings,
// private download folder, dialogs, clock).
struct VerificaAtualizacaoPadrao {
    static ResultadoAtualizacao executa(ucDownload& baixador, bool interativa,
                                        const std::function<void(const QString&)>& status);
};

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
};
