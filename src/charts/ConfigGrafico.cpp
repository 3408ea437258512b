#include "ConfigGrafico.h"

#include "Derivacao.h"
#include "Textos.h"

#include <QLocale>
#include <QTime>
#include <cmath>

namespace cnfRel {

const QList<FaixaCH>& FaixasCH()
{
    static const QList<FaixaCH> faixas{{3, 15}, {9, 21}, {15, 27}, {21, 33}, {27, 39}, {33, 45}, {37, 49}};
    return faixas;
}

QString FaixaCH::texto() const { return QStringLiteral("%1").arg(inicio, 2) + TextoRes(21627) + QString::number(fim); }

QList<int> ItensMedidas(const OpcoesCnfRel& o, const QString& modelo, const QString& versao,
                        const std::array<QString, 24>& nomes)
{
    const bool geracao = dadosGraf::GeracaoHabilitada(modelo, versao);
    QList<int> r;
    for (int i = 1; i <= 23; ++i) {
        if (nomes[size_t(i)].isEmpty())
            continue;
        if ((i == 9 || i == 11 || i == 23) && o.bOmitSelPt)
            continue;
        if ((i == 7 || i == 13) && o.bIntegra)
            continue;
        // Kept for the stored selection's layout; nothing measures it.
        if (i == 14)
            continue;
        if (i >= 19 && !geracao)
            continue;
        if (i >= 15 && i <= 18 && !o.bFaseFase)
            continue;
        r.append(i);
    }
    return r;
}

QList<int> ItensDemanda(const OpcoesCnfRel& o, const std::array<QString, 5>& nomes)
{
    QList<int> r;
    for (int i = 1; i <= 4; ++i) {
        if (o.bSobreposto && (i == 2 || i == 4))
            continue;
        if (!nomes[size_t(i)].isEmpty())
            r.append(i);
    }
    return r;
}

std::array<QString, 5> JanelaPonta(const QString& inicio, const QString& fim)
{
    std::array<QString, 5> pt;
    const QString s = inicio + QStringLiteral(":00");
    const QString e = fim + QStringLiteral(":00");
    pt[1] = s;
    if (fim < inicio) {
        pt[2] = QStringLiteral("24:00:00");
        pt[3] = QStringLiteral("00:00:00");
    } else {
        pt[2] = e;
        pt[3] = s;
    }
    pt[4] = e;
    return pt;
}

QString FasesGravadas(bool trifasico, const OpcoesCnfRel& o, const QString& marcadas)
{
    if (!trifasico)
        return QStringLiteral("1000");
    QString f = marcadas.leftJustified(4, QLatin1Char('0'), true);
    if (o.bCH && !o.bMed) {
        if (f.left(3) == QLatin1String("000"))
            f = QStringLiteral("100") + f.mid(3, 1);
    } else if (f == QLatin1String("0000")) {
        f = QStringLiteral("1000");
    }
    return f;
}

int ValorSpin(const QString& texto, double fator, int minimo, int maximo)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        v = 0;
    const long inteiro = std::lround(v * fator);
    return int(std::clamp<long>(inteiro, minimo, maximo));
}

QString AplicaSelecao(QString selecao, int tamanho, const QList<QPair<int, bool>>& itens)
{
    selecao = selecao.leftJustified(tamanho, QLatin1Char('0'), true);
    for (const auto& [pos, marcado] : itens)
        if (pos >= 1 && pos <= tamanho)
            selecao[pos - 1] = marcado ? QLatin1Char('1') : QLatin1Char('0');
    return selecao;
}

}  // namespace cnfRel
