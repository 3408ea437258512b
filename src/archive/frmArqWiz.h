#pragma once
// The archive wizard: dead archive, transport or backup. A thin view over
// Arquivamento and ServicosBanco; the folder setting is the only state it keeps.
#include "AssistenteArquivo.h"
#include "EquipamentoDoPrograma.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class frmArqWiz : public AssistenteArquivo
{
    Q_OBJECT
public:
    enum Pagina { PgTipo, PgSelecao, PgPeriodo, PgDestino, PgCriacao, PgExclusao };
    explicit frmArqWiz(QWidget* parent = nullptr);
    ~frmArqWiz() override;

    int nextId() const override;
    bool validateCurrentPage() override;
    void initializePage(int id) override;
    void done(int r) override;

private:
    void listaEquip();
    void listaColetas();
    // The entry shown in cbEquip becomes the program's selected equipment; its
    // collections are listed.
    void montaPaginaSelecao();
    void escolheEquip();
    // The summary beside the pages (the equipment, the period) and the period's line on
    // the period page.
    void mostraResumo();
    modArquivo::EscolhaArquivo escolha() const;
    // semDados: the choice matched no row (the wizard then starts over).
    bool criaArquivo(bool* semDados);
    void mostraProgresso(const modArquivo::ProgressoCopia& p);
    bool portatil() const;
    bool automatico() const;
    void ocupa(bool sim);
    void interrompe();

    QComboBox* cbEquip_ = nullptr;
    // The equipment chosen here, the program's until one is.
    EquipamentoEscolhido equip_ = EquipamentoDoPrograma();
    QCheckBox* ckTdEquip_ = nullptr;
    QCheckBox* ckConfig_ = nullptr;
    QListWidget* lsColetas_ = nullptr;
    QFormLayout* periodo_ = nullptr;
    QDateEdit* dtInicio_ = nullptr;
    QDateEdit* dtFim_ = nullptr;
    QLineEdit* edPeriodo_ = nullptr;
    QLabel* lbEquip_ = nullptr;
    QLabel* lbData_ = nullptr;
    LinhaCaminho pasta_;  // the destination folder
    QString pastaAceita_;  // the destination as it passed its checks, kept at the closing
    QLabel* lbDesfecho_ = nullptr;  // the last page's explanation: how the run ended
    QLabel* lbStatus_ = nullptr;
    QProgressBar* pbCopia_ = nullptr;  // the copy's progress, on the destination page
    QLabel* lbProgresso_ = nullptr;
    QLabel* lbTotais_ = nullptr;
    std::unique_ptr<modArquivo::Arquivamento> run_;
    std::function<void()> seguemLista_;
    bool criado_ = false;
};
