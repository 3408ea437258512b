#pragma once
// The programming window: the equipment list, the programme's fields and the read, send
// and clock buttons. The window only copies the form state onto its controls and sets the
// cycle's requests; the one-second timer runs CicloProgramacao::tick().
#include "CicloProgramacao.h"
#include "ContextoLink.h"
#include "OperacoesEquipamento.h"

#include <QDialog>
#include <QHash>
#include <QSqlDatabase>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class frmProgram : public QDialog, public JanelaLink
{
    Q_OBJECT
public:
    explicit frmProgram(QWidget* parent = nullptr, QSqlDatabase db = {});
    ~frmProgram() override;

    void DefinePainel(const QString& chave, const QString& texto) override;
    QString Painel(const QString& chave) const override;

    QComboBox* cbEquip = nullptr;
    QTableWidget* grade = nullptr;  // the programme's spinner fields: register key, value
    QPushButton* botReceber = nullptr;
    QPushButton* botEnviar = nullptr;
    QPushButton* botRelogio = nullptr;
    QPushButton* botFechar = nullptr;
    QTimer* timer = nullptr;

    Programacao::CicloProgramacao* ciclo() { return ciclo_.get(); }

private:
    void carregaEquipamentos();
    void seleciona(int indice);
    void tick();
    void mostraValores();
    void campoEditado(int linha, int coluna);

    QSqlDatabase db_;
    Programacao::EstadoForma forma_;
    std::unique_ptr<Programacao::OperacoesEquipamento> op_;
    std::unique_ptr<Programacao::CicloProgramacao> ciclo_;
    QHash<QString, QString> paineis_;
    QLabel* stat_ = nullptr;
    bool preenchendo_ = false;
};
