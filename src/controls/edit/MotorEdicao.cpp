/*
 * Turns one key code into a new text, caret and selection for a masked box, or into a request the
 * caller must carry out. Executa sorts the code first: focus moves, copy and cut, paste, keys left
 * to a memo, and finally an edit. Edits and masked pastes go through Aplica one character at a
 * time. Aplica takes the literals out of the text, changes it, puts them back and regroups
 * numbers, then writes the box. The caller keeps the box and the compiled mask between calls, and
 * both may be modified.
 */
#include "MotorEdicao.h"

#include "ModFennick.h"

using modFennick::regional;

namespace MotorEdicao {

namespace {

bool temLiteral(const QString& modelo)
{
    for (QChar c : modelo)
        if (Mascara::literais().contains(c))
            return true;
    return false;
}

QChar placeholder(const QString& modelo, int pos)
{
    // Positions count from 1; outside the template the answer is "X", so a box without a mask
    // still has a placeholder to test.
    return pos >= 1 && pos <= modelo.size() ? modelo[pos - 1] : QChar('X');
}

// Applies one code (a character, Backspace 8 or Delete -7). Returns false when a control
// character ended the handling without touching the box.
bool Aplica(int codigo, CaixaTexto& cx, const MascaraCompilada& m, TipoDeCampo tipo, int maxLen, bool& bip)
{
    const bool num = Mascara::numerico(tipo);
    // One-based position of the next character, against the zero-based caret; it is converted back
    // at the end.
    int pos = cx.selStart + 1;
    QString texto = cx.texto;
    const bool selecao = cx.selLength > 0;
    if (selecao) {
        const int ini = std::clamp(cx.selStart, 0, int(texto.size()));
        const int fim = std::clamp(cx.selStart + cx.selLength, 0, int(texto.size()));
        // Selected characters are marked, not erased, so the text keeps its length and still lines
        // up with the template when Strip goes through it. The marks force that call even when the
        // mask has no literals.
        for (int i = ini; i < fim; ++i)
            texto[i] = QChar(0xFF);
    }
    QChar ph = placeholder(m.modelo, pos);
    if (temLiteral(m.modelo) || texto.contains(QChar(0xFF)))
        texto = Mascara::Strip(texto, pos, m.modelo, tipo);
    // State before the edit but after stripping; its grouping separators are counted later to
    // correct the caret.
    const QString antes = texto;
    const QString dec = regional().sepDecimal;
    const QString grp = regional().sepGrupo;
    QChar c = codigo > 0 ? QChar(codigo) : QChar();

    if (codigo == 8) {
        // With a selection, Backspace and Delete remove nothing more here. Without one, caret 3
        // gives pos 4, so index 2 goes and pos becomes 3.
        if (!selecao && pos > 1 && pos - 2 < texto.size()) {
            texto.remove(pos - 2, 1);
            --pos;
        }
    } else if (codigo == Delete) {
        if (!selecao && pos - 1 < texto.size())
            texto.remove(pos - 1, 1);
    } else {
        bool recusado = false;
        if (num) {
            // One decimal separator at most, and none if the mask has no decimals; the sign is
            // taken once and only at the first position.
            if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && (texto.contains(dec) || m.digDecimais == 0))
                recusado = true;
            else if (c == QLatin1Char('-') && (texto.contains(QLatin1Char('-')) || pos > 1))
                recusado = true;
            if (recusado)
                bip = true;
        }
        if (!recusado) {
            // Leaves before the box is written, so text and selection stay as they were; a paste
            // stops at such a character.
            if (codigo < 32 || codigo == 127)
                return false;
            if (pos <= maxLen) {
                // The caret stands on a literal: it is put in and stepped over, and the typed
                // character is tested against the next placeholder.
                if (Mascara::literais().contains(ph) && !num) {
                    texto.insert(pos - 1, ph);
                    ++pos;
                    ph = placeholder(m.modelo, pos);
                }
                const QChar aceito = Mascara::Aceita(ph, c, m, tipo);
                if (!aceito.isNull()) {
                    QString novo = texto;
                    // The position is capped because inserting past the end would make QString pad
                    // the gap with blanks.
                    novo.insert(std::min<int>(pos - 1, novo.size()), aceito);
                    // a digit that would make the number larger than the mask shows is refused
                    if (num && m.digInteiros > 0 && aceito.isDigit()) {
                        QString inteiro = novo;
                        inteiro.remove(grp);
                        // With three integer digits allowed, "4" typed after "123" would make
                        // four: texto keeps "123" and the box beeps.
                        if (Mascara::DigitosInteiros(inteiro) > m.digInteiros) {
                            bip = true;
                            goto reescreve;
                        }
                    }
                    texto = novo;
                    ++pos;
                }
            }
        }
    }
reescreve:
    if (temLiteral(m.modelo))
        texto = Mascara::Insert(texto, pos - 1, m.modelo).left(maxLen);
    if (num) {
        const int psep = texto.indexOf(dec);
        QString inteiro = psep < 0 ? texto : texto.left(psep);
        QString resto = psep < 0 ? QString() : texto.mid(psep);
        if (m.agrupa) {
            inteiro.remove(grp);
            const bool negativo = inteiro.trimmed().startsWith(QLatin1Char('-'));
            QString digitos;
            QString outros;
            for (QChar ch : inteiro) {
                if (ch.isDigit())
                    digitos += ch;
                else if (ch != QLatin1Char('-') && ch != QLatin1Char(' '))
                    outros += ch;
            }
            // Grouping is rebuilt only when the integer part holds nothing but digits, blanks and
            // a sign.
            if (outros.isEmpty()) {
                while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0')))
                    digitos.remove(0, 1);
                QString g;
                for (int i = 0; i < digitos.size(); ++i) {
                    // A separator goes before each digit that has a multiple of three digits left,
                    // itself included: "12345" gives "12.345".
                    if (i > 0 && (digitos.size() - i) % 3 == 0)
                        g += grp;
                    g += digitos[i];
                }
                inteiro = (negativo ? QStringLiteral("-") : QString()) + g;
            }
            const int antesSep = antes.left(antes.indexOf(dec) < 0 ? antes.size() : antes.indexOf(dec)).count(grp);
            // The caret shifts by the separators gained or lost: typing "4" after "123" gives pos
            // 5, and "1.234" has one separator more, so pos is 6 and the caret ends after the "4".
            pos += inteiro.count(grp) - antesSep;
        }
        resto.remove(grp);
        // Extra decimals are cut, not rounded: with two decimals ",345" becomes ",34".
        if (!resto.isEmpty())
            resto = resto.left(dec.size() + m.digDecimais);
        texto = inteiro + resto;
    }
    cx.texto = texto;
    cx.selStart = std::clamp(pos - 1, 0, int(texto.size()));
    cx.selLength = 0;
    return true;
}

} // namespace

ResultadoMotor Executa(int codigo, int tecla, CaixaTexto& cx, MascaraCompilada& m, TipoDeCampo tipo, const ContextoMotor& ctx)
{
    ResultadoMotor r;
    const int maxLen = ctx.maxLength > 0 ? ctx.maxLength : 32000;
    // The template needs one placeholder per position, so a letters-only mask is stretched to the
    // full length; the caller's mask keeps the change.
    if (m.soLetras)
        m.modelo = QString(maxLen, QLatin1Char('A'));

    // Handled before the editing checks, so focus can leave a disabled or navigation-only box.
    if (codigo == 13 || codigo == Abaixo || codigo == Acima) {
        if (ctx.memo) {
            r.tecla = tecla;
            return r;
        }
        r.mover = codigo == Acima ? ResultadoMotor::Anterior : ResultadoMotor::Proximo;
        return r;
    }
    if (codigo == 3 || codigo == 24) {
        r.copiar = true;
        r.copiado = cx.texto.mid(cx.selStart, cx.selLength);
        if (codigo == 3)
            return r;
        // Cut goes on as Delete. When editing is not allowed the text is still copied, but nothing
        // is removed.
        codigo = Delete;
    }
    const bool podeEditar = !ctx.somenteNavegacao && !ctx.desabilitado;
    if (codigo == 22) {
        if (!podeEditar)
            return r;
        QString colar = ctx.areaTransferencia;
        if (!m.modelo.isEmpty() && !ctx.memo) {
            // Without this the grouping point of "1.234,5" would be taken for a typed decimal
            // separator; "1234,5" goes in instead.
            if (Mascara::numerico(tipo))
                colar.remove(regional().sepGrupo);
            // Each character passes the mask as if typed; the first one applied also replaces the
            // selection.
            for (QChar c : colar) {
                bool bip = false;
                if (!Aplica(c.unicode(), cx, m, tipo, maxLen, bip))
                    break;
                r.bip = r.bip || bip;
            }
        } else {
            if (m.maiusculas) colar = colar.toUpper();
            else if (m.minusculas) colar = colar.toLower();
            const int ini = std::clamp(cx.selStart, 0, int(cx.texto.size()));
            const int fim = std::clamp(cx.selStart + cx.selLength, ini, int(cx.texto.size()));
            cx.texto = cx.texto.left(ini) + colar + cx.texto.mid(fim);
            cx.selStart = ini + colar.size();
            cx.selLength = 0;
        }
        return r;
    }
    if (ctx.memo) {
        r.tecla = tecla;
        return r;
    }
    if (podeEditar) {
        bool bip = false;
        Aplica(codigo, cx, m, tipo, maxLen, bip);
        r.bip = bip;
    }
    return r;
}

} // namespace MotorEdicao
