// The report dialog's period: the one stored for the equipment, and the end that follows
// the start.
#include "frmRelatorio.h"

#include "Banco.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QSqlQuery>
#include <algorithm>

void frmRelatorio::CarregaPeriodoEquip(qint32 cod)
{
    QDateTime ini(QDate::currentDate(), QTime(0, 0)), fim = QDateTime::currentDateTime();
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT DATA_MIN,DATA_MAX FROM REG_POS WHERE COD_EQUIP=?"));
    q.addBindValue(cod);
    if (q.exec() && q.next()) {
        if (!q.value(0).isNull())
            ini = q.value(0).toDateTime();
        if (!q.value(1).isNull())
            fim = q.value(1).toDateTime();
    }
    DTPick0->setDate(ini.date());
    EdBox2->setText(ini.toString(QStringLiteral("HH:mm:ss")));
    DTPick1->setDate(fim.date());
    EdBox3->setText(fim.toString(QStringLiteral("HH:mm:ss")));
}

// Moving the start keeps the stored range's length, within the last date there is.
void frmRelatorio::DTPick0_Change(const QDate& inicio)
{
    if (inicio.isValid())
        DTPick1->setDate(std::min(inicio.addDays(diasFaixa_), DTPick1->maximumDate()));
    MontaTextoFaixa();
}
