#pragma once
// The report preview: an MDI child of the main window showing a Documento, with page
// navigation, zoom (100 % at start), print and save as PDF. The report pipeline creates
// one per run, hands it the opened report and calls DisparaRelatorio.
#include "Relatorio.h"
#include "data/edicao/ContratoFormFilho.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QSpinBox;
class QComboBox;
class QToolButton;
class QPrinter;

namespace motor {
class VisorPagina;
}

class frmCRPreview : public QWidget, public ContratoFormFilho {
    Q_OBJECT
    Q_PROPERTY(int vgCaracteristica READ caracteristica)

public:
    explicit frmCRPreview(QWidget* principal = nullptr);
    ~frmCRPreview() override;

    // Handed over by the pipeline before DisparaRelatorio: the opened report, its layout's
    // code, and the report the user asked for, the name "Salvar como PDF" offers (the
    // layout's code when empty: "MED2" is the portrait layout of the report "MED").
    std::unique_ptr<motor::Relatorio> pReport;
    QString pNomeRel;
    QString pRelatorio;
    // The range text shown when no record is found.
    QString vgTextoFaixa;

    // Reads the data on the main connection (once: the snapshot), lays out the first
    // page and shows it. False, with the message already shown, when a data set cannot
    // be read or no record is found; the caller then closes the window.
    bool DisparaRelatorio();
    // Same, on a given connection.
    bool DisparaRelatorio(const QSqlDatabase& db);

    void irParaPagina(int i);
    void defineZoom(int porcento);

    // Prints through the printer chooser; PDF straight to a file.
    bool imprime();
    bool imprimeEm(QPrinter& impressora);
    bool salvaPdf(const QString& caminho);

    // Puts a preview into the main window's MDI area (or shows it alone without one).
    static void MostraNaPrincipal(frmCRPreview* janela, QWidget* principal);

    // ContratoFormFilho
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return QStringLiteral("frmCRPreview"); }

public slots:
    // The orientation of the report's layout; re-paginates the snapshot when it changed.
    void CnfPrint();

protected:
    // Closing gives the data menus back once no other window holds them.
    void closeEvent(QCloseEvent* e) override;

private:
    int caracteristica() const { return vgCaracteristica; }
    void montaTela();
    void atualiza();
    void salvaPdfPerguntando();

    std::unique_ptr<motor::Documento> doc_;
    int pagina_ = 0;
    int zoom_ = 100;
    motor::VisorPagina* visor_ = nullptr;
    QScrollArea* rolagem_ = nullptr;
    QSpinBox* numPagina_ = nullptr;
    QLabel* totalPaginas_ = nullptr;
    QComboBox* comboZoom_ = nullptr;
};
