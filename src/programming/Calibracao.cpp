/*
 * Turns the raw register words of a measuring device into volts, amperes, power factor and power,
 * and compares two such results. The calibrator calls DecodificaMedicoes for each device with the
 * scale it found at identification, then Percentual and MarcaDiferenca on the pairs of phases.
 * TextoOperacao formats one manual command for the log. Nothing is stored here; all results depend
 * on the arguments.
 */
#include "Calibracao.h"

#include "ArquivoIni.h"
#include "Conversoes.h"
#include "Internos.h"

namespace Programacao {

namespace {
const QString kRecuo(13, QLatin1Char(' '));
QString Hex(const QByteArray& b)
{
    QString r;
    for (char c : b)
        r += QStringLiteral("%1 ").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return r;
}
}  // namespace

double FatorPotencia(quint16 p)
{
    // Words are signed with 1024 as unity: 512 gives 0.5 and 65024 gives -0.5. From 1024 to 64512
    // the magnitude is 1 or more and is reported as 1.
    if (p > 1023 && p < 64513)
        return 1.0;
    const int v = p > 32768 ? -(65536 - int(p)) : int(p);
    return v / 1024.0;
}

std::optional<std::array<FaseCalibracao, 3>> DecodificaMedicoes(const QByteArray& d, const EscalaCalibracao& e,
                                                                  int divisorCorrente)
{
    if (d.size() != 50)
        return std::nullopt;
    // Scale 500 is the neutral case, factor 1, where a current word of 40 gives 5 A; scale 1000
    // doubles currents and powers.
    const double ponteira = e.usaPonteira ? e.escalaPonteira / 5.0 / 100.0 : 1.0;
    std::array<FaseCalibracao, 3> r;
    for (int f = 0; f < 3; ++f) {
        FaseCalibracao& x = r[f];
        // Words 1 to 3 are the three voltages; 8128 gives 127 V.
        x.tensao = Palavra(d, 1 + f) / 64.0;
        x.corrente = Palavra(d, 4 + f) * ponteira / 8.0;
        if (divisorCorrente > 1)
            x.corrente /= divisorCorrente;
        x.fp = FatorPotencia(Palavra(d, 7 + f));
        x.textoFp = QLatin1Char(' ') + FormataFP(x.fp);
        x.kw = Palavra(d, 11 + f) * ponteira / 32.0 * e.relacaoPotencia;
        x.kvar = Palavra(d, 16 + f) * ponteira / 32.0 * e.relacaoPotencia;
        x.kva = Palavra(d, 21 + f) * ponteira / 32.0 * e.relacaoPotencia;
    }
    return r;
}

// Relative to the device under test: t = 200 and s = 190 give 5.
float Percentual(double t, double s) { return t > 0 ? float(100.0 - s / t * 100.0) : 100.0f; }

QString MarcaDiferenca(double p, double limite)
{
    // in this order: a device reading 0 V is "+", a negative deviation of any size "-"
    if (p > limite)
        return QStringLiteral("+");
    if (p == 0)
        return QStringLiteral(":)");
    if (p < limite)
        return QStringLiteral("-");
    return QString();
}

RelacaoPotencia CalculaRelacaoPotencia(quint16 secundario, quint32 primario)
{
    if (secundario == 0)
        return {1.0, true};
    return {double(primario) / secundario, false};
}

QString TextoOperacao(const QString& etiqueta, int funcao, int endereco, const QList<quint16>& valores,
                      const QByteArray& resposta)
{
    QString t = etiqueta + QStringLiteral(" F") + QString::number(funcao) + QStringLiteral(" Ender:") +
                CompletaTexto(QString::number(endereco), 4);
    if (!valores.isEmpty()) {
        t += QLatin1Char('\n') + kRecuo + QStringLiteral("DATAh: ");
        for (quint16 v : valores)
            t += Hex(QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF)));
        t += QLatin1Char(' ');
    }
    if (resposta.isEmpty())
        return t;
    // The answer's form follows the function: bits in hexadecimal and binary, answers to writes as
    // text, registers in hexadecimal and as decimal words.
    if (funcao == 1) {
        t += QLatin1Char('\n') + kRecuo + QStringLiteral("DATAh: ") + Hex(resposta);
        t += QLatin1Char('\n') + kRecuo + QStringLiteral("DATAb: ");
        for (char c : resposta)
            t += QLatin1Char('(') + QString::number(quint8(c), 2).leftJustified(8, QLatin1Char(' ')) +
                 QStringLiteral(") ");
    } else if (funcao == 5 || funcao == 6 || funcao == 16) {
        t += QLatin1Char('\n') + kRecuo + QStringLiteral("DATAr: ") + QString::fromLatin1(resposta);
    } else {
        t += QLatin1Char('\n') + kRecuo + QStringLiteral("DATAh: ") + Hex(resposta);
        t += QLatin1Char('\n') + kRecuo + QStringLiteral("DATAi: ");
        // A last odd byte has no partner and is left out of the decimal list.
        for (int i = 0; i + 1 < resposta.size(); i += 2) {
            const int v = (quint8(resposta.at(i)) << 8) | quint8(resposta.at(i + 1));
            t += QLatin1Char('(') + CompletaTexto(QString::number(v), 3) + QStringLiteral(") ");
        }
    }
    return t;
}

}  // namespace Programacao
