#pragma once
// The restore wizard: backup, transport or dead archive. A thin view over Restauracao
// and ServicosBanco; it holds the database exclusively while open.
#include "Restauracao.h"

#include <QWizard>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;

class frmResWiz : public QWizard
{
    Q_OBJECT
public:
    enum Pagina { PgTipo, PgArquivo, PgResumo, PgResultado };
    explicit frmResWiz(QWidget* parent = nullptr);
    ~frmResWiz() override;

    modArquivo::TipoArquivo tipo() const;
    bool validateCurrentPage() override;
    void initializePage(int id) override;
    void reject() override;
    void done(int r) override;

private:
    bool restauraBackup();

    QButtonGroup* opTipo_ = nullptr;
    QLineEdit* edArquivo_ = nullptr;
    QLabel* lbResumo_ = nullptr;
    QLabel* lbResultado_ = nullptr;
    std::unique_ptr<modArquivo::Restauracao> res_;
    bool ocupado_ = false;
    bool cancelar_ = false;
};
