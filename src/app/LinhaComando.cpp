/*
 * Sorts the arguments into program switches, help or version requests and Qt's options, then words
 * the answer for requests that end on the terminal. Le fills a LinhaComando and RespostaNoTerminal
 * turns it into text through TextoRes. LinguaDoTerminal only returns the saved language; nothing
 * here applies it to those texts.
 */
#include "LinhaComando.h"

#include "platform/Caminhos.h"
#include "shell/Conversoes.h"
#include "shell/Textos.h"

#include <QFileInfo>
#include <QSettings>

namespace {

constexpr int kTxtAjuda = 22500;
constexpr int kTxtDesconhecida = 22501;
constexpr int kTxtVejaAjuda = 22502;

// Qt's options, with one dash or two: those followed by a value (or given it after '=')
// and those that stand alone.
const char* const kQtComValor[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                   "qwindowicon", "qwindowtitle", "geometry", "title", "icon", "display", "name",
                                   "session", "style", "stylesheet", "qmljsdebugger"};
const char* const kQtSozinhas[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// 0: not one of Qt's; 1: one that stands alone or carries its value after '='; 2: one
// whose value is the next argument.
int OpcaoQt(const QString& arg)
{
    if (!arg.startsWith(QLatin1Char('-')))
        return 0;
    // Both "-style=fusion" and "--style=fusion" are cut down to "style" and give 1; a bare
    // "-style" gives 2.
    QString nome = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype igual = nome.indexOf(QLatin1Char('='));
    const bool comIgual = igual >= 0;
    if (comIgual)
        nome.truncate(igual);
    for (const char* o : kQtComValor)
        if (nome == QLatin1String(o))
            return comIgual ? 1 : 2;
    // A value is not accepted here: "-sync=1" matches nothing, returns 0 and is refused by Le.
    for (const char* o : kQtSozinhas)
        if (nome == QLatin1String(o) && !comIgual)
            return 1;
    return 0;
}

}  // namespace

LinhaComando LinhaComando::Le(const QStringList& argumentos)
{
    LinhaComando l;
    bool ajuda = false, versao = false;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        if (a == QLatin1String("--help")) {
            ajuda = true;
        } else if (a == QLatin1String("--version")) {
            versao = true;
        } else if (Arranque::LigaChave(a, l.chaves)) {
        } else if (const int qt = OpcaoQt(a); qt == 2 && i + 1 < argumentos.size()) {
            // Steps over the option's value, so that in "-style fusion" the word "fusion" is not
            // judged as an argument itself.
            ++i;
        } else if (qt != 1) {
            // Also reached when an option that needs a value comes last, as in a trailing
            // "-platform". Returning at once discards any help or version request already seen, so
            // "--help xyz" is refused.
            l.pedido = Pedido::Invalida;
            l.invalido = a;
            return l;
        }
    }
    // Decided only after the whole scan, so help wins over version in either order.
    if (ajuda)
        l.pedido = Pedido::Ajuda;
    else if (versao)
        l.pedido = Pedido::Versao;
    return l;
}

QString RespostaNoTerminal(const LinhaComando& l, const QString& versao)
{
    switch (l.pedido) {
    case LinhaComando::Pedido::Ajuda: return TextoRes(kTxtAjuda) + QLatin1Char('\n');
    case LinhaComando::Pedido::Versao: return QStringLiteral("Quelmar %1\n").arg(versao);
    case LinhaComando::Pedido::Invalida:
        return QStringLiteral("quelmar: ") + TextoRes(kTxtDesconhecida).arg(l.invalido) + QLatin1Char('\n')
               + TextoRes(kTxtVejaAjuda) + QLatin1Char('\n');
    case LinhaComando::Pedido::Executa: break;
    }
    // Executa has nothing to tell the terminal and yields an empty string.
    return {};
}

int LinguaDoTerminal()
{
    // Only a settings file that exists is read: the settings' own reader makes the folder.
    const QString arquivo = Caminhos::configSemCriar() + QStringLiteral("/Quelmar.conf");
    if (!QFileInfo(arquivo).isFile())
        return 0;
    const QSettings s(arquivo, QSettings::IniFormat);
    return NumLng(s.value(QStringLiteral("Seleção/Linggem"), QStringLiteral("0")).toString());
}
