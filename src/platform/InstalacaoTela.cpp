/*
 * Builds the program's icon from the installed hicolor folders and gives the running program its
 * name and icon on the desktop. Outside the installed layout the icon is null and no window icon
 * is set.
 */
#include "Instalacao.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

namespace Instalacao {
QIcon icone(const QString& pastaExecutavel)
{
    QIcon i;
    if (!instalado(pastaExecutavel))
        return i;
    const QDir hicolor(QDir(pastaExecutavel).filePath(QStringLiteral(QUELMAR_BIN_PARA_ICONES "/hicolor")));
    const QString arquivo = QStringLiteral("apps/") + idDesktop() + QStringLiteral(".png");
    // Folders named by size ("48x48"): the theme's fixed sizes.
    for (const QString& tamanho : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString png = hicolor.filePath(tamanho + QLatin1Char('/') + arquivo);
        // A size folder may lack this program's icon; it is skipped and the other sizes still
        // count.
        if (QFileInfo::exists(png))
            i.addFile(png);
    }
    return i;
}

void defineIdentidadeNoDesktop()
{
    QGuiApplication::setDesktopFileName(idDesktop());
    const QIcon i = icone(QCoreApplication::applicationDirPath());
    if (!i.isNull())
        QGuiApplication::setWindowIcon(i);
}
}  // namespace Instalacao
