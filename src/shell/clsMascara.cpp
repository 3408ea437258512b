#include "clsMascara.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "Conversoes.h"
#include "Cp1252.h"
#include "Globais.h"
#include "Sistema.h"

namespace {
const QString kLiterais = QStringLiteral("-./\\()[]{}: ");
const QChar kMarcador(0x00FF);  // stands for selected text being replaced
const QChar kDecimalMascara(QLatin1Char(','));

QChar separador()
{
    return modGeral::vgSepDecimal.isEmpty() ? QChar(QLatin1Char(',')) : modGeral::vgSepDecimal.at(0);
}

bool numerico(int tipo) { return tipo >= 2 && tipo <= 7; }
bool literal(QChar c) { return kLiterais.contains(c); }

bool toda(const QString& m, QChar c)
{
    if (m.isEmpty()) return false;
    for (QChar x : m)
        if (x != c) return false;
    return true;
}

bool letra(QChar c)
{
    const int k = CodigoCp1252(c);
    return (k >= 65 && k <= 90) || (k >= 97 && k <= 122) || (k >= 193 && k <= 220) || (k >= 224 && k <= 252) ||
           k == 32;
}

bool digito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

void clsMascara::Inicializa(const QString& nomeArray)
{
    nome_ = nomeArray;
    caixas_ = {Dados{}};
    controle_ = -1;
    atual_ = nullptr;
}

void clsMascara::Mascara(int indice, const QString& mascara, int tipo)
{
    if (indice < 0) return;
    while (caixas_.size() <= indice) caixas_.append(Dados{});
    Dados& d = caixas_[indice];
    QString m = mascara;
    qsizetype i = 0;
    while (i < m.size() && m[i] == QLatin1Char(' ')) ++i;
    const QString codigo = m.mid(i, 2);
    if (codigo == QStringLiteral("@!") || codigo == QStringLiteral("@A")) {
        m = m.mid(i + 2);
        while (m.startsWith(QLatin1Char(' '))) m.remove(0, 1);
        d.maiusculas = codigo == QStringLiteral("@!");
        d.letras = !d.maiusculas;
    } else {
        d.maiusculas = d.letras = false;
    }
    d.decimais = 0;
    if (numerico(tipo) && m.contains(kDecimalMascara)) {
        d.decimais = int(m.size() - 1 - m.indexOf(kDecimalMascara));
        m = QString(m.size(), QLatin1Char('9'));
    }
    d.mascara = m;
    d.tipo = tipo;
}

clsMascara::Resultado clsMascara::AplicaTecla(int indice, Caixa& caixa, int k)
{
    Resultado r;
    if (indice < 0) return r;
    // a box of the array that was never given a mask takes its keys as an unmasked one,
    // whether its index lies between masked boxes or past the last of them
    Dados semMascara;
    Dados& d = valido(indice) ? caixas_[indice] : semMascara;
    const int L = caixa.maximo > 0 ? caixa.maximo : 32000;
    if (d.letras) d.mascara = QString(L, QLatin1Char('A'));
    const QString& mask = d.mascara;
    const auto em = [&](qsizetype p) { return p >= 1 && p <= mask.size() ? mask[p - 1] : QChar(QLatin1Char('x')); };
    const QChar sep = separador();

    if (k == 13 || k == 27) {
        r.tecla = k;
        return r;
    }
    if (k == kAbaixo || k == kAcima) {
        r.acao = k == kAbaixo ? Acao::Tab : Acao::TabReverso;
        return r;
    }
    if (k == '.' && sep != QLatin1Char('.') && d.decimais > 0 &&
        (toda(mask, QLatin1Char('#')) || toda(mask, QLatin1Char('9')))) {
        r.acao = Acao::ReenviaSeparador;
        return r;
    }

    qsizetype p = (caixa.selTamanho > 0 ? caixa.selInicio : caixa.cursor) + 1;
    QString t = caixa.texto;
    if (caixa.selTamanho > 0)
        for (qsizetype i = caixa.selInicio; i < caixa.selInicio + caixa.selTamanho && i < t.size(); ++i) t[i] = kMarcador;
    QChar m = em(p);
    const bool temLiteral = std::any_of(mask.begin(), mask.end(), literal);

    if (temLiteral || t.contains(kMarcador)) {
        QString resto;
        for (qsizetype j = p; j <= t.size(); ++j)
            if (!literal(em(j)) && t[j - 1] != kMarcador) resto += t[j - 1];
        t = t.left(p - 1) + resto;
    }

    if (k == 8) {
        if (p > 1) {
            t.remove(p - 2, 1);
            --p;
        }
    } else if (k == kApagar) {
        if (p <= t.size()) t.remove(p - 1, 1);
    } else if (numerico(d.tipo) && k == sep.unicode() && t.contains(sep)) {
        r.bip = true;
    } else if (p <= L && k > 0) {
        QChar c{char16_t(k)};
        if (literal(m)) {
            t.insert(p - 1, m);
            ++p;
            m = em(p);
        }
        bool aceita = false;
        if (m == QLatin1Char('9')) {
            aceita = digito(c) ||
                     (numerico(d.tipo) && (c == QLatin1Char('+') || c == QLatin1Char('-') || (c == sep && d.decimais > 0)));
        } else if (m == QLatin1Char('#')) {
            aceita = digito(c) || (!numerico(d.tipo) && c == QLatin1Char(' '));
        } else if (m == QLatin1Char('A') || m == QLatin1Char('N')) {
            aceita = letra(c) || (m == QLatin1Char('N') && digito(c));
            if (d.maiusculas) c = c.toUpper();
        } else if (m == QLatin1Char('!') || m == QLatin1Char('x')) {
            aceita = true;
            if (d.maiusculas || m == QLatin1Char('!')) c = c.toUpper();
        }
        if (aceita) {
            t.insert(p - 1, c);
            ++p;
        }
    }

    if (temLiteral) {
        QString saida = t.left(p - 1);
        qsizetype pos = p;
        for (qsizetype j = p - 1; j < t.size(); ++j) {
            while (literal(em(pos))) {
                saida += em(pos);
                ++pos;
            }
            saida += t[j];
            ++pos;
        }
        t = saida.left(L);
    }

    if (d.decimais > 0) {
        const qsizetype q = t.indexOf(sep);
        const qsizetype inteiros = mask.size() - d.decimais - 1;
        if (q < 0) {
            if (k != 8 && k != 0 && (toda(mask, QLatin1Char('#')) || toda(mask, QLatin1Char('9'))) && t.size() >= inteiros &&
                inteiros >= 0) {
                t = t.left(inteiros) + sep;
                ++p;
            }
        } else {
            t = t.left(q + 1 + d.decimais);
        }
    }

    caixa.texto = t;
    caixa.cursor = int(std::clamp<qsizetype>(p - 1, 0, t.size()));
    caixa.selInicio = caixa.cursor;
    caixa.selTamanho = 0;
    return r;
}

QString clsMascara::Ajusta(int indice, const QString& texto) const
{
    if (!valido(indice)) return texto;
    const Dados& d = caixas_[indice];
    if (d.mascara.isEmpty()) return texto;
    if (d.tipo == 10) {
        if (toda(d.mascara, QLatin1Char('9'))) return AlinhaDireita(texto, int(d.mascara.size()), QStringLiteral("0"));
        if (toda(d.mascara, QLatin1Char('#'))) return AlinhaDireita(texto, int(d.mascara.size()), QStringLiteral(" "));
        return texto;
    }
    if (Vazio(texto) && d.tipo >= 3 && d.tipo <= 7) return QStringLiteral("0");
    return texto;
}

int clsMascara::indiceDe(const QLineEdit* caixa) const
{
    if (!caixa) return -1;
    const QVariant v = caixa->property("Index");
    if (v.isValid()) return v.toInt();
    static const QRegularExpression fim(QStringLiteral("(\\d+)$"));
    const auto r = fim.match(caixa->objectName());
    return r.hasMatch() ? r.captured(1).toInt() : -1;
}

void clsMascara::AjustaMascara(QLineEdit* caixa)
{
    if (!caixa) return;
    const QString novo = Ajusta(indiceDe(caixa), caixa->text());
    if (novo != caixa->text()) caixa->setText(novo);
}

void clsMascara::setControle(QLineEdit* caixa)
{
    controle_ = indiceDe(caixa);
    atual_ = caixa;
    if (caixa) caixa->selectAll();
}

QLineEdit* clsMascara::caixaAtual(QWidget* janela) const
{
    if (atual_ && indiceDe(atual_) == controle_) return atual_;
    if (!janela) return nullptr;
    const auto caixas = janela->findChildren<QLineEdit*>();
    for (QLineEdit* c : caixas)
        if (indiceDe(c) == controle_ && (nome_.isEmpty() || c->objectName().startsWith(nome_))) return c;
    return nullptr;
}

int clsMascara::aplicaNaCaixa(QWidget* janela, int tecla)
{
    QLineEdit* caixa = caixaAtual(janela);
    if (!caixa) return tecla;
    Caixa c;
    c.texto = caixa->text();
    c.cursor = caixa->cursorPosition();
    c.selInicio = caixa->hasSelectedText() ? caixa->selectionStart() : c.cursor;
    c.selTamanho = caixa->hasSelectedText() ? int(caixa->selectedText().size()) : 0;
    // Qt's "no limit" is 32767; the original took 32000 for a box without one.
    c.maximo = caixa->maxLength() >= 32767 ? 0 : caixa->maxLength();
    const Resultado r = AplicaTecla(controle_, c, tecla);
    switch (r.acao) {
    case Acao::Tab: PressionaTecla(9); return 0;
    case Acao::TabReverso: PressionaTabReverso(); return 0;
    case Acao::ReenviaSeparador: return aplicaNaCaixa(janela, separador().unicode());
    case Acao::Nenhuma: break;
    }
    if (r.tecla == 13 || r.tecla == 27) return r.tecla;
    if (r.bip) QApplication::beep();
    caixa->setText(c.texto);
    caixa->setCursorPosition(c.cursor);
    return 0;
}

int clsMascara::AscTecla(QWidget* janela, int tecla) { return aplicaNaCaixa(janela, tecla); }

clsMascara::Efeito clsMascara::TrataEvento(QWidget* janela, QLineEdit* caixa, QEvent* e, bool tomaNaTecla)
{
    switch (e->type()) {
    case QEvent::FocusIn:
        setControle(caixa);
        return Efeito::Foco;
    case QEvent::FocusOut:
        AjustaMascara(caixa);
        return Efeito::Foco;
    case QEvent::KeyPress: {
        const auto* k = static_cast<const QKeyEvent*>(e);
        // Backspace too, so that a literal it takes away comes back.
        const bool apaga = k->key() == Qt::Key_Backspace && !(k->modifiers() & ~Qt::KeypadModifier);
        if (!apaga && (k->text().isEmpty() || k->text().at(0).unicode() < 32))
            return Efeito::Nenhum;
        // Taking the box selects its whole text: only when the keys come to another box,
        // never for each key, or every key would replace what was typed before it.
        if (tomaNaTecla && controle_ != indiceDe(caixa))
            setControle(caixa);
        return AscTecla(janela, apaga ? 8 : k->text().at(0).unicode()) == 0 ? Efeito::TeclaConsumida
                                                                             : Efeito::TeclaLivre;
    }
    default:
        return Efeito::Nenhum;
    }
}

int clsMascara::CodTecla(QWidget* janela, int tecla)
{
    switch (tecla) {
    case 46: aplicaNaCaixa(janela, kApagar); return 0;
    case 38: aplicaNaCaixa(janela, kAcima); return 0;
    case 40: aplicaNaCaixa(janela, kAbaixo); return 0;
    default: return tecla;
    }
}
