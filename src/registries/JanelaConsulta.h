#pragma once
// The register query window that the measurement, harmonic, digital-input and
// consumption queries share: an MDI child listing one equipment's rows of one register
// table over a period (or a portable equipment's collection) in a read-only grid, with
// the filter frame below it and the deletes. The rules live in ConsultaRegistros.
#include "ConsultaRegistros.h"
#include "GradeTabela.h"
#include "Recordset.h"
#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/RegistrosRecordset.h"
#include "shell/clsMascara.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

class JanelaConsulta : public QWidget, public ContratoFormFilho {
    Q_OBJECT
public:
    struct Parametros {
        QString nome;                  // form name: layout section and sort key
        int titulo = 0;                // caption text
        const TabelaConsulta* tabela = nullptr;
        int larguraMinimaTwips = 8255;
        bool fimComData = false;       // the collection list shows the end's date too
        int tituloAvisos = 330;        // title of the message boxes
    };
    JanelaConsulta(Parametros p, QWidget* pai);
    ~JanelaConsulta() override;

    // ContratoFormFilho
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return p_.nome; }
    FonteRegistros* rData() override { return fonte_.get(); }
    QAbstractItemView* grid() override { return grade_; }

    // Lists the rows of the current filter; false when the period was refused or the
    // query failed (the previous result then stays).
    bool AtQuery();
    // "Aplicar filtros" and "Excluir registros".
    void AplicaFiltros();
    void Exclui();
    // The equipment list again, the equipment shown kept (its rows are not read again);
    // another one is chosen only when the shown one is gone.
    void AtualizaEquipamentos();
    // Every open query window does so once the current event is done (after the
    // equipment window's save or delete has committed).
    static void EquipamentosMudaramDepois();

    Recordset& registros() { return rs_; }
    GradeTabela* grade() { return grade_; }
    bool carregada() const { return carregada_; }
    qint32 codEquip() const { return codEquip_; }
    const FiltroConsulta& filtro() const { return filtro_; }

    QComboBox* cbEquip = nullptr;
    QComboBox* cbCliente = nullptr;
    QComboBox* cbColeta = nullptr;
    QDateEdit* DTPick[2] = {nullptr, nullptr};
    QLineEdit* EdBox3 = nullptr;  // start time
    QLineEdit* EdBox4 = nullptr;  // end time
    QLabel* lbSerie = nullptr;
    QLabel* lbLocal = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QToolButton* botExecutar = nullptr;
    QToolButton* botExcluir = nullptr;

protected:
    // The window's designed columns (empty: one per field of the result).
    virtual QList<ColunaGrade> colunasProjetadas() const = 0;
    // Shows and captions the columns for the chosen model.
    virtual void ajustaColunas(const QString& modelo, int fase) {}
    // After the equipment row was read (digital-input headings).
    virtual void equipamentoLido(const DadosEquip& d) {}
    // Before every query of a chosen equipment (the flow step).
    virtual void antesDaConsulta() {}
    void ajustaColunasAtuais() { ajustaColunas(ref_, dados_.fase); }

    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    clsMascara vgMascara;

private:
    bool carrega();
    void primeiraAtivacao();
    void escolheEquip();
    void escolheCliente();
    void escolheColeta();
    void limpaPeriodo();
    void mostraPeriodo(const Periodo& p);
    void moveFim();
    bool abre(const FiltroConsulta& f);
    void avisa(int texto, int icone);
    int pergunta(const QString& texto);
    void falhaBanco(const QString& procedimento, const QSqlError& erro);
    std::optional<Coleta> coletaEscolhida() const;

    Parametros p_;
    Recordset rs_;
    std::unique_ptr<RegistrosRecordset> fonte_;
    GradeTabela* grade_ = nullptr;
    int colunaAncora_ = 0;  // the column a Shift+click on a title extends from
    FiltroConsulta filtro_;
    qint32 codEquip_ = 0;
    QString ref_, serie_;
    DadosEquip dados_;
    QString cliente_;
    QList<Coleta> coletas_;
    qint64 duracao_ = 0;  // seconds of the last accepted period
    bool carregada_ = false;
    bool ocupada_ = false;  // a list is being filled: its change signals do nothing
    // The count of the rows listed, a slice each turn of the event loop: the window shows
    // its first page at once however long the period, the toolbar its count once taken.
    QTimer* contagem_ = nullptr;
};
