#include "FormatoGrade.h"

#include "Conversoes.h"
#include "Globais.h"
#include "Textos.h"

namespace {

QString TextoData(const QVariant& valor, TipoCampo tipo)
{
    switch (tipo) {
    case TipoCampo::Data:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TipoCampo::Hora:
        return valor.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
}

QString TextoNumero(const QVariant& valor, TipoCampo tipo, QChar separador)
{
    if (tipo == TipoCampo::Inteiro) {
        bool ok = false;
        const qlonglong n = valor.toLongLong(&ok);
        if (ok)
            return QString::number(n);
    }
    if (valor.typeId() == QMetaType::QString) {
        QString t = valor.toString().trimmed();
        t.replace(u',', u'.');
        if (separador != u'.')
            t.replace(u'.', separador);
        return t;
    }
    return TextoDeNumero(valor.toDouble(), separador);
}

} // namespace

QString TextoExportacao(const QVariant& valor, TipoCampo tipo)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    if (CampoNumerico(tipo))
        return TextoNumero(valor, tipo, u'.');
    switch (tipo) {
    case TipoCampo::Data:
    case TipoCampo::Hora:
    case TipoCampo::DataHora:
        return TextoData(valor, tipo);
    case TipoCampo::Booleano:
        return TextoRes(valor.toBool() ? 9640 : 9645);
    default:
        return valor.toString();
    }
}

QString CampoCsv(const QString& texto)
{
    QString t = texto;
    t.replace(u'"', QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

QString TextoListagem(const QVariant& valor, TipoCampo tipo)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    if (CampoNumerico(tipo)) {
        const QString sep = modGeral::vgSepDecimal;
        return TextoNumero(valor, tipo, sep.isEmpty() ? QChar(u',') : sep.at(0));
    }
    switch (tipo) {
    case TipoCampo::TextoLongo: {
        QString t = valor.toString().left(30);
        t.replace(u'\r', u' ');
        t.replace(u'\n', u' ');
        return t;
    }
    case TipoCampo::Data:
    case TipoCampo::Hora:
    case TipoCampo::DataHora:
        return TextoData(valor, tipo);
    case TipoCampo::Booleano:
        return TextoRes(valor.toBool() ? 9640 : 9645);
    default:
        return valor.toString();
    }
}

QString FormataMilhares(double valor, int casas)
{
    const QString sep = modGeral::vgSepDecimal.isEmpty() ? QStringLiteral(",") : modGeral::vgSepDecimal;
    const QChar decimal = sep.at(0);
    const QChar grupo = decimal == u',' ? u'.' : u',';
    QString t = QString::number(std::abs(valor), 'f', casas);
    QString inteira = t.section(u'.', 0, 0);
    const QString fracao = casas > 0 ? t.section(u'.', 1, 1) : QString();
    for (qsizetype i = inteira.size() - 3; i > 0; i -= 3)
        inteira.insert(i, grupo);
    QString r = (valor < 0 && t.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? QStringLiteral("-") : QString())
                + inteira;
    if (casas > 0)
        r += decimal + fracao;
    return r;
}

qint64 PercorreLinhas(Recordset& rs, const std::function<bool(qint64 linha)>& porLinha)
{
    const Recordset::Bookmark atual = rs.bookmark();
    qint64 n = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        if (!porLinha(n))
            break;
        ++n;
    }
    if (atual < 0 || !rs.IrPara(atual)) {
        if (!rs.Vazio())
            rs.MoveFirst();
    }
    return n;
}

QString FormataExibicao(const QVariant& valor, const QString& formato)
{
    Q_UNUSED(formato);
    return valor.isNull() ? QString() : valor.toString();
}
