#include "crUFLDorvin.h"

#include "Class1.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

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

// An argument's value in its kind, on the way in.
template <typename T>
T converte(const QVariant& v);
template <>
bool converte<bool>(const QVariant& v) { return paraBooleano(v); }
template <>
int32_t converte<int32_t>(const QVariant& v) { return paraLong(v); }
template <>
double converte<double>(const QVariant& v) { return paraDouble(v); }
template <>
QDateTime converte<QDateTime>(const QVariant& v) { return paraData(v); }
template <>
QString converte<QString>(const QVariant& v) { return TextoDoValor(v); }
template <>
QVariant converte<QVariant>(const QVariant& v) { return v; }

// A kind's letter in the export table.
template <typename T>
constexpr char letra()
{
    if constexpr (std::is_same_v<T, bool>)
        return CRUFL_BOOLEANO;
    else if constexpr (std::is_same_v<T, int32_t>)
        return CRUFL_LONG;
    else if constexpr (std::is_same_v<T, double>)
        return CRUFL_DOUBLE;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return CRUFL_DATA;
    else if constexpr (std::is_same_v<T, QString>)
        return CRUFL_TEXTO;
    else {
        static_assert(std::is_same_v<T, QVariant>, "no argument kind for this type");
        return CRUFL_VARIANT;
    }
}

template <typename... A>
constexpr char letras[] = {letra<A>()..., '\0'};

template <auto Metodo>
struct Funcao;

// A member of Class1 called with the formula's values: every argument is converted in
// order (the first that fails ends the call), the member takes them by reference, and
// what it left in each goes back to the caller once it returns.
template <typename R, typename... A, R (Class1::*Metodo)(A&...) const>
struct Funcao<Metodo>
{
    static void chama(Class1& c, QVariant* a, QVariant& r) { chamaCom(c, a, r, std::index_sequence_for<A...>()); }

    template <std::size_t... I>
    static void chamaCom(Class1& c, QVariant* a, QVariant& r, std::index_sequence<I...>)
    {
        std::tuple<A...> valores{converte<A>(a[I])...};
        r = (c.*Metodo)(std::get<I>(valores)...);
        ((a[I] = std::get<I>(valores)), ...);
    }

    static constexpr const char* argumentos = letras<A...>;
    static constexpr char resultado = letra<R>();
};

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

// The table's row of a member: its bare name, and the kinds of its arguments and result
// as its declaration gives them.
template <auto Metodo>
constexpr crUFLFuncao exporta(const char* nome)
{
    using F = Funcao<Metodo>;
    return {nome, F::argumentos, F::resultado, chama<&F::chama>};
}

const crUFLFuncao funcoes[] = {
    exporta<&Class1::CQuadro>("CQuadro"),
    exporta<&Class1::IsBit>("IsBit"),
    exporta<&Class1::NumberToHex>("NumberToHex"),
    exporta<&Class1::HextoNumber>("HextoNumber"),
    exporta<&Class1::TagBits>("TagBits"),
    exporta<&Class1::InvBits>("InvBits"),
    exporta<&Class1::ConvertDecToBaseN>("ConvertDecToBaseN"),
    exporta<&Class1::LPad>("LPad"),
    exporta<&Class1::SecToTime>("SecToTime"),
    exporta<&Class1::DifSecToTime>("DifSecToTime"),
    exporta<&Class1::DiffDate>("DiffDate"),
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
