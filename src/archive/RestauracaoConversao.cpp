#include "RestauracaoInterno.h"

#include <QDate>
#include <sqlite3.h>

namespace modArquivo {

namespace {

bool BrancoAsciiRes(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The bounds [*ini, *fim) of p[0, n) without the ASCII blanks around.
inline void AparaAsciiRes(const char* p, int n, int* ini, int* fim)
{
    *ini = 0;
    *fim = n;
    while (*ini < *fim && BrancoAsciiRes(p[*ini]))
        ++*ini;
    while (*fim > *ini && BrancoAsciiRes(p[*fim - 1]))
        --*fim;
}

// A decimal's text as ConverteValor takes it (plain ASCII: digits, an optional sign, one
// point or comma, blanks around), as it gives it back (no blanks, a point); false for
// anything else, which is left to ConverteValor.
bool DecimalSimplesRes(const char* p, int n, QByteArray* saida)
{
    int ini, fim;
    AparaAsciiRes(p, n, &ini, &fim);
    int i = ini;
    if (i < fim && (p[i] == '-' || p[i] == '+'))
        ++i;
    const int inicioDigitos = i;
    while (i < fim && p[i] >= '0' && p[i] <= '9')
        ++i;
    if (i == inicioDigitos)
        return false;
    int virgula = -1;
    if (i < fim && (p[i] == '.' || p[i] == ',')) {
        if (p[i] == ',')
            virgula = i;
        ++i;
        while (i < fim && p[i] >= '0' && p[i] <= '9')
            ++i;
    }
    if (i != fim)
        return false;
    *saida = QByteArray(p + ini, fim - ini);
    if (virgula >= 0)
        (*saida)[virgula - ini] = '.';
    return true;
}

// A decimal's text as DecimalSimplesRes takes it, with no more decimals than the column's
// scale and no more than 18 digits once scaled, as the column's stored whole number:
// "-12.3" at scale 2 gives -1230. False for anything else, left to the engine as text.
bool EscaladoRes(const char* p, int n, int escala, qint64* saida)
{
    int ini, fim;
    AparaAsciiRes(p, n, &ini, &fim);
    int i = ini;
    const bool negativo = i < fim && p[i] == '-';
    if (i < fim && (p[i] == '-' || p[i] == '+'))
        ++i;
    qint64 v = 0;
    int digitos = 0, decimais = 0;
    const int inicioDigitos = i;
    for (; i < fim && p[i] >= '0' && p[i] <= '9'; ++i) {
        if (v != 0 || p[i] != '0')
            ++digitos;
        // checked before the digit is taken: a 19th would overflow the whole number
        if (digitos > 18)
            return false;
        v = v * 10 + (p[i] - '0');
    }
    if (i == inicioDigitos)
        return false;
    if (i < fim && (p[i] == '.' || p[i] == ',')) {
        for (++i; i < fim && p[i] >= '0' && p[i] <= '9'; ++i) {
            if (++decimais > escala)
                return false;
            if (v != 0 || p[i] != '0')
                ++digitos;
            if (digitos > 18)
                return false;
            v = v * 10 + (p[i] - '0');
        }
    }
    if (i != fim)
        return false;
    for (; decimais < escala; ++decimais) {
        if (v != 0 && ++digitos > 18)
            return false;
        v *= 10;
    }
    *saida = negativo ? -v : v;
    return true;
}

// An instant as this program's copies write it ("yyyy-mm-dd hh:mm:ss" with up to four
// decimals, a real date and time of day) in 1/10000 s from 1970, the engine's own form;
// false for anything else, left to ConverteValor and the engine.
bool InstanteRes(const char* p, int n, qint64* dezMilesimos)
{
    if (n != 19 && !(n >= 21 && n <= 24 && p[19] == '.'))
        return false;
    static const char forma[] = "dddd-dd-dd dd:dd:dd";
    for (int i = 0; i < n; ++i) {
        const char f = i < 19 ? forma[i] : (i == 19 ? '.' : 'd');
        if (f == 'd' ? (p[i] < '0' || p[i] > '9') : p[i] != f)
            return false;
    }
    auto num = [p](int i, int k) {
        int v = 0;
        for (int j = 0; j < k; ++j)
            v = v * 10 + (p[i + j] - '0');
        return v;
    };
    const int ano = num(0, 4), mes = num(5, 2), dia = num(8, 2);
    const int hora = num(11, 2), minuto = num(14, 2), segundo = num(17, 2);
    if (!QDate::isValid(ano, mes, dia) || hora > 23 || minuto > 59 || segundo > 59)
        return false;
    int fracao = 0;
    for (int i = 20; i < 24; ++i)
        fracao = fracao * 10 + (i < n ? p[i] - '0' : 0);
    // QDate's Julian day of 1970-01-01
    constexpr qint64 juliano1970 = 2440588, porDia = qint64(86400) * 10000;
    *dezMilesimos = (QDate(ano, mes, dia).toJulianDay() - juliano1970) * porDia
                    + qint64((hora * 60 + minuto) * 60 + segundo) * 10000 + fracao;
    return true;
}

// A decimal's text as the whole number of `escala` decimals the column stores, digits
// past them rounded half away from zero (as the engine reads the text): Certo, or Fora
// for a number past 64 bits, or Invalido for a text that is no plain decimal (left to
// ConverteValor).
enum class LeituraDecimal { Certo, Fora, Invalido };
LeituraDecimal DecimalRes(const char* p, int n, int escala, qint64* saida, QByteArray* temp)
{
    if (EscaladoRes(p, n, escala, saida))
        return LeituraDecimal::Certo;
    if (!DecimalSimplesRes(p, n, temp))
        return LeituraDecimal::Invalido;
    return nativo::LeDecimal(QString::fromLatin1(*temp), escala, saida) ? LeituraDecimal::Certo : LeituraDecimal::Fora;
}

}  // namespace

namespace restauro {

std::optional<MotivoRecusa> ConversaoRestauro::converte(const ComandoSQLite& origem, ValorLido* saida, BlocoLido& b)
{
    using F = ValorLido::Forma;
    const int ncols = int(colunas_.size());
    std::optional<MotivoRecusa> motivo;
    for (int k = 0; k < ncols && !motivo; ++k) {
        const ColunaRestauro& col = colunas_[size_t(k)];
        const ColunaBanco& c = col.coluna;
        const int pos = col.posicao;
        ValorLido& v = saida[k];
        if (col.modo == ModoRestauroArq::Fixo) {
            v.forma = F::Mantem;
            continue;
        }
        const int tipo = origem.tipo(pos);
        if (tipo == SQLITE_NULL) {
            // no client at all is not "no client in the copy": refused as any NULL
            if (c.obrigatoria)
                motivo = MotivoRecusa::Restricao;
            v.forma = F::Nulo;
            continue;
        }
        if (col.modo == ModoRestauroArq::Cliente) {
            motivo = cliente(origem, pos, c, v, b);
            continue;
        }
        if (direto(origem, pos, tipo, col, v, b, &motivo))
            continue;
        bool certo = true;
        QVariant convertido = ConverteValor(c, origem.valor(pos), &certo);
        // a value the column cannot hold refuses the row here, before the engine does
        if (!certo)
            motivo = MotivoRecusa::Conversao;
        else if (!CabeNaColuna(c, convertido))
            motivo = convertido.isNull() ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
        v.forma = F::Variante;
        v.numero = qint64(b.variantes.size());
        b.variantes.push_back(std::move(convertido));
    }
    return motivo;
}

bool ConversaoRestauro::direto(const ComandoSQLite& origem, int pos, int tipo, const ColunaRestauro& col, ValorLido& v,
                               BlocoLido& b, std::optional<MotivoRecusa>* motivo)
{
    using F = ValorLido::Forma;
    const ColunaBanco& c = col.coluna;
    qint64 w = 0;
    switch (col.modo) {
    // a double or a decimal's text reaches a whole-number or scaled column rounded in
    // decimal at its scale; past what the column holds it is refused, never wrapped
    case ModoRestauroArq::Inteiro: return inteiro(origem, pos, tipo, v, motivo);
    case ModoRestauroArq::Decimal: return decimal(origem, pos, tipo, c, v, motivo);
    case ModoRestauroArq::Real:
        if (tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT) {
            v.forma = F::Real;
            v.real = origem.real(pos);
            return true;
        }
        return false;
    case ModoRestauroArq::Instante:
        if (tipo == SQLITE_TEXT && (p_ = origem.utf8(pos, &tam_), InstanteRes(p_, tam_, &w))) {
            v.forma = F::Instante;
            v.numero = w;
            return true;
        }
        return false;
    case ModoRestauroArq::Texto:
        if (tipo == SQLITE_TEXT) {
            // texts go to the engine as their UTF-8 bytes, as the Qt driver sends them
            p_ = origem.utf8(pos, &tam_);
            if (c.tamanho > 0 && Caracteres(p_, tam_) > c.tamanho)
                *motivo = MotivoRecusa::Faixa;
            texto(v, p_, tam_, b);
            return true;
        }
        return false;
    case ModoRestauroArq::Fixo:
    case ModoRestauroArq::Cliente:
    case ModoRestauroArq::Geral: return false;
    }
    return false;
}

bool ConversaoRestauro::inteiro(const ComandoSQLite& origem, int pos, int tipo, ValorLido& v,
                                std::optional<MotivoRecusa>* motivo)
{
    using F = ValorLido::Forma;
    qint64 w = 0;
    if (tipo == SQLITE_INTEGER) {
        v.forma = F::Inteiro;
        v.numero = origem.inteiro(pos);
        return true;
    }
    if (tipo == SQLITE_FLOAT) {
        if (nativo::EscalaReal(origem.real(pos), 0, &w)) {
            v.forma = F::Inteiro;
            v.numero = w;
        } else {
            *motivo = MotivoRecusa::Faixa;
        }
        return true;
    }
    if (tipo == SQLITE_TEXT) {
        p_ = origem.utf8(pos, &tam_);
        const LeituraDecimal l = DecimalRes(p_, tam_, 0, &w, &bytes_);
        if (l == LeituraDecimal::Certo) {
            v.forma = F::Inteiro;
            v.numero = w;
        } else if (l == LeituraDecimal::Fora) {
            *motivo = MotivoRecusa::Faixa;
        }
        return l != LeituraDecimal::Invalido;
    }
    return false;
}

bool ConversaoRestauro::decimal(const ComandoSQLite& origem, int pos, int tipo, const ColunaBanco& c, ValorLido& v,
                                std::optional<MotivoRecusa>* motivo)
{
    qint64 w = 0;
    if (tipo == SQLITE_TEXT) {
        p_ = origem.utf8(pos, &tam_);
        const LeituraDecimal l = DecimalRes(p_, tam_, c.escala, &w, &bytes_);
        if (l == LeituraDecimal::Certo)
            escalado(v, w, c.escala);
        else if (l == LeituraDecimal::Fora)
            *motivo = MotivoRecusa::Faixa;
        return l != LeituraDecimal::Invalido;
    }
    if (tipo == SQLITE_FLOAT) {
        // an older copy's REAL: its shortest text, rounded at the column's scale
        if (nativo::EscalaReal(origem.real(pos), c.escala, &w))
            escalado(v, w, c.escala);
        else
            *motivo = MotivoRecusa::Faixa;
        return true;
    }
    if (tipo == SQLITE_INTEGER) {
        escalado(v, origem.inteiro(pos), 0);
        return true;
    }
    return false;
}

void ConversaoRestauro::escalado(ValorLido& v, qint64 w, int decimais)
{
    v.forma = ValorLido::Forma::Escalado;
    v.numero = w;
    v.decimais = static_cast<unsigned char>(decimais);
}

void ConversaoRestauro::texto(ValorLido& v, const char* p, int n, BlocoLido& b)
{
    v.forma = ValorLido::Forma::Texto;
    v.numero = qint64(b.bytes.size());
    v.tamanho = n;
    b.acrescenta(p, n);
}

int ConversaoRestauro::Caracteres(const char* p, int n)
{
    while (n > 0 && p[n - 1] == ' ')
        --n;
    int chars = 0;
    for (int i = 0; i < n; ++i)
        chars += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return chars;
}

// A client absent from the copy: a dead archive comes back to the database it left, so
// the row keeps its code; a transport's code could name another client here, so the
// row keeps none. A refused client's rows are refused.
std::optional<MotivoRecusa> ConversaoRestauro::cliente(const ComandoSQLite& origem, int pos, const ColunaBanco& c,
                                                              ValorLido& v, BlocoLido& b)
{
    // the same text as the last row's (they come together): the same client
    const bool eTexto = origem.tipo(pos) == SQLITE_TEXT;
    if (eTexto)
        p_ = origem.utf8(pos, &tam_);
    if (!temUltimo_ || !eTexto || QByteArrayView(p_, tam_) != QByteArrayView(ultimoBytes_)) {
        // kept before the value is read as a QString: SQLite frees the UTF-8 bytes then
        ultimoBytes_ = eTexto ? QByteArray(p_, tam_) : QByteArray();
        const QString antigo = origem.valor(pos).toString().trimmed();
        ultimoRecusado_ = clientesRecusados_.contains(antigo);
        const QString mapeado = mapaCliente_.value(antigo, mantemCliente_ ? antigo : QString());
        clienteNulo_ = mapeado.isNull();
        clienteCabe_ = CabeNaColuna(c, mapeado);
        clienteUtf8_ = mapeado.toUtf8();
        // a code that is no text is looked up again on each row
        temUltimo_ = eTexto;
    }
    std::optional<MotivoRecusa> motivo;
    // a value the column cannot hold refuses the row here, before the engine does
    if (ultimoRecusado_)
        motivo = MotivoRecusa::Cliente;
    else if (!clienteCabe_)
        motivo = clienteNulo_ ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
    if (clienteNulo_)
        v.forma = ValorLido::Forma::Nulo;
    else
        texto(v, clienteUtf8_.constData(), int(clienteUtf8_.size()), b);
    return motivo;
}

}  // namespace restauro

}  // namespace modArquivo
