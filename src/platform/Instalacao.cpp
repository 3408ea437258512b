/*
 * Decides whether the program is installed by testing for a folder at a fixed path relative to the
 * executable's, and derives the program folder from that answer.
 */
#include "Instalacao.h"

#include <QDir>
#include <QFileInfo>

namespace Instalacao {
QString idDesktop() { return QStringLiteral(QUELMAR_ID_DESKTOP); }

bool instalado(const QString& pastaExecutavel)
{
    return QFileInfo(QDir(pastaExecutavel).filePath(QStringLiteral(QUELMAR_BIN_PARA_BIBLIOTECAS))).isDir();
}

QString pastaDoPrograma(const QString& pastaExecutavel)
{
    if (instalado(pastaExecutavel))
        return QDir::cleanPath(QDir(pastaExecutavel).filePath(QStringLiteral(QUELMAR_BIN_PARA_DADOS)));
    return QDir::cleanPath(pastaExecutavel);
}

}  // namespace Instalacao
