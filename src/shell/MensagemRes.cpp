#include "MensagemRes.h"

#include "Textos.h"

namespace {

// %1 … %99 replaced in one pass: a value holding "%2" stays as it is.
QString Preenche(const QString& modelo, const QStringList& valores)
{
    QString r;
    r.reserve(modelo.size());
    for (qsizetype i = 0; i < modelo.size(); ++i) {
        const QChar c = modelo.at(i);
        if (c == u'%' && i + 1 < modelo.size() && modelo.at(i + 1).isDigit() && modelo.at(i + 1) != u'0') {
            qsizetype j = i + 1;
            int n = 0;
            while (j < modelo.size() && modelo.at(j).isDigit() && j < i + 3)
                n = n * 10 + modelo.at(j++).digitValue();
            if (n <= valores.size()) {
                r += valores.at(n - 1);
                i = j - 1;
                continue;
            }
        }
        r += c;
    }
    return r;
}

QString Escapa(QString v)
{
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'|', QStringLiteral("\\|"));
    return v;
}

}  // namespace

MensagemRes MensagemRes::De(int numero, QStringList valores)
{
    MensagemRes m;
    m.numero_ = numero > 0 ? numero : 0;
    m.valores_ = std::move(valores);
    return m;
}

MensagemRes MensagemRes::Literal(QString texto)
{
    MensagemRes m;
    m.texto_ = std::move(texto);
    return m;
}

MensagemRes MensagemRes::Le(const QString& guardada)
{
    if (!guardada.startsWith(u'#'))
        return Literal(guardada);
    qsizetype i = 1;
    int numero = 0;
    while (i < guardada.size() && guardada.at(i).isDigit() && i < 10)
        numero = numero * 10 + guardada.at(i++).digitValue();
    if (numero <= 0 || (i < guardada.size() && guardada.at(i) != u'|'))
        return Literal(guardada);
    QStringList valores;
    if (i < guardada.size()) {
        QString atual;
        bool escape = false;
        for (++i; i < guardada.size(); ++i) {
            const QChar c = guardada.at(i);
            if (escape) {
                atual += c;
                escape = false;
            } else if (c == u'\\') {
                escape = true;
            } else if (c == u'|') {
                valores.append(atual);
                atual.clear();
            } else {
                atual += c;
            }
        }
        valores.append(atual);
    }
    return De(numero, valores);
}

QString MensagemRes::texto() const
{
    if (numero_ == 0)
        return texto_;
    const QString modelo = TextoRes(numero_);
    if (modelo.isEmpty())
        return guarda();
    return Preenche(modelo, valores_);
}

QString MensagemRes::guarda() const
{
    if (numero_ == 0)
        return texto_;
    QString r = QLatin1Char('#') + QString::number(numero_);
    for (const QString& v : valores_)
        r += QLatin1Char('|') + Escapa(v);
    return r;
}

QString TextoDoGuardado(const QString& guardada) { return MensagemRes::Le(guardada).texto(); }
