/*
 * Runs a simulated meter and drives the collection window against it, timing each stage. The
 * meter's memory is laid out and filled before its server starts listening. One stopwatch,
 * restarted between stages, gives the four figures, and a step that fails or takes too long ends
 * the process through Falha.
 */
#include "ColetaEscala.h"

#include "BancoBench.h"
#include "Conducao.h"
#include "MemoriaSimulada.h"
#include "Simuladores.h"

#include "devicelink/ui/frmColeta.h"
#include "shell/Textos.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace escala {

using namespace conducao;

// Order matters: members are destroyed last to first, so the server goes before the device it
// points to.
struct MedidorSimulado::Dados {
    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
    std::unique_ptr<SimuladorTcp> tcp;
};

MedidorSimulado::MedidorSimulado(const QString& modelo, const QString& serie, const QDateTime& inicio, int registros)
    : d(std::make_unique<Dados>())
{
    d->dev.modelo = modelo;
    d->dev.versao = QStringLiteral("2.30");
    d->dev.serie = serie;
    d->dev.defineRelogio(QDateTime::currentDateTime());
    // the memory as the model's catalogue row describes it
    d->mem.defineMedidas(1000, 5399);
    d->mem.defineOcorrencias(6400, 100);
    d->mem.defineHarmonicos(6600, 1999, 64);
    d->mem.defineFatos(220, 100, 1);
    GeradorMedidas g(7, inicio, 900);
    g.tensaoNominal = 127;
    g.correnteMaxima = 40;
    g.escalaCorrente = 0.2;
    d->mem.gravaMedidas(g, registros);
    d->tcp = std::make_unique<SimuladorTcp>(&d->dev, SimuladorTcp::ModbusTcp);
    if (!d->tcp->escuta())
        Falha(QStringLiteral("the simulated meter does not listen"));
}

// Defaulted here, where Dados is complete, because unique_ptr needs the full type to delete it.
MedidorSimulado::~MedidorSimulado() = default;

quint16 MedidorSimulado::porta() const { return d->tcp->porta(); }

TemposColeta ColetaPelaJanela(Principal* p, int codigo)
{
    TemposColeta r;
    QElapsedTimer t;
    // Armed before the menu item is triggered, because these steps run while Menu below has not
    // yet returned.
    Quando(Modal("frmColeta"), [&](QWidget* w) {
        r.janela = Ms(t);
        auto* c = static_cast<frmColeta*>(w);
        int i = -1;
        for (int k = 0; k < c->cbEquip()->count(); ++k)
            if (c->cbEquip()->itemData(k).toStringList().value(2).toInt() == codigo)
                i = k;
        if (i < 0)
            Falha(QStringLiteral("the meter is not in the collection window's list"));
        t.restart();
        c->cbEquip()->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it
        // is sent by hand.
        emit c->cbEquip()->activated(i);
        if (!Espera([c] { return c->botColetar()->isEnabled(); }, 60000))
            Falha(QStringLiteral("the collection window never got ready: ") + c->Painel(QStringLiteral("stat")));
        r.pronta = Ms(t);
        t.restart();
        c->botColetar()->click();
        if (!Espera([c] { return c->lbStatus()->text().startsWith(TextoRes(20110)) && !c->estado().coletando(); },
                    600000))
            Falha(QStringLiteral("the collection did not end: ") + c->lbStatus()->text());
        r.registros = Ms(t);
        t.restart();
        c->botFechar()->click();
    });
    t.start();
    Menu(p, "mnuColeta");
    // t was restarted just before Fechar was clicked, so this covers the closing until Menu
    // returns.
    r.fecha = Ms(t);
    return r;
}

}  // namespace escala
