#pragma once
// Queries the collection tests make on the test database: a count, one value, the set of
// instants a query returns. Without a database they use the program's connection.
#include "Banco.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

inline int Conta(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    return q.next() ? q.value(0).toInt() : -1;
}

inline int Conta(const QString& sql) { return Conta(modData::vgConexao(), sql); }

inline QVariant Valor(const QString& sql)
{
    QSqlQuery q(modData::vgConexao());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

inline QSet<QDateTime> Datas(QSqlDatabase db, const QString& sql)
{
    QSet<QDateTime> s;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    while (q.next())
        s.insert(q.value(0).toDateTime());
    return s;
}

inline QSet<QDateTime> Datas(const QString& sql) { return Datas(modData::vgConexao(), sql); }
