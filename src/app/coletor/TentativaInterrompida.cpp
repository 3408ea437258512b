/*
 * Keeps a small key=value file for the attempt running on a line and, after a cut, uses it to put
 * the attempt's plan row back to a date that is already due. RetomaInterrompidas finds the files,
 * LeArquivo checks each one, and Retoma changes the database. A file is kept only when the
 * database work failed, so the next call tries it again. The call belongs before a line's new
 * attempt begins, since it takes any file it finds as a cut attempt and removes it.
 */
#include "TentativaInterrompida.h"

#include "PlanoAutomatico.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>

#include <algorithm>

namespace Coletor {

namespace {

const QLatin1String kPrefixo("tentativa-");

// The line's name in hex: a line names an address and a port, none of it a path.
QString ArquivoNota(const QString& pasta, const QString& linha)
{
    // Line "S" gives the file name "tentativa-53".
    return pasta + QLatin1Char('/') + kPrefixo + QString::fromLatin1(linha.toUtf8().toHex());
}

// Unknown keys are skipped and missing ones keep their defaults, which the check at the end
// refuses, all but equip, which may be empty.
std::optional<NotaTentativa> LeArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
        return std::nullopt;
    NotaTentativa n;
    for (const QByteArray& bruta : f.readAll().split('\n')) {
        const qsizetype igual = bruta.indexOf('=');
        if (igual <= 0)
            continue;
        const QByteArray chave = bruta.left(igual);
        const QString valor = QString::fromUtf8(bruta.mid(igual + 1));
        if (chave == "codigo")
            n.codEquip = valor.toInt();
        else if (chave == "equip")
            n.equip = valor;
        else if (chave == "inicio")
            n.inicio = QDateTime::fromString(valor, Qt::ISODateWithMs);
        else if (chave == "ultima")
            n.ultima = QDateTime::fromString(valor, Qt::ISODateWithMs);
        else if (chave == "intervalo")
            n.intervalo = valor.toInt();
    }
    // toInt gives 0 and fromString an invalid date for malformed text, so this one test catches
    // damaged values as well as missing ones.
    if (n.codEquip <= 0 || !n.inicio.isValid() || !n.ultima.isValid() || n.intervalo <= 0)
        return std::nullopt;
    return n;
}

// Alheia means there is nothing to change and the note can go; Falhou means a database error, and
// the note must stay.
enum class Retomada { Feita, Alheia, Falhou };

// The row made due again when it still holds the cut attempt's date.
Retomada Retoma(QSqlDatabase db, const NotaTentativa& n, const QString& resultado)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COLETA_INTER FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(n.codEquip);
    if (!q.exec())
        return Retomada::Falhou;
    if (!q.next())
        return Retomada::Alheia;
    // the shortest interval another collector may have taken the meter after
    const int intervalo = std::min(n.intervalo, std::max(q.value(0).toInt(), IntervaloMinimo(true)));
    q.finish();
    // False when no transaction could be started here; the updates still run, but the commit or
    // rollback below is skipped.
    const bool propria = db.transaction();
    QSqlQuery u(db), pos(db);
    // The date is tested inside the UPDATE, so a collector that writes the row after the SELECT
    // above makes it match nothing.
    bool ok = u.prepare(QStringLiteral("UPDATE EQUIP SET COLETA_DATA=?, COLETA_RESULT=? WHERE CODIGO=? AND "
                                       "COLETA_DATA >= ? AND COLETA_DATA < ?"));
    // A start of 10:00 with an interval of 60 minutes stores 09:00, so the row is due from 10:00
    // on.
    u.addBindValue(n.inicio.addSecs(-60 * qint64(n.intervalo)));
    u.addBindValue(resultado);
    u.addBindValue(n.codEquip);
    // the row's date may be the reservation's, a moment before the one the note took; no
    // other collector wrote it within an interval before the attempt (the reservation
    // would have failed), and an interval is longer than a minute
    u.addBindValue(n.inicio.addSecs(-60));
    // With a start of 10:00, a last date of 10:20 and an interval of 30 minutes, dates from 09:59
    // up to but not including 10:50 match.
    u.addBindValue(n.ultima.addSecs(60 * qint64(intervalo)));
    ok = ok && u.exec();
    const bool feita = ok && u.numRowsAffected() == 1;
    if (feita) {
        ok = pos.prepare(QStringLiteral("UPDATE REG_POS SET COLETA_RESULT=? WHERE COD_EQUIP=?"));
        pos.addBindValue(resultado);
        pos.addBindValue(n.codEquip);
        ok = ok && pos.exec();
    }
    u.finish();
    pos.finish();
    // A failed commit also ends as Falhou; the comma expression rolls back and keeps ok false.
    if (propria)
        ok = ok ? db.commit() : (db.rollback(), false);
    if (!ok)
        return Retomada::Falhou;
    return feita ? Retomada::Feita : Retomada::Alheia;
}

}  // namespace

bool GravaNota(const QString& pasta, const QString& linha, const NotaTentativa& n)
{
    QSaveFile f(ArquivoNota(pasta, linha));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A newline inside equip would start a new key line when read back, so it becomes a space.
    const QString texto = QStringLiteral("codigo=%1\nequip=%2\ninicio=%3\nultima=%4\nintervalo=%5\n")
                              .arg(n.codEquip)
                              .arg(QString(n.equip).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                   n.inicio.toString(Qt::ISODateWithMs), n.ultima.toString(Qt::ISODateWithMs))
                              .arg(n.intervalo);
    // QSaveFile remembers a failed write and makes commit() return false, leaving the former note
    // in place.
    f.write(texto.toUtf8());
    // QSaveFile puts the file on disk before it takes the name
    return f.commit();
}

std::optional<NotaTentativa> LeNota(const QString& pasta, const QString& linha)
{
    return LeArquivo(ArquivoNota(pasta, linha));
}

void ApagaNota(const QString& pasta, const QString& linha) { QFile::remove(ArquivoNota(pasta, linha)); }

QStringList RetomaInterrompidas(QSqlDatabase db, const QString& pasta, const QString& linha, const QString& resultado)
{
    QStringList arquivos;
    if (linha.isEmpty()) {
        for (const QString& nome : QDir(pasta).entryList({kPrefixo + QLatin1Char('*')}, QDir::Files))
            arquivos << pasta + QLatin1Char('/') + nome;
    } else if (QFile::exists(ArquivoNota(pasta, linha))) {
        arquivos << ArquivoNota(pasta, linha);
    }
    QStringList feitas;
    for (const QString& arquivo : arquivos) {
        const std::optional<NotaTentativa> n = LeArquivo(arquivo);
        // A note that can't be read or fails its checks counts as Alheia, so it is removed instead
        // of being met again at every start.
        const Retomada r = n ? Retoma(db, *n, resultado) : Retomada::Alheia;
        if (r == Retomada::Falhou)
            continue;
        // Feita comes only from Retoma, which runs only when n holds a note, so n can be
        // dereferenced here.
        if (r == Retomada::Feita)
            feitas << QStringLiteral("%1: a coleta iniciada em %2 foi interrompida sem terminar; o medidor é coletado "
                                     "de novo agora.")
                          .arg(n->equip, n->inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        QFile::remove(arquivo);
    }
    return feitas;
}

}  // namespace Coletor
