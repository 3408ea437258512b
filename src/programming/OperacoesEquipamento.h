#pragma once
// What the programming cycle keeps of one registered equipment beyond the device: the
// stored programme in its EQUIP row, and the address checks and questions of a new ModBus
// address with the address stored once the device took it.
#include "CicloProgramacao.h"

#include <QSqlDatabase>

class Dialogos;

namespace Programacao {

class GravadoEquipamento : public ProgramaGravado
{
public:
    GravadoEquipamento(QSqlDatabase db, int codigo) : db_(db), codigo_(codigo) {}
    bool programaGravadoVazio() override;
    void gravaPrograma(const QString& texto) override;

private:
    QSqlDatabase db_;
    int codigo_;
};

class PerguntasEquipamento : public PerguntasEndereco
{
public:
    PerguntasEquipamento(QSqlDatabase db, int codigo, Dialogos& dialogos) : db_(db), codigo_(codigo), dlg_(dialogos)
    {
    }
    bool enderecoEmUso(int endereco) override;
    void avisaEnderecoEmUso(int endereco) override;
    bool confirmaNovoEndereco(int endereco) override;
    // The device answers only at its new address from now on: the record follows it.
    void enderecoMudou(int endereco) override;

private:
    QSqlDatabase db_;
    int codigo_;
    Dialogos& dlg_;
};

}  // namespace Programacao
