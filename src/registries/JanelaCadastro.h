#pragma once
// The record window that the equipment, client, occurrence-code and voltage-band
// windows share: an MDI child with one updatable recordset (rData) on the main
// connection, a panel of edit fields bound to its columns and the plain data grid,
// driven by the main window's record toolbar through the data-window contract.
#include "GradeTabela.h"
#include "Recordset.h"
#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/RegistrosRecordset.h"
#include "shell/clsMascara.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QWidget>
#include <memory>

class JanelaCadastro : public QWidget, public ContratoFormFilho {
    Q_OBJECT
public:
    struct Parametros {
        QString nome;         // form name: layout section and sort key
        QString sql;          // rows of rData
        QString ordemPadrao;  // default sort column
        QStringList chaves;   // key-field names
        bool inclui = true, altera = true, exclui = true;
        int ultimoTab = 0;
        QSize minimoTwips;
    };
    JanelaCadastro(Parametros p, QWidget* pai);
    ~JanelaCadastro() override;

    // ContratoFormFilho
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return p_.nome; }
    FonteRegistros* rData() override { return fonte_.get(); }
    QAbstractItemView* grid() override { return grade_; }
    QWidget* Painel() override { return painel_; }
    QList<QWidget*> EdBox() override;
    QString Executar(int codigo) override;
    void AjustaMascaraAtual() override;

    QString campochave(int elemento) const { return p_.chaves.value(elemento); }
    Recordset& registros() { return rs_; }
    GradeTabela* grade() { return grade_; }
    QLineEdit* campo(int indice) const { return campos_.value(indice); }
    QLabel* rotulo(int indice) const { return rotulos_.value(indice); }
    bool carregada() const { return carregada_; }
    // Loads the window (once): rows, layout, order, masks, texts. False on failure.
    bool carrega();

protected:
    // The window builds its fields and columns in its constructor with these.
    QLineEdit* novoCampo(int indice, const QString& coluna, int linha, int col, int rotuloTexto, int maximo,
                         const QString& mascara, int tipo, int tabIndex);
    // A hidden field bound to a column whose value another control chooses.
    QLineEdit* novoOculto(const QString& coluna, const QString& nome);
    void novaColuna(const QString& campo, int titulo, const QString& tituloFixo = {});
    QGridLayout* grelha() { return grelha_; }
    QWidget* painel() { return painel_; }

    // The window's share of each action (Executar codes); empty text goes on.
    virtual QString valida() { return {}; }                         // 0
    virtual QString antesExcluir() { leCampos(false); return {}; }  // 1
    virtual QString aposGravar() { return {}; }                     // 2
    virtual void padroesNovo() {}                                   // 4
    virtual void prontoParaEditar() {}                              // 16
    virtual void leCampos(bool dosCampos) {}
    // Follow-up after the current row changed in browse state.
    virtual void aoMover() {}
    virtual void aoSairCampo(int indice) {}
    virtual void carregaTextos() = 0;
    virtual void defineMascaras() {}

    // The texts of the fields (box index order) or of the current row.
    QString textoCampo(int indice) const;
    QVariant valorLinha(const QString& coluna) const;
    bool temLinha() const;
    bool editando() const { return vgSituacao == Situacao::Incluindo || vgSituacao == Situacao::Modificando; }

    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // The field panel's width beside the left margin: the window has no layout, so it
    // tells the frame and the first size what its fields need.
    QSize minimumSizeHint() const override;
    void closeEvent(QCloseEvent* e) override;

    clsMascara vgMascara;
    QList<ColunaGrade> colunas_;

private:
    void linhaMudou();
    void descarregaSemLinhas();

    Parametros p_;
    Recordset rs_;
    std::unique_ptr<RegistrosRecordset> fonte_;
    GradeTabela* grade_ = nullptr;
    QWidget* painel_ = nullptr;
    QGridLayout* grelha_ = nullptr;
    QMap<int, QLineEdit*> campos_;
    QMap<int, QLabel*> rotulos_;
    QList<QLineEdit*> ocultos_;
    QLineEdit* ultimoCampo_ = nullptr;
    bool carregada_ = false;
};
