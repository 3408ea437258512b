/*
 * Builds the column sets of the register query grids and later fits a live grid to the chosen
 * equipment. The Colunas functions return a new list on each call, while the Ajusta functions
 * change just captions and visibility, leaving widths and order alone. Both sides are tied by
 * field names, and for the harmonics also by the order in which CamposCH produces them: the width
 * bands and the visibility limits are positions in that list, so a change of its order must be
 * carried into both.
 */
#include "ColunasConsulta.h"

#include "ModelosEquipamento.h"
#include "Textos.h"

#include <QHash>

namespace {

const QString kData = QStringLiteral("dd/mm/yy hh:mm:ss");
// In these patterns the point groups the thousands and the comma starts the decimals.
const QString kDuasCasas = QStringLiteral("#.##0,00");
const QString kTresCasas = QStringLiteral("#.##0,000");
const QString kVazao = QStringLiteral("#.##0,000000");
const QString kVolume = QStringLiteral("#.##0");
const QString kInteiro = QStringLiteral("0");
// the harmonic columns were designed in the Windows notation; same meaning
const QString kHarmonico = QStringLiteral("#,##0.00");
const QString kSimBranco = QStringLiteral("Booleano");

// The numbers go unchanged into ColunaGrade::alinhamento, so they must stay the ones the grid
// expects.
enum Alinhamento { Esquerda = 0, Direita = 1, Centro = 2 };

// A twip is 1/1440 inch, so at 96 dpi one pixel is 15 twips: 1665 gives 111 pixels and 930 gives
// 62.
int Pixels(int twips) { return qRound(twips / 15.0); }

ColunaGrade Coluna(const QString& campo, const QString& titulo, TipoCampo tipo, const QString& formato,
                   int alinhamento, int twips, int tamanho = 0)
{
    ColunaGrade c;
    c.campo = campo;
    c.titulo = titulo;
    c.tipo = tipo;
    c.formato = formato;
    c.alinhamento = alinhamento;
    c.largura = Pixels(twips);
    c.tamanho = tamanho;
    return c;
}

ColunaGrade ColunaData() { return Coluna(QStringLiteral("Data"), TextoRes(1860), TipoCampo::DataHora, kData, Centro, 1665); }

// The grid's column that shows a field, -1 when none does: the saved layout may have
// moved columns, so they are found by field rather than by position.
int Indice(const GradeDados& grade, const QString& campo)
{
    // Letter case is ignored, so "Vr" also finds a column named "VR". The first match wins.
    for (int i = 0; i < grade.ContaColunas(); ++i)
        if (grade.Coluna(i).campo.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A field the grid does not have is passed over, here and in Titulo, so callers need not check for
// it.
void Visivel(GradeDados& grade, const QString& campo, bool visivel)
{
    const int i = Indice(grade, campo);
    if (i >= 0)
        grade.DefineVisivel(i, visivel);
}

void Titulo(GradeDados& grade, const QString& campo, const QString& titulo)
{
    const int i = Indice(grade, campo);
    if (i >= 0)
        grade.DefineTitulo(i, titulo);
}

// Voltage comes first, then current, 78 fields each: three distortion fields, then the 25 odd
// orders from 1 to 49 in phases R, S and T. Counting from 1, CHV_TR is 1, CHV_1R is 4, CHV_7T is
// 15 and CHC_TR is 79. AjustaColunasCH and the widths in ColunasCH depend on these positions.
QStringList CamposCH()
{
    QStringList r;
    for (const char* g : {"CHV_", "CHC_"}) {
        const QString grandeza = QLatin1String(g);
        for (const char* p : {"R", "S", "T"})
            r << grandeza + QLatin1Char('T') + QLatin1String(p);
        for (int k = 1; k <= 49; k += 2)
            for (const char* p : {"R", "S", "T"})
                r << grandeza + QString::number(k) + QLatin1String(p);
    }
    return r;
}

}  // namespace

QList<ColunaGrade> ColunasMedidas()
{
    QList<ColunaGrade> r{ColunaData(),
                         Coluna(QStringLiteral("Codigo"), TextoRes(2905), TipoCampo::Texto, {}, Centro, 975, 2)};
    const char* fases[] = {"Freq", "Vr", "Cr", "FPr", "Vs", "Cs", "FPs", "Vt", "Ct", "FPt"};
    // The captions lie five text numbers apart: Freq takes 2910, Vr 2915 and FPt 2955. A field
    // inserted in the middle of the array would shift the captions after it.
    for (int i = 0; i < 10; ++i)
        r << Coluna(QLatin1String(fases[i]), TextoRes(2910 + 5 * i), TipoCampo::Decimal, kDuasCasas, Direita, 930);
    const std::pair<const char*, int> integrador[] = {
        {"DEM_ATIVA", 3660}, {"DEM_REATIVA", 3670}, {"CONS_ATIVO", 92}, {"CONS_REATIVO", 94}};
    for (const auto& [campo, texto] : integrador)
        r << Coluna(QLatin1String(campo), TextoRes(texto), TipoCampo::Decimal, kInteiro, Direita, 1515);
    r << Coluna(QStringLiteral("CARGAS1"), TextoRes(103), TipoCampo::Texto, {}, Centro, 1515, 8);
    r << Coluna(QStringLiteral("CARGAS2"), TextoRes(104), TipoCampo::Texto, {}, Centro, 1515, 8);
    for (const char* p : {"R", "S", "T"})
        r << Coluna(QStringLiteral("GERAC_") + QLatin1String(p), QStringLiteral("(GER) ") + QLatin1String(p),
                    TipoCampo::Booleano, kSimBranco, Centro, 900);
    return r;
}

// Each choice of equipment sets the captions and visibility it governs in both directions, so
// picking an ordinary model after an integrator restores the phase captions and hides the
// integrator's columns. The GERAC_ columns are not touched.
void AjustaColunasMedidas(GradeDados& grade, const QString& modelo, int protocolo, int fase)
{
    const bool integrador = Modelos::Exato(modelo).integrador();
    if (integrador) {
        Titulo(grade, QStringLiteral("Vr"), TextoRes(3335));
        Titulo(grade, QStringLiteral("Cr"), TextoRes(3330));
        Titulo(grade, QStringLiteral("FPr"), TextoRes(7585));
    } else {
        Titulo(grade, QStringLiteral("Vr"), TextoRes(2915));
        Titulo(grade, QStringLiteral("Cr"), TextoRes(2920));
        Titulo(grade, QStringLiteral("FPr"), TextoRes(2925));
    }
    // records of the first protocol may hold no code and no frequency
    const Modelos::Modelo m = Modelos::PelosSete(modelo);
    // With protocol 2 the code and frequency columns are shown whatever the model; with another
    // protocol the model must record them.
    const bool outroProtocolo = protocolo != 2;
    Visivel(grade, QStringLiteral("Codigo"), !(outroProtocolo && !m.registraCodigo()));
    Visivel(grade, QStringLiteral("Freq"), !(outroProtocolo && !m.registraFrequencia()));
    // A fase other than 3, including the 0 of a model without a catalogue row, leaves just phase
    // R.
    for (const char* campo : {"Vs", "Cs", "FPs", "Vt", "Ct", "FPt"})
        Visivel(grade, QLatin1String(campo), !integrador && fase == 3);
    for (const char* campo : {"DEM_ATIVA", "DEM_REATIVA", "CONS_ATIVO", "CONS_REATIVO", "CARGAS1", "CARGAS2"})
        Visivel(grade, QLatin1String(campo), integrador);
}

QList<ColunaGrade> ColunasCH()
{
    QList<ColunaGrade> r{ColunaData()};
    const QStringList campos = CamposCH();
    for (int i = 0; i < campos.size(); ++i) {
        const int coluna = i + 1;
        // The narrow bands hold the distortion and the orders 1 to 9, positions 1 to 18 for
        // voltage and 79 to 96 for current; orders from 11 on have longer names and get wider
        // columns. In pixels the four bands are 52, 58, 52 and 59.
        const int twips = coluna <= 18 ? 780 : coluna <= 78 ? 870 : coluna <= 96 ? 786 : 878;
        r << Coluna(campos.at(i), campos.at(i), TipoCampo::Decimal, kHarmonico, Direita, twips);
    }
    // Every other column is captioned with its field; the date's caption is the
    // language's word for it ("Data", "Fecha").
    return r;
}

void AjustaColunasCH(GradeDados& grade, const QString& modelo, int protocolo, int fase)
{
    const Modelos::Modelo m = Modelos::PelosSete(modelo);
    // The two conditions treat the protocol differently: voltage depends on the model for every
    // protocol but 2, while the limit on orders applies to protocol 1 alone.
    const bool tensao = !(protocolo != 2 && !m.tensaoHarmonica());
    const bool todasOrdens = !(protocolo == 1 && !m.harmonicasAte49());
    // Built once, at the first call. Positions start at 1, so the 0 returned for an unknown field
    // means "not a harmonic" and the loop leaves such a column, the date for one, as it is.
    static const QHash<QString, int> posicao = [] {
        QHash<QString, int> h;
        const QStringList campos = CamposCH();
        for (int i = 0; i < campos.size(); ++i)
            h.insert(campos.at(i).toUpper(), i + 1);
        return h;
    }();
    for (int i = 0; i < grade.ContaColunas(); ++i) {
        const QString campo = grade.Coluna(i).campo.toUpper();
        const int p = posicao.value(campo, 0);
        if (p == 0)
            continue;
        // The phase is the last letter of the field. Phase R is shown for any fase, S and T just
        // for three phases. For a protocol 1 model limited in orders, CHV_7S at position 14 can
        // still appear, but CHV_9S at 17 is hidden.
        const QChar faseColuna = campo.back();
        const bool faseMostrada = faseColuna == u'R' || fase == 3;
        if (p <= 78)  // voltage: distortion and orders 1 to 7 are the positions below 16
            grade.DefineVisivel(i, tensao && (todasOrdens || p < 16) && faseMostrada);
        else  // current: below 94
            grade.DefineVisivel(i, (todasOrdens || p < 94) && faseMostrada);
    }
}

// The result has four names whatever comes in: a shorter list is filled up with defaults and names
// past the fourth are ignored. Trimming decides just whether a name is blank.
QStringList DescricoesED(const QStringList& descricoes)
{
    const QString padrao[] = {TextoRes(101), TextoRes(102), QStringLiteral("ED3"), QStringLiteral("ED4")};
    QStringList r;
    for (int n = 0; n < 4; ++n) {
        const QString d = n < descricoes.size() ? descricoes.at(n) : QString();
        r << (d.trimmed().isEmpty() ? padrao[n] : d);
    }
    return r;
}

// Flow and volume of one input stand side by side: Data, VAZAO_1, VOLUME_1, VAZAO_2 and so on,
// nine columns. With longos true the headings come whole from the texts and descricoes has no
// effect.
QList<ColunaGrade> ColunasED(const QStringList& descricoes, bool longos)
{
    QList<ColunaGrade> r{ColunaData()};
    const QString longosVazao[] = {TextoRes(96), TextoRes(98), TextoRes(21579), TextoRes(21580)};
    const QString longosVolume[] = {TextoRes(97), TextoRes(100), TextoRes(21581), TextoRes(21582)};
    const QStringList nomes = DescricoesED(descricoes);
    for (int n = 0; n < 4; ++n) {
        const QString k = QString::number(n + 1);
        // inputs 3 and 4 were designed left-aligned, volume 3 and 4 narrower
        const int alinhamento = n < 2 ? Direita : Esquerda;
        r << Coluna(QStringLiteral("VAZAO_") + k, longos ? longosVazao[n] : nomes.at(n) + TextoRes(67),
                    TipoCampo::Decimal, kVazao, alinhamento, 1710);
        r << Coluna(QStringLiteral("VOLUME_") + k, longos ? longosVolume[n] : nomes.at(n) + TextoRes(68),
                    TipoCampo::Decimal, kVolume, alinhamento, n < 2 ? 1680 : 1515);
    }
    return r;
}

// Builds the short set again just for its headings, so they cannot differ from those of ColunasED.
// mid(1) skips the date, whose caption does not depend on the inputs.
void AjustaTitulosED(GradeDados& grade, const QStringList& descricoes)
{
    for (const ColunaGrade& c : ColunasED(descricoes, false).mid(1))
        Titulo(grade, c.campo, c.titulo);
}

// The consumption and demand fields share names with those of MEDIDAS but are shown here with
// three decimals instead of as whole numbers.
QList<ColunaGrade> ColunasConsumo()
{
    return {ColunaData(),
            Coluna(QStringLiteral("PORTA"), TextoRes(9836), TipoCampo::Inteiro, kInteiro, Direita, 570),
            Coluna(QStringLiteral("CONS_ATIVO"), TextoRes(92), TipoCampo::Decimal, kTresCasas, Direita, 1515),
            Coluna(QStringLiteral("DEM_ATIVA"), TextoRes(93), TipoCampo::Decimal, kTresCasas, Direita, 1590),
            Coluna(QStringLiteral("CONS_REATIVO"), TextoRes(94), TipoCampo::Decimal, kTresCasas, Direita, 1680),
            Coluna(QStringLiteral("DEM_REATIVA"), TextoRes(3670), TipoCampo::Decimal, kTresCasas, Direita, 1680),
            Coluna(QStringLiteral("CONS_ATIVO_FORNECIDO"), TextoRes(2768),
                   TipoCampo::Decimal, kTresCasas, Direita, 2025),
            Coluna(QStringLiteral("CONS_REATIVO_FORNECIDO"), TextoRes(2769),
                   TipoCampo::Decimal, kTresCasas, Direita, 2280)};
}
