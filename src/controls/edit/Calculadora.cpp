#include "Calculadora.h"

#include "ModFennick.h"

#include <cmath>

using modFennick::LeNumero;

QString Calculadora::textoEstouro() { return QStringLiteral("Mask Error"); }
QString Calculadora::textoErro() { return QStringLiteral("E"); }

QString Calculadora::Formata(double v, const QString& formato)
{
    const int ponto = formato.indexOf(QLatin1Char('.'));
    const int decimais = ponto < 0 ? 0 : formato.size() - ponto - 1;
    const QString parteInt = ponto < 0 ? formato : formato.left(ponto);
    QString s = QString::number(std::fabs(v), 'f', decimais);
    const bool zero = QString(s).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty();
    QString inteiro = s.section(QLatin1Char('.'), 0, 0);
    if (inteiro == QLatin1String("0") && !parteInt.contains(QLatin1Char('0')))
        inteiro.clear();
    QString r = inteiro;
    if (decimais > 0)
        r += modFennick::regional().sepDecimal + s.section(QLatin1Char('.'), 1, 1);
    if (v < 0 && !zero)
        r.prepend(QLatin1Char('-'));
    return r;
}

void Calculadora::Mostra(double v)
{
    if (!std::isfinite(v)) {
        m_display = textoEstouro();
        m_x = 0;
        return;
    }
    const QString t = Formata(v, m_formato);
    if (t.size() <= m_formato.size())
        m_display = t;
    else {
        m_display = textoEstouro();
        m_x = 0;
    }
}

double Calculadora::valorDisplay() const { return emErro() ? 0.0 : LeNumero(m_display); }

void Calculadora::Inicia(const QString& texto, const QString& formato)
{
    m_x = LeNumero(texto);
    m_formato = formato;
    m_m = 0;
    InicializaDisplay();
    m_pendente = 0;
    m_opPressionada = false;
}

void Calculadora::InicializaDisplay()
{
    Mostra(m_x);
    m_entradaDecimal = m_resultado = m_opPressionada = false;
    m_decimaisDigitados = 0;
    if (m_contaLimpa >= 2) {
        m_y = 0;
        m_contaLimpa = 0;
    }
}

void Calculadora::NovoNumero()
{
    if ((m_opPressionada || m_resultado || emErro()) && !m_entradaDecimal) {
        m_x = 0;
        InicializaDisplay();
    }
}

void Calculadora::TrataNumeros(int botao)
{
    const QChar digito = QChar('0' + (botao - Digito0));
    const QString dec = modFennick::regional().sepDecimal;
    const int p = m_display.indexOf(dec);
    QString inteiro = (p < 0 ? m_display : m_display.left(p)).trimmed();
    QString decimais = p < 0 ? QString() : m_display.mid(p + dec.size()).trimmed();
    while (inteiro.startsWith(QLatin1Char('0')))
        inteiro.remove(0, 1);
    if (m_entradaDecimal) {
        if (decimais.isEmpty())
            return; // no decimal places to write into
        if (m_decimaisDigitados < decimais.size())
            ++m_decimaisDigitados;
        decimais[m_decimaisDigitados - 1] = digito;
    } else if (m_display.size() < m_formato.size()) {
        inteiro += digito;
    } else {
        return;
    }
    Mostra(LeNumero(inteiro + dec + decimais));
    m_x = valorDisplay();
}

void Calculadora::Completa(bool porcento)
{
    if (m_pendente == 0)
        return;
    const double d = valorDisplay();
    double r = 0;
    bool divZero = false;
    switch (m_pendente) {
    case Divide:
        if (porcento ? m_x == 0 : d == 0)
            divZero = true;
        else
            r = porcento ? m_y / (m_x / 100.0) : m_y / d;
        break;
    case Multiplica: r = porcento ? m_y * m_x / 100.0 : d * m_y; break;
    case Subtrai: r = porcento ? m_y - m_y * m_x / 100.0 : m_y - d; break;
    case Soma: r = porcento ? m_y + m_y * m_x / 100.0 : d + m_y; break;
    }
    if (divZero) {
        m_display = textoErro();
        m_x = 0;
    } else {
        Mostra(r);
        m_x = valorDisplay();
    }
    m_entradaDecimal = m_opPressionada = false;
    m_pendente = 0;
    m_y = 0;
    m_resultado = true;
}

void Calculadora::Pressiona(int botao)
{
    if (botao >= Digito0 && botao <= Digito0 + 9) {
        m_contaLimpa = 0;
        NovoNumero();
        TrataNumeros(botao);
        return;
    }
    switch (botao) {
    case Decimal:
        if (!decimalHabilitado())
            return;
        NovoNumero();
        m_resultado = false;
        m_entradaDecimal = true;
        m_decimaisDigitados = 0;
        break;
    case Sinal:
        Mostra(-m_x);
        m_x = valorDisplay();
        break;
    case Raiz:
        if (m_x < 0)
            return;
        Mostra(std::sqrt(m_x));
        m_x = valorDisplay();
        m_entradaDecimal = false;
        m_resultado = true;
        break;
    case Limpa:
        ++m_contaLimpa;
        m_x = 0;
        InicializaDisplay();
        break;
    case MR:
        m_x = m_m;
        Mostra(m_x);
        m_resultado = false;
        break;
    case MMenos: m_m -= valorDisplay(); m_resultado = true; break;
    case MMais: m_m += valorDisplay(); m_resultado = true; break;
    case MC: m_m = 0; m_resultado = true; break;
    case Divide:
    case Multiplica:
    case Subtrai:
    case Soma:
        if (!m_opPressionada)
            Completa(false);
        m_pendente = botao;
        m_y = valorDisplay();
        Mostra(m_x);
        m_x = valorDisplay();
        m_entradaDecimal = false;
        m_opPressionada = true;
        break;
    case Igual: Completa(false); break;
    case Porcento: Completa(true); break;
    default: break;
    }
}

int Calculadora::BotaoDaTecla(int k)
{
    if (k >= 96 && k <= 105)
        return k - 94;
    switch (k) {
    case 110: return Decimal;
    case 187: return Igual;
    case 111: return Divide;
    case 106: return Multiplica;
    case 109: return Subtrai;
    case 107: return Soma;
    case 67: return Limpa;
    default: return -1;
    }
}
