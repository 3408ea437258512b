#include "modRelat.h"

#include "Dialogos.h"
#include "TabelaRelatorios.h"
#include "Textos.h"
#include "frmRelatorio.h"

#include <QApplication>

namespace modRelat {

bool vgRelEmAndamento = false;

QWidget* AbreRelatorio(const LinhaRelatorio& linha, QWidget* principal)
{
    if (vgRelEmAndamento) {
        Dialogos::atual().avisa(TextoRes(8180), TextoRes(8185));
        return nullptr;
    }
    vgRelEmAndamento = true;
    // The busy pointer while the dialog gets ready (the window system takes it at once, no
    // events are run meanwhile); back to the arrow before it shows.
    struct Ocupado {
        Ocupado() { QApplication::setOverrideCursor(Qt::BusyCursor); }
        ~Ocupado() { QApplication::restoreOverrideCursor(); }
    } ocupado;
    auto* f = new frmRelatorio(principal);
    QObject::connect(f, &QObject::destroyed, [] { vgRelEmAndamento = false; });
    f->setAttribute(Qt::WA_DeleteOnClose);
    EstadoRelatorio& r = f->estado;
    r.vgPedeData = linha.pede.data;
    r.vgPedeHora = linha.pede.hora;
    r.vgPedeEquip = linha.pede.equip;
    r.vgPedeGraf = linha.pede.grafico;
    r.vgPedePeriodo = linha.pede.periodo;
    r.vgPedeCliente = linha.pede.cliente;
    r.vgPedeInst = linha.pedeInst;
    r.vgbRecDesc = linha.recDesc;
    r.vgTitulo = TextoRes(linha.titulo);
    r.vgNomeRel = linha.codigo;
    if (!f->IniciaRelatorio()) {
        delete f;
        return nullptr;
    }
    f->setWindowModality(Qt::ApplicationModal);
    return f;
}

}  // namespace modRelat
