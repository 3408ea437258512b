#pragma once
// The settings dialog: company data, language, serial port and communication, and
// the database connection. In database-only mode (start-up) only the database tab
// is reachable.
#include "ConfigLogica.h"
#include "shell/clsMascara.h"

#include <QDialog>
#include <QMap>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class ContextoLink;
class QPushButton;
class QSpinBox;
class QTabWidget;

class frmConfig : public QDialog {
    Q_OBJECT
public:
    explicit frmConfig(QWidget* parent = nullptr);

    bool pSoBanco = false;
    // Writes the company row (normal mode); set by the program.
    std::function<void()> gravaEmpresa;
    // Port detection; set by the program (takes the identity of the current row, returns
    // the identity of the port to choose; empty when none).
    std::function<QString(const QString&)> detectaPorta;
    // The program's device link: the port list shows the machine's ports as it finds them,
    // and OK tells it the communication settings (normal mode); set by the program.
    std::shared_ptr<ContextoLink> link;

    QTabWidget* SSTab1;
    QMap<int, QLineEdit*> EdBox;
    QComboBox* cbLingua;
    QComboBox* cbSerial;
    QComboBox* cbTpBanco;
    QCheckBox* ckFluxo;
    QCheckBox* ckTcpDireto;
    QCheckBox* ckLimite;
    QSpinBox* Upd1;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    QGroupBox* FrameArquivo;
    QPushButton* botOk;
    QPushButton* botCancelar;
    QPushButton* botPadrao;
    QPushButton* botDetecta;

    // The values as typed.
    DadosConfig dados() const;
    // True once OK has stored the values (the caller restarts in normal mode).
    bool aceito() const { return aceito_; }

    bool eventFilter(QObject* o, QEvent* e) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void primeiraAtivacao();
    void ok();
    void padrao();

    bool primeira_ = true;
    bool aceito_ = false;
    bool senhaDigitada_ = false;
    clsMascara vgMascara;
};
