#pragma once
// The chart-screen template: an MDI child with the filter panel (equipment, period or
// client and collection, period type, settings, execute), one chart picture per tab,
// colour, back zoom and the mouse zoom. The measurement screens add their quantities.
#include "MontaGraf.h"
#include "QuadroGrafico.h"
#include "SysGraf.h"
#include "ConfigGrafico.h"
#include "EquipamentoDoPrograma.h"
#include "ZoomGrafico.h"
#include "data/edicao/ContratoFormFilho.h"

#include <QDateTime>
#include <chrono>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class frmAdapta;
class frmCnfRel;

// After a build the chart screen `tela` is the front window again: its child window the
// active one of the main window, the main window the active window.
void TrazGraficoParaFrente(QWidget* tela);

class TelaGrafico : public QWidget, public ContratoFormFilho
{
    Q_OBJECT
public:
    struct Parametros {
        QString nome;          // form name
        int textoTitulo = 0;   // vgTitulo
        int textoCaption = 0;  // window caption
        int nGraficos = 1;
        bool comAbas = true;
        bool soHarmonicos = false;  // the equipment list: only models with harmonic memory
        // Every later activation runs the equipment selection again, and a selection
        // starts the screen afresh only when the program's equipment was
        // another: a screen whose equipment another window has changed meanwhile starts
        // afresh when it comes to the front, one whose equipment is unchanged keeps its
        // charts, zoom and period.
        bool selecionaAoAtivar = false;
        // A client with a single collection has it chosen at once; false: the prompt
        // stays chosen (and the period empty) until the user picks the collection.
        bool escolheColetaUnica = true;
        // The tab captions are set again when the settings dialog closes; false: at the
        // next build, so that they name the charts shown until then.
        bool descricoesAposAjustes = true;
        // A chart built without data ("SD") can be brought forward; false: its tab is
        // refused while another is shown.
        bool abaSemDados = true;
    };
    TelaGrafico(Parametros p, QWidget* pai);
    ~TelaGrafico() override;

    // ContratoFormFilho
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return p_.nome; }
    bool SalvaFigura(const QString& arquivo) override;
    void ImprimeGrafico() override;

    // The chart and picture of the current graph.
    SysGraf* vGraf = nullptr;
    QuadroGrafico* pPict = nullptr;

    QComboBox* cbEquip;
    QLabel* lbLocal;
    QComboBox* cbPer;
    QLabel* lbGrafico = nullptr;  // "Gráfico :", the caption of cbPer
    QDateEdit* DTPick[2];
    QLineEdit* EdBox3;
    QLineEdit* EdBox4;
    QComboBox* cbCliente;
    QComboBox* cbColeta;
    QToolButton* botExecutar;
    QToolButton* botCCal;
    QPushButton* botConfig;
    QCheckBox* ckTodos;
    QToolButton* botCopiar;
    QCheckBox* ckCor;
    QPushButton* botVoltarZ;
    QLabel* Label1;
    QTabBar* TabStrip1 = nullptr;

    SysGraf& grafico(int i) { return *graficos_[size_t(i - 1)]; }
    qint32 codEquip() const { return codEquip_; }

    // Actions of the buttons, callable by tests and the keyboard alike.
    void botExecutar_Click();
    void botVoltarZ_Click();
    void botCopiar_Click();
    void botConfig_Click();
    void TabStrip1_Click(int indice);
    // Zooms the current chart to the rectangle between two points in twips.
    void AplicaZoom(const QPointF& de, const QPointF& ate);

protected:
    // The screen's own parts.
    virtual QString GDesc(int n) const;
    virtual bool pulaGrafico(int i) const { return false; }
    virtual void AtualizaDescTabs() {}
    virtual void configuraDialogo(OpcoesCnfRel& o) const;
    // The dialog itself, before it is shown (a screen may open inputs of its own).
    virtual void ajustaDialogo(frmCnfRel& d) {}
    virtual void desenhaExtras(QPainter& p, const QSizeF& t, int indice) {}
    virtual QString tituloGrafico(int indice) const;
    virtual bool legendaPonta() const { return true; }
    // Builds the graphs listed (one pass over the rows); false when the build failed.
    virtual bool montaGraficos(const std::vector<int>& indices, bool bZoom) = 0;
    // May the execution go on (the superposed screen checks its quantities).
    virtual bool podeExecutar() { return true; }
    // After an equipment choice, before the tab captions are written: what the screen
    // reads of the chosen equipment beyond the template's.
    virtual void equipamentoEscolhido() {}
    const QString& modeloEquip() const { return modelo_; }
    // The screen's equipment, as it hands it to what it opens.
    EquipamentoEscolhido equipamento() const { return {modelo_, serie_, codEquip_}; }

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // What montaGraficos needs.
    dadosGraf::PedidoGraf pedidoBase(bool bZoom) const;
    bool montaCom(const std::vector<int>& indices, bool bZoom,
                  const std::function<dadosGraf::ResultadoMontagem(const dadosGraf::PedidoGraf&,
                                                                   const dadosGraf::Progresso&)>& monta,
                  const std::function<int(const dadosGraf::GraficoMontado&)>& indiceDe);
    void desenhaGrafico(int i, const dadosGraf::GraficoMontado* g, const QString& tag, bool mostravel,
                        bool pinta = true);
    bool zoomY_ = false;
    double zoomYMin_ = 0, zoomYMax_ = 0;
    bool filtrosMudaram_ = true;

private:
    void montaQuadros(QVBoxLayout* raiz);
    void montaFiltro(QVBoxLayout* raiz);
    void ligaSinais();
    void carrega();
    void cbEquip_Click();
    void ComutaCalendario();
    void LeColetas();
    void cbColeta_Click();
    void CamposPer();
    void ZeraDatas();
    bool AtQuery(const std::vector<int>& indices, bool bZoom);
    void AtualizaGrafico(const std::vector<int>& indices, bool bZoom);
    // The program's selection put back on this screen's equipment, when another window
    // chose another meanwhile.
    void retomaEquipamento();
    // The activations of the screen's child window, for selecionaAoAtivar.
    void vigiaAtivacao();
    void AtualizaBotoesGrafico();
    void GrafSize(int n);
    void GDesenha(QPainter& p, const QSizeF& t, int indice);
    void VoltaZoom();
    void novosGraficos();
    void mostraPeriodo(const QDateTime& ini, const QDateTime& fim);
    // The quantities of `selecao` (32 flags) that the settings list for the equipment
    // chosen, made its selection and stored; nothing when none of them is listed.
    void adotaSelecao(const QString& selecao, const QString& versao);
    void seguePeriodo();
    void lembraPeriodo();
    QDateTime inicioMostrado() const;
    QDateTime fimMostrado() const;

    Parametros p_;
    bool carregada_ = false;
    int atual_ = 1;
    int modoPeriodo_ = 0;
    bool periodoRecusado_ = false;
    bool modoColeta_ = false;
    bool portatil_ = false;
    bool trifasico_ = true;
    bool geracao_ = false;
    QString ligacao_;
    QString serie_, modelo_, eveFalta_, eveRetorno_;
    QString cliente_, cabecalhoColeta_;
    QStringList periodosColeta_;
    qint32 codEquip_ = 0;
    QString selecaoEmUso_;  // the quantity flags of the equipment shown (vgVSel)
    QDateTime inicioConsulta_, fimConsulta_;
    qint64 duracao_ = 0;          // seconds of the period last queried
    std::chrono::seconds periodoMostrado_{};  // the period on screen, when it had a length
    bool selecionando_ = false;
    bool primeiraSelecao_ = true;
    bool vigiaAtivacao_ = false;
    QPointF pressao_, soltura_;
    std::vector<std::unique_ptr<SysGraf>> graficos_;
    std::vector<QuadroGrafico*> quadros_;
    std::vector<PilhaZoom> pilhas_;
    std::vector<bool> pendente_;  // cancelled off view: drawn when it comes forward
    std::vector<QDateTime> inicios_, fins_;
    QStackedWidget* area_;
    frmAdapta* progresso_ = nullptr;
};
