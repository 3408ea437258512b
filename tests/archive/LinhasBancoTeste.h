#pragma once
// The rows of a query on the test database as text: each row's values joined by '|', NULL
// as "NULL", in the order the query gives them.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

inline QStringList LinhasBanco(QSqlDatabase db, const char* sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
    QStringList l;
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i)
            c << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        l << c.join('|');
    }
    return l;
}
