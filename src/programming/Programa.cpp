/*
 * Turns the form's values into the stored programme text or a programme file, and reads both back.
 * For the text, ItensPrograma collects key and value pairs, MontaTextoPrograma joins them,
 * LeTextoPrograma splits them again and AplicaItensPrograma puts them into the values; the file
 * functions go through an ini file instead. The grouped items hold values without their index, so
 * the order of the index lists and of Extras is part of the stored format. Many reading steps
 * change only fields that already exist, so the values to fill should start from Vazia or
 * Iniciais. The password box is left out of both forms.
 */
#include "Programa.h"

#include "Cadeias.h"
#include "Conversoes.h"
#include "IniFile.h"
#include "Internos.h"

#include <QHash>

namespace Programacao {

namespace {

const QString kFmt = QStringLiteral("FMT");
// Compared as text when reading. A new number here would make the texts already stored be read by
// the rules for unmarked ones.
const QString kVersaoFmt = QStringLiteral("2");
const QString kDataHora = QStringLiteral("dd/MM/yyyy hh:mm:ss");

struct ChaveFixa {
    const char* chave;
    const char* controle;
    // Chooses the map as well as the default: lists live in listas with -1 for no choice, check
    // boxes in checks with 0.
    bool lista;
};
// The fixed keys of the text, in writing order, and the control each one names.
const ChaveFixa kFixas[] = {
    {"MODO", "cbModo", true},          {"TENSAO", "ckColCH(0)", false}, {"CORRENTE", "ckColCH(1)", false},
    {"CIRC", "ckColCirc", false},      {"HORAROP", "ckRegHor", false},  {"SEQ", "cbSeq", true},
    {"TPPONT", "cbTpPont", true},      {"MODMED", "cbMed", true},       {"IDIOMA", "cbIdioma", true},
    {"TPLIGACAO", "cbTipoLigacao", true}, {"BAUDS", "cbBaudRate", true},
};

// Both ends are included; nothing is added when de is above ate.
void PoeFaixa(QList<int>& l, int de, int ate)
{
    for (int i = de; i <= ate; ++i)
        l << i;
}

// Extra fields that the send writes and the older copies left out, as (key, control).
struct Extra {
    QString chave;
    QString controle;
    // Data also covers the time pickers: dates and times are both kept as texts in datas.
    enum Tipo { Lista, Check, Data } tipo;
};
// Built once, on first use. Within a family of keys the order gives each field its place in the
// grouped item, so a new member belongs at the end of its family.
const QList<Extra>& Extras()
{
    static const QList<Extra> e = [] {
        QList<Extra> r;
        for (int k = 0; k <= 11; ++k)
            r.append({QStringLiteral("CBTIPOCH-%1").arg(k), N("cbTipoCh", k), Extra::Lista});
        for (int k = 0; k <= 3; ++k)
            r.append({QStringLiteral("CBUNIDADECH-%1").arg(k), N("cbUnidadeCh", k), Extra::Lista});
        r.append({QStringLiteral("CMB-0"), N("Cmb", 0), Extra::Lista});
        for (int k = 0; k <= 31; ++k)
            r.append({QStringLiteral("CBMODELO-%1").arg(k), N("cbModelo", k), Extra::Lista});
        for (int k = 0; k <= 14; ++k) {
            r.append({QStringLiteral("CKFER-%1").arg(k), N("ckFer", k), Extra::Check});
            r.append({QStringLiteral("DTPICKFER-%1").arg(k), N("DtPickFer", k), Extra::Data});
        }
        for (int k = 0; k <= 3; ++k)
            r.append({QStringLiteral("DTPICK-%1").arg(k), N("DtPick", k), Extra::Data});
        for (int k = 0; k <= 1; ++k)
            r.append({QStringLiteral("TMPICK-%1").arg(k), N("TmPick", k), Extra::Data});
        // One entry for the three polarity boxes, because they share a single value of bits.
        r.append({QStringLiteral("CKTFASE"), QStringLiteral("ckTFase"), Extra::Check});
        r.append({QStringLiteral("CKCONTROLE"), QStringLiteral("ckControle"), Extra::Check});
        r.append({QStringLiteral("CKSSL"), QStringLiteral("ckSSL"), Extra::Check});
        return r;
    }();
    return e;
}

QString TextoCarga(const Carga& c)
{
    // The bank is not part of this text; callers put it in the key or in front. The two times are
    // filled in by one call, so a percent sign in the first cannot be taken for the place of the
    // second.
    return QStringLiteral("%1;%2;%3;%4;%5")
        .arg(c.carga)
        .arg(c.repouso)
        .arg(c.controle)
        .arg(c.hDesligar, c.hLigar);
}

bool LeCarga(const QString& t, int banco, Carga& c)
{
    const QStringList p = t.split(QLatin1Char(';'));
    // Needs exactly five parts and a control of one character, as in "30;10;D;17:30;21:00". On a
    // refusal c is left untouched.
    if (p.size() != 5 || p.at(2).size() != 1)
        return false;
    c.banco = banco;
    c.carga = NumInt(p.at(0));
    c.repouso = NumInt(p.at(1));
    c.controle = p.at(2).at(0);
    c.hDesligar = p.at(3);
    c.hLigar = p.at(4);
    return true;
}

// Writes one item per field, as the programme file needs, and skips fields that v does not hold.
void AcrescentaExtras(Itens& r, const ValoresForma& v)
{
    for (const Extra& e : Extras()) {
        switch (e.tipo) {
        case Extra::Lista:
            if (v.listas.contains(e.controle))
                r.append({e.chave, QString::number(v.listas.value(e.controle))});
            break;
        case Extra::Check:
            if (v.checks.contains(e.controle))
                r.append({e.chave, QString::number(v.checks.value(e.controle))});
            break;
        case Extra::Data:
            if (v.datas.contains(e.controle))
                r.append({e.chave, v.datas.value(e.controle)});
            break;
        }
    }
    // The count is written even when it is 0. LeArquivoPrograma replaces the loads only when this
    // key is there, so an empty list can be told from a file that says nothing about loads.
    r.append({QStringLiteral("CARGAS"), QString::number(v.cargas.size())});
    for (const Carga& c : v.cargas)
        r.append({QStringLiteral("CARGA-%1").arg(c.banco), TextoCarga(c)});
}

// Applies one extra item; false when the key is not one of them.
bool AplicaExtra(const QString& chave, const QString& valor, ValoresForma& v, QList<Carga>& cargas)
{
    for (const Extra& e : Extras()) {
        if (e.chave != chave)
            continue;
        switch (e.tipo) {
        case Extra::Lista:
            // A key whose field is not in v is still recognised and gives true, but no field is
            // created for it.
            if (v.listas.contains(e.controle))
                v.listas[e.controle] = NumInt(valor);
            break;
        case Extra::Check:
            // A polarity value of 13 keeps its low three bits and becomes 5; in any other box
            // every value but 0 becomes 1.
            if (v.checks.contains(e.controle))
                // ckTFase keeps one bit per phase of the KM7800C's three polarity boxes.
                v.checks[e.controle] = e.controle == QLatin1String("ckTFase") ? (NumInt(valor) & 7) : (NumInt(valor) ? 1 : 0);
            break;
        case Extra::Data:
            if (v.datas.contains(e.controle))
                v.datas[e.controle] = valor;
            break;
        }
        return true;
    }
    if (chave.startsWith(QLatin1String("CARGA-"))) {
        // "CARGA-5" names bank 5. A bank outside 1 to 16 or a malformed load is dropped without a
        // sign to the caller, since the key itself is known.
        const int b = NumInt(chave.mid(6));
        Carga c;
        if (b >= 1 && b <= 16 && LeCarga(valor, b, c))
            cargas << c;
        return true;
    }
    // The count is recognised but not used: the list gets its length from the loads themselves.
    return chave == QLatin1String("CARGAS");
}

// Stored texts hold each array of fields as one item, its values joined by ";" in index
// order: the text then fits the column however many fields the form has.
const QChar kSepElem = QLatin1Char(';');

QString EscapaElemento(const QString& v)
{
    QString r = v;
    // The percent sign goes first, so "a;b%" becomes "a%3Bb%25". The other way round, the percent
    // sign of a fresh "%3B" would be escaped again.
    r.replace(QLatin1Char('%'), QLatin1String("%25")).replace(kSepElem, QLatin1String("%3B"));
    return r;
}

QString DesfazEscapaElemento(const QString& v)
{
    QString r = v;
    // The reverse order of the escaping. A typed "%3B" is stored as "%253B"; undoing "%25" first
    // would make it "%3B" and then wrongly a separator.
    r.replace(QLatin1String("%3B"), QString(kSepElem)).replace(QLatin1String("%25"), QLatin1String("%"));
    return r;
}

QString JuntaElementos(const QStringList& l)
{
    QStringList e;
    e.reserve(l.size());
    for (const QString& x : l)
        e << EscapaElemento(x);
    // Empty values keep their place: "a", "" and "c" give "a;;c".
    return e.join(kSepElem);
}

QStringList SeparaElementos(const QString& t)
{
    QStringList r;
    // Empty parts are kept because the position tells which field a value belongs to. An empty
    // text gives one empty element, not none.
    for (const QString& x : t.split(kSepElem))
        r << DesfazEscapaElemento(x);
    return r;
}

// The group an extra item belongs to ("CBMODELO-3" → "CBMODELO*"); single ones keep their key.
QString GrupoDe(const QString& chave)
{
    const int h = chave.lastIndexOf(QLatin1Char('-'));
    // CMB-0 has no siblings, so it is stored under its own key like the names without a hyphen.
    if (h < 0 || chave == QLatin1String("CMB-0"))
        return chave;
    return chave.left(h) + QLatin1Char('*');
}

// Gives a default for a field that v lacks (-1, 0 or an empty text), so that the grouped item has
// a value at each position.
QString ValorExtra(const Extra& e, const ValoresForma& v)
{
    switch (e.tipo) {
    case Extra::Lista: return QString::number(v.listas.value(e.controle, -1));
    case Extra::Check: return QString::number(v.checks.value(e.controle));
    default: return v.datas.value(e.controle);
    }
}

void AcrescentaExtrasAgrupados(Itens& r, const ValoresForma& v)
{
    // The hash has no order of its own; this list keeps the groups in the order of their first
    // member.
    QStringList ordem;
    QHash<QString, QStringList> valores;
    for (const Extra& e : Extras()) {
        const QString g = GrupoDe(e.chave);
        if (!valores.contains(g))
            ordem << g;
        valores[g] << ValorExtra(e, v);
    }
    // Single keys are written without the element escape, and AplicaItensPrograma reads them back
    // without undoing one.
    for (const QString& g : ordem)
        r.append({g, g.endsWith(QLatin1Char('*')) ? JuntaElementos(valores.value(g)) : valores.value(g).first()});
    QStringList cargas;
    // Each load is written as bank, colon and load text, such as "3:30;10;D;17:30;21:00", with
    // commas between loads.
    for (const Carga& c : v.cargas)
        cargas << QString::number(c.banco) + QLatin1Char(':') + TextoCarga(c);
    r.append({QStringLiteral("CARGAS*"), cargas.join(QLatin1Char(','))});
}

// Applies a grouped item of the extras; false when the key is none of them.
bool AplicaGrupoExtra(const QString& chave, const QString& valor, ValoresForma& v, QList<Carga>& cargas)
{
    if (chave == QLatin1String("CARGAS*")) {
        // Without loads the value is empty, and skipping empty parts then gives no load at all.
        for (const QString& t : valor.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The first colon ends the bank number; later ones, as in the times, stay in the
            // load's text.
            const int p = t.indexOf(QLatin1Char(':'));
            Carga c;
            if (p > 0 && LeCarga(t.mid(p + 1), NumInt(t.left(p)), c) && c.banco >= 1 && c.banco <= 16)
                cargas << c;
        }
        return true;
    }
    const QStringList elems = SeparaElementos(valor);
    int i = 0;
    bool achou = false;
    for (const Extra& e : Extras()) {
        if (GrupoDe(e.chave) != chave)
            continue;
        achou = true;
        // A text with fewer values than the group has fields leaves the remaining fields as they
        // are.
        if (i < elems.size()) {
            // AplicaExtra wants a list for loads, but no key of Extras is a load, so this one
            // stays empty.
            QList<Carga> nenhuma;
            AplicaExtra(e.chave, elems.at(i), v, nenhuma);
        }
        // Counts members of the group, whether or not a value was there, so that values and fields
        // stay in step.
        ++i;
    }
    return achou;
}

}  // namespace

QList<int> IndicesUpd1()
{
    QList<int> l;
    // The gaps make index and position differ: the first run fills positions 0 to 70, so Upd1(73)
    // is at position 71 of "UPD1*". A number inserted in the middle would shift the values of
    // texts already stored.
    PoeFaixa(l, 0, 70), PoeFaixa(l, 73, 86), PoeFaixa(l, 91, 94), l << 97 << 98;
    PoeFaixa(l, 100, 123), PoeFaixa(l, 200, 223), PoeFaixa(l, 300, 323), PoeFaixa(l, 500, 531), PoeFaixa(l, 1000, 1031);
    return l;
}

QList<int> IndicesTxBox()
{
    QList<int> l;
    // Has no gaps up to 98, unlike the spinners, so a box and a spinner of the same number can
    // have different positions.
    PoeFaixa(l, 0, 98);
    PoeFaixa(l, 100, 123), PoeFaixa(l, 200, 223), PoeFaixa(l, 300, 323), PoeFaixa(l, 500, 531), PoeFaixa(l, 1000, 1031);
    return l;
}

QList<int> IndicesUpDn()
{
    QList<int> l{0};
    PoeFaixa(l, 3, 10), l << 15, PoeFaixa(l, 17, 40);
    return l;
}

// Creates an entry for each field of the form. The file reader walks these entries and AplicaExtra
// tests for them, so a field missing here is never filled by them.
ValoresForma ValoresForma::Vazia()
{
    ValoresForma v;
    for (int j : IndicesUpd1())
        v.upd1.insert(j, 0);
    for (int i : IndicesTxBox())
        v.txbox.insert(i, QString());
    for (int i : IndicesUpDn())
        v.updn.insert(i, 0), v.edbox.insert(i, QString());
    for (const auto& f : kFixas)
        (f.lista ? v.listas : v.checks).insert(QLatin1String(f.controle), f.lista ? -1 : 0);
    for (const Extra& e : Extras()) {
        if (e.tipo == Extra::Lista)
            v.listas.insert(e.controle, -1);
        else if (e.tipo == Extra::Check)
            v.checks.insert(e.controle, 0);
        else
            v.datas.insert(e.controle, QString());
    }
    return v;
}

ValoresForma ValoresForma::Iniciais()
{
    ValoresForma v = Vazia();
    for (int base : {100, 200, 300})
        for (int h = 0; h < 24; ++h)
            v.upd1[base + h] = 30000, v.txbox[base + h] = QStringLiteral("300");
    // the cloud connection: its usual port, delivery at least once
    v.upd1[97] = 8883, v.txbox[97] = QStringLiteral("8883");
    v.upd1[98] = 1, v.txbox[98] = QStringLiteral("1");
    return v;
}

// Works one character at a time, so a percent sign it adds is never escaped again: "a|b=50%"
// becomes "a%7Cb%3D50%25". In grouped items it lies over the element escape, which is why reading
// undoes this one first.
QString EscapaValor(const QString& v)
{
    QString r;
    r.reserve(v.size());
    for (QChar c : v) {
        if (c == QLatin1Char('%'))
            r += QLatin1String("%25");
        else if (c == QLatin1Char('|'))
            r += QLatin1String("%7C");
        else if (c == QLatin1Char('='))
            r += QLatin1String("%3D");
        else
            r += c;
    }
    return r;
}

QString DesfazEscapaValor(const QString& v)
{
    QString r;
    r.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        // Needs two more characters after the sign; a percent sign at the end, as in "50%", is
        // kept as it is.
        if (v.at(i) == QLatin1Char('%') && i + 2 < v.size()) {
            bool ok = false;
            const int c = v.mid(i + 1, 2).toInt(&ok, 16);
            // Two characters that are not hexadecimal are left alone, so a stray percent sign
            // survives.
            if (ok) {
                r += QChar(c);
                // Steps over the two digits; the loop's own increment steps over the sign.
                i += 2;
                continue;
            }
        }
        r += v.at(i);
    }
    return r;
}

Itens ItensPrograma(const ValoresForma& v, bool km7800c, const QDateTime& agora)
{
    Itens r;
    // Must be the first item: LeTextoPrograma looks for the format mark there and nowhere else.
    r.append({kFmt, kVersaoFmt});
    // For this model just the date and four lists are stored. Without spinner values,
    // AplicaItensPrograma never reports such a text as complete.
    if (km7800c) {
        r.append({QStringLiteral("DATAPROG"), agora.toString(kDataHora)});
        for (int k = 4; k <= 7; ++k)
            r.append({QStringLiteral("CBTIPOCH-%1").arg(k), QString::number(v.listas.value(N("cbTipoCh", k), -1))});
        return r;
    }
    r.append({QStringLiteral("VERSAO"), v.versao});
    r.append({QStringLiteral("DATAPROG"), agora.toString(kDataHora)});
    r.append({QStringLiteral("CLOCK"), v.clock});
    for (const auto& f : kFixas) {
        const QString c = QLatin1String(f.controle);
        // A field missing from v is written with its default, so the key is there in any case.
        r.append({QLatin1String(f.chave), QString::number(f.lista ? v.listas.value(c, -1) : v.checks.value(c))});
    }
    QStringList l;
    for (int j : IndicesUpd1())
        l << QString::number(v.upd1.value(j));
    r.append({QStringLiteral("UPD1*"), JuntaElementos(l)});
    l.clear();
    for (int i : IndicesTxBox())
        l << (i == kTxBoxSenha ? QString() : v.txbox.value(i));
    r.append({QStringLiteral("TxBox*"), JuntaElementos(l)});
    l.clear();
    // Only the raw values are stored; the EdBox texts are not part of this form.
    for (int i : IndicesUpDn())
        l << QString::number(v.updn.value(i));
    r.append({QStringLiteral("UPDN*"), JuntaElementos(l)});
    AcrescentaExtrasAgrupados(r, v);
    return r;
}

QString MontaTextoPrograma(const Itens& itens)
{
    QStringList partes;
    partes.reserve(itens.size());
    for (const auto& [k, val] : itens)
        partes << k + QLatin1Char('=') + EscapaValor(val);
    return partes.join(QLatin1Char('|'));
}

Itens LeTextoPrograma(const QString& texto)
{
    Itens r;
    // No items at all, so AplicaItensPrograma leaves algum unset for an empty text.
    if (texto.isEmpty())
        return r;
    const QStringList itens = texto.split(QLatin1Char('|'));
    // The first item must be exactly "FMT=2"; anything else is read by the older rules, without
    // undoing escapes.
    const bool novo = !itens.isEmpty() && itens.first() == kFmt + QLatin1Char('=') + kVersaoFmt;
    for (const QString& item : itens) {
        if (novo) {
            // Cuts at the first equals sign. Those inside a value are escaped when written, so
            // none is lost.
            const int p = item.indexOf(QLatin1Char('='));
            if (p < 0)
                continue;
            r.append({item.left(p), DesfazEscapaValor(item.mid(p + 1))});
        } else {
            // In this form a value ends at the next equals sign: "A=b=c" gives "b" for key A.
            const QStringList kv = item.split(QLatin1Char('='));
            if (kv.size() < 2)
                continue;
            r.append({kv.at(0), kv.at(1)});
        }
    }
    return r;
}

// Accepts both the grouped items and the older ones with one field per key, and changes only what
// the items name. The branches are tried in order, so more special keys must stay before the
// general ones.
ResultadoCarga AplicaItensPrograma(const Itens& itens, ValoresForma& v)
{
    ResultadoCarga res;
    bool novo = false, temSpin = false, temCargas = false;
    QList<Carga> cargas;
    for (const auto& [chave, valor] : itens) {
        // Set by any item, even one whose key is not recognised.
        res.algum = true;
        if (chave == kFmt) {
            novo = valor == kVersaoFmt;
            continue;
        }
        // The date of the programme is not one of the form's values.
        if (chave == QLatin1String("DATAPROG"))
            continue;
        if (chave == QLatin1String("VERSAO")) {
            v.versao = valor;
            res.versaoLida = true;
            continue;
        }
        if (chave == QLatin1String("CLOCK")) {
            v.clock = valor;
            continue;
        }
        bool fixa = false;
        for (const auto& f : kFixas) {
            if (chave == QLatin1String(f.chave)) {
                const QString c = QLatin1String(f.controle);
                // Fixed keys are written without asking whether the field exists, unlike the
                // extras below.
                if (f.lista)
                    v.listas[c] = NumInt(valor);
                else
                    v.checks[c] = NumInt(valor);
                fixa = true;
                break;
            }
        }
        if (fixa)
            continue;
        // An index that is not a plain number names no control.
        const auto indice = [&](int n) {
            // With n = 5, "UPD1-12" gives 12. The -1 for a bad index is not a key created by
            // Vazia, so the tests with contains() drop the item.
            bool ok = false;
            const int i = chave.mid(n).toInt(&ok);
            return ok ? i : -1;
        };
        if (chave == QLatin1String("UPD1*") || chave == QLatin1String("UPDN*") || chave == QLatin1String("TxBox*")) {
            const QStringList e = SeparaElementos(valor);
            const bool updn = chave == QLatin1String("UPDN*"), tx = chave == QLatin1String("TxBox*");
            const QList<int> idx = updn ? IndicesUpDn() : tx ? IndicesTxBox() : IndicesUpd1();
            temSpin = temSpin || chave == QLatin1String("UPD1*");
            // Stops at the shorter of the two, so a text written with fewer fields leaves the last
            // ones unchanged.
            for (int k = 0; k < idx.size() && k < e.size(); ++k) {
                if (tx) {
                    // The empty value standing in for the password must not erase the one already
                    // in v.
                    if (idx.at(k) != kTxBoxSenha)
                        v.txbox[idx.at(k)] = e.at(k);
                } else {
                    (updn ? v.updn : v.upd1)[idx.at(k)] = NumLng(e.at(k));
                }
            }
        } else if (chave.endsWith(QLatin1Char('*'))) {
            // "CARGAS*" also begins with "CARGA", so it has to be caught here, before the branch
            // for single loads.
            if (chave == QLatin1String("CARGAS*"))
                temCargas = true;
            AplicaGrupoExtra(chave, valor, v, cargas);
        } else if (chave.startsWith(QLatin1String("UPD1-"))) {
            // The older form with one item per spinner counts as spinner values too.
            temSpin = true;
            if (v.upd1.contains(indice(5)))
                v.upd1[indice(5)] = NumLng(valor);
        } else if (chave.startsWith(QLatin1String("TxBox-"))) {
            const int i = indice(6);
            if (v.txbox.contains(i) && i != kTxBoxSenha)
                v.txbox[i] = valor;
        } else if (chave.startsWith(QLatin1String("UPDN-"))) {
            if (v.updn.contains(indice(5)))
                v.updn[indice(5)] = NumLng(valor);
        } else if (chave.startsWith(QLatin1String("CARGA"))) {
            // Also met by the count "CARGAS", so a text with a count but no valid load empties the
            // list.
            temCargas = true;
            AplicaExtra(chave, valor, v, cargas);
        } else {
            AplicaExtra(chave, valor, v, cargas);
        }
    }
    // The loads are replaced as a whole, in bank order, and only when some item spoke of them;
    // otherwise those in v stay.
    if (temCargas) {
        std::sort(cargas.begin(), cargas.end(), [](const Carga& a, const Carga& b) { return a.banco < b.banco; });
        v.cargas = cargas;
    }
    // Complete takes both the current format mark and the spinner values; either alone is not
    // enough.
    res.completo = novo && temSpin;
    return res;
}

QString NomeArquivoPrograma(const QString& ref, const QString& serie)
{
    return ref + TrocaSeparadores(serie) + QStringLiteral(".PRS");
}

bool GravaArquivoPrograma(const QString& caminho, const ValoresForma& v, const QString& serie, const QString& ref,
                          const QDateTime& agora)
{
    IniFile ini(caminho);
    const QString eq = QStringLiteral("EQUIP");
    ini.escreve(eq, QStringLiteral("SERIE"), serie);
    ini.escreve(eq, QStringLiteral("REF"), ref);
    ini.escreve(eq, QStringLiteral("VERSAO"), v.versao);
    ini.escreve(eq, QStringLiteral("DATAPROG"), agora.toString(kDataHora));
    ini.escreve(eq, QStringLiteral("CLOCK"), v.clock);
    // Both helpers write the default for a missing field, -1 for a list and 0 for a check box.
    const auto lista = [&](const char* c) { return QString::number(v.listas.value(QLatin1String(c), -1)); };
    const auto check = [&](const char* c) { return QString::number(v.checks.value(QLatin1String(c))); };
    ini.escreve(QStringLiteral("FUNC"), QStringLiteral("MODO"), lista("cbModo"));
    ini.escreve(QStringLiteral("COLCH"), QStringLiteral("TENSAO"), check("ckColCH(0)"));
    ini.escreve(QStringLiteral("COLCH"), QStringLiteral("CORRENTE"), check("ckColCH(1)"));
    ini.escreve(QStringLiteral("REG"), QStringLiteral("CIRC"), check("ckColCirc"));
    ini.escreve(QStringLiteral("REG"), QStringLiteral("HORAROP"), check("ckRegHor"));
    ini.escreve(QStringLiteral("BANCOS"), QStringLiteral("SEQ"), lista("cbSeq"));
    const QString roll = QStringLiteral("ROLL_VAL"), text = QStringLiteral("TEXT_VAL");
    for (auto it = v.upd1.cbegin(); it != v.upd1.cend(); ++it)
        ini.escreve(roll, QStringLiteral("UPD1-%1").arg(it.key()), QString::number(it.value()));
    for (auto it = v.updn.cbegin(); it != v.updn.cend(); ++it)
        ini.escreve(roll, QStringLiteral("UPDN-%1").arg(it.key()), QString::number(it.value()));
    for (auto it = v.txbox.cbegin(); it != v.txbox.cend(); ++it)
        if (it.key() != kTxBoxSenha)
            ini.escreve(text, QStringLiteral("TxBox-%1").arg(it.key()), it.value());
    for (auto it = v.edbox.cbegin(); it != v.edbox.cend(); ++it)
        ini.escreve(text, QStringLiteral("ExBox-%1").arg(it.key()), it.value());
    ini.escreve(eq, QStringLiteral("TPPONT"), lista("cbTpPont"));
    ini.escreve(eq, QStringLiteral("MODMED"), lista("cbMed"));
    ini.escreve(eq, QStringLiteral("IDIOMA"), lista("cbIdioma"));
    // The file's key has an underscore, while the stored text uses "TPLIGACAO"; the two are not
    // interchangeable.
    ini.escreve(eq, QStringLiteral("TP_LIGACAO"), lista("cbTipoLigacao"));
    ini.escreve(eq, QStringLiteral("BAUDS"), lista("cbBaudRate"));
    Itens extras;
    AcrescentaExtras(extras, v);
    // Cleared before writing, since the number of loads varies: a "CARGA-n" left by an earlier
    // save would otherwise be read back as a load.
    ini.apagaSecao(QStringLiteral("EXTRA"));
    for (const auto& [k, val] : extras)
        ini.escreve(QStringLiteral("EXTRA"), k, val);
    // Without this mark LeArquivoPrograma ignores the whole section.
    ini.escreve(QStringLiteral("EXTRA"), kFmt, kVersaoFmt);
    return ini.grava();
}

ArquivoPrograma LeArquivoPrograma(const QString& caminho, const ValoresForma& atual)
{
    ArquivoPrograma a;
    IniFile ini(caminho);
    const QString eq = QStringLiteral("EQUIP");
    // A file without this section is not taken as a programme: ok stays unset and the current
    // values are not copied.
    if (!ini.contemSecao(eq))
        return a;
    a.ok = true;
    a.serie = ini.le(eq, QStringLiteral("SERIE"));
    a.ref = ini.le(eq, QStringLiteral("REF"));
    a.versao = ini.le(eq, QStringLiteral("VERSAO"));
    a.dataProg = ini.le(eq, QStringLiteral("DATAPROG"));
    a.clock = ini.le(eq, QStringLiteral("CLOCK"));
    ValoresForma& v = a.valores;
    // Starts from the current values and must come before the two lines below, or it would
    // overwrite the version and clock read from the file.
    v = atual;
    v.versao = a.versao;
    v.clock = a.clock;
    // A key the file lacks leaves its field as it is.
    const auto lista = [&](const QString& sec, const char* chave, const char* c) {
        if (ini.contem(sec, QLatin1String(chave)))
            v.listas[QLatin1String(c)] = NumInt(ini.le(sec, QLatin1String(chave)));
    };
    const auto check = [&](const QString& sec, const char* chave, const char* c) {
        if (ini.contem(sec, QLatin1String(chave)))
            v.checks[QLatin1String(c)] = NumInt(ini.le(sec, QLatin1String(chave)));
    };
    lista(QStringLiteral("FUNC"), "MODO", "cbModo");
    check(QStringLiteral("COLCH"), "TENSAO", "ckColCH(0)");
    check(QStringLiteral("COLCH"), "CORRENTE", "ckColCH(1)");
    check(QStringLiteral("REG"), "CIRC", "ckColCirc");
    check(QStringLiteral("REG"), "HORAROP", "ckRegHor");
    lista(QStringLiteral("BANCOS"), "SEQ", "cbSeq");
    const QString roll = QStringLiteral("ROLL_VAL"), text = QStringLiteral("TEXT_VAL");
    // Walks the fields of the form, not the keys of the file, so a number unknown to the form is
    // ignored.
    for (auto it = v.upd1.begin(); it != v.upd1.end(); ++it)
        if (const QString k = QStringLiteral("UPD1-%1").arg(it.key()); ini.contem(roll, k))
            it.value() = NumLng(ini.le(roll, k));
    for (auto it = v.updn.begin(); it != v.updn.end(); ++it)
        if (const QString k = QStringLiteral("UPDN-%1").arg(it.key()); ini.contem(roll, k))
            it.value() = NumLng(ini.le(roll, k));
    for (auto it = v.txbox.begin(); it != v.txbox.end(); ++it)
        if (const QString k = QStringLiteral("TxBox-%1").arg(it.key()); it.key() != kTxBoxSenha && ini.contem(text, k))
            it.value() = ini.le(text, k);
    for (auto it = v.edbox.begin(); it != v.edbox.end(); ++it)
        if (const QString k = QStringLiteral("ExBox-%1").arg(it.key()); ini.contem(text, k))
            it.value() = ini.le(text, k);
    lista(eq, "TPPONT", "cbTpPont");
    lista(eq, "MODMED", "cbMed");
    lista(eq, "IDIOMA", "cbIdioma");
    lista(eq, "TP_LIGACAO", "cbTipoLigacao");
    lista(eq, "BAUDS", "cbBaudRate");
    const QString ex = QStringLiteral("EXTRA");
    // A file without the marked section still loads its other fields; completo then stays unset.
    if (ini.contemSecao(ex) && ini.le(ex, kFmt) == kVersaoFmt) {
        QList<Carga> cargas;
        // The format mark and the count pass through here too; AplicaExtra changes nothing for
        // either.
        for (const QString& k : ini.chaves(ex))
            AplicaExtra(k, ini.le(ex, k), v, cargas);
        // The count's presence decides, not its number: with it the loads are replaced, possibly
        // by none, and without it those of atual stay.
        if (ini.contem(ex, QStringLiteral("CARGAS"))) {
            std::sort(cargas.begin(), cargas.end(), [](const Carga& x, const Carga& y) { return x.banco < y.banco; });
            v.cargas = cargas;
        }
        a.completo = true;
    }
    return a;
}

}  // namespace Programacao
