#include "crUFLDorvin.h"

#include "Class1.h"

#include <cmath>
#include <limits>
#include <new>

using namespace crUFLDorvin;

namespace {

// Conversions of the formula values to the argument kinds, as the report engine coerces them.

bool ehNumero(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

double paraDouble(const QVariant& v)
{
    if (v.isNull())
        throw ErroFuncao(ErroFuncao::UsoInvalidoDeNulo);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (ehNumero(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    throw ErroFuncao(ErroFuncao::TipoIncompativel);
}

int32_t paraLong(const QVariant& v)
{
    // Whole numbers round half to even, as the engine's conversion to Long does.
    const double d = std::nearbyint(paraDouble(v));
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()))
        throw ErroFuncao(ErroFuncao::Estouro);
    return static_cast<int32_t>(d);
}

bool paraBooleano(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return paraDouble(v) != 0.0;
}

QDateTime paraData(const QVariant& v)
{
    if (v.isNull())
        throw ErroFuncao(ErroFuncao::UsoInvalidoDeNulo);
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString:
        if (const auto momento = LeDataHora(v.toString()))
            return *momento;
        break;
    default:
        break;
    }
    throw ErroFuncao(ErroFuncao::TipoIncompativel);
}

Class1& classe(void* instancia) { return *static_cast<Class1*>(instancia); }

void fCQuadro(Class1& c, QVariant* a, QVariant& r)
{
    bool logica = paraBooleano(a[0]);
    r = c.CQuadro(logica);
    a[0] = logica;
}

void fIsBit(Class1& c, QVariant* a, QVariant& r)
{
    int32_t numero = paraLong(a[0]);
    int32_t bit = paraLong(a[1]);
    r = c.IsBit(numero, bit);
    a[0] = numero;
    a[1] = bit;
}

void fNumberToHex(Class1& c, QVariant* a, QVariant& r)
{
    int32_t numero = paraLong(a[0]);
    r = c.NumberToHex(numero);
    a[0] = numero;
}

void fHextoNumber(Class1& c, QVariant* a, QVariant& r)
{
    QString texto = TextoDoValor(a[0]);
    r = c.HextoNumber(texto);
    a[0] = texto;
}

void fTagBits(Class1& c, QVariant* a, QVariant& r)
{
    int32_t valor = paraLong(a[0]);
    r = c.TagBits(valor);
    a[0] = valor;
}

void fInvBits(Class1& c, QVariant* a, QVariant& r)
{
    QString bits = TextoDoValor(a[0]);
    r = c.InvBits(bits);
    a[0] = bits;
}

void fConvertDecToBaseN(Class1& c, QVariant* a, QVariant& r)
{
    double valor = paraDouble(a[0]);
    int32_t base = paraLong(a[1]);
    r = c.ConvertDecToBaseN(valor, base);
    a[0] = valor;
    a[1] = base;
}

void fLPad(Class1& c, QVariant* a, QVariant& r)
{
    int32_t largura = paraLong(a[1]);
    QString preenche = TextoDoValor(a[2]);
    r = c.LPad(a[0], largura, preenche);
    a[1] = largura;
    a[2] = preenche;
}

void fSecToTime(Class1& c, QVariant* a, QVariant& r)
{
    int32_t segundos = paraLong(a[0]);
    r = c.SecToTime(segundos);
    a[0] = segundos;
}

void fDifSecToTime(Class1& c, QVariant* a, QVariant& r)
{
    QDateTime data1 = paraData(a[0]);
    QString hora1 = TextoDoValor(a[1]);
    QDateTime data2 = paraData(a[2]);
    QString hora2 = TextoDoValor(a[3]);
    r = c.DifSecToTime(data1, hora1, data2, hora2);
    a[0] = data1;
    a[1] = hora1;
    a[2] = data2;
    a[3] = hora2;
}

void fDiffDate(Class1& c, QVariant* a, QVariant& r)
{
    QString t1 = TextoDoValor(a[0]);
    QString t2 = TextoDoValor(a[1]);
    r = c.DiffDate(t1, t2);
    a[0] = t1;
    a[1] = t2;
}

// Every call turns a failure into the number and text the report engine reports.
template <void (*F)(Class1&, QVariant*, QVariant&)>
int chama(void* instancia, QVariant* argumentos, QVariant* resultado, QString* erro)
{
    try {
        QVariant valor;
        F(classe(instancia), argumentos, valor);
        if (resultado)
            *resultado = valor;
        return 0;
    } catch (const ErroFuncao& e) {
        if (erro)
            *erro = e.descricao();
        return e.numero();
    } catch (const std::bad_alloc&) {
        if (erro)
            *erro = QStringLiteral("Out of memory");
        return 7;
    }
}

const crUFLFuncao funcoes[] = {
    {"CQuadro", "B", CRUFL_TEXTO, chama<fCQuadro>},
    {"IsBit", "LL", CRUFL_LONG, chama<fIsBit>},
    {"NumberToHex", "L", CRUFL_TEXTO, chama<fNumberToHex>},
    {"HextoNumber", "S", CRUFL_LONG, chama<fHextoNumber>},
    {"TagBits", "L", CRUFL_TEXTO, chama<fTagBits>},
    {"InvBits", "S", CRUFL_TEXTO, chama<fInvBits>},
    {"ConvertDecToBaseN", "DL", CRUFL_TEXTO, chama<fConvertDecToBaseN>},
    {"LPad", "VLS", CRUFL_TEXTO, chama<fLPad>},
    {"SecToTime", "L", CRUFL_TEXTO, chama<fSecToTime>},
    {"DifSecToTime", "TSTS", CRUFL_TEXTO, chama<fDifSecToTime>},
    {"DiffDate", "SS", CRUFL_LONG, chama<fDiffDate>},
};

void* criaInstancia() { return new Class1; }
void liberaInstancia(void* instancia) { delete static_cast<Class1*>(instancia); }
bool leUFPrefixFunctions(const void* instancia) { return static_cast<const Class1*>(instancia)->UFPrefixFunctions(); }
void defineUFPrefixFunctions(void* instancia, bool valor) { classe(instancia).setUFPrefixFunctions(valor); }

const crUFLBiblioteca biblioteca = {
    1,
    "crUFLDorvin",
    criaInstancia,
    liberaInstancia,
    leUFPrefixFunctions,
    defineUFPrefixFunctions,
    int(std::size(funcoes)),
    funcoes,
};

} // namespace

extern "C" const crUFLBiblioteca* crUFLFuncoes(void)
{
    return &biblioteca;
}
