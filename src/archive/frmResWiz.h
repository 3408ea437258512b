#pragma once
// The restore wizard: backup, transport or dead archive. A thin view over Restauracao
// and ServicosBanco; it holds the database exclusively while open.
#include "AssistenteArquivo.h"
#include "Restauracao.h"

#include <chrono>
#include <memory>

class QLabel;
class QTimer;
class QLineEdit;
class QProgressBar;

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
    // Asks whether to go on with little room on the disk named.
    bool prossegueSemEspaco(const QString& disco);
    void cancela();
    bool restauraBackup();
    QString anteriorGuardado(const QString& anterior);

    LinhaCaminho arquivo_;  // the archive to restore
    QLabel* lbResumo_ = nullptr;
    QLabel* lbRestauracao_ = nullptr;  // the kind of restore, on the result page
    QLabel* lbResultado_ = nullptr;
    QLabel* lbProgresso_ = nullptr;  // a backup's restore: where it stands
    QProgressBar* pbCopia_ = nullptr;
    QString motivoBackup_;           // why a backup's restore failed, and what became of the database
    std::unique_ptr<modArquivo::Restauracao> res_;
    bool espacoAceito_ = false;  // asked about the room for the copy, and answered Yes
    qint64 copiaBackup_ = 0;     // a backup's copy as it unpacks
    bool bancoSubstituido_ = false;  // a backup took the database's place
    bool mesclou_ = false;           // a merge ran (what it committed stays)
    bool bancoPerdido_ = false;
    // The database asked for alone (through a server), the request renewed while it lasts.
    bool pedeExclusivo();
    QTimer* renovaPedido_ = nullptr;
    static constexpr std::chrono::milliseconds kRenovacaoPedido{60000};
    static constexpr std::chrono::milliseconds kEsperaSoltar{20000};
    static constexpr std::chrono::milliseconds kPassoEspera{250};
    QLabel* lbEspera_ = nullptr;  // the first page: what the wizard waits for as it opens
    bool fechado_ = false;
};
