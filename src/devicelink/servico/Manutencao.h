#pragma once
// The maintenance console's work: the equipment list, the services of a model
// (CMD_EQUIP), and the timer tick that connects, identifies, reads the clock and
// switches on the coil of a requested service. The window only forwards its events.
#include "ContextoLink.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class EstadoManut {
public:
    EstadoManut(JanelaLink* janela, QSqlDatabase db) : janela_(janela), db_(db) {}

    struct Equip {
        QString serie, ref;
    };
    struct Servico {
        QString descricao;
        int bobina = 0;
    };

    // Reads the equipment list (by REF, SERIE); false when there is none.
    bool carregaEquipamentos();
    const QList<Equip>& equipamentos() const { return equips_; }
    // The line of the selected equipment (vgRefSel/vgSerieSel), -1 when it is not listed.
    int indiceSelecionado() const;
    // The list line: serial left-aligned in 9, " - ", model right-aligned in 9.
    static QString linhaEquip(const Equip& e);

    // Events of the window: they only set flags; the next tick does the work.
    void trocaEquip(int indice);
    void executa(int bobina);
    void fecha();

    enum class Fim { Continua, Descarrega };
    Fim tick();

    // What the window shows.
    const QList<Servico>& servicos() const { return servicos_; }
    QString localizacao() const { return localizacao_; }
    bool executando() const { return executando_; }
    // Bumped whenever the current equipment (location, services) changes.
    int versaoEquip() const { return versaoEquip_; }

    bool bTrocaEquip = false;
    bool bFechar = false;
    bool bExecutar = false;
    int iBobina = 0;
    int iTick = 0;
    QString sRef, sSerie;
    bool bRelogioOk = false;
    bool temRelogio = false;

private:
    bool trocaAgora(bool& mudou);
    void carregaServicos();
    void executaComando();
    void painel(const QString& chave, const QString& texto) { janela_->DefinePainel(chave, texto); }

    JanelaLink* janela_;
    QSqlDatabase db_;
    QList<Equip> equips_;
    QList<Servico> servicos_;
    QString localizacao_;
    int indiceTroca_ = -1;
    bool executando_ = false;
    int versaoEquip_ = 0;
};
