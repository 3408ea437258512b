#include "modRelat.h"

#include "Dialogos.h"
#include "Textos.h"
#include "edicao/JanelaPrincipal.h"
#include "edicao/ServicosPrincipal.h"
#include "frmRelatorio.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>

namespace modRelat {

bool vgRelEmAndamento = false;

void AbreRelatorio(const QString& Titulo, const QString& NomeRel, bool PedeData, bool PedeHora, bool PedeEquip,
                   bool PedePeriodo, bool PedeCliente, bool PedeGraf)
{
    if (vgRelEmAndamento) {
        Dialogos::atual().avisa(TextoRes(8180), TextoRes(8185));
        return;
    }
    vgRelEmAndamento = true;
    struct Libera {
        ~Libera() { vgRelEmAndamento = false; }
    } libera;
    QWidget* principal = QApplication::activeWindow();
    if (ServicosPrincipal* s = ServicosDaPrincipal())
        principal = s->janela();
    QPointer<frmRelatorio> f = new frmRelatorio(principal);
    f->setAttribute(Qt::WA_DeleteOnClose);
    EstadoRelatorio& r = f->estado;
    r.vgPedeData = PedeData;
    r.vgPedeHora = PedeHora;
    r.vgPedeEquip = PedeEquip;
    r.vgPedeGraf = PedeGraf;
    r.vgPedePeriodo = PedePeriodo;
    r.vgPedeCliente = PedeCliente;
    const QString& n = NomeRel;
    if (n == QLatin1String("FALTA")) {
        r.vgbRecDesc = true;
    } else if (n == QLatin1String("OCORRE")) {
        r.vgPedeInst = false;
        r.vgPedeEquip = true;
    } else if (n == QLatin1String("RELCUSTO2") || n == QLatin1String("RELCUSTO3") || n == QLatin1String("CUSTODIGITAL_INST")
               || n == QLatin1String("RELCUSTO_P") || n == QLatin1String("CONS_INST")) {
        r.vgPedeInst = true;
    }
    r.vgTitulo = Titulo;
    r.vgNomeRel = NomeRel;
    if (!f->IniciaRelatorio()) {
        delete f;
        return;
    }
    // modal over the application, but hiding it during the run does not end it: the
    // dialog's life ends when it is destroyed (Cancel, a finished run, an engine error)
    f->setWindowModality(Qt::ApplicationModal);
    f->show();
    QEventLoop laco;
    QObject::connect(f, &QObject::destroyed, &laco, &QEventLoop::quit);
    laco.exec();
}

}  // namespace modRelat
