#pragma once
// Shared by the programming window tests: equipment rows on 127.0.0.1, the choice of
// one of them in the window's list and typing into a field.
#include "frmProgram.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <initializer_list>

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
