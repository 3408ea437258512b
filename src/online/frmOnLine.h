#pragma once
// The on-line supervision window: a thin view over CicloOnLine. It hands the user's settings
// and requests to the cycle through its methods, arms a single-shot timer with the interval
// each tick returns, and shows the state the cycle keeps on seven pages (QTabBar +
// QStackedWidget).
#include "CicloOnLine.h"
#include "PortaLink.h"
#include "GravacaoPortatil.h"
#include "GravaOnLine.h"
#include "ModelosOnLine.h"

#include <QDialog>
#include <QMap>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QuadroGrafico;
class SysGraf;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTableView;
class QTimeEdit;

namespace Modelos {
class Modelo;
}

namespace OnLine {

// A value label of the window, found by its name in the map (its object name "CpME_" + name).
QLabel* NovoRotulo(QWidget* pai, QMap<QString, QLabel*>& mapa, const QString& nome);

class frmOnLine : public QDialog, public JanelaLink {
    Q_OBJECT
public:
    explicit frmOnLine(std::shared_ptr<ContextoLink> link, QWidget* pai = nullptr, QSqlDatabase db = QSqlDatabase());
    ~frmOnLine() override;

    // One tick now (as the timer runs it); false when the window closed.
    bool tickAgora();
    // Snapshot files: false (and a message) on failure.
    bool salvaLeitura(const QString& arquivo);
    bool carregaLeitura(const QString& arquivo);
    // Pictures of the window as bitmaps: the visible page (todas false) as nome.bmp, or
    // every page in tab order as nome.bmp, nome2.bmp, ...; the visible page comes back.
    // The files written; a picture that cannot be written is reported.
    QStringList fotoGuias(const QString& nome, bool todas);

    void DefinePainel(PainelLink painel, const QString& texto) override;
    QString Painel(PainelLink painel) const override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void montaPaginas();
    QWidget* montaGrandezas();
    QWidget* montaOndas();
    QWidget* montaMonitor();
    QWidget* montaEntradas();
    void ajusta(const std::function<void(AjustesOnLine&)>& muda);
    void preencheEquipamentos();
    void cbEquip_Click(int indice);
    void TabStrip1_Click(int indice);
    void botFechar_Click();
    void tmBlink_Timer();
    void mostra();
    void grafaOndas();
    void mostraBancos();
    void botFoto_Click(bool todas);
    void encerra();
    void ckSalvar_Click(bool marcado);
    void preparaColeta();
    // Page 4 (frmOnLineMonitor.cpp): the billing day, the integration interval and the
    // projection; the peak window taken from and given back to the program's settings;
    // the contract boxes follow the demand monitor's switch.
    void montaMesEProjecao(QWidget* p4, QGridLayout* g4);
    void tomaHorarioPonta();
    void DefineHorarioPonta();
    void ckMonitor_Click(bool ligado);
    void mostraAjustes();
    // A box with its spinner (value range and start), bound as the other boxes of the window.
    QLineEdit* caixaComSpin(QWidget* pai, int indice, int minimo, int maximo, int valor, QHBoxLayout*& linha);
    // Screen set-up per device (frmOnLineTela.cpp): called when the cycle set an equipment up.
    void PreparaTela();
    void preparaAbas(const Modelos::Modelo& modelo, const DadosEquip& e);
    void limpaLeituras();
    void montaFornecido(QWidget* p1, QGridLayout* g);
    void mostraFornecido();
    void montaX3(QGridLayout* g);
    void ckX_Click(bool marcado);

    QSqlDatabase db_;
    PortaLink porta_;
    std::unique_ptr<CicloOnLine> ciclo_;
    std::unique_ptr<GravadorBanco> gravador_;
    QTimer tmComm_, tmBlink_;
    bool emTick_ = false, piscando_ = false, encerrado_ = false;
    bool coletaPendente_ = false;
    DadosColeta coletaAnterior_;
    QComboBox* cbEquip_ = nullptr;
    QCheckBox *ckComm_ = nullptr, *ckSalvar_ = nullptr, *ckMonitor_ = nullptr, *ckPulsosSalvar_ = nullptr;
    QPushButton *botFechar_ = nullptr, *botAlarme_ = nullptr, *botSalvar_ = nullptr, *botCarregar_ = nullptr;
    QTabBar* tabStrip1_ = nullptr;
    QStackedWidget* paginas_ = nullptr;
    QMap<QString, QLabel*> rotulos_;
    QMap<PainelLink, QLabel*> paineis_;
    QSpinBox *upd1_ = nullptr, *upd2_ = nullptr;
    // The digital inputs' recording interval, seconds, and its spinner.
    QLineEdit* edBox4_ = nullptr;
    QSpinBox* upd4_ = nullptr;
    // The capacitor banks (1..16) and the clearing of the device's two records.
    QGroupBox* frmCap_ = nullptr;
    std::array<QPushButton*, 17> botSD_{};
    QPushButton *botApagaOco_ = nullptr, *botApagaManu_ = nullptr;
    // The contract the spinners show, as the cycle last had it ([1] peak, [2] off-peak).
    std::array<int, 3> contratoMostrado_{};
    QTimeEdit *dtPick0_ = nullptr, *dtPick1_ = nullptr;
    QLabel *consumoPonta_ = nullptr, *consumoFora_ = nullptr, *demanda_ = nullptr;
    // The month's totals and costs, the goals' total and costs (peak, off-peak, total kWh, total).
    QLabel *consumoTotal_ = nullptr, *custoPonta_ = nullptr, *custoFora_ = nullptr, *custoTotal_ = nullptr;
    std::array<QLabel*, 4> cpValor_{};
    QLineEdit *edTarifa_ = nullptr, *edMetaPonta_ = nullptr, *edMetaFora_ = nullptr;
    // What the tariff and goal boxes were last given, so that typing is not overwritten.
    double tarifaMostrada_ = -1;
    qint32 metaPontaMostrada_ = -1, metaForaMostrada_ = -1;
    QLabel* entradas_[4] = {};
    ModeloHarmonicos* harmonicos_ = nullptr;
    std::array<QuadroGrafico*, 6> quadros_{};
    std::array<std::unique_ptr<SysGraf>, 6> graficos_;
    std::array<int, 6> tracos_{};  // traces on each chart, 0..3
    unsigned ondasDesenhadas_ = 0;
    QPushButton* botFoto_[2] = {};
    ModeloOcorrencias* ocorrencias_ = nullptr;
    ModeloManutencao* manutencao_ = nullptr;
    // The billing day, the recording and integration intervals, the projection.
    QComboBox* cbDiaMes_ = nullptr;
    int diaMostrado_ = -1;
    QLineEdit *edBox0_ = nullptr, *edBox3_ = nullptr;
    std::array<QSpinBox*, 5> upd_{};
    int intervaloMostrado_ = -1, integraMostrada_ = -1;
    QWidget* linhaIntegra_ = nullptr;
    QLabel* lbMon11_ = nullptr;
    QLabel* btAl_ = nullptr;
    // The contract captions (peak, off-peak) and the interval captions (page 1, page 7).
    std::array<QLabel*, 2> rotuloContrato_{}, lbCampo_{};
    std::array<QLabel*, 6> projecao_{};
    // The set-up of the equipment shown.
    unsigned preparacaoVista_ = 0;
    QGroupBox* frameReverso_ = nullptr;
    QLabel* lbFornecidoReativo_ = nullptr;
    QCheckBox* ckX_ = nullptr;
    QLabel* lbME2_ = nullptr;
    // Captions of the rows of page 1 by row number, and of the phase columns.
    QMap<int, QLabel*> lbME_;
    std::array<QLabel*, 4> lbTit_{};
    std::array<QLabel*, 2> lbEd_{};
    QLabel *lbGradeOco_ = nullptr, *lbGradeManut_ = nullptr;
};

}  // namespace OnLine

// Registers "frmOnLine" with the main window.
void RegistraJanelasOnLine(const std::shared_ptr<ContextoLink>& link);
