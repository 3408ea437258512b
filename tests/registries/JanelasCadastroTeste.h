/*
 * Drives the real main window the way a user would. Set-up opens the database, installs the
 * in-memory settings, registers the windows and only then builds and shows Principal. A test opens
 * a window by triggering its menu action with menu(), fetches it from the MDI area with janela(),
 * and checks the messages shown with mostrou(). escolheVinculo() answers a modal picker from a
 * timer, because the click that opens it returns only after the picker closes.
 */
#pragma once
// The registry windows' fixture: a fresh embedded database, the settings in memory and
// the real main window with the registry windows registered under their menu names.
#include "BaseCadastroTeste.h"
#include "CadastroBanco.h"
#include "Principal.h"
#include "RegistroJanelas.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "frmCadInstala.h"
#include "frmEquip.h"
#include "frmSelReg2.h"

#include "data/Dialeto.h"
#include "data/TabelasFixas.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

void RegistraJanelasCadastro();

class JanelasCadastroTeste : public BaseCadastroTeste {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // A skip or fatal failure leaves only the function that raised it, so without this check
        // the window would be built on an unfinished set-up.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegistroLocal::instala(&registro);
        // The one-time hints are already shown.
        registro.grava(QStringLiteral("Geral"), QStringLiteral("MsgOrdGrd1"), QStringLiteral("1"));
        registro.grava(QStringLiteral("Geral"), QStringLiteral("SelRegOG"), QStringLiteral("1"));
        modGeral::vgLingua = 0;
        modGeral::vgImpressoraOk = true;
        RegistraJanelasCadastro();
        principal = std::make_unique<Principal>();
        principal->servicos.configuracoes = [] {};
        principal->HabilitaMenus();
        principal->show();
    }
    void TearDown() override
    {
        // The window goes first, while the settings and the database it was built on still exist.
        principal.reset();
        RegistroLocal::instala(nullptr);
        TesteComBanco::TearDown();
    }
    void menu(const char* nome)
    {
        principal->acao(QString::fromLatin1(nome))->trigger();
        QCoreApplication::processEvents();
    }
    template <typename T>
    T* janela(const char* nome)
    {
        for (QMdiSubWindow* s : principal->areaMdi()->subWindowList())
            if (s->widget() && s->widget()->objectName() == QLatin1String(nome))
                return dynamic_cast<T*>(s->widget());
        return nullptr;
    }
    bool ligado(const char* nome) { return principal->acao(QString::fromLatin1(nome))->isEnabled(); }
    bool mostrou(int texto)
    {
        // A prefix is enough, so a message that adds details after the table's text still counts.
        for (const auto& m : dialogos->mostradas())
            if (m.texto.startsWith(TextoRes(texto)))
                return true;
        return false;
    }
    // The link picker the button opens: the user clicks the equipment's row and
    // Selecionar. False when the picker never came up or did not list that equipment.
    bool escolheVinculo(QPushButton* botao, int codigo)
    {
        bool escolheu = false;
        QTimer vigia;
        vigia.setInterval(20);
        // Fires inside the picker's own event loop, while botao->click() below is still waiting.
        // Ticks before the picker appears do nothing; the first that finds it stops the timer, so
        // the choice is made once.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* d = qobject_cast<frmSelReg2*>(QApplication::activeModalWidget());
            if (!d)
                return;
            vigia.stop();
            QAbstractItemModel* m = d->Grid()->model();
            for (int linha = 0; linha < m->rowCount(); ++linha) {
                const QModelIndex i = m->index(linha, 0);
                if (i.data().toString().trimmed() != QString::number(codigo))
                    continue;
                // visualRect() is in viewport coordinates, so a row outside the visible part has
                // to be scrolled in before the click can hit it.
                d->Grid()->scrollTo(i);
                QTest::mouseClick(d->Grid()->viewport(), Qt::LeftButton, {}, d->Grid()->visualRect(i).center());
                d->botSelecionar->click();
                escolheu = true;
                break;
            }
            // Without this the modal loop would not end and click() would not return.
            if (!escolheu)
                d->botCancelar->click();
        });
        vigia.start();
        botao->click();
        vigia.stop();
        return escolheu;
    }
    void equip(int codigo, const QString& ref, const QString& serie, int taxa = 4)
    {
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) VALUES (?,?,?,'S',?,?,0)"),
            {codigo, ref, serie, codigo, taxa});
    }

    RegistroMemoria registro;
    std::unique_ptr<Principal> principal;
};
