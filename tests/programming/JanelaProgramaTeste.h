#pragma once
// Shared by the programming window tests: equipment rows on 127.0.0.1, the choice of
// one of them in the window's list, typing into a field, what the fields show, and the
// identification, read and send as the operator waits for them.
#include "FormaModelo.h"
#include "PaginasPrograma.h"
#include "Vocabulario.h"
#include "Textos.h"
#include "frmProgram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

// One EQUIP row per model, codes from 1 and serials "000121", "000122", ...
inline void CadastraModelos(QSqlDatabase db, std::initializer_list<const char*> refs)
{
    int codigo = 1;
    for (const char* ref : refs) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO, IP, PORTA) "
                              "VALUES (?, ?, ?, 'T', 1, 'M', '127.0.0.1', 1)"));
        q.addBindValue(codigo);
        q.addBindValue(QLatin1String(ref));
        q.addBindValue(QStringLiteral("00012%1").arg(codigo));
        ASSERT_TRUE(q.exec());
        ++codigo;
    }
}

inline void EscolheModelo(frmProgram& janela, const QString& ref)
{
    for (int i = 0; i < janela.cbEquip->count(); ++i)
        if (janela.cbEquip->itemText(i).endsWith(ref)) {
            janela.cbEquip->setCurrentIndex(i);
            emit janela.cbEquip->activated(i);
            return;
        }
    ADD_FAILURE() << "not listed: " << ref.toStdString();
}

// The widget of a field by its control name ("TxBox(3)", "Upd1(3)", "cbModo"…), as the
// window names it; nullptr when the window has none. Two widgets of one name are a fault.
inline QWidget* Controle(const frmProgram& janela, const QString& controle)
{
    const QList<QWidget*> achados = janela.findChildren<QWidget*>(controle);
    if (achados.size() > 1)
        ADD_FAILURE() << achados.size() << " widgets named " << controle.toStdString();
    return achados.value(0);
}

inline QLineEdit* CaixaTexto(const frmProgram& janela, const QString& controle)
{
    return qobject_cast<QLineEdit*>(Controle(janela, controle));
}

// Whether a field shows on its page, whichever page is current (a field on another page is
// hidden by the tabs only).
inline bool VisivelNaPagina(const frmProgram& janela, const QString& controle)
{
    QWidget* w = Controle(janela, controle);
    QWidget* pagina = w;
    while (pagina && janela.SSTabCtl->indexOf(pagina) < 0)
        pagina = pagina->parentWidget();
    EXPECT_NE(pagina, nullptr) << controle.toStdString() << " on no page";
    return pagina && w->isVisibleTo(pagina);
}

// Types a text into a field and leaves it, as the operator does.
inline void Digita(const frmProgram& janela, const QString& controle, const QString& texto)
{
    QLineEdit* x = CaixaTexto(janela, controle);
    ASSERT_NE(x, nullptr) << controle.toStdString();
    x->setText(texto);
    emit x->editingFinished();
}

// A typed text confirmed into values as the window confirms the field's box, within the
// range and step its spinner offers.
inline void ConfirmaDigitado(Programacao::ValoresForma& v, const frmProgram& janela, const QString& controle,
                             const QString& texto)
{
    for (const Programacao::CampoJanela& c : Programacao::CamposJanela())
        if (c.controle == controle) {
            Programacao::EstadoForma forma;
            if (!c.spin.isEmpty()) {
                auto* sp = qobject_cast<QSpinBox*>(Controle(janela, c.spin));
                ASSERT_NE(sp, nullptr) << c.spin.toStdString();
                // A spinner left at the whole integer range has no range of its own: the
                // field's design range holds.
                if (sp->minimum() != -2147483647 || sp->maximum() != 2147483647) {
                    forma.defineLimite(c.spin, sp->minimum(), sp->maximum());
                    forma.definePasso(c.spin, sp->singleStep());
                }
            }
            Programacao::ConfirmaTexto(c, texto, forma, v);
            return;
        }
    ADD_FAILURE() << "no field " << controle.toStdString();
}

// The form state the window builds for a chosen equipment of these data, before values
// come (its model's fields, pages and lists); the values read or loaded then decide the
// fields that follow the lists (AplicaListasLidas), as in the window.
inline Programacao::EstadoForma FormaDoEquipamento(const Programacao::DadosModelo& d)
{
    Programacao::EstadoForma f;
    Programacao::HabilitaCamposModelo(d, f);
    Programacao::ConfiguraAbas(d, f);
    Programacao::MontaListasValores(d, f);
    if (d.km7800c())
        Programacao::AplicaProtocoloServidor(f, f.protocoloServidor);
    Programacao::AplicaRegistroHorario(f, false);
    for (int k = 0; k <= 14; ++k)
        Programacao::AplicaFeriado(f, k, false);
    return f;
}

// What every field of the window shows, by control name (a spinner under its own name): a
// box's text, a list's position, a check's state, a spinner's value.
inline QMap<QString, QString> Formulario(const frmProgram& janela)
{
    QMap<QString, QString> r;
    for (const Programacao::CampoJanela& c : Programacao::CamposJanela())
        for (const QString& nome : {c.controle, c.spin}) {
            QWidget* w = nome.isEmpty() ? nullptr : Controle(janela, nome);
            if (auto* tx = qobject_cast<QLineEdit*>(w))
                r.insert(nome, tx->text());
            else if (auto* cb = qobject_cast<QComboBox*>(w))
                r.insert(nome, QString::number(cb->currentIndex()));
            else if (auto* ck = qobject_cast<QCheckBox*>(w))
                r.insert(nome, ck->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
            else if (auto* sp = qobject_cast<QSpinBox*>(w))
                r.insert(nome, QString::number(sp->value()));
        }
    return r;
}

// The fields two pictures of the form show differently, as "name: before | after"; empty
// when they agree.
inline std::string Diferencas(const QMap<QString, QString>& antes, const QMap<QString, QString>& depois)
{
    QStringList r;
    QStringList nomes = antes.keys() + depois.keys();
    nomes.removeDuplicates();
    for (const QString& n : std::as_const(nomes))
        if (antes.value(n, QStringLiteral("<none>")) != depois.value(n, QStringLiteral("<none>")))
            r << n + QStringLiteral(": ") + antes.value(n, QStringLiteral("<none>")) + QStringLiteral(" | ") +
                     depois.value(n, QStringLiteral("<none>"));
    return r.join(QLatin1Char('\n')).toStdString();
}

// Communication on and the chosen device identified: the status panel shows the end of the
// identification, or the reading of the device clock that follows it in the same tick.
inline bool Identificado(const frmProgram& janela)
{
    const QString stat = janela.Painel(PainelLink::Stat);
    return janela.ckComm->isChecked() && janela.botReceber->isEnabled() &&
           (stat == TextoRes(1510) || stat == TextoRes(7030));
}

// A read or a send as the operator asks it: the button (a disabled one asks nothing), then
// the status panel, cleared first so that it shows this run's end: the run's "concluída"
// text, or the failure the exchange met.
inline bool PedeEEspera(frmProgram& janela, QPushButton* botao, const QString& concluida)
{
    if (!botao->isEnabled())
        return false;
    janela.DefinePainel(PainelLink::Stat, QString());
    botao->click();
    return QTest::qWaitFor([&] { return !janela.Painel(PainelLink::Stat).isEmpty(); }, 60000) &&
           janela.Painel(PainelLink::Stat) == concluida;
}
