#pragma once
// Serial-port detection: tries COM1 to COM19 in turn and proposes the last port that
// opened. A port counts as valid when it opens; nothing is sent to it.
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class DetectaPortas {
public:
    struct Portas {
        std::function<bool(int numero)> abre;  // opens port n at 2400,n,8,1
        std::function<void()> fecha;
        std::function<void(int ms)> aguarda;   // lets events run (the Cancel click)
        std::function<void(int linha, const QString& texto)> linha;
        std::function<QString(int)> texto;
    };

    DetectaPortas(Portas p) : p_(std::move(p)) {}

    // Returns the chosen port: the last one that opened, else the caller's choice.
    int executa(int escolhaAtual);
    void cancela() { cancelado_ = true; }
    bool cancelado() const { return cancelado_; }

private:
    Portas p_;
    bool cancelado_ = false;
};

// System serial ports as COM numbers, by the link's own numbering (CaminhoPortaCom).
QString NomePortaSerial(int numero);

class frmDetecta : public QDialog {
    Q_OBJECT
public:
    explicit frmDetecta(QWidget* parent = nullptr);

    int dPorta = 0;
    QLabel* lbStatus;
    QListWidget* lsPort;
    QPushButton* botCancelar;
    QPushButton* botOk;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void procura();
    DetectaPortas* busca_ = nullptr;
    bool iniciado_ = false;
    int testando_ = 0;
};
