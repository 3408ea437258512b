/*
 * Moves the digital-input page's settings between program globals, the "CNF_PNED" section and one
 * plain object. Loading takes most values from the globals and reads the rest from the section,
 * bringing odd choices into range. Saving validates first, normalises a copy, writes its keys one
 * by one, then hands the copy to the globals and back to the object, so the three agree on the
 * corrected values. The consumption threshold takes a shorter path of its own.
 */
#include "ConfigPainel.h"

#include "Configuracao.h"

#include <algorithm>

using namespace modGeral;

namespace OnLine {

namespace {
const QString kSecao = QStringLiteral("CNF_PNED");

// Joins name, input and variable without separators: ("VlrMin", 3, 2) gives "VlrMin32". Both
// indexes are single digits, so two pairs cannot share a key.
QString Chave(const char* nome, int k, int j)
{
    return QString::fromLatin1(nome) + QString::number(k) + QString::number(j);
}
} // namespace

int LinhasDaTela(int alturaPx)
{
    // Design sizes in twips (15 to a pixel): the window's frame and header take 1425,
    // each tile row 2870.
    const int linhas = (alturaPx * 15 - 1425) / 2870;
    // A 1080-pixel height gives (16200 - 1425) / 2870 = 5 rows; a very small height ends at the
    // lower bound.
    return std::clamp(linhas, kLinhasMin, kLinhasMax);
}

ConfigPainelED ConfigPainelED::Carrega(int alturaTelaPx)
{
    ConfigPainelED c;
    c.varSel = vgPnVarSel;
    for (int k = 1; k <= 4; ++k)
        c.varSel[k] = c.varSel[k] == 2 ? 2 : 1;
    c.focar = vgPnFocar;
    c.unidade = vgPnUnidade;
    c.vlrMin = vgPnVlrMin;
    c.vlrMax = vgPnVlrMax;
    c.vlrAlm = vgPnVlrAlm;
    c.cor = vgPnCor;
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 2; ++j) {
            c.unidade[k][j] = std::clamp(c.unidade[k][j], 0, 2);
            c.outroMed[k][j] = LeConfig(kSecao, Chave("OutroMed", k, j), {});
        }
    bool ok = false;
    const int linhas = LeConfig(kSecao, QStringLiteral("LINHAS_PN"), QStringLiteral("0")).trimmed().toInt(&ok);
    // Text that is not a number is treated like 0, so both fall back to the rows that fit the
    // screen.
    c.linhas = !ok || linhas == 0 ? LinhasDaTela(alturaTelaPx) : std::clamp(linhas, kLinhasMin, kLinhasMax);
    return c;
}

int ConfigPainelED::EntradaInvalida() const
{
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 2; ++j) {
            // A minimum of 5 with a maximum of 0 passes, because the comparison uses 999999, the
            // same value Grava stores.
            const qint32 max = vlrMax[k][j] == 0 ? kMaximoDeZero : vlrMax[k][j];
            if (vlrMin[k][j] > max)
                return k;
        }
    return 0;
}

bool ConfigPainelED::Grava()
{
    if (EntradaInvalida() != 0)
        return false;
    // Corrections go into a copy, so the caller's object keeps its values until the writes are
    // done.
    ConfigPainelED g = *this;
    g.linhas = std::clamp(linhas, kLinhasMin, kLinhasMax);
    for (int k = 1; k <= 4; ++k) {
        g.varSel[k] = varSel[k] == 2 ? 2 : 1;
        for (int j = 1; j <= 2; ++j) {
            g.unidade[k][j] = std::clamp(unidade[k][j], 0, 2);
            if (g.vlrMax[k][j] == 0)
                g.vlrMax[k][j] = kMaximoDeZero;
        }
    }

    bool ok = true;
    // GravaConfig stands before "&& ok" so that one failed key does not stop the remaining ones
    // from being written, while the failure still reaches the result.
    auto grava = [&](const QString& chave, const QString& valor) { ok = GravaConfig(kSecao, chave, valor) && ok; };
    auto numero = [](qint64 v) { return QString::number(v); };
    grava(QStringLiteral("FocarErro"), g.focar[1] ? QStringLiteral("1") : QStringLiteral("0"));
    grava(QStringLiteral("FocarAlarme"), g.focar[2] ? QStringLiteral("1") : QStringLiteral("0"));
    for (int k = 1; k <= 4; ++k)
        grava(QStringLiteral("VarSel%1").arg(k), numero(g.varSel[k]));
    const std::pair<const char*, const PainelInt*> familias[] = {
        {"NomeUnidVar", &g.unidade}, {"VlrMin", &g.vlrMin}, {"VlrMax", &g.vlrMax}, {"VlrAlm", &g.vlrAlm}, {"Cor", &g.cor}};
    for (const auto& [nome, valores] : familias)
        for (int k = 1; k <= 4; ++k)
            for (int j = 1; j <= 2; ++j)
                grava(Chave(nome, k, j), numero((*valores)[k][j]));
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 2; ++j)
            grava(Chave("OutroMed", k, j), g.outroMed[k][j]);
    grava(QStringLiteral("LINHAS_PN"), numero(g.linhas));

    vgPnVarSel = g.varSel;
    vgPnFocar = g.focar;
    vgPnUnidade = g.unidade;
    vgPnVlrMin = g.vlrMin;
    vgPnVlrMax = g.vlrMax;
    vgPnVlrAlm = g.vlrAlm;
    vgPnCor = g.cor;
    *this = g;
    return ok;
}

bool GravaAlarmeKwh(qint32 valor)
{
    // The global changes before the write, so the new threshold is in force even when this returns
    // false.
    vgPnAlarmeKwh = std::max<qint32>(valor, 0);
    return GravaConfig(kSecao, QStringLiteral("VlrAlmKwh"), QString::number(vgPnAlarmeKwh));
}

} // namespace OnLine
