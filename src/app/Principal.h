#pragma once
// The MDI main window: menus and toolbar from the command table, the record
// toolbar state, the windows of the other subsystems, its layout and closing rules.
#include "Comandos.h"
#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/JanelaPrincipal.h"
#include "data/edicao/ServicosPrincipal.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSlider;
class QTimer;
class QToolBar;
class CMdiBackground;

class Principal : public QMainWindow, public JanelaPrincipal, public ServicosPrincipal, public ContratoFormFilho {
    Q_OBJECT
public:
    explicit Principal(QWidget* parent = nullptr);
    ~Principal() override;

    // What the program fills in: the settings command (frmConfig and the restart),
    // the database optimisation, the version test of HabilitaMenus, what the
    // unload does with the database and the port-detection dialog.
    struct Servicos {
        std::function<void()> configuracoes;
        std::function<void()> otimizaBanco;
        std::function<bool()> podeAdaptar;
        std::function<void()> fechaBanco;
        std::function<void()> gravaDtEnd;
        std::function<void()> configuraImpressora;
        std::function<QString(QWidget* dono, const QString& portaAtual)> detectaPorta;
    };
    Servicos servicos;

    // Menu item or toolbar button by name (mnuXxx, botXxx, or a top menu).
    QAction* acao(const QString& nome) const;
    QAction* botao(const QString& nome) const;
    QMenu* menu(const QString& nome) const;
    QMdiArea* areaMdi() const { return mdi_; }
    QSlider* Slider1() const { return slider_; }
    QLabel* lTReg() const { return lTReg_; }

    // Runs a command of the table (menus and buttons call this).
    void executa(const ItemComando& item);
    // Whether the command can run in this program: its window or service exists.
    bool disponivel(const ItemComando& item) const;

    void StartCaption();
    void AtivaComunica(bool ativa) override;
    // Visibility and state decided by start-up after the window is loaded.
    void AplicaEstadoInicial(bool modoTeste, bool modoCalibra, bool modoInter);
    void AbreJGraf() {}

    int vgState = 0;
    bool vgTray = false;
    bool bPriVez = true;

    // JanelaPrincipal
    ContratoFormFilho* janelaAtiva() override;
    ContratoFormFilho* comoFormulario() override { return this; }
    int janelasCarregadas() const override;
    void fechaJanelaAtiva() override;
    void aplicaBotoes(const EstadoBotoes& e) override;
    EstadoBotoes botoes() const override { return estado_; }
    void habilitaGravar(bool sim) override;
    void mostraPosicao(std::optional<int> total, int posicao) override;
    bool barraVisivel() const override;
    void focoGravar() override;
    void focoIncluir() override;
    bool impressoraOk() const override;
    void habilitaPrincipal(bool sim) override;
    // No menu of the window's own over its toolbar: the panel is shown or hidden by its
    // menu item alone, whose check mark is what the layout keeps.
    QMenu* createPopupMenu() override { return nullptr; }
    void DesabilitaMenus() override;
    void HabilitaMenus() override;
    void mensagem(const QString& texto, const QString& titulo, int icone) override;
    bool perguntaSimNao(const QString& texto, const QString& titulo, bool padraoNao) override;
    QString texto(int numero) const override;
    QString nomeArquivoSalvar(const QString& titulo, const QString& filtro) override;
    void espera(int ms) override;
    QString leRegistro(const QString& secao, const QString& chave, const QString& padrao) const override;
    void gravaRegistro(const QString& secao, const QString& chave, const QString& valor) override;

    ServicosPrincipal* comoServicos() override { return this; }

    // ServicosPrincipal
    QWidget* janela() override { return this; }
    bool naBandeja() const override { return vgTray; }
    void defineBandeja(bool sim) override { vgTray = sim; }
    QString DetectaPorta(QWidget* dono, const QString& portaAtual) override;

    // ContratoFormFilho: the main window is the subject of kind 0 when no data window is left.
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return QStringLiteral("Principal"); }

    // Closing by the program itself ("Sair"): never asks.
    void fechaPorCodigo();
    // Closing for any cause other than the user or the program (the session ending).
    void fechaPorSistema();

signals:
    void descarregada();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void AtalhosFechar(class QMdiSubWindow* s);
    void abreClientesUmaVez(int tentativa);
    void montaMenus();
    void montaBarra();
    void carregaLayout();
    void gravaLayout();
    void descarrega();
    void defineHabilitado(const QString& nome, bool sim);
    void trazJanela(const QString& nome);
    void abreModal(const QString& nome, const QVariantMap& membros = {});
    void apagaArquivosTemporarios();
    void remontaGrade();
    void abreArquivoDoPrograma(const QString& nome);
    void preencheMenuJanela();

    QMdiArea* mdi_;
    QToolBar* painel_;
    QSlider* slider_;
    QLabel* lTReg_;
    QTimer* tmSQLite_;
    CMdiBackground* fundo_ = nullptr;
    QHash<QString, QAction*> acoes_;
    QHash<QString, QAction*> botoes_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, bool> logico_;  // enabled state asked for, before availability
    EstadoBotoes estado_;
    int causaFechamento_ = 1;  // CausaFechamento, Usuario until told otherwise
    bool descarregada_ = false;
};
