#include "AutoInicio.h"

#include "Textos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString ArquivoAutoInicio(const QString& nome)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    QString arquivo = nome.toLower();
    arquivo.replace(u'/', u'_');
    return base + QStringLiteral("/autostart/") + arquivo + QStringLiteral(".desktop");
}

QString LinhaExec(const QStringList& comando)
{
    // Arguments with reserved characters go in double quotes with ", `, $ and \ escaped;
    // then the whole value gets the string escapes of a desktop entry (\ doubled).
    static const QString reservados = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList partes;
    for (const QString& arg : comando) {
        QString a = arg;
        a.replace(u'%', QStringLiteral("%%"));
        const bool cita = a.isEmpty()
                          || std::any_of(a.begin(), a.end(), [](QChar c) { return reservados.contains(c); });
        if (cita) {
            QString q;
            for (QChar c : a) {
                if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                    q += u'\\';
                q += c;
            }
            a = u'"' + q + u'"';
        }
        partes << a;
    }
    QString linha = partes.join(u' ');
    linha.replace(u'\\', QStringLiteral("\\\\"));
    return linha;
}

namespace {

QString ValorDeEntrada(const QString& texto)
{
    // The escapes of a desktop entry's string values; a leading space would be taken as
    // the space around the '='.
    QString r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'\\')
            r += QStringLiteral("\\\\");
        else if (c == u'\n')
            r += QStringLiteral("\\n");
        else if (c == u'\t')
            r += QStringLiteral("\\t");
        else if (c == u'\r')
            r += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            r += QStringLiteral("\\s");
        else
            r += c;
    }
    return r;
}

}  // namespace

bool DefineAutoInicio(bool liga, const QString& nome, const QString& programa, QString* erro)
{
    const QString arquivo = ArquivoAutoInicio(nome);
    auto falha = [&](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return false;
    };
    if (!liga) {
        if (!QFileInfo::exists(arquivo))
            return true;
        QFile f(arquivo);
        return f.remove() ? true : falha(arquivo + QStringLiteral(": ") + f.errorString());
    }
    const QString pasta = QFileInfo(arquivo).absolutePath();
    if (!QDir().mkpath(pasta))
        return falha(pasta + TextoRes(21743));
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return falha(arquivo + QStringLiteral(": ") + f.errorString());
    QString nomeVisivel = nome;
    nomeVisivel.replace(u'\n', u' ');
    // TryExec: once the program is removed (apt remove) the desktop passes over the entry
    // instead of starting a program that is not there.
    const QString texto = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + nomeVisivel
                          + QStringLiteral("\nTryExec=") + ValorDeEntrada(programa)
                          + QStringLiteral("\nExec=") + LinhaExec({programa})
                          + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    f.write(texto.toUtf8());
    if (!f.commit())
        return falha(arquivo + QStringLiteral(": ") + f.errorString());
    return true;
}
