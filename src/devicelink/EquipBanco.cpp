#include "EquipBanco.h"

#include "Banco.h"

#include <QSqlQuery>
#include <QVariant>

std::optional<LinhaEquip> ConsultaEquipBanco::carrega(const QString& ref, const QString& serie)
{
    QSqlDatabase db = modData::vgConexao();
    if (!db.isOpen())
        return std::nullopt;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODIGO, IP, PORTA, SECO_DT1, SECO_DT2, PONTA_H1, PONTA_H2 FROM EQUIP "
                             "WHERE REF = ? AND SERIE = ?"));
    q.addBindValue(ref);
    q.addBindValue(serie);
    if (!q.exec() || !q.next())
        return std::nullopt;
    LinhaEquip e;
    e.codigo = q.value(0).toLongLong();
    e.ip = q.value(1).isNull() ? QString() : q.value(1).toString().trimmed();
    e.porta = q.value(2);
    e.secoDt1 = q.value(3).toDate();
    e.secoDt2 = q.value(4).toDate();
    auto hora = [](const QVariant& v) {
        const QString s = v.toString().trimmed();
        QTime t = QTime::fromString(s, QStringLiteral("H:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(s, QStringLiteral("H:mm"));
        return t;
    };
    e.pontaH1 = hora(q.value(5));
    e.pontaH2 = hora(q.value(6));
    if (q.value(5).isNull())
        e.pontaH1 = QTime();
    return e;
}

bool ConsultaEquipBanco::gravaGprsId(long codigo, const QString& gprsId)
{
    QSqlDatabase db = modData::vgConexao();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE EQUIP SET GPRSID = ? WHERE CODIGO = ?"));
    q.addBindValue(gprsId);
    q.addBindValue(qlonglong(codigo));
    return q.exec();
}
