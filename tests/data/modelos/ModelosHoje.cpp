// The model questions as the subsystems decided them by comparing names, before the
// model catalogue: each predicate is copied as it stood (file and function named above
// it), with the small helpers it called. It answers for the names of modelos_esperados.tsv
// (one line per model) and nomes_esperados.tsv (names that are no model's code) and never
// changes: the tables it printed are the catalogue's expectation.
#include "ModelosHoje.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <initializer_list>

namespace modelosHoje {

namespace {

// --- helpers the predicates called, as they stood -----------------------------------

// src/devicelink/coleta/Registros.cpp
int ComparaVersoes(const QString& a, const QString& b)
{
    // Versions are compared part by part as whole numbers, not as decimals: "2.2" is below "2.19"
    // because 2 is less than 19, and "10.0" is above "8.10".
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const int n = std::max(pa.size(), pb.size());
    for (int i = 0; i < n; ++i) {
        // A missing part counts as 0, so "3" equals "3.00". Text that is no number also converts
        // to 0, which makes an empty version the same as "0", below the limits used here.
        const long long x = i < pa.size() ? pa.at(i).trimmed().toLongLong() : 0;
        const long long y = i < pb.size() ? pb.at(i).trimmed().toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// src/devicelink/coleta/Registros.cpp (also OnLine::ModeloConfere)
bool ModeloConfere(const QString& ref, const QString& padrao)
{
    const QString r = ref.left(7);
    if (r.size() != padrao.size())
        return false;
    for (int i = 0; i < r.size(); ++i)
        if (padrao.at(i) != QLatin1Char('?') && padrao.at(i) != r.at(i))
            return false;
    return true;
}

// src/programming/FormaModelo.cpp
int ComparaVersaoProg(const QString& a, const QString& b)
{
    // Settles empty versions before the numbers are compared: two empties are equal, and one empty
    // is below anything else, even "0", which ComparaVersoes would call equal. A rule of the form
    // "from 8.02 on" therefore fails for an empty version.
    const bool va = a.trimmed().isEmpty(), vb = b.trimmed().isEmpty();
    if (va || vb)
        return va == vb ? 0 : (va ? -1 : 1);
    return ComparaVersoes(a, b);
}

// Unlike ModeloConfere, the name is not cut: it may be longer than the pattern, and what follows
// the pattern's length is ignored. A shorter name fails before any character is read, which keeps
// the index in range.
bool ConfereModelo(const QString& ref, const QString& padrao)
{
    if (ref.size() < padrao.size())
        return false;
    for (int i = 0; i < padrao.size(); ++i)
        if (padrao.at(i) != QLatin1Char('?') && padrao.at(i) != ref.at(i))
            return false;
    return true;
}

// The code passed must have seven characters. A shorter one would match only a name of exactly
// that length, not names that begin with it.
bool Prefixo7(const QString& ref, const char* p) { return ref.left(7) == QLatin1String(p); }

// Matches on the first seven characters, so "KM7200CF" counts too. ProgSemTempoRegistros builds on
// this set, and the column controladorBancos prints it directly.
bool G(const QString& ref)
{
    return Prefixo7(ref, "KM7200C") || Prefixo7(ref, "KM7300C") || Prefixo7(ref, "KM7400C");
}

// src/registries/ColunasConsulta.cpp
bool ComecaCom(const QString& modelo, std::initializer_list<const char*> codigos)
{
    // The cut name is compared with whole codes, case included. A six-character code such as
    // RTA840 would fail here once the name had a suffix, and callers test that one separately as a
    // whole name.
    const QString sete = modelo.left(7);
    for (const char* c : codigos)
        if (sete == QLatin1String(c))
            return true;
    return false;
}

// src/charts/dados/Derivacao.cpp
double VersaoNumero(const QString& texto)
{
    // Reads the version as one decimal number, from the leading run of digits, points and commas:
    // "6,01b" gives 6.01. Text with no leading digit gives 0. Here "8.10" is 8.1, while
    // ComparaVersoes sees the parts 8 and 10.
    const QString t = texto.trimmed();
    int i = 0;
    while (i < t.size() && (t.at(i).isDigit() || t.at(i) == u'.' || t.at(i) == u','))
        ++i;
    QString n = t.left(i);
    n.replace(u',', u'.');
    const int ponto = n.indexOf(u'.');
    // Keeps only the first two parts, so "6.01.3" becomes "6.01". With a second point left in, the
    // conversion would fail and return 0.
    if (ponto >= 0) {
        const int segundo = n.indexOf(u'.', ponto + 1);
        if (segundo >= 0)
            n.truncate(segundo);
    }
    return n.toDouble();
}

// A SQL equality on VARCHAR columns: trailing blanks do not count.
bool IgualSQL(const QString& coluna, const char* valor)
{
    // Only blanks at the end are dropped. A leading blank or a lower-case letter still makes the
    // names differ.
    QString c = coluna;
    while (c.endsWith(u' '))
        c.chop(1);
    return c == QLatin1String(valor);
}

// --- the predicates ------------------------------------------------------------------

// src/registries/RegrasCadastro.cpp TemEntradas12
bool TemEntradas12(const QString& ref)
{
    // The name is trimmed and upper-cased before a whole-name comparison, so "km4300t" is
    // accepted, unlike in the case-sensitive predicates, while "KM4300TF" is not.
    static const QStringList modelos = {QStringLiteral("KM4300T"), QStringLiteral("KM4350T"), QStringLiteral("KM8350R"),
                                        QStringLiteral("KM8530R"), QStringLiteral("KM4800T")};
    return modelos.contains(ref.trimmed().toUpper());
}

// src/registries/RegrasCadastro.cpp TemEntradas34
bool TemEntradas34(const QString& ref) { return ref.trimmed().toUpper() == QLatin1String("KM4800T"); }

// src/registries/ColunasConsulta.cpp AjustaColunasMedidas / AjustaColunasCH
bool ColunaCodigoVisivel(const QString& modelo, int protocolo)
{
    // Protocol 2 shows the column for any model; under the others the listed models lose it. For
    // KM7200C the cell over protocols 0, 1 and 2 is "001".
    const bool outroProtocolo = protocolo != 2;
    return !(outroProtocolo && ComecaCom(modelo, {"KM7200C", "KM7300C", "KM7400C", "KM8200R"}));
}
// Adds KM8300R and RTA840 to the models that lose the code column. RTA840 must be the whole name:
// "RTA840F" keeps the column.
bool ColunaFreqVisivel(const QString& modelo, int protocolo)
{
    const bool outroProtocolo = protocolo != 2;
    return !(outroProtocolo && (modelo == QLatin1String("RTA840") ||
                                ComecaCom(modelo, {"KM7200C", "KM7300C", "KM7400C", "KM8200R", "KM8300R"})));
}
// KM7200C, KM7300C and KM8200R are not in this list, so they keep the voltage columns under each
// protocol, while KM7400C gives "001".
bool ColunasCHTensao(const QString& modelo, int protocolo)
{
    const bool rta = modelo == QLatin1String("RTA840");
    return !(protocolo != 2 && (rta || ComecaCom(modelo, {"KM7400C", "KM8300R"})));
}
// The test here is protocol 1 alone, not "other than 2". KM8400R therefore gives "101", where a
// model listed in the functions above gives "001".
bool ColunasCHTodasOrdens(const QString& modelo, int protocolo)
{
    const bool rta = modelo == QLatin1String("RTA840");
    return !(protocolo == 1 &&
             (rta || ComecaCom(modelo, {"KM7200C", "KM7300C", "KM7400C", "KM8200R", "KM8300R", "KM8400R"})));
}

// src/registries/PlanoColeta.cpp: the names of the plan's filter
// "(D.COLETAREG=1 OR E.REF='KM8510T' OR E.REF='KM4800T' OR E.REF='KM4300C' OR E.REF='KM7800C')"
bool PlanoSemMemoria(const QString& ref)
{
    // Answers the name half of the filter only; the COLETAREG condition depends on the device's
    // record and takes no part.
    return IgualSQL(ref, "KM8510T") || IgualSQL(ref, "KM4800T") || IgualSQL(ref, "KM4300C") || IgualSQL(ref, "KM7800C");
}

// src/online/CicloOnLine.cpp configuraEquip
bool OnLineIntegrador(const QString& ref, const QString& serie)
{
    // Whole name, and the serial's very last character must be A. The serial is not trimmed, so a
    // blank at its end would give false.
    return serie.endsWith(QLatin1Char('A')) && ref == QLatin1String("KM7600C");
}
// The name is cut to seven here, so "KM7300CF" with a serial ending in F counts as well.
bool OnLineTPPrimSec(const QString& ref, const QString& serie)
{
    const QString r7 = ref.left(7);
    return r7 == QLatin1String("KM7300C") && serie.endsWith(QLatin1Char('F'));
}
// There are two independent ways in. KM7800C needs no serial letter and, as a whole name, gives
// "1111" over Series(). The five listed codes need a serial ending in D and give "0100".
bool OnLineBidirecional(const QString& ref, const QString& serie)
{
    const QString r7 = ref.left(7);
    static const QStringList bidir{QStringLiteral("KM4300T"), QStringLiteral("KM8530R"), QStringLiteral("KM8350R"),
                                   QStringLiteral("KM4150T"), QStringLiteral("KM4350T")};
    return ref == QLatin1String("KM7800C") || (bidir.contains(r7) && serie.endsWith(QLatin1Char('D')));
}
// The name is searched for inside the joined list, so a piece of it such as "KM4800" gives 1 and
// "KM4800A" gives 0. The empty name is ruled out first because a string always contains the empty
// one.
bool OnLineEntradasDigitais(const QString& ref)
{
    return !ref.isEmpty() && QStringLiteral("KM4300T|KM4350T|KM8350R|KM8530R|KM4800T").contains(ref);
}
// src/online/CicloOnLine.cpp quadro (family 0)
bool OnLinePonteira500(const QString& ref) { return ref.left(7) == QLatin1String("KM4300T"); }
// src/online/CicloOnLine.cpp bancos
bool OnLineSemBotoes(const QString& ref)
{
    // The bars around the name force a whole match: "KM7300" becomes "|KM7300|", which is not in
    // the list. The empty name becomes "||" and is not found either.
    return QStringLiteral("|KM7300C|KM7400C|").contains(QLatin1Char('|') + ref + QLatin1Char('|'));
}

// src/online/MostraGrand.cpp CalculaFlags, OndaLonga / PontosOnda, Decodificador::kvarMedido
bool FlagA(const QString& ref, const QString& versao)
{
    const auto cmp = [&](const char* v) { return ComparaVersoes(versao, QLatin1String(v)); };
    return !((ModeloConfere(ref, QStringLiteral("KM41??T")) && cmp("3.00") <= 0)
             || (ModeloConfere(ref, QStringLiteral("KM85??R")) && cmp("2.00") < 0)
             || (ModeloConfere(ref, QStringLiteral("KM8700R")) && cmp("3.00") <= 0));
}
// 4.00 itself is included. The name and the version are not enough: without portatil the answer is
// false.
bool FlagB(const QString& ref, const QString& versao, bool portatil)
{
    const auto cmp = [&](const char* v) { return ComparaVersoes(versao, QLatin1String(v)); };
    return ModeloConfere(ref, QStringLiteral("KM8700R")) && cmp("4.00") >= 0 && portatil;
}
bool OndaLonga(const QString& ref, const QString& versao)
{
    return (ModeloConfere(ref, QStringLiteral("KM41??T")) && ComparaVersoes(versao, QStringLiteral("3.00")) > 0)
           || (ModeloConfere(ref, QStringLiteral("KM85??R")) && ComparaVersoes(versao, QStringLiteral("2.20")) >= 0);
}
// The count from the table is used only outside the long-wave rule, and is raised to at least 1,
// so a zero or negative entry never comes back.
int PontosOnda(const QString& ref, const QString& versao, int pontosTabela)
{
    return OndaLonga(ref, versao) ? 120 : std::max(pontosTabela, 1);
}
// How many times the measured kvar is divided by 32.
int DivisoesKvar(const QString& ref, const QString& versao)
{
    // The groups tested below share no name, so the result is 0 or 1 and the column kvar32[v]
    // keeps one digit per version. The first condition is the one OndaLonga uses.
    int n = 0;
    const auto cmp = [&](const char* x) { return ComparaVersoes(versao, QLatin1String(x)); };
    if ((ModeloConfere(ref, QStringLiteral("KM41??T")) && cmp("3.00") > 0)
        || (ModeloConfere(ref, QStringLiteral("KM85??R")) && cmp("2.20") >= 0))
        ++n;
    const QString r7 = ref.left(7);
    if (r7 == QLatin1String("KM7200C") || r7 == QLatin1String("KM7300C") || r7 == QLatin1String("KM7400C"))
        ++n;
    if (r7 == QLatin1String("KM8300R") || r7 == QLatin1String("KM8330R"))
        ++n;
    return n;
}

// src/online/CicloPainel.h EquipPainel::km4800, canaisDigitais
bool PainelKM4800(const QString& ref) { return ref.left(6) == QLatin1String("KM4800"); }
// The whole name is needed: "KM4800A" passes PainelKM4800 but gets 2 channels here.
int PainelCanaisDigitais(const QString& ref) { return ref == QLatin1String("KM4800T") ? 4 : 2; }
// src/online/CicloPainel.cpp CarregaEquipPainel: the names of the two filters
// "(D.COLETAREG=1 OR E.REF='KM8510T' OR E.REF LIKE 'KM4800%')" and
// "E.REF IN ('KM4800T','KM4300T','KM4350T','KM8350R','KM8530R')"
bool PainelConsumoSQL(const QString& ref) { return IgualSQL(ref, "KM8510T") || ref.startsWith(QLatin1String("KM4800")); }
// The filter's IN list compares whole names, apart from blanks at the end, so "KM4800A" is in
// PainelConsumoSQL but not here.
bool PainelDigitalSQL(const QString& ref)
{
    return IgualSQL(ref, "KM4800T") || IgualSQL(ref, "KM4300T") || IgualSQL(ref, "KM4350T") || IgualSQL(ref, "KM8350R")
           || IgualSQL(ref, "KM8530R");
}
// src/online/CicloPainel.cpp LeLeitura: the ratio of a "F" model code
bool PainelTPPrimSec(const QString& ref)
{
    // The F is looked for at the end of the model name, not of the serial. "KM7300CF" gives true
    // and plain "KM7300C" false, whatever the serial.
    return ref.left(7) == QLatin1String("KM7300C") && ref.endsWith(QLatin1Char('F'));
}

// src/devicelink/coleta/Registros.cpp Modelo::De, CorrenteNominal
struct ModeloColeta {
    // The defaults describe a model that no rule touches. escalaCorrente starts true because the
    // rules only take it away, for old versions.
    bool km7600c = false, km7700c = false, km7300cf = false, escalaCorrente = true, portNovo = false,
         portMedio = false;
    // consInicio and consQtd are set together; both at 0 means the model has no consumption area.
    int nAmostras = 0, consInicio = 0, consQtd = 0;
};
// Fills the whole structure from one set of inputs, though each field depends on only some of
// them. The questions below pass an empty serial or version, or 0 channels, where the field they
// read does not use it.
ModeloColeta ModeloDeColeta(const QString& ref, const QString& serie, const QString& versao, bool portatil, int chTR)
{
    ModeloColeta m;
    m.km7600c = ModeloConfere(ref, QStringLiteral("KM7600C"));
    m.km7700c = ModeloConfere(ref, QStringLiteral("KM7700C"));
    m.km7300cf = ModeloConfere(ref, QStringLiteral("KM7300C")) && serie.endsWith(QLatin1Char('F'));
    const bool km41 = ModeloConfere(ref, QStringLiteral("KM41??T"));
    const bool km85 = ModeloConfere(ref, QStringLiteral("KM85??R"));
    const bool km87 = ModeloConfere(ref, QStringLiteral("KM8700R"));
    const auto cmp = [&](const char* v) { return ComparaVersoes(versao, QLatin1String(v)); };

    // The caller's count stands unless the long-wave rule applies. With chTR at 0 or 1 it stays as
    // given even for those models; with 64, a KM4100T at 3.01 gets 120.
    m.nAmostras = chTR;
    if (chTR > 1 && ((km41 && cmp("3.00") > 0) || (km85 && cmp("2.20") >= 0)))
        m.nAmostras = 120;

    // The same three exclusions as FlagA. If one copy moved a limit, escalaCorrente[v] would print
    // "?" at that version.
    m.escalaCorrente = !((km41 && cmp("3.00") <= 0) || (km85 && cmp("2.00") < 0)
                         || (km87 && cmp("3.00") <= 0));
    // The two ranges do not overlap: above 3.00 and below 4.00 sets portMedio, from 4.00 on sets
    // portNovo. At 3.00 or lower a portable KM8700R keeps both false.
    if (km87 && portatil) {
        m.portNovo = cmp("4.00") >= 0;
        m.portMedio = cmp("3.00") > 0 && cmp("4.00") < 0;
    }

    static const char* const comConsumo[] = {"KM4300T", "KM8530R", "KM8350R",
                                             "KM4150T", "KM4350T", "KM4300C"};
    // The codes are distinct and seven characters long, so at most one of them matches and going
    // on after a match changes nothing.
    for (const char* c : comConsumo)
        if (ModeloConfere(ref, QLatin1String(c)) && serie.endsWith(QLatin1Char('D'))) {
            m.consInicio = 8737;
            m.consQtd = 417;
        }
    return m;
}
// CorrenteNominal (500 A), ColetaModBus::leFatos (M500), Calibrador (startsWith)
bool Coleta500A(const QString& ref) { return ModeloConfere(ref, QStringLiteral("KM4300T")); }

// src/devicelink/coleta/ColetaConsumo.cpp EscolheColetor (family 0, not consumption only)
bool ColetorConsumo(const QString& ref) { return ModeloConfere(ref, QStringLiteral("KM7800C")); }
// src/devicelink/coleta/ColetaConsumo.cpp executa
bool ConsumoKM4800T(const QString& ref) { return ModeloConfere(ref, QStringLiteral("KM4800T")); }
// The serial is trimmed here and not in OnLineTPPrimSec or ModeloDeColeta. None of the serials in
// Series() has blanks, so the three still agree in tpPrimSec[s].
bool ConsumoTPPrimSec(const QString& ref, const QString& serie)
{
    return ref.startsWith(QLatin1String("KM7300C")) && serie.trimmed().endsWith(QLatin1Char('F'));
}

// src/devicelink/coleta/EstadoColeta.cpp ListaEquipColeta: the names of
// "D.REF IN ('KM8510T', 'KM4800T', 'KM7800C')"
bool ColetaSemMemoriaSQL(const QString& ref)
{
    // KM4300C is absent here but present in PlanoSemMemoria, so that model answers 1 for the plan
    // and 0 for this list. The two questions therefore need separate columns.
    return IgualSQL(ref, "KM8510T") || IgualSQL(ref, "KM4800T") || IgualSQL(ref, "KM7800C");
}
// src/devicelink/coleta/EstadoColeta.cpp tick: register 16 asked of a KM8700R
bool ColetaModo4(const QString& ref) { return ModeloConfere(ref, QStringLiteral("KM8700R")); }

// src/devicelink/servico/ConfigGateway.cpp: the detected device is a gateway
bool Gateway(const QString& sRef) { return sRef.trimmed() == QLatin1String("KM5600T"); }

// src/charts/dados/Derivacao.cpp GeracaoHabilitada
bool GeracaoHabilitada(const QString& modelo, const QString& versao)
{
    // The name is trimmed but not cut, so "KM8700RF" is refused.
    if (modelo.trimmed() != QLatin1String("KM8700R"))
        return false;
    // An empty version is accepted, the reverse of the rules that treat it as oldest. Otherwise
    // 6.01 or more is needed, with a small margin for rounding in the doubles. Over Versoes()
    // KM8700R gives 1, eleven 0s from 1.99 to 6.00, then six 1s.
    return versao.trimmed().isEmpty() || VersaoNumero(versao) >= 6.01 - 1e-9;
}
// src/charts/dados/MontaGrafSerie.cpp TensaoPermitidaCH
bool TensaoPermitidaCH(const QString& modelo, int protocolo)
{
    // The name is cut but not padded, so the entry "RTA840 " matches only a name that brings its
    // own seventh blank. Plain "RTA840" has six characters and stays allowed.
    const QString m = modelo.left(7);
    const bool soCorrente = m == QLatin1String("KM7400C") || m == QLatin1String("KM8300R") ||
                            m == QLatin1String("RTA840 ");
    return !(soCorrente && protocolo == 1);
}
// src/charts/HarmonicosMomento.cpp ModeloDe (tensao, ordemMax)
std::pair<bool, int> MomentoModelo(const QString& ref, int protocolo)
{
    // Voltage allowed and order 49 are the answers for any model outside protocol 1; the lists
    // below are consulted only under protocol 1.
    bool tensao = true;
    int ordemMax = 49;
    if (protocolo != 1)
        return {tensao, ordemMax};
    // Padding to seven characters lets plain "RTA840" match the entry "RTA840 ". Without it, the
    // six-character name would never be found in either list.
    const QString r = ref.left(7).leftJustified(7, QLatin1Char(' '));
    static const QStringList semTensao{QStringLiteral("KM7400C"), QStringLiteral("KM8300R"), QStringLiteral("RTA840 ")};
    static const QStringList ate7{QStringLiteral("KM7200C"), QStringLiteral("KM7300C"), QStringLiteral("KM7400C"),
                                  QStringLiteral("KM8200R"), QStringLiteral("KM8300R"), QStringLiteral("RTA840 "),
                                  QStringLiteral("KM8400R")};
    // The codes without voltage are also in ate7, so KM7400C ends as {false, 7}, while KM8400R
    // keeps its voltage and ends as {true, 7}.
    if (semTensao.contains(r))
        tensao = false;
    if (ate7.contains(r))
        ordemMax = 7;
    return {tensao, ordemMax};
}

// src/programming/FormaModelo.cpp DadosModelo, DefineFamilia, ConfiguraAbas, HabilitaCamposModelo
bool ProgSerieA(const QString& ref, const QString& serie)
{
    // The same test as OnLineIntegrador; Mesmo joins the two in varianteA[s].
    return ref == QLatin1String("KM7600C") && serie.endsWith(QLatin1Char('A'));
}
// These three match at different widths: the first seven characters, the whole name, and the first
// six. "KM7700CF" passes the first, "KM7800CF" fails the second, and "KM4800A" passes the third.
bool ProgKM7700C(const QString& ref) { return Prefixo7(ref, "KM7700C"); }
bool ProgKM7800C(const QString& ref) { return ref == QLatin1String("KM7800C"); }
bool ProgKM4800(const QString& ref) { return ref.left(6) == QLatin1String("KM4800"); }
// Looks for the whole name. A name not in the table gets {0, 2}, the same pair as KM7300C, so
// "KM7400CF" gives 0/2 although KM7400C gives 0/3.
std::pair<int, int> DefineFamilia(const QString& ref)
{
    static const struct {
        const char* ref;
        int familia, tipos;
    } tabela[] = {
        {"KM7300C", 0, 2}, {"KM7200C", 0, 2}, {"KM7400C", 0, 3}, {"KM7600C", 1, 3},
        {"KM8330R", 2, 3}, {"KM8300R", 2, 3}, {"KM8530R", 2, 3}, {"KM8500R", 2, 3},
        {"KM8350R", 2, 3}, {"KM4350T", 2, 3}, {"KM4300T", 3, 3}, {"KM4100T", 3, 3},
        {"KM4130T", 3, 3}, {"KM8700R", 4, 3}, {"KM7800C", 5, 3},
    };
    for (const auto& t : tabela)
        if (ref == QLatin1String(t.ref))
            return {t.familia, t.tipos};
    return {0, 2};
}
// Whole names only, so the same codes with a suffix answer false.
bool ProgDoisCanais(const QString& ref)
{
    return ref == QLatin1String("KM4350T") || ref == QLatin1String("KM4300T") || ref == QLatin1String("KM8350R") ||
           ref == QLatin1String("KM8530R");
}
bool ProgPaginasIntegrador(const QString& ref) { return Prefixo7(ref, "KM7600C"); }
// 8.10 is compared by parts, so 8.09 is too old and 10.0 is new enough. An empty version answers
// false.
bool ProgKwAlto(const QString& ref, const QString& versao)
{
    return Prefixo7(ref, "KM8350R") && ComparaVersaoProg(versao, QStringLiteral("8.10")) >= 0;
}
bool ProgSemTempoRegistros(const QString& ref) { return G(ref) || Prefixo7(ref, "KM8300R"); }
// UpDn(0)'s maximum, 0 when the rule leaves it alone.
int ProgPotenciaInstalada(const QString& ref, const QString& versao)
{
    // For KM7600C an empty version falls on the old side and gives 4000, as does 2.01; from 2.02
    // on it is 65000.
    if (ref == QLatin1String("KM7600C"))
        return ComparaVersaoProg(versao, QStringLiteral("2.02")) >= 0 ? 65000 : 4000;
    return 0;
}
bool ProgModosMedicao(const QString& ref) { return ref == QLatin1String("KM7400C"); }
// For a KM8350R this and ProgSemPonta are opposites: one of them is true at any version. For other
// models both are false.
bool ProgFeriados(const QString& ref, const QString& versao)
{
    const bool km8350 = Prefixo7(ref, "KM8350R");
    const bool v802 = ComparaVersaoProg(versao, QStringLiteral("8.02")) >= 0;
    return km8350 && v802;
}
// An empty version is lower than 8.02, so a KM8350R of unknown version answers true here.
bool ProgSemPonta(const QString& ref, const QString& versao)
{
    const bool km8350 = Prefixo7(ref, "KM8350R");
    const bool v802 = ComparaVersaoProg(versao, QStringLiteral("8.02")) >= 0;
    return km8350 && !v802;
}
// src/programming/Vocabulario.cpp AplicaModoOperacao: the model's part of "ponta"
bool ProgPontaPorVersao(const QString& ref, const QString& versao)
{
    // The limits match those of FlagA for the same two groups, but with the sense reversed for
    // other models: a name outside both groups gives false here and true there.
    const QString r7 = ref.left(7);
    return (ConfereModelo(r7, QStringLiteral("KM41??T")) && ComparaVersaoProg(versao, QStringLiteral("3.00")) > 0) ||
           (ConfereModelo(r7, QStringLiteral("KM85??R")) && ComparaVersaoProg(versao, QStringLiteral("2.00")) >= 0);
}

// src/programming/Calibrador.cpp IdentificaEquipCalib: usaPonteira
bool CalibUsaPonteira(const QString& ref, const QString& versao)
{
    // The name is tested by its first four characters and its last one, not by a seven-character
    // pattern. "KM4150TF" ends in F, so it keeps the default true at any version. An empty version
    // sorts before both limits and gives false for the two groups.
    bool usa = true;
    if (ref.left(4) == QLatin1String("KM41") && ref.endsWith(QLatin1Char('T')) && versao <= QLatin1String("3.00"))
        usa = false;
    if (ref.left(4) == QLatin1String("KM85") && ref.endsWith(QLatin1Char('R')) && versao < QLatin1String("2.00"))
        usa = false;
    return usa;
}

// --- the table -------------------------------------------------------------------------

QString Bit(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// One cell for predicates of several places that ask the same: "?" when they disagree.
QString Mesmo(std::initializer_list<bool> respostas)
{
    // The first answer is read before the loop, so the list must hold at least one.
    const bool primeira = *respostas.begin();
    for (bool r : respostas)
        if (r != primeira)
            return QStringLiteral("?");
    return Bit(primeira);
}

// The cell has no separators: the position of a character is the position of its serial in
// Series(). "0100" means yes only for the serial ending in D. f must return exactly one character
// for this to hold.
template <class F>
QString PorSerie(F f)
{
    QString r;
    for (const QString& s : Series())
        r += f(s);
    return r;
}

// As with the serials, the position stands for the version, so the letters and digits the
// questions return here are one character each, eighteen to a cell.
template <class F>
QString PorVersao(F f)
{
    QString r;
    for (const QString& v : Versoes())
        r += f(v);
    return r;
}

// Three characters, for protocols 0, 1 and 2 in that order.
template <class F>
QString PorProtocolo(F f)
{
    QString r;
    for (int p : Protocolos())
        r += f(p);
    return r;
}

}  // namespace

// Three serials end in the letters the rules look for and the last has none. The order fixes the
// meaning of each [s] position, so a change here changes those cells in the whole table.
const QStringList& Series()
{
    static const QStringList s{QStringLiteral("1234A"), QStringLiteral("1234D"), QStringLiteral("1234F"),
                               QStringLiteral("1234")};
    return s;
}

const QStringList& Versoes()
{
    static const QStringList v{QString(),         QStringLiteral("1.99"), QStringLiteral("2.00"), QStringLiteral("2.01"),
                               QStringLiteral("2.02"), QStringLiteral("2.19"), QStringLiteral("2.20"), QStringLiteral("3.00"),
                               QStringLiteral("3.01"), QStringLiteral("3.99"), QStringLiteral("4.00"), QStringLiteral("6.00"),
                               QStringLiteral("6.01"), QStringLiteral("8.01"), QStringLiteral("8.02"), QStringLiteral("8.09"),
                               QStringLiteral("8.10"), QStringLiteral("10.0")};
    return v;
}

// The rules ask either for protocol 1 or for "not 2"; protocol 0 is the value that tells the two
// apart, giving "101" or "001".
const QList<int>& Protocolos()
{
    static const QList<int> p{0, 1, 2};
    return p;
}

// The order here is the order of the rows. OutrosNomes() also builds on this list, so a name added
// here adds a row to both tables.
QStringList NomesDosModelos()
{
    // the catalogue's rows
    return {"KM4100T", "KM4130T", "KM4150T", "KM4300T", "KM4350T", "KM4300C", "KM4800T", "KM5600T", "KM7200C",
            "KM7300C", "KM7400C", "KM7600C", "KM7700C", "KM7800C", "KM8100W", "KM8200R", "KM8300R", "KM8330R",
            "KM8350R", "KM8400R", "KM8500R", "KM8510T", "KM8530R", "KM8700R", "RTA840"};
}

QStringList OutrosNomes()
{
    // Each model name gets a suffixed twin below, giving 33 names in all. "RTA840F" has only seven
    // characters, so for that one the first-seven rules see the suffix too.
    const QStringList linhas = NomesDosModelos();
    QStringList r;
    // names outside the rows that the code's patterns take: "KM41??T", "KM85??R", "KM4800…"
    r << QStringLiteral("KM4199T") << QStringLiteral("KM8599R") << QStringLiteral("KM4800")
      << QStringLiteral("KM4800A");
    // a code with one more character: rules on the first seven take it, rules on the
    // whole name do not
    for (const QString& l : linhas)
        r << l + QLatin1Char('F');
    // unknown names
    r << QString() << QStringLiteral("KM9999X") << QStringLiteral("RTA8400") << QStringLiteral("km4300t");
    return r;
}

// Each entry holds a column name, where the question was asked, and a function from model name to
// cell text. The order of the entries is the order of the columns.
QList<Pergunta> Perguntas()
{
    using S = const QString&;
    // This wrapper captures nothing and is copied into the answers by [=], so they stay valid
    // after this function returns.
    auto b = [](bool x) { return Bit(x); };
    return {
        {"entradas12", "registries/RegrasCadastro TemEntradas12", [=](S n) { return b(TemEntradas12(n)); }},
        {"entradas34", "registries/RegrasCadastro TemEntradas34", [=](S n) { return b(TemEntradas34(n)); }},
        {"integrador",
         "whole name KM7600C: registries/ColunasConsulta, online/CicloOnLine (fatorX3, bSemFatorX3), "
         "data/Equipamento (vgFatorX3), reports/ConsumoInstalacao, frmRelatorio (vgKM7600), Estatistica, "
         "FormulasMedidas, PreparacoesEstatistica, charts/frmGrafDem, programming/FormaModelo (UpDn(0))",
         [=](S n) { return b(n == QLatin1String("KM7600C")); }},
        {"consulta.codigo[p]", "registries/ColunasConsulta AjustaColunasMedidas Codigo",
         [=](S n) { return PorProtocolo([&](int p) { return b(ColunaCodigoVisivel(n, p)); }); }},
        {"consulta.frequencia[p]", "registries/ColunasConsulta AjustaColunasMedidas Freq",
         [=](S n) { return PorProtocolo([&](int p) { return b(ColunaFreqVisivel(n, p)); }); }},
        {"consulta.tensaoCH[p]", "registries/ColunasConsulta AjustaColunasCH tensao",
         [=](S n) { return PorProtocolo([&](int p) { return b(ColunasCHTensao(n, p)); }); }},
        {"consulta.todasOrdens[p]", "registries/ColunasConsulta AjustaColunasCH todasOrdens",
         [=](S n) { return PorProtocolo([&](int p) { return b(ColunasCHTodasOrdens(n, p)); }); }},
        {"plano.semMemoria", "registries/PlanoColeta filter", [=](S n) { return b(PlanoSemMemoria(n)); }},
        {"km7800c",
         "whole name KM7800C: online/CicloOnLine (bancos7800, comandosBanco), programming/FormaModelo km7800c",
         [=](S n) { return b(ProgKM7800C(n)); }},
        {"varianteA[s]",
         "whole name KM7600C and serial A: online/CicloOnLine bIntegrador, reports/frmRelatorio vgKM7600A, "
         "programming/FormaModelo serieA",
         [=](S n) { return PorSerie([&](S s) { return Mesmo({OnLineIntegrador(n, s), ProgSerieA(n, s)}); }); }},
        {"tpPrimSec[s]",
         "first seven KM7300C and serial F: online/CicloOnLine bTPPrimSec, devicelink/coleta/Registros km7300cf, "
         "ColetaConsumo, programming/FormaModelo serieF, Calibrador serieF",
         [=](S n) {
             // The inner function takes n by reference, which holds because PorSerie calls it
             // before the outer one returns. KM7300C gives "0010": only the serial ending in F
             // answers yes.
             return PorSerie([&](S s) {
                 return Mesmo({OnLineTPPrimSec(n, s), ModeloDeColeta(n, s, QString(), false, 0).km7300cf,
                               ConsumoTPPrimSec(n, s)});
             });
         }},
        {"onl.bidirecional[s]", "online/CicloOnLine bBidirecional",
         [=](S n) { return PorSerie([&](S s) { return Bit(OnLineBidirecional(n, s)); }); }},
        {"onl.entradasDigitais", "online/CicloOnLine bEntradasDigitais", [=](S n) { return b(OnLineEntradasDigitais(n)); }},
        {"ponteira500",
         "first seven KM4300T: online/CicloOnLine quadro, devicelink/coleta/Registros CorrenteNominal, "
         "ColetaModBus (M500), programming/Calibrador",
         [=](S n) { return Mesmo({OnLinePonteira500(n), Coleta500A(n), n.startsWith(QLatin1String("KM4300T"))}); }},
        {"onl.semBotoesBanco", "online/CicloOnLine bancos", [=](S n) { return b(OnLineSemBotoes(n)); }},
        {"escalaCorrente[v]", "online/MostraGrand CalculaFlags a, devicelink/coleta/Registros escalaCorrente",
         [=](S n) {
             // escalaCorrente does not depend on the serial, so an empty one is passed. A KM8500R
             // gives two 0s, for the empty version and 1.99, then sixteen 1s.
             return PorVersao([&](S v) {
                 return Mesmo({FlagA(n, v), ModeloDeColeta(n, QString(), v, false, 0).escalaCorrente});
             });
         }},
        {"ponteiraPortatil[v]",
         "portable: online/MostraGrand CalculaFlags b, devicelink/coleta/Registros portNovo (N), portMedio (M)",
         [=](S n) {
             return PorVersao([&](S v) {
                 const ModeloColeta m = ModeloDeColeta(n, QString(), v, true, 0);
                 // FlagB knows only the 4.00 limit, so it can be checked against portNovo alone;
                 // the middle range exists only on the collecting side. A KM8700R gives eight "-",
                 // two "M" and eight "N".
                 if (FlagB(n, v, true) != m.portNovo)
                     return QStringLiteral("?");
                 return m.portNovo ? QStringLiteral("N") : m.portMedio ? QStringLiteral("M") : QStringLiteral("-");
             });
         }},
        {"ponteiraPortatil.fixo[v]", "not portable: online/MostraGrand CalculaFlags b, Registros portNovo, portMedio",
         [=](S n) {
             // Both sources require a portable device, so the cells are 0 for each name and
             // version; a 1 would mean that one of them had dropped that condition.
             return PorVersao([&](S v) {
                 const ModeloColeta m = ModeloDeColeta(n, QString(), v, false, 0);
                 return b(FlagB(n, v, false) || m.portNovo || m.portMedio);
             });
         }},
        {"ondaLonga[v]", "online/MostraGrand PontosOnda, devicelink/coleta/Registros nAmostras",
         [=](S n) {
             // The base count of 64 matters: it differs from 120, so 120 can come only from the
             // long-wave rule, and it is above 1, without which ModeloDeColeta would not apply
             // that rule.
             return PorVersao([&](S v) {
                 return Mesmo({PontosOnda(n, v, 64) == 120, ModeloDeColeta(n, QString(), v, false, 64).nAmostras == 120});
             });
         }},
        {"kvar32[v]", "online/MostraGrand kvarMedido: divisions by 32",
         [=](S n) { return PorVersao([&](S v) { return QString::number(DivisoesKvar(n, v)); }); }},
        {"km4800", "first six KM4800: online/CicloPainel km4800, programming/FormaModelo km4800",
         [=](S n) { return Mesmo({PainelKM4800(n), ProgKM4800(n)}); }},
        {"painel.canais", "online/CicloPainel canaisDigitais", [=](S n) { return QString::number(PainelCanaisDigitais(n)); }},
        {"painel.consumoSQL", "online/CicloPainel consumption panel filter", [=](S n) { return b(PainelConsumoSQL(n)); }},
        {"painel.digitalSQL", "online/CicloPainel digital panel filter", [=](S n) { return b(PainelDigitalSQL(n)); }},
        {"painel.tpPrimSecRef", "online/CicloPainel LeLeitura: first seven KM7300C, code ending in F",
         [=](S n) { return b(PainelTPPrimSec(n)); }},
        {"codigo7600", "first seven KM7600C: devicelink/coleta/Registros km7600c, programming/FormaModelo pages",
         [=](S n) {
             // km7600c depends on the name alone, so serial and version are left empty.
             return Mesmo({ModeloDeColeta(n, QString(), QString(), false, 0).km7600c, ProgPaginasIntegrador(n)});
         }},
        {"km7700c", "first seven KM7700C: devicelink/coleta/Registros km7700c, programming/FormaModelo km7700c",
         [=](S n) { return Mesmo({ModeloDeColeta(n, QString(), QString(), false, 0).km7700c, ProgKM7700C(n)}); }},
        {"areaConsumo[s]", "devicelink/coleta/Registros consInicio/consQtd (8737/417)",
         [=](S n) {
             // Both numbers must be right for a 1. KM4300T gives "0100", since its area exists
             // only with a serial ending in D.
             return PorSerie([&](S s) {
                 const ModeloColeta m = ModeloDeColeta(n, s, QString(), false, 0);
                 return Bit(m.consInicio == 8737 && m.consQtd == 417);
             });
         }},
        {"coletorConsumo", "devicelink/coleta/ColetaConsumo EscolheColetor (family 0)",
         [=](S n) { return b(ColetorConsumo(n)); }},
        {"consumo.km4800t", "devicelink/coleta/ColetaConsumo executa", [=](S n) { return b(ConsumoKM4800T(n)); }},
        {"coleta.semMemoriaSQL", "devicelink/coleta/EstadoColeta ListaEquipColeta filter",
         [=](S n) { return b(ColetaSemMemoriaSQL(n)); }},
        {"coleta.modo4", "devicelink/coleta/EstadoColeta: register 16", [=](S n) { return b(ColetaModo4(n)); }},
        {"gateway", "devicelink/servico/ConfigGateway", [=](S n) { return b(Gateway(n)); }},
        {"km4800t", "whole name KM4800T: online/CicloPainel canaisDigitais, reports/frmRelatorio (RELCUSTO), "
                    "FormulasRelatorio (ENTPULSO)",
         [=](S n) { return b(n == QLatin1String("KM4800T")); }},
        {"km8700r", "whole name KM8700R: reports/frmRelatorio vgKM8700, FormulasMedidas",
         [=](S n) { return b(n == QLatin1String("KM8700R")); }},
        {"geracao[v]", "charts/dados/Derivacao GeracaoHabilitada",
         [=](S n) { return PorVersao([&](S v) { return b(GeracaoHabilitada(n, v)); }); }},
        {"grafico.tensaoCH[p]", "charts/dados/MontaGrafSerie TensaoPermitidaCH",
         [=](S n) { return PorProtocolo([&](int p) { return b(TensaoPermitidaCH(n, p)); }); }},
        {"momento.tensao[p]", "charts/HarmonicosMomento ModeloDe tensao",
         [=](S n) { return PorProtocolo([&](int p) { return b(MomentoModelo(n, p).first); }); }},
        {"momento.ordemMax[p]", "charts/HarmonicosMomento ModeloDe ordemMax (7: 1, 49: 0)",
         [=](S n) { return PorProtocolo([&](int p) { return b(MomentoModelo(n, p).second == 7); }); }},
        {"formaProgramacao", "programming/FormaModelo DefineFamilia (family/connection types)",
         [=](S n) {
             // Written as family, slash, types: KM4300T gives "3/3" and an unknown name "0/2".
             const auto f = DefineFamilia(n);
             return QStringLiteral("%1/%2").arg(f.first).arg(f.second);
         }},
        {"prog.doisCanais", "programming/FormaModelo ConfiguraAbas page 7 with two channels",
         [=](S n) { return b(ProgDoisCanais(n)); }},
        {"controladorBancos", "first seven KM7200C, KM7300C, KM7400C: programming/FormaModelo G",
         [=](S n) { return b(G(n)); }},
        {"prog.kwAlto[v]", "programming/FormaModelo kW Alto", [=](S n) { return PorVersao([&](S v) { return b(ProgKwAlto(n, v)); }); }},
        {"prog.semTempoRegistros", "programming/FormaModelo time between records disabled",
         [=](S n) { return b(ProgSemTempoRegistros(n)); }},
        {"prog.potenciaInstalada[v]", "programming/FormaModelo UpDn(0) maximum (H 65000, L 4000, - untouched)",
         [=](S n) {
             // Letters stand for the maximums so that each version still takes one character.
             // KM7600C gives four L, up to 2.01, and then fourteen H.
             return PorVersao([&](S v) {
                 const int m = ProgPotenciaInstalada(n, v);
                 return m == 65000 ? QStringLiteral("H") : m == 4000 ? QStringLiteral("L") : QStringLiteral("-");
             });
         }},
        {"prog.modosMedicao", "programming/FormaModelo cbMed", [=](S n) { return b(ProgModosMedicao(n)); }},
        {"prog.feriados[v]", "programming/FormaModelo FrameFer",
         [=](S n) { return PorVersao([&](S v) { return b(ProgFeriados(n, v)); }); }},
        {"prog.semPonta[v]", "programming/FormaModelo FrameD(0) hidden",
         [=](S n) { return PorVersao([&](S v) { return b(ProgSemPonta(n, v)); }); }},
        {"prog.pontaPorVersao[v]", "programming/Vocabulario AplicaModoOperacao, the model's part",
         [=](S n) { return PorVersao([&](S v) { return b(ProgPontaPorVersao(n, v)); }); }},
        {"calibrador.usaPonteira[v]", "programming/Calibrador usaPonteira (versions compared as texts)",
         [=](S n) { return PorVersao([&](S v) { return b(CalibUsaPonteira(n, v)); }); }},
    };
}

// The text has three parts: comment lines starting with #, one header line, and one tab-separated
// line per name.
QString Tabela(const QStringList& nomes)
{
    // Built once and used for the legend, the header and the rows, so the three list the questions
    // in the same order.
    const QList<Pergunta> perguntas = Perguntas();
    QString t;
    t += QStringLiteral("# The model questions as the code answered them by comparing names; one row per name.\n");
    t += QStringLiteral("# Cells: 1/0; [s] one character per serial ending of");
    // The legend is written from the lists that drive the cells, so it follows any change to them.
    for (const QString& s : Series())
        t += QLatin1Char(' ') + s;
    t += QStringLiteral("; [v] one per firmware version of");
    // An empty version would leave nothing between two blanks, so it is spelled out.
    for (const QString& v : Versoes())
        t += QLatin1Char(' ') + (v.isEmpty() ? QStringLiteral("(empty)") : v);
    t += QStringLiteral("; [p] one per vgProtocolo 0 1 2.\n");
    for (const Pergunta& p : perguntas)
        t += QStringLiteral("# %1: %2\n").arg(QLatin1String(p.nome), QLatin1String(p.onde));
    t += QStringLiteral("nome");
    for (const Pergunta& p : perguntas)
        t += QLatin1Char('\t') + QLatin1String(p.nome);
    t += QLatin1Char('\n');
    // Names are quoted so that the empty name among OutrosNomes() still shows as a first cell.
    for (const QString& n : nomes) {
        t += QLatin1Char('"') + n + QLatin1Char('"');
        for (const Pergunta& p : perguntas)
            t += QLatin1Char('\t') + p.resposta(n);
        t += QLatin1Char('\n');
    }
    return t;
}

}  // namespace modelosHoje
