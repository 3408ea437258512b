#pragma once
// Import of an old Access database: the operator picks a registered equipment and one of
// its old data files; ImportacaoMDB does the work. Escape closes the window (or, while
// an import runs, asks it to stop); it never starts an import.
#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

class frmImpMDB : public QDialog
{
    Q_OBJECT
public:
    explicit frmImpMDB(QWidget* parent = nullptr);
    ~frmImpMDB() override;

    // The file as the file dialog gives it: ".MDB" is added when missing.
    void defineArquivo(const QString& caminho);
    QString arquivo() const { return arquivo_; }
    bool importando() const { return importando_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void carregaEquipamentos();
    void escolheEquipamento(int indice);
    void selecionaArquivo();
    void importa();
    void habilita(bool sim);

    QComboBox* cbEquip_ = nullptr;
    QLabel* lbLocal_ = nullptr;
    QLabel* lbMDB_ = nullptr;
    QToolButton* botSelMDB_ = nullptr;
    QProgressBar* progresso_ = nullptr;
    QLabel* lbStatus_ = nullptr;
    QPushButton* botImportar_ = nullptr;
    QPushButton* botCancelar_ = nullptr;
    QPushButton* botFechar_ = nullptr;
    QString arquivo_;
    bool primeiraVez_ = true;
    bool importando_ = false;
    bool cancelar_ = false;
};
