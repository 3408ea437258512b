/*
 * Declares a dialog of three lists that all depend on one chosen installation code.
 */
#pragma once
// Installations: create, rename and delete them and move equipment in and out.
#include "CadastroBanco.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class frmCadInstala : public QDialog {
    Q_OBJECT
public:
    explicit frmCadInstala(QWidget* pai = nullptr);

    QListWidget* lsInstala;
    // [0] lists the chosen installation's members, [1] the equipment that can be moved in.
    QListWidget* lsEquip[2];
    QPushButton *botIncluir, *botModif, *botExcluir, *botMove[2], *botFechar;
    QLabel *lbTitulo[3], *lbObs;

    void CarregaInstalacoes();
    void escolhe(int linha);
    void nova();
    void modifica();
    void exclui();
    void move(int indice);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void CarregaEquipamentos(bool membros);
    void HabilitaBotoes();
    bool PedeDescricao(QString& descricao);
    void CarregaTextos();
    Cadastro::Instalacoes dados_;
    // Code of the chosen installation, 0 for none; set by escolhe and cleared after a delete.
    qint32 escolhida_ = 0;
};
