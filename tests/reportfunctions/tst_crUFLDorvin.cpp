// The formula functions, called by name through the library's entry point.
#include "crUFLDorvin.h"

#include <QDateTime>
#include <QLibrary>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class Biblioteca
{
public:
    static Biblioteca& instancia()
    {
        static Biblioteca b;
        return b;
    }
    const crUFLBiblioteca* tabela = nullptr;
    QString erroCarga;

    const crUFLFuncao* funcao(const char* nome) const
    {
        for (int i = 0; tabela && i < tabela->quantidade; ++i) {
            if (qstrcmp(tabela->funcoes[i].nome, nome) == 0)
                return &tabela->funcoes[i];
        }
        return nullptr;
    }

private:
    Biblioteca()
        : m_lib(QStringLiteral(CRUFLDORVIN_ARQUIVO))
    {
        auto entrada = reinterpret_cast<crUFLFuncoesProc>(m_lib.resolve(CRUFL_ENTRADA));
        if (entrada)
            tabela = entrada();
        else
            erroCarga = m_lib.errorString();
    }
    QLibrary m_lib;
};

struct Chamada
{
    int erro = 0;
    QString textoErro;
    QVariant resultado;
    QVariantList argumentos; // as the function left them
};

// Calls a function by its bare name on a fresh instance.
Chamada chama(const char* nome, QVariantList argumentos)
{
    const auto& b = Biblioteca::instancia();
    const crUFLFuncao* f = b.funcao(nome);
    if (!f) {
        ADD_FAILURE() << "no function " << nome << " " << b.erroCarga.toStdString();
        return {};
    }
    EXPECT_EQ(qsizetype(qstrlen(f->argumentos)), argumentos.size()) << nome;
    void* instancia = b.tabela->criaInstancia();
    Chamada c;
    c.erro = f->chama(instancia, argumentos.data(), &c.resultado, &c.textoErro);
    c.argumentos = argumentos;
    b.tabela->liberaInstancia(instancia);
    return c;
}

QDateTime dia(int d, int m, int a, QTime hora = QTime(0, 0))
{
    return QDateTime(QDate(a, m, d), hora);
}

struct Exemplo
{
    const char* funcao;
    QVariantList argumentos;
    QVariant esperado;
    QVariantList depois = {}; // arguments after the call, when the function writes back
};

void PrintTo(const Exemplo& e, std::ostream* os)
{
    *os << e.funcao << "(";
    for (const auto& a : e.argumentos)
        *os << a.toString().toStdString() << ",";
    *os << ")";
}

class crUFLExemplos : public ::testing::TestWithParam<Exemplo>
{
};

TEST_P(crUFLExemplos, DaOResultadoEDevolveOsArgumentos)
{
    const Exemplo& e = GetParam();
    const Chamada c = chama(e.funcao, e.argumentos);
    ASSERT_EQ(c.erro, 0) << c.textoErro.toStdString();
    EXPECT_EQ(c.resultado, e.esperado) << c.resultado.toString().toStdString();
    if (!e.depois.isEmpty()) {
        EXPECT_EQ(c.argumentos, e.depois);
    }
}

INSTANTIATE_TEST_SUITE_P(Todos, crUFLExemplos, ::testing::Values(
    Exemplo{"CQuadro", {true}, QStringLiteral("[\u00D7]")},
    Exemplo{"CQuadro", {false}, QStringLiteral("[  ]")},
    Exemplo{"CQuadro", {-1}, QStringLiteral("[\u00D7]")}, // any non-zero Boolean ticks the box
    Exemplo{"CQuadro", {2}, QStringLiteral("[\u00D7]")},
    Exemplo{"CQuadro", {0}, QStringLiteral("[  ]")},

    Exemplo{"TagBits", {5}, QStringLiteral("10100000"), {5}},
    Exemplo{"TagBits", {256}, QStringLiteral("00000000")},
    Exemplo{"TagBits", {-3}, QStringLiteral("11000000"), {-3}},
    Exemplo{"TagBits", {0}, QStringLiteral("00000000")},
    Exemplo{"TagBits", {255}, QStringLiteral("11111111")},
    Exemplo{"TagBits", {257}, QStringLiteral("10000000")},
    Exemplo{"TagBits", {std::numeric_limits<int32_t>::min()}, QStringLiteral("00000000")},

    Exemplo{"IsBit", {5, 1}, 1},
    Exemplo{"IsBit", {5, 2}, 0},
    Exemplo{"IsBit", {5, 3}, 1},
    Exemplo{"IsBit", {256, 1}, 0},
    Exemplo{"IsBit", {-1, 1}, 1},
    Exemplo{"IsBit", {255, 8}, 1},
    Exemplo{"IsBit", {255, 9}, 0},

    Exemplo{"NumberToHex", {-1}, QStringLiteral("FFFFFFFF")},
    Exemplo{"NumberToHex", {0}, QStringLiteral("0")},
    Exemplo{"NumberToHex", {0xabc}, QStringLiteral("ABC")},
    Exemplo{"NumberToHex", {-2}, QStringLiteral("FFFFFFFE")},
    Exemplo{"HextoNumber", {QStringLiteral("ff")}, 255},
    Exemplo{"HextoNumber", {QStringLiteral("00000000FF")}, 255},

    Exemplo{"InvBits", {QStringLiteral("0011")}, QStringLiteral("1100")},
    Exemplo{"InvBits", {QString()}, QString()},
    Exemplo{"InvBits", {QString(32767, u'1')}, QString(32767, u'1')},

    Exemplo{"ConvertDecToBaseN", {0.0, 2}, QStringLiteral("0"), {0.0, 2}},
    Exemplo{"ConvertDecToBaseN", {255.0, 16}, QStringLiteral("FF"), {0.0, 16}},
    Exemplo{"ConvertDecToBaseN", {-10.0, 2}, QStringLiteral("1010"), {0.0, 2}},
    Exemplo{"ConvertDecToBaseN", {35.0, 36}, QStringLiteral("Z"), {0.0, 36}},
    Exemplo{"ConvertDecToBaseN", {8.0, 2}, QStringLiteral("1000"), {0.0, 2}},
    Exemplo{"ConvertDecToBaseN", {4294967295.0, 16}, QStringLiteral("FFFFFFFF"), {0.0, 16}},
    // A base out of range leaves the value as it was.
    Exemplo{"ConvertDecToBaseN", {-8.0, 1}, QString(), {-8.0, 1}},
    Exemplo{"ConvertDecToBaseN", {8.0, 37}, QString(), {8.0, 37}},
    // Values that break the conversion give the empty text instead of an error.
    Exemplo{"ConvertDecToBaseN", {std::numeric_limits<double>::infinity(), 2}, QString()},
    Exemplo{"ConvertDecToBaseN", {std::nan(""), 10}, QString()},

    Exemplo{"LPad", {QStringLiteral(" 7 "), 3, QStringLiteral("0")}, QStringLiteral("007")},
    Exemplo{"LPad", {12345, 3, QStringLiteral(" ")}, QStringLiteral("345")},
    Exemplo{"LPad", {QStringLiteral("ab"), 4, QStringLiteral("xyz")}, QStringLiteral("xxab")},
    Exemplo{"LPad", {QStringLiteral("abc"), 0, QStringLiteral("0")}, QString()},
    Exemplo{"LPad", {QStringLiteral("\t7"), 3, QStringLiteral("0")}, QStringLiteral("0\t7")}, // blanks only are trimmed
    Exemplo{"LPad", {2.5, 5, QStringLiteral("0")}, QStringLiteral("002.5")},

    Exemplo{"SecToTime", {0}, QStringLiteral("00:00:00"), {0}},
    Exemplo{"SecToTime", {59}, QStringLiteral("00:00:59")},
    Exemplo{"SecToTime", {3600}, QStringLiteral("01:00:00")},
    Exemplo{"SecToTime", {3725}, QStringLiteral("01:02:05"), {3725}},
    Exemplo{"SecToTime", {86399}, QStringLiteral("23:59:59"), {86399}},
    Exemplo{"SecToTime", {86400}, QStringLiteral("1d 00:00:00"), {0}},
    Exemplo{"SecToTime", {90061}, QStringLiteral("1d 01:01:01"), {3661}},
    Exemplo{"SecToTime", {2 * 86400 + 5}, QStringLiteral("2d 00:00:05"), {5}},
    Exemplo{"SecToTime", {864000}, QStringLiteral("10d 00:00:00"), {0}},
    Exemplo{"SecToTime", {-5}, QStringLiteral("-01:59:55"), {-5}},
    Exemplo{"SecToTime", {-3600}, QStringLiteral("-01:00:00")},
    Exemplo{"SecToTime", {-90000}, QStringLiteral("-25:00:00"), {-90000}},

    Exemplo{"DifSecToTime", {dia(1, 2, 2024), QStringLiteral("23:00"), dia(2, 2, 2024), QStringLiteral("01:30:15")},
            QStringLiteral("02:30:15")},
    Exemplo{"DifSecToTime", {dia(1, 2, 2024), QStringLiteral("08:00:00"), dia(3, 2, 2024), QStringLiteral("09:00:00")},
            QStringLiteral("2d 01:00:00")},
    Exemplo{"DifSecToTime", {dia(1, 2, 2024), QStringLiteral("00:00:05"), dia(1, 2, 2024), QStringLiteral("00:00:00")},
            QStringLiteral("-01:59:55")},
    // Dates as the day-first text of the report.
    Exemplo{"DifSecToTime", {QStringLiteral("12/01/2024"), QStringLiteral("10:00"), QStringLiteral("13/01/2024"), QStringLiteral("10:00")},
            QStringLiteral("1d 00:00:00")},

    Exemplo{"DiffDate", {QStringLiteral("01/02/2024 10:00:00"), QStringLiteral("01/02/2024 10:00:00")}, 0},
    Exemplo{"DiffDate", {QStringLiteral("31/12/2023 23:59:59"), QStringLiteral("01/01/2024")}, 1},
    Exemplo{"DiffDate", {QStringLiteral("01/01/2024"), QStringLiteral("31/12/2023 23:59:59")}, -1},
    // Day first: 1 February to 2 January is 30 days back.
    Exemplo{"DiffDate", {QStringLiteral("01/02/2024"), QStringLiteral("02/01/2024")}, -30 * 86400},
    Exemplo{"DiffDate", {QStringLiteral("08:00"), QStringLiteral("09:30")}, 5400},
    Exemplo{"DiffDate", {QStringLiteral("1/3/24 0:00"), QStringLiteral("29/2/24")}, -86400}));

struct ChamadaFalha
{
    const char* funcao;
    QVariantList argumentos;
    int erro;
};

void PrintTo(const ChamadaFalha& e, std::ostream* os)
{
    *os << e.funcao << "(";
    for (const auto& a : e.argumentos)
        *os << a.toString().left(20).toStdString() << ",";
    *os << ") error " << e.erro;
}

class crUFLErros : public ::testing::TestWithParam<ChamadaFalha>
{
};

TEST_P(crUFLErros, FalhaComONumeroDoErro)
{
    const ChamadaFalha& e = GetParam();
    const Chamada c = chama(e.funcao, e.argumentos);
    EXPECT_EQ(c.erro, e.erro);
    EXPECT_FALSE(c.textoErro.isEmpty());
}

const QVariant nulo = QVariant(QMetaType::fromType<QString>()); // a null field value

INSTANTIATE_TEST_SUITE_P(Todos, crUFLErros, ::testing::Values(
    ChamadaFalha{"IsBit", {5, 0}, 5},
    ChamadaFalha{"IsBit", {5, -1}, 5},
    ChamadaFalha{"HextoNumber", {QString()}, 13},
    ChamadaFalha{"HextoNumber", {QStringLiteral("12G")}, 13},
    ChamadaFalha{"HextoNumber", {QStringLiteral("&HFF")}, 13},
    ChamadaFalha{"HextoNumber", {QStringLiteral("-1")}, 13},
    ChamadaFalha{"HextoNumber", {QStringLiteral("100000000")}, 6},
    ChamadaFalha{"InvBits", {QString(32768, u'1')}, 6},
    ChamadaFalha{"LPad", {QStringLiteral("a"), 3, QString()}, 5},
    ChamadaFalha{"LPad", {QStringLiteral("a"), -1, QStringLiteral("0")}, 5},
    ChamadaFalha{"LPad", {nulo, 3, QStringLiteral("0")}, 94},
    // A date carrying a time of its own, or a time that is no time.
    ChamadaFalha{"DifSecToTime", {dia(1, 2, 2024, QTime(8, 0)), QStringLiteral("10:00"), dia(1, 2, 2024), QStringLiteral("10:00")}, 13},
    ChamadaFalha{"DifSecToTime", {dia(1, 2, 2024), QStringLiteral("25:00"), dia(1, 2, 2024), QStringLiteral("10:00")}, 13},
    ChamadaFalha{"DifSecToTime", {dia(1, 2, 2024), QStringLiteral("dez"), dia(1, 2, 2024), QStringLiteral("10:00")}, 13},
    ChamadaFalha{"DiffDate", {QStringLiteral("amanhã"), QStringLiteral("01/01/2024")}, 13},
    ChamadaFalha{"DiffDate", {QStringLiteral("31/02/2024"), QStringLiteral("01/01/2024")}, 13},
    ChamadaFalha{"DiffDate", {QStringLiteral("01/01/1900"), QStringLiteral("01/01/2000")}, 6},
    // Values the argument kinds cannot take.
    ChamadaFalha{"TagBits", {QStringLiteral("cinco")}, 13},
    ChamadaFalha{"TagBits", {nulo}, 94},
    ChamadaFalha{"SecToTime", {5e9}, 6}));

// NumberToHex writes every Long as a 32-bit pattern, and HextoNumber reads up to eight
// digits back as that pattern. Decided on purpose: a short text is never sign-extended
// from 16 bits, so "8000" is 32768 and "FFFF" is 65535, and only "FFFFFFFF" is -1.
TEST(crUFLHexa, IdaEVoltaPreservaOValorEOSinal)
{
    const struct {
        int32_t numero;
        const char* hexa;
    } casos[] = {
        {0, "0"},
        {1, "1"},
        {0x7FFF, "7FFF"},
        {0x8000, "8000"},
        {0xFFFF, "FFFF"},
        {-1, "FFFFFFFF"},
        {std::numeric_limits<int32_t>::max(), "7FFFFFFF"},
        {std::numeric_limits<int32_t>::min(), "80000000"},
    };
    for (const auto& caso : casos) {
        const Chamada ida = chama("NumberToHex", {caso.numero});
        EXPECT_EQ(ida.resultado.toString(), QString::fromLatin1(caso.hexa));
        const Chamada volta = chama("HextoNumber", {ida.resultado});
        ASSERT_EQ(volta.erro, 0) << caso.hexa;
        EXPECT_EQ(volta.resultado, QVariant(caso.numero)) << caso.hexa;
    }
}

// Every argument goes back to the layout in the type of its kind, whatever it came in as
// (a text where a Long is asked comes back a number), and a Variant as it came.
TEST(crUFLDevolucao, CadaArgumentoVoltaNoTipoDaSuaLetra)
{
    const struct {
        const char* funcao;
        QVariantList argumentos;
    } casos[] = {
        {"CQuadro", {QStringLiteral("true")}},
        {"IsBit", {QStringLiteral("5"), 1.0}},
        {"NumberToHex", {QStringLiteral("10")}},
        {"HextoNumber", {255}},
        {"TagBits", {true}},
        {"InvBits", {101}},
        {"ConvertDecToBaseN", {QStringLiteral("255"), QStringLiteral("16")}},
        {"LPad", {7, QStringLiteral("3"), 0}},
        {"SecToTime", {QStringLiteral("90061")}},
        {"DifSecToTime", {QStringLiteral("01/02/2024"), QStringLiteral("10:00"), dia(2, 2, 2024), QStringLiteral("11:00")}},
        {"DiffDate", {QStringLiteral("01/01/2024"), QStringLiteral("02/01/2024")}},
    };
    const auto tipoDaLetra = [](char letra, const QVariant& entrada) {
        switch (letra) {
        case CRUFL_BOOLEANO: return QMetaType::fromType<bool>();
        case CRUFL_LONG: return QMetaType::fromType<int>();
        case CRUFL_DOUBLE: return QMetaType::fromType<double>();
        case CRUFL_DATA: return QMetaType::fromType<QDateTime>();
        case CRUFL_TEXTO: return QMetaType::fromType<QString>();
        default: return entrada.metaType();
        }
    };
    for (const auto& caso : casos) {
        const crUFLFuncao* f = Biblioteca::instancia().funcao(caso.funcao);
        ASSERT_NE(f, nullptr) << caso.funcao;
        const Chamada c = chama(caso.funcao, caso.argumentos);
        ASSERT_EQ(c.erro, 0) << caso.funcao << " " << c.textoErro.toStdString();
        ASSERT_EQ(c.argumentos.size(), caso.argumentos.size());
        for (qsizetype i = 0; i < c.argumentos.size(); ++i) {
            EXPECT_EQ(c.argumentos[i].metaType(), tipoDaLetra(f->argumentos[i], caso.argumentos[i]))
                << caso.funcao << " argument " << i << " came back as " << c.argumentos[i].typeName();
        }
    }
}

TEST(crUFLCarga, ListaAsFuncoesPeloNomeEChamaPelaEntrada)
{
    QLibrary lib(QStringLiteral(CRUFLDORVIN_ARQUIVO));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    EXPECT_TRUE(lib.fileName().endsWith(QStringLiteral("libcrUFLDorvin.so")));
    auto entrada = reinterpret_cast<crUFLFuncoesProc>(lib.resolve(CRUFL_ENTRADA));
    ASSERT_NE(entrada, nullptr);
    const crUFLBiblioteca* tabela = entrada();
    ASSERT_NE(tabela, nullptr);
    EXPECT_EQ(tabela->versao, 1);
    EXPECT_STREQ(tabela->nome, "crUFLDorvin");

    QMap<QString, QPair<QString, char>> lista;
    for (int i = 0; i < tabela->quantidade; ++i)
        lista.insert(QString::fromLatin1(tabela->funcoes[i].nome),
                     {QString::fromLatin1(tabela->funcoes[i].argumentos), tabela->funcoes[i].resultado});
    const QMap<QString, QPair<QString, char>> esperada = {
        {"CQuadro", {"B", 'S'}}, {"IsBit", {"LL", 'L'}}, {"NumberToHex", {"L", 'S'}},
        {"HextoNumber", {"S", 'L'}}, {"TagBits", {"L", 'S'}}, {"InvBits", {"S", 'S'}},
        {"ConvertDecToBaseN", {"DL", 'S'}}, {"LPad", {"VLS", 'S'}}, {"SecToTime", {"L", 'S'}},
        {"DifSecToTime", {"TSTS", 'S'}}, {"DiffDate", {"SS", 'L'}},
    };
    EXPECT_EQ(lista, esperada);

    // A new instance asks for bare names; the flag is the instance's own.
    void* a = tabela->criaInstancia();
    void* b = tabela->criaInstancia();
    EXPECT_FALSE(tabela->leUFPrefixFunctions(a));
    tabela->defineUFPrefixFunctions(a, true);
    EXPECT_TRUE(tabela->leUFPrefixFunctions(a));
    EXPECT_FALSE(tabela->leUFPrefixFunctions(b));

    // One call by name, with the by-reference write-back reaching the caller.
    const crUFLFuncao* segundos = nullptr;
    for (int i = 0; i < tabela->quantidade; ++i) {
        if (qstrcmp(tabela->funcoes[i].nome, "SecToTime") == 0)
            segundos = &tabela->funcoes[i];
    }
    ASSERT_NE(segundos, nullptr);
    QVariant argumento = 90061;
    QVariant resultado;
    QString erro;
    EXPECT_EQ(segundos->chama(b, &argumento, &resultado, &erro), 0);
    EXPECT_EQ(resultado, QVariant(QStringLiteral("1d 01:01:01")));
    EXPECT_EQ(argumento, QVariant(3661));

    tabela->liberaInstancia(a);
    tabela->liberaInstancia(b);
}

} // namespace
