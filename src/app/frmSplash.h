#pragma once
// The window shown while the program starts.
#include <QWidget>

class QLabel;
class ucDownload;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* lbEmpresa;
    QLabel* lbVersao;
    QLabel* lbStatus;
    ucDownload* ucDownload1;

    void defineStatus(const QString& texto);
    // The silent update check of start-up.
    void CheckUpdate();
};
