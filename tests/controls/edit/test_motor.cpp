// The edit engine on text, caret and selection, key by key.
#include "MotorEdicao.h"
#include "RegionalFixo.h"

#include <gtest/gtest.h>

using T = TipoDeCampo;

namespace {

// Keys: characters as typed; '<' Backspace, '>' Delete, '^' Ctrl+V (pastes colar).
struct CasoTeclas {
    // Input of a row: the mask is compiled together with tipo, and the box starts from
    // textoInicial, caret and sel before the first key.
    const char* mask;
    T tipo;
    const char* textoInicial;
    // Start and length of the selection: 3 and 2 on "12/34" select "34", and a length of 0 is a
    // bare caret.
    int caret, sel;
    const char* teclas;
    const char* esperado;
    int caretFinal;
    // True when at least one key of the sequence beeped, not just the last one.
    bool bip;
    // The default lets rows without a paste leave this field out; it must stay last for that to
    // work.
    const char* colar = "";
};

class FennickMotorTabela : public ::testing::TestWithParam<CasoTeclas> {};

// One CaixaTexto goes through all the keys, so each call starts from the text and caret the
// previous one left. Only the final state is compared, together with the beeps collected on the
// way.
TEST_P(FennickMotorTabela, Sequencia)
{
    RegionalFixo r(true, QStringLiteral(","));
    const CasoTeclas& c = GetParam();
    MascaraCompilada m = Mascara::Compila(QString::fromUtf8(c.mask), c.tipo);
    CaixaTexto cx{QString::fromUtf8(c.textoInicial), c.caret, c.sel};
    ContextoMotor ctx;
    // Compila gives -1 when the mask sets no limit, as with "@!"; the engine is then given 0
    // instead of a negative length.
    ctx.maxLength = m.maxLength > 0 ? m.maxLength : 0;
    ctx.areaTransferencia = QString::fromUtf8(c.colar);
    bool bip = false;
    for (const char* k = c.teclas; *k; ++k) {
        int codigo = *k;
        // Backspace and Ctrl+V travel as control codes 8 and 22. Because of this mapping a row
        // cannot type "<", ">" or "^" as text.
        if (*k == '<') codigo = 8;
        else if (*k == '>') codigo = MotorEdicao::Delete;
        else if (*k == '^') codigo = 22;
        // Executa has to stay on the left of ||. With bip first, the short circuit would skip
        // every key after the first beep.
        bip = MotorEdicao::Executa(codigo, codigo, cx, m, c.tipo, ctx).bip || bip;
    }
    EXPECT_EQ(cx.texto, QString::fromUtf8(c.esperado)) << c.mask << " keys " << c.teclas;
    EXPECT_EQ(cx.selStart, c.caretFinal) << c.mask << " keys " << c.teclas;
    EXPECT_EQ(bip, c.bip) << c.mask << " keys " << c.teclas;
}

// Typing 3 after "12" brings the slash along, giving "12/3". Backspace right after the slash of
// "12/34" changes no text, because the mask puts the slash back, and only the caret moves to 2;
// Delete in front of it takes the 3 instead and leaves "12/4". Grouping is redone after each edit:
// "1.234" less its last digit is "123", with the caret at 3. A typed point becomes the decimal
// comma. Pasting "12\n34" keeps only what precedes the line break.
INSTANTIATE_TEST_SUITE_P(Teclas, FennickMotorTabela, ::testing::Values(
    // literals come in as digits are typed, and go with Backspace
    CasoTeclas{"99/99", T::Character, "", 0, 0, "123", "12/3", 4, false},
    CasoTeclas{"99/99", T::Character, "", 0, 0, "123<", "12/", 3, false},
    CasoTeclas{"99/99", T::Character, "", 0, 0, "123<<", "12", 2, false},
    CasoTeclas{"99/99", T::Character, "12/34", 3, 0, "<", "12/34", 2, false},
    CasoTeclas{"99/99", T::Character, "12/34", 2, 0, ">", "12/4", 2, false},
    CasoTeclas{"99/99", T::Character, "12/34", 3, 2, "5", "12/5", 4, false},
    CasoTeclas{"99/99", T::Character, "12/34", 3, 2, "<", "12/", 3, false},
    CasoTeclas{"99/99", T::Character, "", 0, 0, "1a2", "12", 2, false},
    CasoTeclas{"99/99", T::Character, "12/34", 5, 0, "5", "12/34", 5, false},
    CasoTeclas{"99/99/9999", T::Date, "", 0, 0, "05032024", "05/03/2024", 10, false},
    // numbers: separators, sign and grouping
    CasoTeclas{"999,99", T::Numeric, "", 0, 0, "1.5", "1,5", 3, false},
    CasoTeclas{"999,99", T::Numeric, "", 0, 0, "1.5,", "1,5", 3, true},
    CasoTeclas{"999,99", T::Numeric, "", 0, 0, "1-", "1", 1, true},
    CasoTeclas{"999,99", T::Numeric, "", 0, 0, "-1", "-1", 2, false},
    CasoTeclas{"999,99", T::Numeric, "", 0, 0, "1,234", "1,23", 4, false},
    CasoTeclas{"9999", T::Numeric, "", 0, 0, "1,", "1", 1, true},
    CasoTeclas{"9.999", T::Numeric, "", 0, 0, "1234", "1.234", 5, false},
    CasoTeclas{"9.999.999,99", T::Numeric, "", 0, 0, "1234567,8", "1.234.567,8", 11, false},
    CasoTeclas{"9.999", T::Numeric, "1.234", 5, 0, "<", "123", 3, false},
    // a digit beyond the mask's integer places is refused, not cut elsewhere
    CasoTeclas{"9.999", T::Numeric, "", 0, 0, "12345", "1.234", 5, false},
    CasoTeclas{"999,99", T::Numeric, "", 0, 0, "1234", "123", 3, true},
    CasoTeclas{"9.999", T::Numeric, "1.234", 0, 0, "5", "1.234", 0, true},
    // case commands
    CasoTeclas{"@!", T::Character, "", 0, 0, "ab1", "AB1", 3, false},
    CasoTeclas{"@a", T::Character, "", 0, 0, "AB", "ab", 2, false},
    CasoTeclas{"@A", T::Character, "", 0, 0, "a1b c", "ab c", 4, false},
    CasoTeclas{"AAA", T::Character, "", 0, 0, "a1b", "ab", 2, false},
    CasoTeclas{"!!", T::Character, "", 0, 0, "ab", "AB", 2, false},
    // paste goes through the mask character by character
    CasoTeclas{"9.999,99", T::Numeric, "", 0, 0, "^", "1.234,56", 8, false, "1.234,56"},
    CasoTeclas{"99/99/9999", T::Date, "", 0, 0, "^", "05/03/2024", 10, false, "05/03/2024"},
    CasoTeclas{"@!", T::Character, "xy", 1, 0, "^", "xABy", 3, false, "ab"},
    CasoTeclas{"99999", T::Character, "", 0, 0, "^", "12", 2, false, "12\n34"}));

TEST(FennickMotor, EnterCimaBaixoMovemOFocoForaDoMemo)
{
    RegionalFixo r(true, QStringLiteral(","));
    // Left uncompiled, so the keys below run without any mask.
    MascaraCompilada m;
    CaixaTexto cx{QStringLiteral("abc"), 1, 0};
    ContextoMotor ctx;
    EXPECT_EQ(MotorEdicao::Executa(13, 13, cx, m, T::Character, ctx).mover, ResultadoMotor::Proximo);
    EXPECT_EQ(MotorEdicao::Executa(MotorEdicao::Abaixo, 40, cx, m, T::Character, ctx).mover, ResultadoMotor::Proximo);
    EXPECT_EQ(MotorEdicao::Executa(MotorEdicao::Acima, 38, cx, m, T::Character, ctx).mover, ResultadoMotor::Anterior);
    ctx.memo = true;
    // In a memo the arrows' and Enter's job of moving the focus ends: Enter moves nothing and
    // comes back in tecla.
    const ResultadoMotor r13 = MotorEdicao::Executa(13, 13, cx, m, T::Memo, ctx);
    EXPECT_EQ(r13.mover, ResultadoMotor::Nenhum);
    EXPECT_EQ(r13.tecla, 13);
    // An ordinary character is also handed back in tecla, and the engine leaves the text as it
    // was; the last check confirms that neither key was inserted.
    EXPECT_EQ(MotorEdicao::Executa('x', 'x', cx, m, T::Memo, ctx).tecla, int('x'));
    EXPECT_EQ(cx.texto, QStringLiteral("abc"));
}

TEST(FennickMotor, CopiaRecortaENavegacaoSemEdicao)
{
    RegionalFixo r(true, QStringLiteral(","));
    MascaraCompilada m;
    CaixaTexto cx{QStringLiteral("abcd"), 1, 2};
    ContextoMotor ctx;
    // Copy (code 3) reports the selected text in the result and leaves the box alone. It runs
    // before the cut, which removes the selection that both need.
    ResultadoMotor res = MotorEdicao::Executa(3, 3, cx, m, T::Character, ctx);
    EXPECT_TRUE(res.copiar);
    EXPECT_EQ(res.copiado, QStringLiteral("bc"));
    EXPECT_EQ(cx.texto, QStringLiteral("abcd"));
    // Cut (code 24) reports the same text and also takes it out of the box.
    res = MotorEdicao::Executa(24, 24, cx, m, T::Character, ctx);
    EXPECT_EQ(res.copiado, QStringLiteral("bc"));
    EXPECT_EQ(cx.texto, QStringLiteral("ad"));

    // The two passes set one flag at a time, so each must block editing without the help of the
    // other.
    for (bool nav : {true, false}) {
        ctx.somenteNavegacao = nav;
        ctx.desabilitado = !nav;
        CaixaTexto fixo{QStringLiteral("12"), 2, 0};
        // One key of each editing kind: a typed digit, Backspace, Delete and paste.
        for (int k : {int('3'), 8, MotorEdicao::Delete, 22})
            MotorEdicao::Executa(k, k, fixo, m, T::Character, ctx);
        EXPECT_EQ(fixo.texto, QStringLiteral("12"));
    }
}

} // namespace
