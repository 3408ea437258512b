#pragma once
// What every registries database test uses: a fresh embedded database, statements run
// with their values bound, and counts read back.
#include "BancoTeste.h"

#include "data/Dialeto.h"

#include <QSqlError>
#include <QSqlQuery>

class BaseCadastroTeste : public TesteComBanco {
protected:
    QSqlDatabase db() { return banco->db(); }
    void sql(const QString& s, const QVariantList& v = {})
    {
        QSqlError e;
        ASSERT_TRUE(ExecutaSQL(db(), s, v, false, &e)) << s.toStdString() << ": " << e.text().toStdString();
    }
    qint64 conta(const QString& s, const QVariantList& v = {})
    {
        QSqlQuery q(db());
        q.prepare(s);
        for (const QVariant& x : v)
            q.addBindValue(x);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }
};
