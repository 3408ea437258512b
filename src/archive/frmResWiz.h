#pragma once
// The restore wizard: backup, transport or dead archive. A thin view over Restauracao
// and ServicosBanco; it holds the database exclusively while open.
#include "AssistenteArquivo.h"
#include "Restauracao.h"

#include <memory>

class QLabel;
class QLineEdit;

class frmResWiz : public AssistenteArquivo
{
    Q_OBJECT
public:
    enum Pagina { PgTipo, PgArquivo, PgResumo, PgResultado };
    explicit frmResWiz(QWidget* parent = nullptr);
    ~frmResWiz() override;

    bool validateCurrentPage() override;
    void done(int r) override;

private:
    bool espacoConfirmado();
    bool restauraBackup();

    LinhaCaminho arquivo_;  // the archive to restore
    QLabel* lbResumo_ = nullptr;
    QLabel* lbResultado_ = nullptr;
    std::unique_ptr<modArquivo::Restauracao> res_;
};
