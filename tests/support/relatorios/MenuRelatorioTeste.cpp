#include "MenuRelatorioTeste.h"

#include "Comandos.h"
#include "RegistroJanelas.h"
#include "TabelaRelatorios.h"
#include "data/Dialeto.h"
#include "shell/Globais.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

void RegistraJanelasRelatorios();

frmRelatorio* DialogoRelatorioAberto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmRelatorio*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

QList<frmCRPreview*> PreviewsAbertos(const Principal& principal)
{
    QList<frmCRPreview*> l;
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
        if (Dialogo())
            Dialogo()->botCancelar->click();
    });
    return veio;
}
