#pragma once
// INI files as Windows reads and writes them: case-insensitive sections and keys, raw text
// values (blanks around them trimmed), cp1252 on disk, CR LF line ends. Comments, blank
// lines and the order of sections and keys survive a rewrite.
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit IniFile(const QString& caminho);

    const QString& caminho() const { return caminho_; }
    bool recarrega();
    // Writes the whole file; false when it cannot be written.
    bool grava() const;

    bool contem(const QString& secao, const QString& chave) const;
    bool contemSecao(const QString& secao) const;
    QString le(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    // In memory; grava() writes. Adds the section and key when missing.
    void escreve(const QString& secao, const QString& chave, const QString& valor);
    void apagaChave(const QString& secao, const QString& chave);
    void apagaSecao(const QString& secao);
    QStringList secoes() const;
    QStringList chaves(const QString& secao) const;

    // One value read from a file at once, as the Windows profile call does.
    static QString leValor(const QString& caminho, const QString& secao, const QString& chave,
                           const QString& padrao = {});

private:
    struct Linha {
        QString chave;  // empty: a comment or blank line kept as it stands
        QString valor;
        QString bruta;
    };
    struct Secao {
        QString nome;
        QString bruta;  // the header line as read
        std::vector<Linha> linhas;
    };
    Secao* achaSecao(const QString& nome);
    const Secao* achaSecao(const QString& nome) const;

    QString caminho_;
    std::vector<Secao> secoes_;  // the first one, nameless, holds lines before any header
};
