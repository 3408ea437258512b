#pragma once
// The programming window: the equipment list, the thirteen pages of the programme's fields,
// the read, send, clock and copy buttons. The window builds its fields from CamposJanela(),
// copies the form state (EstadoForma) and the values (ValoresForma) onto them and makes the
// cycle's requests; the single-shot timer runs the tick, whose device work is
// CicloProgramacao::tick() over the window's port, and is armed with what that returns.
#include "BancoPrograma.h"
#include "PortaLink.h"
#include "CicloProgramacao.h"
#include "ContextoLink.h"
#include "OperacoesEquipamento.h"
#include "PaginasPrograma.h"
#include "BancosJanela.h"
#include "clsMascara.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;

class frmProgram : public QDialog, public JanelaLink
{
    Q_OBJECT
public:
    explicit frmProgram(std::shared_ptr<ContextoLink> link, QWidget* parent = nullptr, QSqlDatabase db = {});
    ~frmProgram() override;

    void DefinePainel(PainelLink painel, const QString& texto) override;
    QString Painel(PainelLink painel) const override;

    QComboBox* cbEquip = nullptr;
    QCheckBox* ckComm = nullptr;
    QTabWidget* SSTabCtl = nullptr;
    QPushButton* botReceber = nullptr;
    QPushButton* botEnviar = nullptr;
    QPushButton* botCarregar = nullptr;
    QPushButton* botSalvar = nullptr;
    QPushButton* botFechar = nullptr;
    QPushButton* botClock = nullptr;
    QPushButton* botLerServFile = nullptr;
    QLabel* lbClockA[2] = {nullptr, nullptr};
    QLabel* lbStRec = nullptr;
    QLabel* lbLocal = nullptr;
    QTimer* tmComm = nullptr;
    QTableWidget* gridBancos = nullptr;  // the loads of page 2, one row per load
    QPushButton* btnAnterior = nullptr;  // page 10: the previous and next eight inverter slots
    QPushButton* btnProx = nullptr;

    void reject() override;
    // Large enough for the tallest and widest page without scrolling and for every page's
    // caption in the tab bar, within the screen.
    QSize sizeHint() const override;

private:
    void constroiCampos();
    void constroiPaginas();
    std::array<QWidget*, 3> constroiTabelas();
    QWidget* constroiCampo(const Programacao::CampoJanela& c);
    void colocaCampo(const Programacao::CampoJanela& c, QWidget* linha);
    void carregaEquipamentos();
    void aoEscolherEquip();
    void fecha();
    void tick();
    // One tick's work: the interval until the next, -1 once the link is closed.
    int passo();
    // Closes the link (the cycle's last tick when there is one); -1.
    int encerraComunicacao();
    void selecao();
    void reconfigura();
    void mostraForma();
    void mostraValores();
    void carregaProgramaEquip();
    // The file dialog: salvar asks for a name to write (sugestao: the name offered),
    // otherwise for an existing file; empty when the operator cancels.
    QString escolheArquivo(bool salvar, const QString& sugestao, const QString& filtro);
    void salvaArquivo();
    void carregaArquivo(const QString& nome);
    void lerArquivoCloud();
    void confirmaCampo(const QString& controle);
    void spinMudou(const QString& spin, int valor);
    void listaMudou(const QString& lista, int indice);
    void checkMudou(const QString& nome, bool marcado);
    void mostraCargas();
    void cargaEditada(int linha);
    void mostraGrupoGerador();
    // The banks' sequence (SequenciaBancos) over the form and the cycle's values.
    void carregaSequencias();
    void aplicaSequencia(bool recalcula);
    // After values were read, loaded or reshaped: the list and the banks' state follow them.
    void sequenciasDosValores();
    bool eventFilter(QObject* o, QEvent* e) override;

    QSqlDatabase db_;
    Programacao::EstadoForma forma_;
    Programacao::DadosModelo dados_;
    Programacao::Ponteiras ponteiras_;
    PortaLink porta_;
    std::unique_ptr<Programacao::GravadoEquipamento> gravado_;
    std::unique_ptr<Programacao::PerguntasEquipamento> perguntas_;
    std::unique_ptr<Programacao::CicloProgramacao> ciclo_;
    QMap<PainelLink, QString> paineis_;
    QMap<PainelLink, QLabel*> paineisWidgets_;
    QHash<QString, QWidget*> widgets_;      // by control name
    QList<QFormLayout*> formas_;           // one per page
    QHash<QString, QWidget*> linhas_;       // the row (label and widgets) of a field
    QHash<QString, QString> campoDoSpin_;   // spinner → its text box
    QHash<QString, QLabel*> alarmes_;       // spinner → the alarm tag beside it
    QHash<QString, Programacao::CampoJanela> campos_;
    // Pages laid out as tables (9: hours, 10: inverter slots): a row of column captions, then
    // one labelled row per table row holding its fields.
    struct Tabela {
        QFormLayout* forma = nullptr;
        QList<QWidget*> linhas;
    };
    QHash<int, Tabela> tabelas_;
    Programacao::GrupoGerador grupoGerador_;
    clsMascara vgMascara, vgMascaraEd;
    int codigo_ = 0;
    int tipoEquip_ = 0;
    bool bConectar = false;
    bool bFechar = false;
    bool bCarregando = false;
    bool rodando_ = false;
    bool fechado_ = false;
    QString versaoForma_;
    Programacao::SequenciaBancos sequencia_;  // cbSeq's items and the locked bank boxes
    int modosForma_ = -1, modosMedForma_ = -1;
};
