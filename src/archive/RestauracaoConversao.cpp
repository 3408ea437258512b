#include "RestauracaoInterno.h"

#include <sqlite3.h>

namespace modArquivo {

namespace {

// A value of the copy's row as its UTF-8 bytes (SQLite ends them with a 0), as
// ComandoSQLite::utf8 reads its column.
const char* Utf8(sqlite3_value* valor, int* n)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(valor));
    *n = sqlite3_value_bytes(valor);
    return p ? p : "";
}

bool BrancoAsciiRes(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// What a decimal's text of the copy gives its column.
enum class LeituraDecimal {
    Certo,    // the column's stored whole number
    Fora,     // a plain decimal past 64 bits at the column's scale
    Invalido  // no plain decimal: left to ConverteValor
};

// A plain decimal's text (ASCII blanks around, an optional sign, digits, then at most one
// point or comma and digits) as the whole number of `escala` decimals the column stores,
// read straight from its bytes: digits past the scale rounded half away from zero, as
// nativo::LeDecimal reads the same text and as the engine rounds it. The whole text is
// checked before a number too large is told apart from a text that is none.
LeituraDecimal DecimalGeralRes(const char* p, int n, int escala, qint64* saida)
{
    const char* q = p;
    const char* fim = p + n;
    while (q < fim && BrancoAsciiRes(*q))
        ++q;
    while (fim > q && BrancoAsciiRes(fim[-1]))
        --fim;
    bool negativo = false;
    if (q < fim && (*q == '-' || *q == '+')) {
        negativo = *q == '-';
        ++q;
    }
    const char* inicioDigitos = q;
    quint64 m = 0;  // the magnitude, in units of the last decimal kept
    bool estoura = false;
    auto acrescenta = [&m, &estoura](unsigned d) {
        estoura |= __builtin_mul_overflow(m, 10u, &m);
        estoura |= __builtin_add_overflow(m, d, &m);
    };
    for (; q < fim && unsigned(*q - '0') <= 9; ++q)
        acrescenta(unsigned(*q - '0'));
    if (q == inicioDigitos)
        return LeituraDecimal::Invalido;
    int decimais = 0;
    bool sobe = false;  // the first digit dropped is 5 or more
    if (q < fim && (*q == '.' || *q == ',')) {
        for (++q; q < fim && unsigned(*q - '0') <= 9; ++q) {
            if (decimais < escala)
                acrescenta(unsigned(*q - '0'));
            else if (decimais == escala)
                sobe = *q >= '5';
            // past the first digit dropped only the count matters, and it stops there
            decimais += decimais <= escala;
        }
    }
    if (q != fim)
        return LeituraDecimal::Invalido;
    for (; decimais < escala; ++decimais)
        estoura |= __builtin_mul_overflow(m, 10u, &m);
    if (sobe)
        estoura |= __builtin_add_overflow(m, 1u, &m);
    const quint64 limite = negativo ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (estoura || m > limite)
        return LeituraDecimal::Fora;
    *saida = negativo ? qint64(0 - m) : qint64(m);
    return LeituraDecimal::Certo;
}

// The same, first as this program's copies write a decimal: an optional minus, digits, a
// point and no more decimals than the scale, no more than 18 digits once scaled. Such a
// text needs no rounding and no check past the digits; any other goes the general way.
// p[n] is 0, as SQLite ends every text it hands (a 0 inside the text ends the digits and
// sends it the general way).
inline LeituraDecimal DecimalRes(const char* p, int n, int escala, qint64* saida)
{
    static constexpr quint64 potencias[] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull};
    const char* q = p;
    const bool negativo = *q == '-';
    q += negativo;
    const char* inicio = q;
    quint64 m = 0;  // wraps past 19 digits: such a text goes the general way
    for (unsigned d; (d = unsigned(*q - '0')) <= 9; ++q)
        m = m * 10 + d;
    const int inteiros = int(q - inicio);
    int decimais = 0;
    if (*q == '.') {
        const char* ponto = ++q;
        for (unsigned d; (d = unsigned(*q - '0')) <= 9; ++q)
            m = m * 10 + d;
        decimais = int(q - ponto);
    }
    if (q != p + n || inteiros == 0 || decimais > escala || inteiros + escala > 18)
        return DecimalGeralRes(p, n, escala, saida);
    m *= potencias[escala - decimais];
    *saida = negativo ? -qint64(m) : qint64(m);
    return LeituraDecimal::Certo;
}

// Whether y-m-d is a day of the proleptic Gregorian calendar (year 0 is none), as QDate
// tells it.
bool DiaValidoRes(int ano, int mes, int dia)
{
    static constexpr unsigned char dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (ano == 0 || mes < 1 || mes > 12 || dia < 1)
        return false;
    const bool bissexto = ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0);
    return dia <= dias[mes - 1] + (mes == 2 && bissexto);
}

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar (as QDate's Julian
// days count them).
qint64 DiasDesde1970Res(int ano, int mes, int dia)
{
    const qint64 y = ano - (mes <= 2);
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 anoDaEra = y - era * 400;
    const qint64 diaDoAno = (153 * (mes + (mes > 2 ? -3 : 9)) + 2) / 5 + dia - 1;
    const qint64 diaDaEra = anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
    return era * 146097 + diaDaEra - 719468;
}

// An instant as this program's copies write it ("yyyy-mm-dd hh:mm:ss" with up to four
// decimals, a real date and time of day) in 1/10000 s from 1970, the engine's own form;
// false for anything else, left to ConverteValor and the engine.
bool InstanteRes(const char* p, int n, qint64* dezMilesimos)
{
    if (n != 19 && !(n >= 21 && n <= 24 && p[19] == '.'))
        return false;
    if (p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return false;
    bool digitos = true;
    auto num = [p, &digitos](int i, int k) {
        unsigned v = 0;
        for (int j = 0; j < k; ++j) {
            const unsigned d = unsigned(p[i + j] - '0');
            digitos &= d <= 9;
            v = v * 10 + d;
        }
        return int(v % 100000);  // anything, where a character is no digit: refused below
    };
    const int ano = num(0, 4), mes = num(5, 2), dia = num(8, 2);
    const int hora = num(11, 2), minuto = num(14, 2), segundo = num(17, 2);
    static constexpr int escala[] = {1000, 100, 10, 1};  // by the decimals written
    const int fracao = n > 19 ? num(20, n - 20) * escala[n - 21] : 0;
    if (!digitos || !DiaValidoRes(ano, mes, dia) || hora > 23 || minuto > 59 || segundo > 59)
        return false;
    constexpr qint64 porDia = qint64(86400) * 10000;
    *dezMilesimos = DiasDesde1970Res(ano, mes, dia) * porDia + qint64((hora * 60 + minuto) * 60 + segundo) * 10000
                    + fracao;
    return true;
}

}  // namespace

namespace restauro {

std::optional<MotivoRecusa> ConversaoRestauro::converte(const ComandoSQLite& origem, ValorLido* saida, BlocoLido& b,
                                                      const nativo::MensagemDireta* m, char* mensagem, bool* direta)
{
    using F = ValorLido::Forma;
    sqlite3_stmt* st = origem.handle();
    const size_t ncols = colunas_.size();
    // each value into the message as soon as it is converted, while every one before went
    bool poe = m != nullptr && size_t(m->colunas()) >= ncols;
    *direta = false;
    for (size_t k = 0; k < ncols; ++k) {
        const ColunaRestauro& col = colunas_[k];
        ValorLido& v = saida[k];
        if (col.modo == ModoRestauroArq::Fixo) {
            v.forma = F::Mantem;
            continue;
        }
        // the value once, its kind and text from it: the copy's connection is this thread's
        // alone (opened SQLITE_OPEN_NOMUTEX), so no lock is taken per call
        sqlite3_value* valor = sqlite3_column_value(st, col.posicao);
        const int tipo = sqlite3_value_type(valor);
        // nearly every value of a copy: a decimal's text, read at the column's scale
        if (col.modo == ModoRestauroArq::Decimal && tipo == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(valor));
            const int n = sqlite3_value_bytes(valor);
            qint64 w = 0;
            const int escala = col.coluna.escala;
            switch (DecimalRes(p ? p : "", n, escala, &w)) {
            case LeituraDecimal::Certo:
                escalado(v, w, escala);
                poe = poe && m->poeEscalado(mensagem, int(k), w, escala);
                continue;
            case LeituraDecimal::Fora: return MotivoRecusa::Faixa;
            case LeituraDecimal::Invalido: break;
            }
        }
        if (const std::optional<MotivoRecusa> motivo = umValor(origem, valor, tipo, col, v, b))
            return motivo;
        poe = poe && m->poeValor(mensagem, int(k), v, b.bytes.data());
    }
    *direta = poe;
    return std::nullopt;
}

std::optional<MotivoRecusa> ConversaoRestauro::umValor(const ComandoSQLite& origem, sqlite3_value* valor, int tipo,
                                                      const ColunaRestauro& col, ValorLido& v, BlocoLido& b)
{
    using F = ValorLido::Forma;
    const ColunaBanco& c = col.coluna;
    const int pos = col.posicao;
    std::optional<MotivoRecusa> motivo;
    if (tipo == SQLITE_NULL) {
        // no client at all is not "no client in the copy": refused as any NULL
        if (c.obrigatoria)
            motivo = MotivoRecusa::Restricao;
        v.forma = F::Nulo;
        return motivo;
    }
    if (col.modo == ModoRestauroArq::Cliente)
        return cliente(origem, pos, valor, tipo, c, v, b);
    if (direto(valor, tipo, col, v, b, &motivo))
        return motivo;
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
    return motivo;
}

bool ConversaoRestauro::direto(sqlite3_value* valor, int tipo, const ColunaRestauro& col, ValorLido& v, BlocoLido& b,
                               std::optional<MotivoRecusa>* motivo)
{
    using F = ValorLido::Forma;
    const ColunaBanco& c = col.coluna;
    qint64 w = 0;
    switch (col.modo) {
    // a double or a decimal's text reaches a whole-number or scaled column rounded in
    // decimal at its scale; past what the column holds it is refused, never wrapped
    case ModoRestauroArq::Inteiro: return inteiro(valor, tipo, v, motivo);
    case ModoRestauroArq::Decimal: return decimal(valor, tipo, c, v, motivo);
    case ModoRestauroArq::Real:
        if (tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT) {
            v.forma = F::Real;
            v.real = sqlite3_value_double(valor);
            return true;
        }
        return false;
    case ModoRestauroArq::Instante:
        if (tipo == SQLITE_TEXT && (p_ = Utf8(valor, &tam_), InstanteRes(p_, tam_, &w))) {
            v.forma = F::Instante;
            v.numero = w;
            return true;
        }
        return false;
    case ModoRestauroArq::Texto:
        if (tipo == SQLITE_TEXT) {
            // texts go to the engine as their UTF-8 bytes, as the Qt driver sends them
            p_ = Utf8(valor, &tam_);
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

bool ConversaoRestauro::inteiro(sqlite3_value* valor, int tipo, ValorLido& v, std::optional<MotivoRecusa>* motivo)
{
    using F = ValorLido::Forma;
    qint64 w = 0;
    if (tipo == SQLITE_INTEGER) {
        v.forma = F::Inteiro;
        v.numero = sqlite3_value_int64(valor);
        return true;
    }
    if (tipo == SQLITE_FLOAT) {
        if (nativo::EscalaReal(sqlite3_value_double(valor), 0, &w)) {
            v.forma = F::Inteiro;
            v.numero = w;
        } else {
            *motivo = MotivoRecusa::Faixa;
        }
        return true;
    }
    if (tipo == SQLITE_TEXT) {
        p_ = Utf8(valor, &tam_);
        const LeituraDecimal l = DecimalRes(p_, tam_, 0, &w);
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

bool ConversaoRestauro::decimal(sqlite3_value* valor, int tipo, const ColunaBanco& c, ValorLido& v,
                                std::optional<MotivoRecusa>* motivo)
{
    qint64 w = 0;
    if (tipo == SQLITE_TEXT) {
        p_ = Utf8(valor, &tam_);
        const LeituraDecimal l = DecimalRes(p_, tam_, c.escala, &w);
        if (l == LeituraDecimal::Certo)
            escalado(v, w, c.escala);
        else if (l == LeituraDecimal::Fora)
            *motivo = MotivoRecusa::Faixa;
        return l != LeituraDecimal::Invalido;
    }
    if (tipo == SQLITE_FLOAT) {
        // an older copy's REAL: its shortest text, rounded at the column's scale
        if (nativo::EscalaReal(sqlite3_value_double(valor), c.escala, &w))
            escalado(v, w, c.escala);
        else
            *motivo = MotivoRecusa::Faixa;
        return true;
    }
    if (tipo == SQLITE_INTEGER) {
        escalado(v, sqlite3_value_int64(valor), 0);
        return true;
    }
    return false;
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
std::optional<MotivoRecusa> ConversaoRestauro::cliente(const ComandoSQLite& origem, int pos, sqlite3_value* valor,
                                                      int tipo, const ColunaBanco& c, ValorLido& v, BlocoLido& b)
{
    // the same text as the last row's (they come together): the same client
    const bool eTexto = tipo == SQLITE_TEXT;
    if (eTexto)
        p_ = Utf8(valor, &tam_);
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
