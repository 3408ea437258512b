#include "modComm.h"
#include "ContextoLinkInterno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Cp1252.h"

namespace {
constexpr qint64 kTamanhoMaximo = 9994000;
constexpr int kLinhasEntreVerificacoes = 49;
constexpr qint64 kOlharPastaMs = 1000;
}

QString LinhaMLog(const QTime& hora, QChar separador, const QString& texto)
{
    return hora.toString(QStringLiteral("hh:mm:ss")) + separador
        + QStringLiteral("%1").arg(hora.msec(), 3, 10, QLatin1Char('0')) + QLatin1Char(' ') + texto
        + QStringLiteral("\r\n");
}

QString ArquivoMLog(ContextoLink& l, const QDate& dia, bool calibracao)
{
    const QString pasta = l.servicos.pastaLogs ? l.servicos.pastaLogs() : QString();
    return pasta + (calibracao ? QStringLiteral("/CALIBRA-MLOG_") : QStringLiteral("/MLOG_"))
        + dia.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".TXT");
}

void GravaMLog(ContextoLink& l, const QString& texto, bool calibracao)
{
    const QDateTime agora = l.servicos.agora ? l.servicos.agora() : QDateTime::currentDateTime();
    const QString nome = ArquivoMLog(l, agora.date(), calibracao);
    const QString pasta = QFileInfo(nome).absolutePath();
    if (calibracao)
        QDir().mkpath(pasta);
    else if (!QDir(pasta).exists())
        return;  // no log folder: the link works unlogged
    QFile f(nome);
    // Frames may carry settings of the user: a new file is created the user's alone.
    if (!f.open(QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    const QChar sep = l.servicos.separadorDecimal ? l.servicos.separadorDecimal() : QLatin1Char(',');
    f.write(ParaCp1252(LinhaMLog(agora.time(), sep, texto)));
    f.close();
    if (++Estado(l).EstadoLink.LinhasLog > kLinhasEntreVerificacoes) {
        Estado(l).EstadoLink.LinhasLog = 0;
        if (QFileInfo(nome).size() > kTamanhoMaximo) {
            const QString antigo = nome + QStringLiteral(".1");
            QFile::remove(antigo);
            QFile::rename(nome, antigo);
        }
    }
}

bool MLogAtivo(ContextoLink& l)
{
    EstadoLinkT& e = Estado(l).EstadoLink;
    const qint64 agora = MonotonicoMs();
    if (e.MLogVistoMs < 0 || agora - e.MLogVistoMs >= kOlharPastaMs) {
        // The folder GravaMLog writes in.
        e.MLogAtivo = QDir(QFileInfo(ArquivoMLog(l, QDate::currentDate(), false)).absolutePath()).exists();
        e.MLogVistoMs = agora;
    }
    return e.MLogAtivo;
}
