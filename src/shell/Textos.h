#pragma once
// The numbered text table: every resources/strings/*.tsv, compiled into the program.
// Lines "number<TAB>Portuguese<TAB>Spanish" (escapes \n \t \\; "#" starts a comment).
// Text n is kept at n (Portuguese) and n + 30000 (Spanish).
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Text n in the current language (n + vgLingua); the Portuguese text when the Spanish one
// is missing; an empty text when n is unknown.
QString TextoRes(int numero);

struct LinhaTexto {
    int numero = 0;
    QString portugues;
    QString espanhol;
};
// One line of a table file; nullopt for a malformed line. Comments and blank lines give a
// line with number 0.
std::optional<LinhaTexto> AnalisaLinhaTexto(const QString& linha);
QString DesfazEscapes(const QString& s);

// The files compiled into the program (resource paths).
QStringList ArquivosDeTexto();
// Reads the table from the given files, replacing what was loaded. Problems (bad lines,
// numbers repeated, across files too) are added to problemas when given.
bool CarregaTextos(const QStringList& arquivos, QStringList* problemas = nullptr);
