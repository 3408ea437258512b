/*
 * Drives the report menu of a real main window from inside the dialogs it opens. ExecutaItem()
 * queues a callback and then runs the menu item, so the callback executes in the dialog's own
 * event loop; RodaRelatorio() and RodaECancela() are built on it and differ in what they do around
 * the OK click. A test calls AbrePrincipal() after its rows are in and before it runs an item, and
 * TearDown() undoes the shared state in reverse.
 */
#include "MenuRelatorioTeste.h"

#include "Comandos.h"
#include "RegistroJanelas.h"
#include "TabelaRelatorios.h"
#include "data/Dialeto.h"
#include "data/frmAdapta.h"
#include "shell/Globais.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

void RegistraJanelasRelatorios();

frmRelatorio* DialogoRelatorioAberto()
{
    // A dialog that is hidden but not yet destroyed is still a top-level widget, hence the
    // visibility check.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmRelatorio*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

QList<frmCRPreview*> PreviewsAbertos(const Principal& principal)
{
    QList<frmCRPreview*> l;
    // subWindowList() lists in creation order by default, which gives the oldest-first result.
    for (QMdiSubWindow* s : principal.areaMdi()->subWindowList())
        if (auto* p = qobject_cast<frmCRPreview*>(s->widget()))
            l << p;
    return l;
}

void MenuRelatorioTeste::SetUp()
{
    TesteComBanco::SetUp();
    RegistroLocal::instala(&registro);
    modGeral::vgLingua = 0;
}

void MenuRelatorioTeste::TearDown()
{
    // The window is destroyed while the settings in memory and the database are still there for it
    // to use.
    principal.reset();
    modGeral::vgLingua = 0;
    for (const modRelat::LinhaRelatorio& l : modRelat::TabelaRelatorios())
        RegistroJanelas::remove(modRelat::NomeJanelaRelatorio(l.codigo));
    RegistroLocal::instala(nullptr);
    Restaura();
    TesteComBanco::TearDown();
}

void MenuRelatorioTeste::AbrePrincipal()
{
    RegistraJanelasRelatorios();
    principal = std::make_unique<Principal>();
    principal->HabilitaMenus();
    principal->show();
}

void MenuRelatorioTeste::sql(const QString& s, const QVariantList& v)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString();
}

bool MenuRelatorioTeste::ExecutaItem(const char* item, const std::function<void(frmRelatorio*)>& dentro)
{
    const ItemComando* comando = Comando(QString::fromLatin1(item));
    if (!comando) {
        ADD_FAILURE() << "no menu item " << item;
        return false;
    }
    bool rodou = false;
    // Queued before executa(), which does not return while the dialog is open; the zero timer
    // fires once that dialog's event loop runs.
    QTimer::singleShot(0, [&] {
        rodou = true;
        dentro(Dialogo());
    });
    principal->executa(*comando);
    return rodou;
}

bool MenuRelatorioTeste::RodaRelatorio(const char* item, const std::function<void(frmRelatorio*)>& preenche)
{
    bool veio = false;
    ExecutaItem(item, [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr) << item;
        veio = true;
        preenche(f);
        f->botOK->click();
        // A refused report leaves the dialog open, and executa() would wait on it.
        if (Dialogo())
            Dialogo()->botCancelar->click();
    });
    return veio;
}

namespace {
// The progress window as it is shown, before anything else runs.
class VigiaAbertura : public QObject {
public:
    explicit VigiaAbertura(CancelamentoVisto& v) : v_(v) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Only the first showing is recorded; aberta shuts out later ones.
        if (e->type() == QEvent::Show && !v_.aberta) {
            if (auto* p = qobject_cast<frmAdapta*>(o)) {
                v_.aberta = true;
                v_.altura = p->height();
                v_.gauge = p->SGauge->isVisibleTo(p);
                v_.cancelar = p->Command1->isEnabled();
                v_.linha1 = p->Label1->text();
                v_.linha2 = p->Label2->isVisibleTo(p) ? p->Label2->text() : QString();
            }
        }
        return false;
    }

private:
    CancelamentoVisto& v_;
};
}  // namespace

CancelamentoVisto MenuRelatorioTeste::RodaECancela(const char* item, const std::function<void(frmRelatorio*)>& preenche)
{
    CancelamentoVisto v;
    VigiaAbertura abertura(v);
    // The progress window does not exist yet, so the filter goes on the whole application.
    qApp->installEventFilter(&abertura);
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<frmAdapta*>(w);
            // Once cancelado is set, later ticks do nothing, so Cancel is clicked a single time.
            if (!p || !p->isVisible() || v.cancelado)
                continue;
            // Cancel within the window's height, the gauge beside it
            const bool emVista = p->Command1->geometry().bottom() < p->height() && p->SGauge->isVisible();
            if (p->Command1->isEnabled() && emVista) {
                // click() runs its handlers at once, so the flag, the text and the width are taken
                // before it.
                v.cancelado = true;
                v.linha2AoCancelar = p->Label2->text();
                v.larguraGauge = p->SGauge->width();
                p->Command1->click();
            }
        }
    });
    const bool veio = ExecutaItem(item, [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr) << item;
        preenche(f);
        // Started only after the dialog is filled; its ticks come while the OK click processes
        // events.
        vigia.start();
        f->botOK->click();
        vigia.stop();
        v.dialogoDeVolta = Dialogo() == f;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmAdapta*>(w); p && p->isVisible())
                v.progressoVisivel = true;
        if (Dialogo())
            Dialogo()->botCancelar->click();
    });
    qApp->removeEventFilter(&abertura);
    EXPECT_TRUE(veio) << item;
    return v;
}
