#pragma once
// The process's own memory figures beside the report engine's runs: what is resident now,
// its peak from a chosen moment on (VmHWM) and the rows' temporary file.
#include "ArquivoDeLinhas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The peak (VmHWM) starts again from what is resident now.
inline void ZeraPicoProcesso()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// What is resident now (VmRSS), in KiB; −1 when unknown.
inline long ResidenteKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The rows' temporary file in the system's temporary folder, in KiB (0 when none is open).
inline qint64 ArquivoDeLinhasKb()
{
    return qMax<qint64>(0, TamanhoArquivoDeLinhas(QFileInfo(QDir::tempPath()).canonicalFilePath())) / 1024;
}
