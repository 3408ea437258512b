#include "Nativo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace nativo {

bool LeDecimal(QStringView texto, int decimais, qint64* inteiro)
{
    if (decimais < 0 || decimais > 18 || !inteiro)
        return false;
    QStringView t = texto.trimmed();
    bool negativo = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negativo = t.front() == u'-';
        t = t.mid(1);
    }
    quint64 m = 0;     // the magnitude, in units of the last decimal kept
    int depois = -1;   // digits seen after the separator (−1 before it)
    int digitos = 0;
    bool sobe = false;  // the first digit dropped is 5 or more
    for (const QChar c : t) {
        if (c == u'.' || c == u',') {
            if (depois >= 0)
                return false;
            depois = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        ++digitos;
        const unsigned dg = unsigned(c.unicode() - u'0');
        if (depois >= decimais) {
            if (depois == decimais)
                sobe = dg >= 5;
            ++depois;
            continue;
        }
        if (__builtin_mul_overflow(m, 10u, &m) || __builtin_add_overflow(m, dg, &m))
            return false;
        if (depois >= 0)
            ++depois;
    }
    if (digitos == 0)
        return false;
    for (int k = std::max(depois, 0); k < decimais; ++k)
        if (__builtin_mul_overflow(m, 10u, &m))
            return false;
    if (sobe && __builtin_add_overflow(m, 1u, &m))
        return false;
    const quint64 limite = negativo ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (m > limite)
        return false;
    *inteiro = negativo ? qint64(0 - m) : qint64(m);
    return true;
}

bool EscalaReal(double v, int decimais, qint64* inteiro)
{
    if (decimais < 0 || decimais > 18 || !inteiro || !std::isfinite(v))
        return false;
    // Without the text where the double's own product decides: x = v × 10^decimais
    // (10^18 is exact) is within |x|·2^−52 of the shortest text's value times 10^decimais,
    // under 2^−11 for |x| < 2^40. So when x's fraction is further than that from a half,
    // both round to the same whole number and no half is met.
    static constexpr double potencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                           1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const double x = v * potencias[decimais];
    if (std::fabs(x) < 0x1p40) {
        const double parte = std::trunc(x);
        const double fracao = std::fabs(x - parte);  // exact below 2^52
        if (std::fabs(fracao - 0.5) > 0x1p-11) {
            const qint64 w = qint64(parte);
            *inteiro = fracao < 0.5 ? w : (x < 0 ? w - 1 : w + 1);
            return true;
        }
    }
    // the shortest digits that read back as v: d.ddd…e±x
    char texto[40];
    const auto fim = std::to_chars(texto, texto + sizeof texto, v, std::chars_format::scientific);
    if (fim.ec != std::errc())
        return false;
    const char* p = texto;
    const bool negativo = *p == '-';
    if (negativo)
        ++p;
    char digitos[24];
    int n = 0;
    for (; p < fim.ptr && *p != 'e'; ++p)
        if (*p != '.' && n < int(sizeof digitos))
            digitos[n++] = *p;
    if (p >= fim.ptr)
        return false;
    // the exponent, up to the end of the text (to_chars writes no terminator)
    ++p;
    const bool expNegativo = p < fim.ptr && *p == '-';
    if (p < fim.ptr && (*p == '-' || *p == '+'))
        ++p;
    int expoente = 0;
    for (; p < fim.ptr; ++p)
        expoente = expoente * 10 + (*p - '0');
    if (expNegativo)
        expoente = -expoente;
    // digits of the scaled whole number: those of v before its point, and `decimais` more
    const int inteiros = expoente + 1 + decimais;
    if (inteiros > 20)
        return false;
    quint64 m = 0;
    for (int j = 0; j < inteiros; ++j) {
        const unsigned d = j < n ? unsigned(digitos[j] - '0') : 0u;
        if (__builtin_mul_overflow(m, 10u, &m) || __builtin_add_overflow(m, d, &m))
            return false;
    }
    // half away from zero: the first digit dropped decides
    if (inteiros >= 0 && inteiros < n && digitos[inteiros] >= '5' && __builtin_add_overflow(m, 1u, &m))
        return false;
    const quint64 limite = negativo ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (m > limite)
        return false;
    *inteiro = negativo ? qint64(0 - m) : qint64(m);
    return true;
}

QString TextoEscalado(qint64 inteiro, int decimais)
{
    decimais = std::clamp(decimais, 0, 18);
    QString t = QString::number(inteiro < 0 ? quint64(0) - quint64(inteiro) : quint64(inteiro))
                    .rightJustified(decimais + 1, u'0');
    if (decimais > 0)
        t.insert(t.size() - decimais, u'.');
    return inteiro < 0 ? QLatin1Char('-') + t : t;
}

}  // namespace nativo
