/*
 * Binds the programming cycle's questions about one equipment to the database and the dialogues,
 * using the handle and code given at construction.
 */
#include "OperacoesEquipamento.h"

#include "BancoPrograma.h"
#include "Dialogos.h"
#include "Textos.h"

namespace Programacao {

bool GravadoEquipamento::programaGravadoVazio()
{
    const auto p = LeProgramaGravado(db_, codigo_);
    // A programme that could not be read gives false; only a text blank after trimming counts as
    // empty.
    return p && p->trimmed().isEmpty();
}

void GravadoEquipamento::gravaPrograma(const QString& texto) { GravaProgramaGravado(db_, codigo_, texto); }

bool PerguntasEquipamento::enderecoEmUso(int endereco) { return EnderecoEmUso(db_, codigo_, endereco); }

void PerguntasEquipamento::avisaEnderecoEmUso(int endereco)
{
    dlg_.pergunta(TextoRes(5230) + QString::number(endereco), Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
}

bool PerguntasEquipamento::confirmaNovoEndereco(int)
{
    // Anything but Sim, a closed dialogue included, refuses the address.
    return dlg_.pergunta(TextoRes(5235), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma,
                         Dialogos::Nao)
           == Dialogos::Sim;
}

void PerguntasEquipamento::enderecoMudou(int endereco) { GravaEndereco(db_, codigo_, endereco); }

}  // namespace Programacao
