#pragma once
// The window shown while the program starts.
#include <QWidget>

class QLabel;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* lbEmpresa;
    QLabel* lbVersao;
    QLabel* lbStatus;

    void defineStatus(const QString& texto);
};
