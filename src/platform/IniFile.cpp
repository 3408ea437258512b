/*
 * Parses an INI file into sections of lines held in memory and writes it back whole. Look-ups and
 * edits work on secoes_, and changes reach the disk only through grava(). Element 0 holds the
 * lines before any header and is there after every load, so section searches start at 1. A line
 * with an empty chave is written back as it was read.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

#include "Cp1252.h"

IniFile::IniFile(const QString& caminho) : caminho_(caminho) { recarrega(); }

bool IniFile::recarrega()
{
    secoes_.clear();
    // Stands even when the file cannot be opened: without it, a section added by escreve() would
    // land at index 0, which the searches skip and grava() writes without a header.
    secoes_.push_back({});
    QFile f(caminho_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString texto = DeCp1252(f.readAll());
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        QString bruta = linhas[i];
        if (bruta.endsWith(QLatin1Char('\r'))) bruta.chop(1);
        // Splitting "a=1\r\n" gives "a=1\r" and an empty piece; storing that piece would add a
        // blank line at every rewrite.
        if (i == linhas.size() - 1 && bruta.isEmpty()) break;  // the final line end
        const QString t = bruta.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            // The name ends at the first "]": "[ A ] x" is section "A", and bruta keeps the whole
            // line for grava().
            secoes_.push_back({t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed(), bruta, {}});
            continue;
        }
        const int igual = t.indexOf(QLatin1Char('='));
        // Something must stand before the "=": "=5" is kept as a raw line, like ";a=1". Only the
        // first "=" splits, so "a=b=c" gives the value "b=c".
        if (igual > 0 && !t.startsWith(QLatin1Char(';'))) {
            secoes_.back().linhas.push_back({t.left(igual).trimmed(), t.mid(igual + 1).trimmed(), bruta});
        } else {
            secoes_.back().linhas.push_back({{}, {}, bruta});
        }
    }
    return true;
}

bool IniFile::grava() const
{
    QString texto;
    for (size_t i = 0; i < secoes_.size(); ++i) {
        const Secao& s = secoes_[i];
        if (i > 0) texto += (s.bruta.isEmpty() ? QLatin1Char('[') + s.nome + QLatin1Char(']') : s.bruta) + QStringLiteral("\r\n");
        for (const Linha& l : s.linhas) {
            // Lines with a key are rebuilt from chave and valor, so "a = 1" is written as "a=1".
            texto += l.chave.isEmpty() ? l.bruta : l.chave + QLatin1Char('=') + l.valor;
            texto += QStringLiteral("\r\n");
        }
    }
    // QSaveFile writes to a temporary file that replaces the old one at commit(), so a failed
    // write leaves the old file whole.
    QSaveFile f(caminho_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(ParaCp1252(texto));
    return f.commit();
}

IniFile::Secao* IniFile::achaSecao(const QString& nome)
{
    // Of two sections with the same name, the first is the one found.
    for (size_t i = 1; i < secoes_.size(); ++i)
        if (secoes_[i].nome.compare(nome, Qt::CaseInsensitive) == 0) return &secoes_[i];
    return nullptr;
}

const IniFile::Secao* IniFile::achaSecao(const QString& nome) const
{
    return const_cast<IniFile*>(this)->achaSecao(nome);
}

bool IniFile::contemSecao(const QString& secao) const { return achaSecao(secao) != nullptr; }

bool IniFile::contem(const QString& secao, const QString& chave) const
{
    const Secao* s = achaSecao(secao);
    if (!s) return false;
    for (const Linha& l : s->linhas)
        if (!l.chave.isEmpty() && l.chave.compare(chave, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString IniFile::le(const QString& secao, const QString& chave, const QString& padrao) const
{
    const Secao* s = achaSecao(secao);
    if (!s) return padrao;
    for (const Linha& l : s->linhas)
        if (!l.chave.isEmpty() && l.chave.compare(chave, Qt::CaseInsensitive) == 0) return l.valor;
    return padrao;
}

void IniFile::escreve(const QString& secao, const QString& chave, const QString& valor)
{
    Secao* s = achaSecao(secao);
    if (!s) {
        secoes_.push_back({secao, {}, {}});
        // Taken after push_back, which may move the elements.
        s = &secoes_.back();
    }
    for (Linha& l : s->linhas) {
        if (!l.chave.isEmpty() && l.chave.compare(chave, Qt::CaseInsensitive) == 0) {
            // bruta keeps the old text, which does no harm: grava() ignores it for lines with a
            // key.
            l.valor = valor;
            return;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    auto pos = s->linhas.end();
    // A comment stops the walk as a key does: after "k=1", ";note" and two blank lines, the new
    // key goes in below ";note".
    while (pos != s->linhas.begin() && std::prev(pos)->chave.isEmpty() && std::prev(pos)->bruta.trimmed().isEmpty())
        --pos;
    s->linhas.insert(pos, Linha{chave, valor, {}});
}

void IniFile::apagaChave(const QString& secao, const QString& chave)
{
    Secao* s = achaSecao(secao);
    if (!s) return;
    // Every match goes, so that a duplicate further down does not become the value le() returns.
    std::erase_if(s->linhas, [&](const Linha& l) {
        return !l.chave.isEmpty() && l.chave.compare(chave, Qt::CaseInsensitive) == 0;
    });
}

void IniFile::apagaSecao(const QString& secao)
{
    for (size_t i = 1; i < secoes_.size(); ++i) {
        if (secoes_[i].nome.compare(secao, Qt::CaseInsensitive) == 0) {
            secoes_.erase(secoes_.begin() + i);
            return;
        }
    }
}

QStringList IniFile::secoes() const
{
    QStringList r;
    for (size_t i = 1; i < secoes_.size(); ++i) r << secoes_[i].nome;
    return r;
}

QStringList IniFile::chaves(const QString& secao) const
{
    QStringList r;
    if (const Secao* s = achaSecao(secao))
        for (const Linha& l : s->linhas)
            if (!l.chave.isEmpty()) r << l.chave;
    return r;
}

QString IniFile::leValor(const QString& caminho, const QString& secao, const QString& chave, const QString& padrao)
{
    return IniFile(caminho).le(secao, chave, padrao);
}
