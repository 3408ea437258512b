// Calculator sequences, month pages of the calendar and pop-up placement.
#include "Calculadora.h"
#include "Calendario.h"
#include "RegionalFixo.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using B = Calculadora;

// Keys: digits, '.' decimal, '+', '-', '*', '/', '=', '%', 'C', 'n' sign, 'r' root,
// 'M' M+, 'm' M-, 'R' MR, 'c' MC.
void Digita(Calculadora& c, const char* teclas)
{
    // Each character is one button press on the same calculator, so a second call continues from
    // the state the first one left.
    for (const char* k = teclas; *k; ++k) {
        switch (*k) {
        case '.': c.Pressiona(B::Decimal); break;
        case '+': c.Pressiona(B::Soma); break;
        case '-': c.Pressiona(B::Subtrai); break;
        case '*': c.Pressiona(B::Multiplica); break;
        case '/': c.Pressiona(B::Divide); break;
        case '=': c.Pressiona(B::Igual); break;
        case '%': c.Pressiona(B::Porcento); break;
        case 'C': c.Pressiona(B::Limpa); break;
        case 'n': c.Pressiona(B::Sinal); break;
        case 'r': c.Pressiona(B::Raiz); break;
        case 'M': c.Pressiona(B::MMais); break;
        case 'm': c.Pressiona(B::MMenos); break;
        case 'R': c.Pressiona(B::MR); break;
        case 'c': c.Pressiona(B::MC); break;
        // Any character not listed above is taken as a digit, by its distance from '0'. That needs
        // the ten digit buttons to be numbered consecutively from Digito0, and rows to hold no
        // other characters.
        default: c.Pressiona(B::Digito0 + (*k - '0'));
        }
    }
}

struct CasoCalc {
    // The starting value as text in the regional form, with the decimal comma set by the test.
    const char* inicial;
    // The format always writes its decimals with a point; "####0.00" still displays "12,50" under
    // the decimal comma.
    const char* formato;
    const char* teclas;
    const char* display;
};

class FennickCalculadoraTabela : public ::testing::TestWithParam<CasoCalc> {};

TEST_P(FennickCalculadoraTabela, Sequencia)
{
    RegionalFixo r(true, QStringLiteral(","));
    const CasoCalc& c = GetParam();
    Calculadora calc;
    // Inicia comes before the keys because it sets both the value the first operator works on and
    // the format that limits the digits.
    calc.Inicia(QString::fromUtf8(c.inicial), QString::fromUtf8(c.formato));
    Digita(calc, c.teclas);
    EXPECT_EQ(calc.display(), QString::fromUtf8(c.display)) << c.teclas;
}

// Operations run from left to right without precedence: 2+3*4 is 5*4, so 20. A percentage after +
// or - is taken of the first number, 200+10% being 200+20, while after * or / it is a plain
// fraction, 200/0,1 being 2000. One C clears the entry and keeps "200+"; a second drops that as
// well. A sixth integer digit is ignored, and a third decimal replaces the second, so 1.239 shows
// "1,29". After a division by zero the next digit starts a new number.
INSTANTIATE_TEST_SUITE_P(Sequencias, FennickCalculadoraTabela, ::testing::Values(
    CasoCalc{"0", "####0.00", "12.5", "12,50"},
    CasoCalc{"0", "####0.00", "123456", "12345,00"},
    CasoCalc{"0", "####0.00", "200+10%", "220,00"},
    CasoCalc{"0", "####0.00", "200-10%", "180,00"},
    CasoCalc{"0", "####0.00", "200*10%", "20,00"},
    CasoCalc{"0", "####0.00", "200/10%", "2000,00"},
    CasoCalc{"0", "####0.00", "2+3*4=", "20,00"},
    CasoCalc{"0", "####0.00", "7-9=", "-2,00"},
    CasoCalc{"0", "####0.00", "200+C5=", "205,00"},
    CasoCalc{"0", "####0.00", "200+CC5=", "5,00"},
    CasoCalc{"0", "####0.00", "9r", "3,00"},
    CasoCalc{"0", "####0.00", "5n", "-5,00"},
    CasoCalc{"99999,99", "####0.00", "+1=", "Mask Error"},
    CasoCalc{"0", "####0.00", "5/0=", "E"},
    CasoCalc{"0", "####0.00", "5/0%", "E"},
    CasoCalc{"0", "####0.00", "5/0=3", "3,00"},
    CasoCalc{"1234,5", "####0.00", "", "1234,50"},
    CasoCalc{"0", "#####", "", ""},
    CasoCalc{"0", "#####", "42", "42"},
    CasoCalc{"0", "####0.00", "1.239", "1,29"}));

TEST(FennickCalculadora, MemoriaNegativaContinuaIndicada)
{
    RegionalFixo r(true, QStringLiteral(","));
    Calculadora c;
    c.Inicia(QStringLiteral("0"), QStringLiteral("####0.00"));
    // M- on an empty memory leaves -5. The indicator must show for any stored value other than
    // zero, not just for positive ones.
    Digita(c, "5m");
    EXPECT_EQ(c.indicadorMemoria(), QStringLiteral("M"));
    EXPECT_TRUE(c.memoriaHabilitada());
    Digita(c, "3R"); // the memory recalled: -5
    EXPECT_EQ(c.display(), QStringLiteral("-5,00"));
    Digita(c, "c");
    EXPECT_EQ(c.indicadorMemoria(), QString());
    EXPECT_FALSE(c.memoriaHabilitada());
}

TEST(FennickCalculadora, TeclasDoTecladoNumerico)
{
    // Codes 96 to 105 are the keypad digits 0 to 9; the two ends are checked here.
    EXPECT_EQ(Calculadora::BotaoDaTecla(96), B::Digito0);
    EXPECT_EQ(Calculadora::BotaoDaTecla(105), B::Digito0 + 9);
    EXPECT_EQ(Calculadora::BotaoDaTecla(107), B::Soma);
    EXPECT_EQ(Calculadora::BotaoDaTecla(187), B::Igual);
    EXPECT_EQ(Calculadora::BotaoDaTecla(67), B::Limpa);
    EXPECT_EQ(Calculadora::BotaoDaTecla(49), -1); // main-keyboard digits are not used
}

TEST(FennickCalendario, PaginasDoMes)
{
    // March 2025 starts on a Saturday and has 31 days: rows 2 to 7
    const MesCalendario sab(3, 2025);
    // The first argument is the row and the second the weekday, 0 being Sunday. An empty cell
    // gives 0. With the 1st in column 6, the 31st lies 36 cells after the start of row 2: five
    // full rows and one column, so row 7, column 1.
    EXPECT_EQ(sab.diaNaCelula(2, 6), 1);
    EXPECT_EQ(sab.diaNaCelula(2, 5), 0);
    EXPECT_EQ(sab.diaNaCelula(7, 1), 31);
    EXPECT_EQ(sab.ultimaLinha(), 7);
    // February 2015 starts on a Sunday with 28 days: rows 2 to 5 only
    const MesCalendario fev(2, 2015);
    EXPECT_EQ(fev.diaNaCelula(2, 0), 1);
    EXPECT_EQ(fev.diaNaCelula(5, 6), 28);
    EXPECT_EQ(fev.ultimaLinha(), 5);
    for (int linha : {6, 7})
        for (int col = 0; col < 7; ++col)
            EXPECT_EQ(fev.diaNaCelula(linha, col), 0);
    // Rows 0 and 1 lie above the days and give 0 in any month.
    EXPECT_EQ(fev.diaNaCelula(0, 3), 0);
    EXPECT_EQ(fev.diaNaCelula(1, 3), 0);
    // leap February: the last day shown is the 29th
    const MesCalendario bissexto(2, 2024);
    int maior = 0;
    // Scanning all the day rows for the highest number finds the last day without relying on the
    // weekday the month starts on.
    for (int linha = 2; linha <= 7; ++linha)
        for (int col = 0; col < 7; ++col)
            maior = std::max(maior, bissexto.diaNaCelula(linha, col));
    EXPECT_EQ(maior, 29);
}

TEST(FennickCalendario, TrocaDeAno)
{
    // The page is const: anterior() and seguinte() return another page, and the year changes along
    // with the month at either end.
    const MesCalendario jan(1, 2024);
    EXPECT_EQ(jan.anterior().mes(), 12);
    EXPECT_EQ(jan.anterior().ano(), 2023);
    const MesCalendario dez(12, 2024);
    EXPECT_EQ(dez.seguinte().mes(), 1);
    EXPECT_EQ(dez.seguinte().ano(), 2025);
}

TEST(FennickGeometria, PopupsPertoDasBordas)
{
    const QRect tela(0, 0, 1024, 768);
    const QSize cal(115, 103);
    struct Caso { QRect controle; QPoint esperado; };
    // The right edge of the first control is 500+200 = 700, so x is 700-115-1 = 584, and y is one
    // pixel below it, 100+20+1 = 121. The third would start at 10+50-115-1 = -56 and is held at 0.
    const Caso direita[] = {
        {QRect(500, 100, 200, 20), QPoint(700 - 115 - 1, 121)},   // under, right-aligned
        {QRect(500, 700, 200, 20), QPoint(700 - 115 - 1, 700 - 103 - 1)}, // above near the bottom
        {QRect(10, 100, 50, 20), QPoint(0, 121)},                  // never left of the screen
    };
    for (const Caso& c : direita)
        EXPECT_EQ(Geometria::PosicionaDireita(c.controle, cal, tela), c.esperado) << c.controle.y();
    // exactly fitting at the bottom stays below; one pixel more goes above
    EXPECT_EQ(Geometria::PosicionaDireita(QRect(500, 644, 200, 20), cal, tela).y(), 665);
    // At 644 the pop-up starts at 665 and ends at 665+103 = 768, just the screen height. At 645 it
    // would reach 769, so it moves above the control.
    EXPECT_EQ(Geometria::PosicionaDireita(QRect(500, 645, 200, 20), cal, tela).y(), 645 - 103 - 1);

    const QSize lista(200, 120);
    EXPECT_EQ(Geometria::PosicionaLista(QRect(30, 100, 150, 20), lista, tela), QPoint(30, 121));
    // Below, the list would run from 721 to 841, past the 768 of the screen, so it goes above
    // while keeping the control's left edge.
    EXPECT_EQ(Geometria::PosicionaLista(QRect(30, 700, 150, 20), lista, tela), QPoint(30, 700 - 120 - 1));
    EXPECT_EQ(Geometria::PosicionaLista(QRect(-40, 100, 150, 20), lista, tela).x(), -40); // left edge not limited
}

} // namespace
