#pragma once
// The rows' temporary file as the process holds it: the store removes it from its folder as
// soon as it is open, so it is found among the process's open files, by its folder and its
// name ("quelmar-linhas-…", or "#<number>" for a file the system made without a name).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Its size in bytes; −1 when none is open in `pasta`.
inline qint64 TamanhoArquivoDeLinhas(const QString& pasta)
{
    const QByteArray prefixo = QFile::encodeName(pasta) + '/';
    qint64 tamanho = -1;
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    while (const dirent* e = readdir(d)) {
        const QByteArray caminho = QByteArray("/proc/self/fd/") + e->d_name;
        char alvo[4096];
        const ssize_t n = readlink(caminho.constData(), alvo, sizeof alvo - 1);
        if (n <= 0)
            continue;
        const QByteArray a(alvo, n);
        if (!a.startsWith(prefixo) || !a.endsWith(" (deleted)"))
            continue;
        const QByteArray nome = a.mid(prefixo.size());
        if (nome.contains('/') || !(nome.startsWith("quelmar-linhas-") || nome.startsWith('#')))
            continue;
        struct stat st {};
        if (::stat(caminho.constData(), &st) == 0)
            tamanho = qMax(tamanho, qint64(st.st_size));
    }
    closedir(d);
    return tamanho;
}
