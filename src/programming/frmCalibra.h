#pragma once
// The laboratory calibrator window: the two links' port, speed and address, the manual
// ModBus panel, the bank and alarm buttons, the logs and the six measurement grids. Its
// single-shot timer runs CicloCalibrador::tick() and is armed again with the interval the
// tick returns; buttons only pass their requests to the cycle.
#include "Calibrador.h"
#include "PortaLink.h"
#include "FonteLinhas.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class gGrid;

// Rows "R:", "S:" and "T:" of one calibrator grid, held in memory.
class TabelaCalibracao : public Tarrow::FonteLinhas
{
public:
    explicit TabelaCalibracao(QStringList campos);
    void defineValor(int linha, const QString& campo, const QVariant& v);
    void limpa();  // the rows keep only their legend

    bool Vazio() const override { return false; }
    bool Bof() const override { return pos_ < 0; }
    bool Eof() const override { return pos_ >= 3; }
    void MoveFirst() override { pos_ = 0; }
    void MoveLast() override { pos_ = 2; }
    void MoveNext() override { if (pos_ < 3) ++pos_; }
    void MovePrevious() override { if (pos_ >= 0) --pos_; }
    Marca bookmark() const override { return NoRegistro() ? pos_ + 1 : -1; }
    bool IrPara(Marca m) override;
    int ContaCampos() const override { return int(campos_.size()); }
    QString NomeCampo(int i) const override { return campos_.value(i); }
    int IndiceCampo(const QString& nome) const override;
    QMetaType TipoCampo(int i) const override;
    int TamanhoCampo(int) const override { return 0; }
    QVariant Valor(int i) const override;
    bool Procura(const QList<Tarrow::Condicao>&, bool, bool) override { return false; }
    using Tarrow::FonteLinhas::Valor;

private:
    QStringList campos_;
    QList<QVariantList> linhas_;
    int pos_ = 0;
};

class frmCalibra : public QDialog
{
    Q_OBJECT
public:
    explicit frmCalibra(std::shared_ptr<ContextoLink> link, QWidget* parent = nullptr, QSqlDatabase db = {});
    ~frmCalibra() override;

    QComboBox* cbSerial[2]{};
    QPushButton* botDetecta[2]{};
    QLabel* Label3 = nullptr;  // "Padrão" before the standard's port
    QComboBox* cbList[2]{};
    QSpinBox* upSlave[2]{};
    QLabel* lbIdentifica[2]{};
    QCheckBox* ckComunicacao = nullptr;
    QCheckBox* CheckKM4100T = nullptr;
    QCheckBox *ckd10 = nullptr, *ckd2 = nullptr;
    QSpinBox* Upd1[6]{};
    QRadioButton* OptCmd[2]{};
    QPushButton* botLeitura[3]{};
    QPushButton* botEscrita[2]{};
    QPushButton* botComando[2]{};
    QPushButton* botLigarBco[16]{};
    QPushButton* botDesligarBco[16]{};
    QPushButton *botLigarAlarme = nullptr, *botDesligarAlarme = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QPlainTextEdit* txtLog[2]{};
    // 0 and 1 empty the logs; 2, beside the counters, zeroes the frame counters.
    QPushButton* btnClearLog[3]{};
    QLabel *lblTX = nullptr, *lblRX = nullptr;
    QPushButton* shComm = nullptr;
    QPushButton* botFechar = nullptr;
    gGrid* gGrid1[3]{};
    gGrid* gGrid2[3]{};
    // The status bar: a label named sBar_<NomePainel> for each panel of PainelLink.
    QStatusBar* sBar = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* TimerTX = nullptr;  // 900 ms, shows the counters from the first connection on

private:
    void montaLinhas(QVBoxLayout* raiz);
    void montaComandos(QTabWidget* abas);
    void montaLogs(QTabWidget* abas);
    void montaAcionamentos(QTabWidget* abas);
    void ligaSinais();
    void tick();
    void leCampos();
    void mostraMedicoes();
    void comando(QPushButton* b, int codigo);
    // The pending command's button in bold, the others plain (none: all plain).
    void marcaComando(QPushButton* b);
    void desativaPadrao();
    // A port chosen in cbSerial(i), by the operator or by the detection dialog.
    void portaEscolhida(int i);
    void detecta(int i);
    void mostraLampada();
    void mostraContadores();
    void mostraPainel(PainelLink painel, const QString& texto);

    PortaLink link_;
    std::unique_ptr<Programacao::CicloCalibrador> ciclo_;
    std::unique_ptr<TabelaCalibracao> tab1_[3], tab2_[3];
    QList<QPushButton*> botoesComando_;
};
