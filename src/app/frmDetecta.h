#pragma once
// Serial-port detection: tries the machine's ports (COM1 to COM19 that exist) in turn and
// proposes the last port that opened. A port counts as valid when it opens; nothing is
// sent to it. A port the collector service holds is not opened: its row says that the
// service is collecting on it.
#include "devicelink/PortasSeriais.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <chrono>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class DetectaPortas {
public:
    struct Portas {
        QList<int> numeros;                    // the ports tried, in order
        std::function<QString(int numero)> rotulo;  // "COM2 — /dev/ttyUSB0, FT232R"
        std::function<bool(int numero)> abre;  // opens port n at 2400,n,8,1
        // The path of port n when the collector service holds it (the port is then not
        // opened); empty otherwise.
        std::function<QString(int numero)> doServico;
        std::function<void()> fecha;
        std::function<void(std::chrono::milliseconds)> aguarda;   // lets events run (the Cancel click)
        std::function<void(int numero, const QString& texto)> linha;  // the row of port n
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

class frmDetecta : public QDialog {
    Q_OBJECT
public:
    // maquina: the machine's ports in COM order (those the program's link finds).
    explicit frmDetecta(const QList<PortaSistema>& maquina, QWidget* parent = nullptr);

    // The chosen port as a number of this dialog's list: on entry the caller's choice, on
    // exit the port found or picked (numeroDe and identidadeEscolhida turn it to and from
    // the port's identity, which is what callers keep).
    int dPorta = 0;
    int numeroDe(const QString& identidade) const;
    QString identidadeEscolhida() const { return portas_.identidade(dPorta); }
    QLabel* lbStatus;
    QListWidget* lsPort;
    QPushButton* botCancelar;
    QPushButton* botOk;

    // Esc while the search runs stops the search, as Cancelar does; the window stays until
    // the search has ended, never hidden with the search still going on behind it.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void procura();
    // The ports listed when the dialog opened, numbered as the link numbers them.
    ListaPortas portas_;
    DetectaPortas* busca_ = nullptr;
    bool iniciado_ = false;
    int testando_ = 0;
};
