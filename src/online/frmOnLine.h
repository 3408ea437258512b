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
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTableView;
class QTimeEdit;

namespace OnLine {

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

    void DefinePainel(const QString& chave, const QString& texto) override;
    QString Painel(const QString& chave) const override;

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
    QMap<QString, QLabel*> paineis_;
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
};

}  // namespace OnLine

// Registers "frmOnLine" with the main window.
void RegistraJanelasOnLine(const std::shared_ptr<ContextoLink>& link);
