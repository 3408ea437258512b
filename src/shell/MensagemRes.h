#pragma once
// A message kept as what happened: the number of its text in the text table and the values
// the text names (%1, %2 …), so that whoever reads it later sees it in their own language.
// A text with no number (a database server's error, the text an older version stored) is
// kept as it stands and shown as it stands.
#include <QString>
#include <QStringList>

class MensagemRes {
public:
    MensagemRes() = default;
    // Text n of the table with its values.
    static MensagemRes De(int numero, QStringList valores = {});
    // A text as it stands.
    static MensagemRes Literal(QString texto);
    // A message as guarda() wrote it; any other text is a text as it stands.
    static MensagemRes Le(const QString& guardada);

    int numero() const { return numero_; }
    const QStringList& valores() const { return valores_; }
    bool vazia() const { return numero_ == 0 && texto_.isEmpty(); }
    // The message in the current language. A number the table does not know (a newer
    // version's) is shown as it was kept.
    QString texto() const;
    // The form that is stored: "#n" and each value after a "|" ("\|" and "\\" inside a
    // value) for a numbered text; the text itself otherwise.
    QString guarda() const;

    bool operator==(const MensagemRes&) const = default;

private:
    int numero_ = 0;
    QStringList valores_;
    QString texto_;
};

// A stored result (MensagemRes::guarda, or an older version's text) in the current language.
QString TextoDoGuardado(const QString& guardada);
