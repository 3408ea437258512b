/*
 * Keeps numbered texts in two languages in one hash, filled from tab-separated files. The first
 * TextoRes call loads the compiled-in files if nothing was loaded before. Each line is parsed and
 * unescaped into a new table, which then replaces the old one. CarregaTextos takes no lock itself,
 * so a reload must not overlap lookups in other threads.
 */
#include "Textos.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>

#include "Globais.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this stays outside the unnamed one.
static void iniciaRecursoTextos() { Q_INIT_RESOURCE(textos); }

namespace {
constexpr int kBaseEspanhol = 30000;

QHash<int, QString>& tabela()
{
    static QHash<int, QString> t;
    return t;
}

// Threads may ask for a text before anyone loaded the table: it is loaded once, under a
// lock, and read without one once it is there.
std::atomic<bool>& carregada()
{
    static std::atomic<bool> c{false};
    return c;
}
}  // namespace

QString DesfazEscapes(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The escaped character is consumed with its backslash, so an escaped backslash followed
        // by n does not become a line break. A lone backslash at the end is kept.
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar c = s[++i];
            if (c == QLatin1Char('n')) r += QLatin1Char('\n');
            else if (c == QLatin1Char('t')) r += QLatin1Char('\t');
            else if (c == QLatin1Char('r')) r += QLatin1Char('\r');
            else r += c;  // "\\" and anything else: the character itself
        } else {
            r += s[i];
        }
    }
    return r;
}

std::optional<LinhaTexto> AnalisaLinhaTexto(const QString& linhaBruta)
{
    QString linha = linhaBruta;
    if (linha.endsWith(QLatin1Char('\r'))) linha.chop(1);
    if (linha.trimmed().isEmpty() || linha.startsWith(QLatin1Char('#'))) return LinhaTexto{};
    const QStringList campos = linha.split(QLatin1Char('\t'));
    // The second tab is required even when the Spanish text is empty.
    if (campos.size() != 3) return std::nullopt;
    bool ok = false;
    const int n = campos[0].toInt(&ok);
    // Numbers stay within 1 to 29999 so that Spanish entries, such as 30044 for 44, never meet
    // Portuguese ones.
    if (!ok || n <= 0 || n >= kBaseEspanhol) return std::nullopt;
    return LinhaTexto{n, DesfazEscapes(campos[1]), DesfazEscapes(campos[2])};
}

QStringList ArquivosDeTexto()
{
    iniciaRecursoTextos();
    QStringList r;
    const QDir d(QStringLiteral(":/strings"));
    for (const QString& nome : d.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name))
        r << d.filePath(nome);
    // The program and a library that carries the shell may both register the same files.
    r.removeDuplicates();
    return r;
}

bool CarregaTextos(const QStringList& arquivos, QStringList* problemas)
{
    QHash<int, QString> t;
    QHash<int, QString> origem;
    bool ok = true;
    auto problema = [&](const QString& p) {
        ok = false;
        if (problemas) problemas->append(p);
    };
    for (const QString& arq : arquivos) {
        QFile f(arq);
        if (!f.open(QIODevice::ReadOnly)) {
            problema(arq + QStringLiteral(": cannot be read"));
            continue;
        }
        const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < linhas.size(); ++i) {
            const auto l = AnalisaLinhaTexto(linhas[i]);
            if (!l) {
                problema(QStringLiteral("%1:%2: malformed line").arg(arq).arg(i + 1));
                continue;
            }
            if (l->numero == 0) continue;
            const QString aqui = QStringLiteral("%1:%2").arg(arq).arg(i + 1);
            if (origem.contains(l->numero)) {
                // The first occurrence wins, and loading goes on.
                problema(QStringLiteral("%1: text %2 already in %3").arg(aqui).arg(l->numero).arg(origem[l->numero]));
                continue;
            }
            origem.insert(l->numero, aqui);
            t.insert(l->numero, l->portugues);
            // An empty translation is not stored, which lets TextoRes fall back to Portuguese.
            if (!l->espanhol.isEmpty()) t.insert(l->numero + kBaseEspanhol, l->espanhol);
        }
    }
    tabela() = t;
    // Set after the table is filled; paired with the acquire in TextoRes, a thread that sees true
    // sees the whole table.
    carregada().store(true, std::memory_order_release);
    return ok;
}

QString TextoRes(int numero)
{
    if (!carregada().load(std::memory_order_acquire)) {
        static std::mutex primeira;
        const std::lock_guard<std::mutex> trava(primeira);
        // Checked again because another thread may have loaded the table while this one waited.
        if (!carregada().load(std::memory_order_acquire)) CarregaTextos(ArquivosDeTexto());
    }
    const auto& t = tabela();
    auto it = t.constFind(numero + modGeral::vgLingua);
    if (it != t.constEnd()) return *it;
    return t.value(numero);
}
