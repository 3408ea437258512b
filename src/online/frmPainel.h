#pragma once
// The installation panels' windows: thin views over CicloPainel. The window forwards its
// events to the cycle, arms a single-shot timer with the interval each tick returns, lays
// the tiles out in a horizontally scrolled area and shows the settings page.
#include "CicloPainel.h"
#include "PortaPainelLink.h"
#include "ucPainelConsumo.h"
#include "ucPainelDigital.h"

#include <QDialog>
#include <QMap>
#include <QTimer>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;

namespace OnLine {

class frmPainel : public QDialog, public JanelaLink, public VistaPainel {
    Q_OBJECT
public:
    ~frmPainel() override;

    // The tile of the device at this list position (one of the two is set).
    ucPainelConsumo* painelConsumo(int indice) const;
    ucPainelDigital* painelDigital(int indice) const;
    // One tick now (as the timer runs it); false when the window closed.
    bool tickAgora();

    void DefinePainel(PainelLink painel, const QString& texto) override;
    QString Painel(PainelLink painel) const override;

    // VistaPainel
    void monta(const std::vector<EquipPainel>& equips) override;
    void ativa(int indice) override;
    void falha(int indice) override;
    void exibe(int indice, const ExibicaoEquip& ex) override;
    void info(const QString& texto) override;
    void painel(PainelLink qual, const QString& texto) override;
    void traz(int indice) override;

protected:
    frmPainel(std::shared_ptr<ContextoLink> link, QWidget* pai, QSqlDatabase db, std::unique_ptr<LeitorPainel> leitor, int titulo);
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

    // The panel's own parts.
    virtual QWidget* criaConfiguracao() = 0;
    virtual void MostraConfiguracao() = 0;
    virtual bool GravaConfiguracao() = 0;
    virtual void exibeDigital(ucPainelDigital* t, const ExibicaoEquip& ex) = 0;
    virtual void preparaDigital(ucPainelDigital* t, const EquipPainel& e) = 0;
    virtual int linhas() const = 0;
    // Whether choosing an installation closes the settings page (the tiles of the chosen
    // installation come back at once).
    virtual bool escolhaFechaConfiguracao() const { return false; }
    // The narrowest the window may become, in twips.
    virtual int larguraMinima() const { return 10000; }
    void montaJanela();

    QSqlDatabase db_;
    PortaPainelLink porta_;
    std::unique_ptr<LeitorPainel> leitor_;
    std::unique_ptr<CicloPainel> ciclo_;
    FabricaTemporizador fabrica_ = FabricaQTimer();

private:
    void CarregaInstalacoes();
    void arma(int ms);
    void encerra();
    void ExibeConfiguracao(bool mostrar);
    void defineTamanhoMinimo();
    QWidget* tile(int indice) const;

    int titulo_;
    QTimer tmComm_;
    bool primeiraVez_ = true, emTick_ = false, encerrado_ = false;
    QComboBox* cbInstalacao_ = nullptr;
    QLabel* lbInfo_ = nullptr;
    QPushButton *botCnf_ = nullptr, *botGravar_ = nullptr, *botCancelar_ = nullptr;
    QStackedWidget* paginas_ = nullptr;
    QScrollArea* picPainel_ = nullptr;
    QWidget* picInner_ = nullptr;
    QMap<PainelLink, QLabel*> paineis_;
    std::vector<ucPainelConsumo*> pnEquip_;
    std::vector<ucPainelDigital*> pnEquipD_;
    std::vector<QWidget*> porIndice_;
};

class frmPainelConsumo : public frmPainel {
    Q_OBJECT
public:
    explicit frmPainelConsumo(std::shared_ptr<ContextoLink> link, QWidget* pai = nullptr, QSqlDatabase db = QSqlDatabase());

protected:
    QWidget* criaConfiguracao() override;
    void MostraConfiguracao() override;
    bool GravaConfiguracao() override;
    void exibeDigital(ucPainelDigital* t, const ExibicaoEquip& ex) override;
    void preparaDigital(ucPainelDigital*, const EquipPainel&) override {}
    int linhas() const override { return 3; }

private:
    LeitorConsumo& leitor() { return static_cast<LeitorConsumo&>(*leitor_); }
    QLineEdit* edAlarme_ = nullptr;
};

class frmPainelDigital : public frmPainel {
    Q_OBJECT
public:
    explicit frmPainelDigital(std::shared_ptr<ContextoLink> link, QWidget* pai = nullptr, QSqlDatabase db = QSqlDatabase());

protected:
    QWidget* criaConfiguracao() override;
    void MostraConfiguracao() override;
    bool GravaConfiguracao() override;
    void exibeDigital(ucPainelDigital* t, const ExibicaoEquip& ex) override;
    void preparaDigital(ucPainelDigital* t, const EquipPainel& e) override;
    int linhas() const override { return leitor().config().linhas; }
    bool escolhaFechaConfiguracao() const override { return true; }
    int larguraMinima() const override { return 10500; }

private:
    LeitorMedida& leitor() const { return static_cast<LeitorMedida&>(*leitor_); }
    QTabWidget* sstab_ = nullptr;
    std::array<std::array<std::array<QLineEdit*, 4>, 3>, 5> ed_{};
    std::array<std::array<QComboBox*, 3>, 5> unidade_{};
    std::array<std::array<QRadioButton*, 3>, 5> optVar_{};
    // [input][1 in range, 2 out of range][green, yellow, red]
    std::array<std::array<std::array<QRadioButton*, 3>, 3>, 5> cor_{};
    QComboBox* cbLinhas_ = nullptr;
    QCheckBox *ckFocoErro_ = nullptr, *ckFocoAlarme_ = nullptr;
};

}  // namespace OnLine

// Registers "frmPainelConsumo" and "frmPainelDigital" with the main window.
void RegistraJanelasPaineis(const std::shared_ptr<ContextoLink>& link);
