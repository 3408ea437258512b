#include "Class1.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

using namespace crUFLDorvin;

namespace {

const char* textoDoErro(ErroFuncao::Numero numero)
{
    switch (numero) {
    case ErroFuncao::ChamadaInvalida: return "Invalid procedure call or argument";
    case ErroFuncao::Estouro: return "Overflow";
    case ErroFuncao::TipoIncompativel: return "Type mismatch";
    case ErroFuncao::UsoInvalidoDeNulo: return "Invalid use of Null";
    }
    return "Application-defined or object-defined error";
}

// Int() of the report language: rounds down, also for negative values.
int64_t divideParaBaixo(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Number format "00": at least two digits, the sign in front.
QString doisDigitos(int64_t valor)
{
    const QString digitos = QString::number(valor < 0 ? -valor : valor).rightJustified(2, u'0');
    return valor < 0 ? QStringLiteral("-") + digitos : digitos;
}

// Trim$ removes blanks only, not tabs or line breaks.
QString tiraBrancos(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio) == u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1) == u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// 1899-12-30, the day zero of the report engine's dates: a time alone falls on it.
const QDate diaZero(1899, 12, 30);

std::optional<QDate> leData(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral(R"(^(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{4}|\d{2})$)"));
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    int ano = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        ano += ano < 30 ? 2000 : 1900; // the usual two-digit year window, up to 2029
    const QDate data(ano, m.captured(2).toInt(), m.captured(1).toInt());
    if (!data.isValid())
        return std::nullopt;
    return data;
}

std::optional<QTime> leHora(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime hora(m.captured(1).toInt(), m.captured(2).toInt(),
                     m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!hora.isValid())
        return std::nullopt;
    return hora;
}

QDateTime exigeDataHora(const QString& texto)
{
    const auto momento = LeDataHora(texto);
    if (!momento)
        throw ErroFuncao(ErroFuncao::TipoIncompativel);
    return *momento;
}

// Seconds from a to b on the wall clock (no time zone, no daylight saving).
int64_t segundosEntre(const QDateTime& a, const QDateTime& b)
{
    return (b.date().toJulianDay() - a.date().toJulianDay()) * 86400
        + (a.time().secsTo(b.time()));
}

int32_t cabeEmLong(int64_t valor)
{
    if (valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max())
        throw ErroFuncao(ErroFuncao::Estouro);
    return static_cast<int32_t>(valor);
}

} // namespace

ErroFuncao::ErroFuncao(Numero numero)
    : std::runtime_error(textoDoErro(numero))
    , m_numero(numero)
{
}

namespace crUFLDorvin {

QString TextoDataCurta(const QDateTime& momento)
{
    const QTime hora = momento.time();
    if (hora.hour() == 0 && hora.minute() == 0 && hora.second() == 0)
        return momento.date().toString(QStringLiteral("dd/MM/yyyy"));
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

std::optional<QDateTime> LeDataHora(const QString& texto)
{
    const QStringList partes = texto.split(u' ', Qt::SkipEmptyParts);
    if (partes.isEmpty() || partes.size() > 2)
        return std::nullopt;
    if (partes.size() == 1) {
        if (const auto data = leData(partes[0]))
            return QDateTime(*data, QTime(0, 0));
        if (const auto hora = leHora(partes[0]))
            return QDateTime(diaZero, *hora);
        return std::nullopt;
    }
    const auto data = leData(partes[0]);
    const auto hora = leHora(partes[1]);
    if (!data || !hora)
        return std::nullopt;
    return QDateTime(*data, *hora);
}

QString TextoDoValor(const QVariant& valor)
{
    if (valor.isNull())
        throw ErroFuncao(ErroFuncao::UsoInvalidoDeNulo);
    switch (valor.typeId()) {
    case QMetaType::QString:
        return valor.toString();
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(valor.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return TextoDataCurta(valor.toDateTime());
    case QMetaType::QTime:
        return valor.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        if (valor.canConvert<QString>())
            return valor.toString();
        throw ErroFuncao(ErroFuncao::TipoIncompativel);
    }
}

} // namespace crUFLDorvin

QString Class1::CQuadro(bool& Logica) const
{
    return Logica ? QStringLiteral("[\u00D7]") : QStringLiteral("[  ]");
}

int32_t Class1::IsBit(int32_t& Number, int32_t& Bit) const
{
    if (Bit < 1)
        throw ErroFuncao(ErroFuncao::ChamadaInvalida);
    const QString bits = TagBits(Number);
    if (Bit > bits.size())
        return 0;
    return bits.at(Bit - 1) == u'1' ? 1 : 0;
}

QString Class1::NumberToHex(int32_t& Number) const
{
    // A negative value shows its 32-bit two's complement.
    return QString::number(static_cast<uint32_t>(Number), 16).toUpper();
}

int32_t Class1::HextoNumber(QString& Hexidecimal) const
{
    // Up to eight digits are read as one 32-bit pattern, the inverse of NumberToHex:
    // "FFFFFFFF" is -1, while "8000" and "FFFF" stay 32768 and 65535. Short texts are
    // not sign-extended from 16 bits, so every value survives NumberToHex and back.
    QString texto = Hexidecimal;
    while (texto.endsWith(u' '))
        texto.chop(1);
    if (texto.isEmpty())
        throw ErroFuncao(ErroFuncao::TipoIncompativel);
    uint64_t valor = 0;
    for (const QChar c : texto) {
        int digito;
        if (c >= u'0' && c <= u'9')
            digito = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digito = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digito = c.unicode() - u'a' + 10;
        else
            throw ErroFuncao(ErroFuncao::TipoIncompativel);
        valor = valor * 16 + digito;
        if (valor > 0xFFFFFFFFu)
            throw ErroFuncao(ErroFuncao::Estouro);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(valor));
}

QString Class1::TagBits(int32_t& Valor) const
{
    double valor = Valor; // a copy: the caller's number is not rewritten
    int32_t base = 2;
    QVariant digitos = ConvertDecToBaseN(valor, base);
    int32_t largura = 8;
    QString zero = QStringLiteral("0");
    QString oito = LPad(digitos, largura, zero);
    return InvBits(oito);
}

QString Class1::InvBits(QString& cBits) const
{
    // The original loop counter is a 16-bit integer.
    if (cBits.size() > 32767)
        throw ErroFuncao(ErroFuncao::Estouro);
    QString invertido;
    invertido.reserve(cBits.size());
    for (qsizetype i = cBits.size() - 1; i >= 0; --i)
        invertido.append(cBits.at(i));
    return invertido;
}

QString Class1::ConvertDecToBaseN(double& dValue, int32_t& byBase) const
{
    static const QString simbolos = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (byBase < 2 || byBase > 36)
        return {};
    dValue = std::fabs(dValue);
    const double base = byBase;
    QString resultado;
    do {
        const double quociente = std::floor(dValue / base);
        // Position of the digit, rounded half to even; one that does not fit a 32-bit
        // position (a NaN or infinite value) ends the conversion with "".
        const double posicao = std::nearbyint(dValue - quociente * base + 1);
        if (!(posicao >= 1 && posicao <= std::numeric_limits<int32_t>::max()))
            return {};
        if (posicao <= simbolos.size())
            resultado.prepend(simbolos.at(static_cast<qsizetype>(posicao) - 1));
        dValue = quociente;
    } while (dValue > 0);
    return resultado;
}

QString Class1::LPad(QVariant& St, int32_t& tm, QString& Ch) const
{
    const QString texto = tiraBrancos(TextoDoValor(St));
    if (Ch.isEmpty() || tm < 0)
        throw ErroFuncao(ErroFuncao::ChamadaInvalida);
    if (texto.size() >= tm)
        return texto.right(tm);
    return QString(tm - texto.size(), Ch.at(0)) + texto;
}

QString Class1::SecToTime(int32_t& Segundos) const
{
    int64_t segundos = Segundos;
    QString prefixo;
    const int64_t dias = divideParaBaixo(segundos, 86400);
    if (dias > 0) {
        segundos -= dias * 86400;
        Segundos = static_cast<int32_t>(segundos);
        prefixo = QString::number(dias) + QStringLiteral("d ");
    }
    // A negative count has no day part and counts down from a negative hour.
    const int64_t horas = divideParaBaixo(segundos, 3600);
    const int64_t minutos = divideParaBaixo(segundos - horas * 3600, 60);
    const int64_t resto = segundos - horas * 3600 - minutos * 60;
    return prefixo + doisDigitos(horas) + u':' + doisDigitos(minutos) + u':' + doisDigitos(resto);
}

QString Class1::DifSecToTime(QDateTime& Data1, QString& Hora1, QDateTime& Data2, QString& Hora2) const
{
    if (!Data1.isValid() || !Data2.isValid())
        throw ErroFuncao(ErroFuncao::TipoIncompativel);
    // A date that carries a time of its own gives two times in the joined text.
    const QDateTime t1 = exigeDataHora(TextoDataCurta(Data1) + u' ' + Hora1);
    const QDateTime t2 = exigeDataHora(TextoDataCurta(Data2) + u' ' + Hora2);
    int32_t segundos = cabeEmLong(segundosEntre(t1, t2));
    return SecToTime(segundos);
}

int32_t Class1::DiffDate(QString& DataHora1, QString& DataHora2) const
{
    const QDateTime t1 = exigeDataHora(DataHora1);
    const QDateTime t2 = exigeDataHora(DataHora2);
    return cabeEmLong(segundosEntre(t1, t2));
}
