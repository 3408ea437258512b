/*
 * Takes a snapshot of the on-line cycle and carries it to and from an INI file. InstantaneoDoCiclo
 * copies the cycle's values into an Instantaneo, SalvaInstantaneo writes that to disk and
 * CarregaInstantaneo rebuilds it. Lists are stored as one text joined by "|", and the waveforms
 * are further cut into numbered keys by GravaLongo and put together again by LeLongo. Saving and
 * loading repeat the same section and key names separately, so a change to one needs the same
 * change in the other.
 */
#include "Instantaneo.h"

#include "CicloOnLine.h"
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace OnLine {

namespace {

// Longest piece, in characters, that GravaLongo puts under one key. Reading does not depend on it,
// so files cut at another size still load.
const int kPedaco = 122;
const int kMaxBancos = 16;

// Six decimals at most, with trailing zeros and then a bare point removed: 1.5 goes from
// "1.500000" to "1.5" and 2 from "2.000000" to "2". The test for a point ends the loop there, so
// 100 does not lose its own zeros.
QString Numero(double v)
{
    QString s = QString::number(v, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

// Either decimal separator; a blank or bad number reads as 0.
double LeNum(QString s)
{
    s = s.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : 0;
}

QString Junta(const QList<double>& v)
{
    QStringList t;
    for (double d : v)
        t.append(Numero(d));
    return t.join(QLatin1Char('|'));
}

// Splitting an empty text would give one empty item, which would turn an empty list into a list of
// one; hence the separate case.
QStringList Parte(const QString& s)
{
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char('|'));
}

}  // namespace

// The 37 GRAND keys: 21 for R, 6 each for S and T, and 4 totals. Both the snapshot and the loader
// walk this list, so a key added here is taken from the cycle and read back, in this order.
QStringList ChavesGrand()
{
    QStringList k;
    for (int n = 0; n <= 18; ++n)
        k.append(QStringLiteral("CpME_R-%1").arg(n));
    k.append(QStringLiteral("CpME_R-24"));
    k.append(QStringLiteral("CpME_R-25"));
    for (const char* f : {"S", "T"})
        for (int n : {0, 1, 2, 4, 5, 6})
            k.append(QStringLiteral("CpME_%1-%2").arg(QLatin1String(f)).arg(n));
    for (int n : {0, 4, 5, 6})
        k.append(QStringLiteral("CpME_TOT-%1").arg(n));
    return k;
}

// Any other extension is kept and followed by the new one: "a.txt" becomes "a.txt.LON", while
// "a.lon" stays as it is.
QString NomeParaSalvar(const QString& nome)
{
    return nome.toUpper().endsWith(QLatin1String(".LON")) ? nome : nome + QStringLiteral(".LON");
}

// Unlike saving, another extension is refused: "a" becomes "a.lon" but "a.txt" gives nullopt. Only
// the file name is searched for a point, so a folder such as "dados.1" does not count as having an
// extension.
std::optional<QString> NomeParaCarregar(const QString& nome)
{
    QString n = nome;
    if (!QFileInfo(n).fileName().contains(QLatin1Char('.')))
        n += QStringLiteral(".lon");
    if (!n.toUpper().endsWith(QLatin1String(".LON")))
        return std::nullopt;
    return n;
}

void GravaLongo(IniFile& ini, const QString& secao, const QString& base, const QString& valor)
{
    // Chunks left from a longer value would be read back after this one's end.
    for (int i = 1; ini.contem(secao, base + QString::number(i)); ++i)
        ini.apagaChave(secao, base + QString::number(i));
    int i = 1;
    // A value of 300 characters goes to keys 1, 2 and 3 with 122, 122 and 56 characters. The p ==
    // 0 test lets an empty value in once, so key 1 is written for it too.
    for (int p = 0; p < valor.size() || p == 0; p += kPedaco, ++i) {
        ini.escreve(secao, base + QString::number(i), valor.mid(p, kPedaco));
        if (valor.isEmpty())
            break;
    }
}

// Reads from key 1 up to the first missing number, so the numbering must have no gaps. Pieces are
// joined with nothing between them, because a cut may fall in the middle of a number.
QString LeLongo(const IniFile& ini, const QString& secao, const QString& base)
{
    QString v;
    for (int i = 1; ini.contem(secao, base + QString::number(i)); ++i)
        v += ini.le(secao, base + QString::number(i));
    return v;
}

bool SalvaInstantaneo(const QString& caminho, const Instantaneo& s)
{
    // The whole file is replaced, but only once the new one is written.
    IniFile ini(caminho);
    for (const QString& secao : ini.secoes())
        ini.apagaSecao(secao);
    const QString eq = QStringLiteral("EQUIP"), gr = QStringLiteral("GRAND");
    ini.escreve(eq, QStringLiteral("SERIE"), s.serie);
    ini.escreve(eq, QStringLiteral("REF"), s.ref);
    ini.escreve(eq, QStringLiteral("DATACOL"), s.dataCol);
    for (const auto& [chave, valor] : s.grand)
        ini.escreve(gr, chave, valor);
    ini.escreve(gr, QStringLiteral("ckX"), s.ckX ? QStringLiteral("1") : QStringLiteral("0"));
    ini.escreve(gr, QStringLiteral("botAlarme"), s.botAlarme);
    // Positions follow the numbers in the keys, 1 to 16; position 0 of botSD is not stored.
    for (int i = 1; i <= 16; ++i)
        ini.escreve(gr, QStringLiteral("botSD-%1").arg(i), s.botSD[size_t(i)]);
    // The piece number follows the wave number directly: wave 1 uses "OGRAF-11", "OGRAF-12" and so
    // on. The series stay apart because the wave number is a single digit.
    for (int i = 0; i < 6; ++i)
        GravaLongo(ini, QStringLiteral("FO"), QStringLiteral("OGRAF-%1").arg(i + 1), Junta(s.ondas[size_t(i)]));
    // The position in this array is the index into harmonicas; the loader has the same array and
    // must keep the same order.
    const char* ch[] = {"TR", "TS", "TT", "CR", "CS", "CT"};
    for (int i = 0; i < 6; ++i)
        ini.escreve(QStringLiteral("CH"), QLatin1String(ch[i]),
                    Junta(QList<double>(s.harmonicas[size_t(i)].begin(), s.harmonicas[size_t(i)].end())));
    const QString dem = QStringLiteral("DEMANDA");
    ini.escreve(dem, QStringLiteral("NP"), s.demNP);
    ini.escreve(dem, QStringLiteral("FP"), s.demFP);
    ini.escreve(dem, QStringLiteral("II"), s.demII);
    ini.escreve(dem, QStringLiteral("KW"), s.demKW);
    ini.escreve(QStringLiteral("OCORRE"), QStringLiteral("DATA"), s.ocorreData);
    ini.escreve(QStringLiteral("OCORRE"), QStringLiteral("CODS"), s.codigos.join(QLatin1Char('|')));
    const QString bc = QStringLiteral("BANCOS");
    // QT and both lists use this limited count, so they agree in the file. A list shorter than the
    // count is filled with zeros: 3 banks with the values 5 and 7 are written as "5|7|0".
    const int qt = std::clamp(s.numBancos, 0, kMaxBancos);
    ini.escreve(bc, QStringLiteral("DATA"), s.bancosData);
    ini.escreve(bc, QStringLiteral("QT"), QString::number(qt));
    QStringList a, t;
    for (int i = 0; i < qt; ++i) {
        a.append(QString::number(s.aciona.value(i)));
        t.append(QString::number(s.tempo.value(i)));
    }
    ini.escreve(bc, QStringLiteral("ACIONA"), a.join(QLatin1Char('|')));
    ini.escreve(bc, QStringLiteral("TEMPO"), t.join(QLatin1Char('|')));
    return ini.grava();
}

std::optional<Instantaneo> CarregaInstantaneo(const QString& caminho)
{
    if (!QFileInfo(caminho).isFile())
        return std::nullopt;
    const IniFile ini(caminho);
    Instantaneo s;
    const QString eq = QStringLiteral("EQUIP"), gr = QStringLiteral("GRAND");
    s.serie = ini.le(eq, QStringLiteral("SERIE"));
    s.ref = ini.le(eq, QStringLiteral("REF"));
    // Either the serial or the reference is enough to accept the file; with both empty it is not
    // taken as a snapshot.
    if (s.serie.isEmpty() && s.ref.isEmpty())
        return std::nullopt;
    s.dataCol = ini.le(eq, QStringLiteral("DATACOL"));
    // Goes by the fixed key list and not by what the file holds, so unknown GRAND keys are
    // ignored.
    for (const QString& k : ChavesGrand())
        s.grand.append({k, ini.le(gr, k)});
    s.ckX = ini.le(gr, QStringLiteral("ckX")).trimmed() == QLatin1String("1");
    s.botAlarme = ini.le(gr, QStringLiteral("botAlarme"));
    for (int i = 1; i <= 16; ++i)
        s.botSD[size_t(i)] = ini.le(gr, QStringLiteral("botSD-%1").arg(i));
    for (int i = 0; i < 6; ++i) {
        const QString v = LeLongo(ini, QStringLiteral("FO"), QStringLiteral("OGRAF-%1").arg(i + 1));
        // A text of a single character, such as one sample "5", is taken as no waveform; two
        // samples already need three characters, as in "0|0".
        if (v.size() > 1)
            for (const QString& p : Parte(v))
                s.ondas[size_t(i)].append(LeNum(p));
    }
    const char* ch[] = {"TR", "TS", "TT", "CR", "CS", "CT"};
    for (int i = 0; i < 6; ++i) {
        const QStringList p = Parte(ini.le(QStringLiteral("CH"), QLatin1String(ch[i])));
        // Values past the 26th are dropped, and a shorter list leaves the remaining positions
        // untouched.
        for (int j = 0; j < std::min<qsizetype>(26, p.size()); ++j)
            s.harmonicas[size_t(i)][size_t(j)] = LeNum(p.at(j));
    }
    const QString dem = QStringLiteral("DEMANDA");
    s.demNP = ini.le(dem, QStringLiteral("NP"));
    s.demFP = ini.le(dem, QStringLiteral("FP"));
    s.demII = ini.le(dem, QStringLiteral("II"));
    s.demKW = ini.le(dem, QStringLiteral("KW"));
    s.ocorreData = ini.le(QStringLiteral("OCORRE"), QStringLiteral("DATA"));
    s.codigos = Parte(ini.le(QStringLiteral("OCORRE"), QStringLiteral("CODS")));
    const QString bc = QStringLiteral("BANCOS");
    s.bancosData = ini.le(bc, QStringLiteral("DATA"));
    // A file cannot give more banks than a device has.
    s.numBancos = std::clamp(int(LeNum(ini.le(bc, QStringLiteral("QT")))), 0, kMaxBancos);
    const QStringList a = Parte(ini.le(bc, QStringLiteral("ACIONA")));
    const QStringList t = Parte(ini.le(bc, QStringLiteral("TEMPO")));
    // Both lists end with exactly numBancos entries, whatever the file gives: QT 3 with "5|7"
    // loads as 5, 7, 0, and extra items are ignored.
    for (int i = 0; i < s.numBancos; ++i) {
        s.aciona.append(i < a.size() ? qint64(LeNum(a.at(i))) : 0);
        s.tempo.append(i < t.size() ? qint64(LeNum(t.at(i))) : 0);
    }
    return s;
}

// The caller supplies the collection time as ready text. Numbers become text with a decimal point,
// so the file does not change with regional settings.
Instantaneo InstantaneoDoCiclo(const CicloOnLine& c, const QString& agora)
{
    Instantaneo s;
    s.serie = c.equip().serie;
    s.ref = c.equip().ref;
    s.dataCol = agora;
    for (const QString& k : ChavesGrand()) {
        // "CpME_R-4" is the decoder's "R4", "CpME_TOT-0" its "TOT0".
        QString nome = k.mid(5);
        nome.remove(QLatin1Char('-'));
        s.grand.append({k, c.grandezas().campo(nome).texto(QLatin1Char('.'))});
    }
    s.ckX = c.fatorX3Possivel() && c.equip().x3;
    s.botAlarme = c.botAlarmeTag();
    const QString formato = QStringLiteral("dd/MM/yyyy  HH:mm:ss");
    // An invalid time means there is no such reading yet, and its date text is then left unset.
    if (c.leituraOcorrencias().isValid())
        s.ocorreData = c.leituraOcorrencias().toString(formato);
    if (c.leituraManutencao().isValid())
        s.bancosData = c.leituraManutencao().toString(formato);
    s.botSD = c.botSDTag();
    for (int i = 0; i < 6; ++i)
        s.ondas[size_t(i)] = QList<double>(c.ondas()[size_t(i)].begin(), c.ondas()[size_t(i)].end());
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 26; ++j)
            s.harmonicas[size_t(i)][size_t(j)] = c.harmonicas()[size_t(i)][size_t(j)];
    s.demNP = QString::number(c.ajustes().vgDemContrato[1]);
    s.demFP = QString::number(c.ajustes().vgDemContrato[2]);
    s.demII = QString::number(c.ajustes().Integra);
    s.demKW = QString::number(c.demanda().demAtiva, 'f', 1);
    s.codigos = c.CodOcorrencia();
    // Copied as the cycle has it; the limit of 16 banks is applied when saving and loading.
    s.numBancos = c.NumBancos();
    s.aciona = c.AcionamentosBanco();
    s.tempo = c.TempoBanco();
    return s;
}

}  // namespace OnLine
