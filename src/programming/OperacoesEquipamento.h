#pragma once
// The programming cycle's device and database for one registered equipment: the device
// link (vgEnder, the carrier of vgMeio), the EQUIP row of the equipment and the message
// service.
#include "CicloProgramacao.h"

#include <QSqlDatabase>

class Dialogos;

namespace Programacao {

// The link for one equipment: the address checks and questions of a new ModBus address,
// and the address stored in EQUIP once the device took it.
class CanalEquipamento : public CanalLink
{
public:
    CanalEquipamento(JanelaLink* janela, QSqlDatabase db, int codigo, Dialogos& dialogos);
    bool enderecoEmUso(int endereco) override;
    void avisaEnderecoEmUso(int endereco) override;
    bool confirmaNovoEndereco(int endereco) override;
    void mudaEndereco(int endereco) override;
    // Progress texts of the transfers go to the window's "stat" panel.
    void status(const QString& texto) override;

private:
    JanelaLink* janela_;
    QSqlDatabase db_;
    int codigo_;
    Dialogos& dlg_;
};

class OperacoesEquipamento : public OperacoesCiclo
{
public:
    OperacoesEquipamento(JanelaLink* janela, QSqlDatabase db, int codigo, const EstadoForma& forma,
                         Dialogos& dialogos);
    bool identifica(QString& versao) override;
    RespostaModBus comando(int funcao, long inicio, long quantidade) override;
    std::optional<QDateTime> leRelogio() override;
    bool acertaRelogio() override;
    ResultadoTransferencia le(const DadosModelo& d, ValoresForma& v) override;
    ResultadoTransferencia envia(const DadosModelo& d, const ValoresForma& v) override;
    bool programaGravadoVazio() override;
    void gravaPrograma(const ValoresForma& v) override;
    bool parar() override;

    CanalEquipamento canal;
    DadosModelo dados;  // the model, for the copy's format

private:
    JanelaLink* janela_;
    QSqlDatabase db_;
    int codigo_;
    const EstadoForma& forma_;
};

}  // namespace Programacao
