#include "EquipBanco.h"

#include "Banco.h"

#include <QSqlQuery>
#include <QVariant>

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
