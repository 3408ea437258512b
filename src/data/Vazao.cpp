#include "Vazao.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Gravacao.h"
#include "TrataErro.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// The equipment of a reading that lacks a flow, Null for a complete one: written as the
// expression of the index IX_MOV_ED_SEM_VAZAO, so that "= code" finds those readings
// without reading the complete ones.
const QString kSemVazao = QStringLiteral(
    "(CASE WHEN VAZAO_1 IS NULL OR VAZAO_2 IS NULL OR VAZAO_3 IS NULL OR VAZAO_4 IS NULL THEN COD_EQUIP END)");

QString FiltroCliente(bool soComCliente)
{
    return soComCliente ? QStringLiteral(" AND CLIENTE>''") : QString();
}

double NumOuZero(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// Counted on the wall-clock fields, so a change of daylight saving time in between
// neither adds nor removes a boundary.
qint64 MinutoAbsoluto(const QDateTime& d)
{
    return d.date().toJulianDay() * 1440 + d.time().hour() * 60 + d.time().minute();
}

struct Referencia {
    double volume[4] = {0, 0, 0, 0};
    bool existe = false;
};

void Transacao(QSqlDatabase db)
{
    if (db.transaction())
        return;
    const QSqlError e = db.lastError();
    // the driver refuses a second transaction on the connection without saying why
    throw e.type() != QSqlError::NoError ? ErroBanco(e)
                                         : ErroQuelmar(-1, QStringLiteral("A transaction is already open on the "
                                                                          "connection."),
                                                       QStringLiteral("Firebird"));
}

// The computation of ProcessaVazao in one transaction; any failure rolls it back and
// is thrown.
void CalculaVazoes(QSqlDatabase db, qint32 codEquip, bool soComCliente)
{
    Transacao(db);
    try {
        const QString filtro = FiltroCliente(soComCliente);
        QDateTime inicio;
        Referencia ref;
        {
            // the first reading that lacks a flow: nothing before it changes
            QSqlQuery q(db);
            q.setForwardOnly(true);
            PreparaOuLanca(q, QStringLiteral("SELECT MIN(DATA) FROM MOV_ED WHERE ") + kSemVazao + QStringLiteral("=?") +
                      filtro);
            q.addBindValue(codEquip);
            ExecutaOuLanca(q);
            if (!q.next() || q.value(0).isNull()) {
                q.finish();
                if (!db.commit())
                    throw ErroBanco(db.lastError());
                return;
            }
            inicio = q.value(0).toDateTime();
        }
        {
            // its reference: the reading before it in this pass, as the pass would have
            // carried it had it begun earlier
            QSqlQuery q(db);
            q.setForwardOnly(true);
            PreparaOuLanca(q, QStringLiteral("SELECT FIRST 1 DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4 FROM MOV_ED"
                                     " WHERE COD_EQUIP=?") +
                      filtro + QStringLiteral(" AND DATA<? ORDER BY COD_EQUIP DESC, DATA DESC"));
            q.addBindValue(codEquip);
            q.addBindValue(inicio);
            ExecutaOuLanca(q);
            if (q.next() && MinutosEntre(q.value(0).toDateTime(), inicio) <= 60) {
                for (int k = 0; k < 4; ++k)
                    ref.volume[k] = NumOuZero(q.value(1 + k));
                ref.existe = true;
            }
        }
        if (!ref.existe) {
            const RegVolumeAnterior a = PegaVolumeAnterior(db, codEquip, inicio);
            std::copy(std::begin(a.Volume), std::end(a.Volume), ref.volume);
            ref.existe = a.Encontrado;
        }

        QSqlQuery linhas(db);
        linhas.setForwardOnly(true);
        PreparaOuLanca(linhas, QStringLiteral("SELECT DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4,"
                                      "VAZAO_1,VAZAO_2,VAZAO_3,VAZAO_4 FROM MOV_ED WHERE COD_EQUIP=?") +
                       filtro + QStringLiteral(" AND DATA>=? ORDER BY COD_EQUIP, DATA"));
        linhas.addBindValue(codEquip);
        linhas.addBindValue(inicio);
        ExecutaOuLanca(linhas);
        // COALESCE: a flow stored meanwhile by another workstation stays as well; a flow
        // goes in rounded in decimal at its column's scale
        modData::Gravacao grava(db);
        PreparaOuLanca(grava, QStringLiteral("UPDATE MOV_ED SET VAZAO_1=COALESCE(VAZAO_1,?),VAZAO_2=COALESCE(VAZAO_2,?),"
                                     "VAZAO_3=COALESCE(VAZAO_3,?),VAZAO_4=COALESCE(VAZAO_4,?)"
                                     " WHERE COD_EQUIP=? AND DATA=?"));
        QDateTime anterior;
        bool primeira = true;
        while (linhas.next()) {
            const QDateTime data = linhas.value(0).toDateTime();
            if (!primeira && MinutosEntre(anterior, data) > 60) {
                const RegVolumeAnterior a = PegaVolumeAnterior(db, codEquip, data);
                std::copy(std::begin(a.Volume), std::end(a.Volume), ref.volume);
                ref.existe = a.Encontrado;
            }
            primeira = false;
            double volume[4];
            bool falta = false;
            for (int k = 0; k < 4; ++k) {
                volume[k] = NumOuZero(linhas.value(1 + k));
                falta = falta || linhas.value(5 + k).isNull();
            }
            if (falta) {
                for (int k = 0; k < 4; ++k)
                    grava.bindValue(k, ref.existe ? std::max(0.0, (volume[k] - ref.volume[k]) / 3600.0) : 0.0);
                grava.bindValue(4, codEquip);
                grava.bindValue(5, data);
                ExecutaOuLanca(grava);
            }
            std::copy(std::begin(volume), std::end(volume), ref.volume);
            ref.existe = true;
            anterior = data;
        }
        linhas.finish();
        if (!db.commit())
            throw ErroBanco(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}

}  // namespace

qint64 HorasEntre(const QDateTime& a, const QDateTime& b)
{
    return MinutoAbsoluto(b) / 60 - MinutoAbsoluto(a) / 60;
}

qint64 MinutosEntre(const QDateTime& a, const QDateTime& b)
{
    return MinutoAbsoluto(b) - MinutoAbsoluto(a);
}

RegVolumeAnterior PegaVolumeAnterior(QSqlDatabase db, qint32 codEquip, const QDateTime& data)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    PreparaOuLanca(q, QStringLiteral("SELECT FIRST 1 DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4 FROM MOV_ED"
                             " WHERE COD_EQUIP=? AND DATA<? ORDER BY COD_EQUIP DESC, DATA DESC"));
    q.addBindValue(codEquip);
    q.addBindValue(data);
    ExecutaOuLanca(q);
    RegVolumeAnterior r;
    if (!q.next())
        return r;
    const QDateTime d = q.value(0).toDateTime();
    if (HorasEntre(d, data) != 1)
        return r;
    r.Data = d;
    for (int k = 0; k < 4; ++k)
        r.Volume[k] = NumOuZero(q.value(1 + k));
    r.Encontrado = true;
    return r;
}

bool PrecisaCalcVazao(qint32 codEquip)
{
    bool precisa = false;
    QSqlDatabase db = modData::vgConexao();
    ExecutaPassos(QStringLiteral("modRelat, PrecisaCalcVazao"), {[&] {
                      QSqlQuery q(db);
                      q.setForwardOnly(true);
                      PreparaOuLanca(q, QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM MOV_ED"
                                               " WHERE ") +
                                kSemVazao + QStringLiteral("=?)"));
                      q.addBindValue(codEquip);
                      ExecutaOuLanca(q);
                      precisa = q.next();
                  }});
    return precisa;
}

void ProcessaVazao(qint32 codEquip, bool soComCliente)
{
    QSqlDatabase db = modData::vgConexao();
    ExecutaPassos(QStringLiteral("modRelat, ProcessaVazao"), {[&] { CalculaVazoes(db, codEquip, soComCliente); }});
}
