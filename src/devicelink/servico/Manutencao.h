#pragma once
// The maintenance console's work: the equipment list, the services of a model
// (CMD_EQUIP), and the timer tick that connects, identifies, reads the clock and
// switches on the coil of a requested service. The window only forwards its events and
// arms its timer with what tick() returns.
#include "PortaDispositivo.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class Dialogos;
class Relogio;

class EstadoManut {
public:
    static constexpr int kIntervaloMs = 900;

    // The panels besides the status panel (the port's status): the medium and the clock.
    using Painel = std::function<void(PainelLink painel, const QString& texto)>;

    // Clears the stop request: the console starts with the link free. painel: none, the
    // panels are not shown.
    EstadoManut(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio, Dialogos& dialogos, QSqlDatabase db,
                Painel painel = {});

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
    // The line of an equipment, -1 when it is not listed.
    int indiceDe(const QString& ref, const QString& serie) const;
    // The list line: serial left-aligned in 9, " - ", model right-aligned in 9.
    static QString linhaEquip(const Equip& e);

    // Events of the window: requests only; the next tick does the work.
    void trocaEquip(int indice);
    void executa(int bobina);
    void fecha();

    // One tick: the interval to the next, -1 when the console is to close.
    int tick();
    // The console closes: the link's line and socket are closed.
    void encerra();

    // What the window shows.
    const QList<Servico>& servicos() const { return servicos_; }
    QString localizacao() const { return localizacao_; }
    bool executando() const { return executando_; }
    // Bumped whenever the current equipment (location, services) changes.
    int versaoEquip() const { return versaoEquip_; }

private:
    int iBobina = 0;
    int iTick = 0;
    QString sRef_, sSerie_;
    bool temRelogio = false;
    bool bTrocaEquip = false;
    bool bFechar = false;
    bool bExecutar = false;
    bool bRelogioOk = false;

    // What an equipment change leaves to its tick: the window closes (a row is missing),
    // the tick ends (the serial line did not open), or it goes on with the equipment.
    enum class Troca { Fecha, FimDoTick, Segue };
    Troca trocaAgora();
    void carregaServicos();
    void executaComando();
    void mostra(PainelLink painel, const QString& texto)
    {
        if (painel_)
            painel_(painel, texto);
    }
    int proximo() const { return bFechar ? -1 : kIntervaloMs; }

    PortaDispositivo& porta_;
    SelecaoDoLink& selecao_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    QSqlDatabase db_;
    Painel painel_;
    QString meio_;
    QList<Equip> equips_;
    QList<Servico> servicos_;
    QString localizacao_;
    int indiceTroca_ = -1;
    bool executando_ = false;
    int versaoEquip_ = 0;
};
