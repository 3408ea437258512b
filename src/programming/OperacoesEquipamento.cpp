#include "OperacoesEquipamento.h"

#include "BancoPrograma.h"
#include "Dialogos.h"
#include "KM7800C.h"
#include "Relogio.h"
#include "Textos.h"

namespace Programacao {

CanalEquipamento::CanalEquipamento(JanelaLink* janela, QSqlDatabase db, int codigo, Dialogos& dialogos)
    : CanalLink(janela), janela_(janela), db_(db), codigo_(codigo), dlg_(dialogos)
{
}

void CanalEquipamento::status(const QString& texto)
{
    if (janela_)
        janela_->DefinePainel(QStringLiteral("stat"), texto);
}

bool CanalEquipamento::enderecoEmUso(int endereco) { return EnderecoEmUso(db_, codigo_, endereco); }

void CanalEquipamento::avisaEnderecoEmUso(int endereco)
{
    dlg_.pergunta(TextoRes(5230) + QString::number(endereco), Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
}

bool CanalEquipamento::confirmaNovoEndereco(int)
{
    return dlg_.pergunta(TextoRes(5235), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma,
                         Dialogos::Nao)
           == Dialogos::Sim;
}

void CanalEquipamento::mudaEndereco(int endereco)
{
    CanalLink::mudaEndereco(endereco);
    // The device answers only at its new address from now on: the record follows it.
    GravaEndereco(db_, codigo_, endereco);
}

OperacoesEquipamento::OperacoesEquipamento(JanelaLink* janela, QSqlDatabase db, int codigo, const EstadoForma& forma,
                                           Dialogos& dialogos)
    : canal(janela, db, codigo, dialogos), janela_(janela), db_(db), codigo_(codigo), forma_(forma)
{
}

bool OperacoesEquipamento::identifica(QString& versao) { return LeIdentificacao(janela_, versao); }

RespostaModBus OperacoesEquipamento::comando(int funcao, long inicio, long quantidade)
{
    RespostaModBus r = ComandoModBus(janela_, Link().vgEnder, funcao, inicio, quantidade);
    Bombeia();
    return r;
}

std::optional<QDateTime> OperacoesEquipamento::leRelogio()
{
    if (!LeRelogio(janela_))
        return std::nullopt;
    // The device's time goes to the status bar before it is compared.
    const QDateTime lido = DataHoraDoEquipamento(Link().vgDataHoraEquip);
    MostraDataHora(janela_, Link().vgDataHoraEquip);
    return lido;
}

bool OperacoesEquipamento::acertaRelogio() { return AcertaRelogio(janela_); }

ResultadoTransferencia OperacoesEquipamento::le(const DadosModelo& d, ValoresForma& v)
{
    if (d.km7800c())
        return LeProgramaKM7800C(canal, v);
    return LeProgramaEquip(canal, d, forma_, v, Relogio::atual().hoje());
}

ResultadoTransferencia OperacoesEquipamento::envia(const DadosModelo& d, const ValoresForma& v)
{
    if (d.km7800c())
        return EnviaProgramaKM7800C(canal, v);
    return EnviaProgramaEquip(canal, d, forma_, v, Link().vgEnder);
}

bool OperacoesEquipamento::programaGravadoVazio()
{
    const auto p = LeProgramaGravado(db_, codigo_);
    return p && p->trimmed().isEmpty();
}

void OperacoesEquipamento::gravaPrograma(const ValoresForma& v)
{
    GravaProgramaGravado(db_, codigo_, MontaTextoPrograma(ItensPrograma(v, dados.km7800c(), Relogio::atual().agora())));
}

bool OperacoesEquipamento::parar() { return Link().abortado(); }

}  // namespace Programacao
