#pragma once
// Shared by the programming window tests: equipment rows on 127.0.0.1, the choice of
// one of them in the window's list, typing into a field, what the fields show, and the
// identification, read and send as the operator waits for them.
#include "PaginasPrograma.h"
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

inline QLineEdit* CaixaTexto(const frmProgram& janela, const QString& controle)
{
    return qobject_cast<QLineEdit*>(janela.controle(controle));
}

// Types a text into a field and leaves it, as the operator does.
inline void Digita(const frmProgram& janela, const QString& controle, const QString& texto)
{
    QLineEdit* x = CaixaTexto(janela, controle);
    ASSERT_NE(x, nullptr) << controle.toStdString();
    x->setText(texto);
    emit x->editingFinished();
}

// A typed text confirmed into values as the window confirms the field's box.
inline void ConfirmaDigitado(Programacao::ValoresForma& v, const Programacao::EstadoForma& forma, const QString& controle,
                             const QString& texto)
{
    for (const Programacao::CampoJanela& c : Programacao::CamposJanela())
        if (c.controle == controle) {
            Programacao::ConfirmaTexto(c, texto, forma, v);
            return;
        }
    ADD_FAILURE() << "no field " << controle.toStdString();
}

// What every field of the window shows, by control name (a spinner under its own name): a
// box's text, a list's position, a check's state, a spinner's value.
inline QMap<QString, QString> Formulario(const frmProgram& janela)
{
    QMap<QString, QString> r;
    for (const Programacao::CampoJanela& c : Programacao::CamposJanela())
        for (const QString& nome : {c.controle, c.spin}) {
            QWidget* w = nome.isEmpty() ? nullptr : janela.controle(nome);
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
    const QString stat = janela.Painel(QStringLiteral("stat"));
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
    janela.DefinePainel(QStringLiteral("stat"), QString());
    botao->click();
    return QTest::qWaitFor([&] { return !janela.Painel(QStringLiteral("stat")).isEmpty(); }, 60000) &&
           janela.Painel(QStringLiteral("stat")) == concluida;
}
