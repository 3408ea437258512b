#include "Restauracao.h"

#include "Cabine.h"
#include "Caminhos.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "ModelosEquipamento.h"
#include "Nativo.h"
#include "Periodos.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <ibase.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace modArquivo {

namespace {
constexpr int LinhasPorLote = 5000;
const QString ArquivoComentario = QStringLiteral("arqwiz.ctxt");

// Every table of the copy the merge reads.
QStringList TabelasLidas()
{
    return {QStringLiteral("CLIENTES"), QStringLiteral("EQUIP"),     QStringLiteral("TAB_TARIFA"), QStringLiteral("CH"),
            QStringLiteral("COLETAS"),  QStringLiteral("MEDIDAS"),   QStringLiteral("MOV_ED"),     QStringLiteral("MED_CONSUMO"),
            QStringLiteral("CMD_EQUIP"), QStringLiteral("TABOCORRE"), QStringLiteral("DET_EQUIP")};
}

// What the engine's refusal of one insert means to the merge.
enum class Desfecho {
    Presente,  // a row with the table's own key is there already
    Recusada,  // the row's values, or a rule of the database, refuse this row alone
    Falha      // the database failed: the merge stops
};

// From the engine's codes, never its texts. A failed statement undoes what it wrote and
// leaves the transaction usable, so a refused row leaves nothing behind and the batch
// goes on. nomesChave: the names of the table's primary key and of its index.
Desfecho DesfechoInsercao(const nativo::Diagnostico& d, const QStringList& nomesChave, MotivoRecusa* motivo)
{
    // the SQL layer wraps the engine's own code in its general ones
    long codigo = 0;
    for (long c : d.codigos)
        if (c != isc_dsql_error && c != isc_sqlerr) {
            codigo = c;
            break;
        }
    switch (codigo) {
    case isc_unique_key_violation:
    case isc_no_dup:
        // the constraint's (or the index's) name comes first
        if (!d.nomes.isEmpty() && nomesChave.contains(d.nomes.front().trimmed(), Qt::CaseInsensitive))
            return Desfecho::Presente;
        *motivo = MotivoRecusa::Restricao;
        return Desfecho::Recusada;
    case isc_not_valid:
    case isc_not_valid_for:
    case isc_not_valid_for_var:
    case isc_check_constraint:
    case isc_foreign_key: *motivo = MotivoRecusa::Restricao; return Desfecho::Recusada;
    case isc_convert_error:
    case isc_invalid_date_val:
    case isc_transliteration_failed:
    case isc_malformed_string: *motivo = MotivoRecusa::Conversao; return Desfecho::Recusada;
    case isc_arith_except:
        // a text the column's character set has no letter for comes under it too
        *motivo = d.tem(isc_transliteration_failed) || d.tem(isc_malformed_string) ? MotivoRecusa::Conversao
                                                                                     : MotivoRecusa::Faixa;
        return Desfecho::Recusada;
    case isc_string_truncation:
    case isc_numeric_out_of_range:
    case isc_date_range_exceeded:
    case isc_datetime_range_exceeded:
    case isc_exception_integer_overflow: *motivo = MotivoRecusa::Faixa; return Desfecho::Recusada;
    default: return Desfecho::Falha;
    }
}

// A row inserted on its own (a client, an equipment): it lands, or the engine refuses it
// (its reason in motivo), or the database failed (its text in erro).
enum class LinhaSo { Inserida, Recusada, Falha };
LinhaSo InsereLinhaSo(QSqlDatabase banco, const QString& tabela, const QStringList& nomes, const QStringList& marcas,
                      const QVariantList& valores, MotivoRecusa* motivo, QString* erro)
{
    nativo::Escrita insere(banco);
    bool inserido = insere.prepara(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
    for (int i = 0; inserido && i < valores.size(); ++i)
        insere.liga(i, valores[i]);
    if (inserido && insere.executa())
        return LinhaSo::Inserida;
    MotivoRecusa m = MotivoRecusa::Restricao;
    if (insere.preparado() && DesfechoInsercao(insere.diagnostico(), {}, &m) != Desfecho::Falha) {
        *motivo = m;
        return LinhaSo::Recusada;
    }
    *erro = insere.erro().text();
    return LinhaSo::Falha;
}

// What a lookup made with values of the copy gave.
enum class Consulta { Feita, Recusada, Falha };

// The first column of each row the lookup gives, as trimmed texts, into achados. A value
// of the copy the database cannot compare (a text past its parameter, a letter its
// character set lacks) refuses the row it came from, as that row's insert would (the
// reason in motivo); any other failure is the database's (its text in erro).
Consulta Procura(QSqlDatabase banco, const QString& sql, const QVariantList& valores, QStringList* achados,
                  MotivoRecusa* motivo, QString* erro)
{
    achados->clear();
    nativo::Leitura q(banco);
    if (!q.prepara(sql)) {
        *erro = q.erro().text();
        return Consulta::Falha;
    }
    for (int i = 0; i < valores.size(); ++i)
        q.liga(i, valores[i]);
    // the engine compares the values as it runs the statement or as it fetches its rows
    if (q.executa()) {
        while (q.proxima())
            *achados << q.texto(0).trimmed();
        if (!q.erro().isValid())
            return Consulta::Feita;
    }
    MotivoRecusa m = MotivoRecusa::Restricao;
    if (DesfechoInsercao(q.diagnostico(), {}, &m) == Desfecho::Recusada) {
        achados->clear();
        *motivo = m;
        return Consulta::Recusada;
    }
    *erro = q.erro().text();
    return Consulta::Falha;
}

// A value of the copy as the summary shows it.
QString TextoValorCopia(const ComandoSQLite& origem, int pos)
{
    if (pos < 0)
        return QString();
    return origem.nulo(pos) ? QStringLiteral("NULL") : origem.texto(pos);
}

bool ExisteTabelaArq(ArquivoSQLite& copia, const QString& tabela)
{
    return copia.tipoObjeto(tabela) == QLatin1String("table");
}

bool TemColunaArq(ArquivoSQLite& copia, const QString& tabela, const QString& coluna)
{
    ComandoSQLite c(copia);
    return c.prepara(QStringLiteral("SELECT * FROM ") + tabela + QStringLiteral(" LIMIT 0")) && c.indice(coluna) >= 0;
}

// The tables whose rows are an equipment's (by COD_EQUIP), in the order they are merged:
// the tariffs, then the registers.
const QStringList& TabelasDoEquipamento()
{
    static const QStringList t{QStringLiteral("TAB_TARIFA"), QStringLiteral("CH"),     QStringLiteral("COLETAS"),
                               QStringLiteral("MEDIDAS"),    QStringLiteral("MOV_ED"), QStringLiteral("MED_CONSUMO")};
    return t;
}

// How a value of the copy becomes the database's, for the kinds a copy holds nearly
// always; anything else goes through ConverteValor, with the same result.
enum class ModoRestauroArq : unsigned char { Geral, Fixo, Cliente, Inteiro, Real, Decimal, Instante, Texto };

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

// The parameter of a column in the restore's inserts is the column itself: a decimal
// takes its stored whole number exactly (a double as EscalaReal rounds it, a text as the
// engine reads it exactly) and refuses one past the column's range, an instant takes the
// engine's timestamp; a text goes in as the engine converts it.
QString MarcaRestauro(const ColunaBanco&)
{
    return QStringLiteral("?");
}

ModoRestauroArq ModoRestauroDe(const ColunaBanco& c, bool fixo, bool cliente)
{
    if (fixo)
        return ModoRestauroArq::Fixo;
    if (cliente)
        return ModoRestauroArq::Cliente;
    switch (c.genero) {
    case GeneroColuna::Inteiro:
    case GeneroColuna::Logico: return ModoRestauroArq::Inteiro;
    case GeneroColuna::Real: return ModoRestauroArq::Real;
    case GeneroColuna::Decimal: return ModoRestauroArq::Decimal;
    case GeneroColuna::DataHora: return ModoRestauroArq::Instante;
    case GeneroColuna::Texto:
    case GeneroColuna::Char: return ModoRestauroArq::Texto;
    default: return ModoRestauroArq::Geral;
    }
}

// One column of the insert: the database's column, where the copy's row holds its value
// (-1 for a fixed value the copy lacks) and how that value is bound.
struct ColunaRestauro {
    ColunaBanco coluna;
    int posicao;
    ModoRestauroArq modo;
};

// The insert of a copy table's rows: the columns both sides have (and the fixed ones), in
// the database's order, and its statement.
struct PlanoRestauro {
    std::vector<ColunaRestauro> colunas;
    QString sql;
};

PlanoRestauro PlanejaRestauro(const ComandoSQLite& origem, const QString& tabela, const QList<ColunaBanco>& colunasBanco,
                              const QMap<QString, QVariant>& fixos, bool mapeiaCliente)
{
    PlanoRestauro plano;
    QStringList nomes, marcas;
    for (const ColunaBanco& c : colunasBanco) {
        const int i = origem.indice(c.nome);
        const bool fixo = fixos.contains(c.nome);
        if (i < 0 && !fixo)
            continue;
        const ModoRestauroArq m = ModoRestauroDe(c, fixo, mapeiaCliente && c.nome == QLatin1String("CLIENTE"));
        plano.colunas.push_back({c, i, m});
        nomes << c.nome;
        marcas << MarcaRestauro(c);
    }
    plano.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
    return plano;
}

// A value of the copy converted for its column on the reading thread, bound as it is on
// the inserting one: a text's bytes are in its block's `bytes`, a value converted the
// general way in its `variantes`; Mantem for a column whose value is the same in every row.
using ValorLido = nativo::ValorLinha;

// Rows of the copy as the reading thread converted them, a block at a time.
struct BlocoLido {
    static constexpr int Linhas = 128;
    struct Linha {
        std::optional<MotivoRecusa> motivo;  // refused before the engine sees it
        qint64 chave = 0;                    // where the copy's values of its key start in bytes
    };
    int linhas = 0;
    std::vector<ValorLido> valores;   // Linhas × the insert's columns
    std::vector<Linha> info;          // Linhas
    std::vector<char> bytes;          // the texts, and each row's key as read
    std::vector<QVariant> variantes;  // values converted the general way
    void limpa()
    {
        linhas = 0;
        bytes.clear();
        variantes.clear();
    }
    void acrescenta(const char* p, qsizetype n) { bytes.insert(bytes.end(), p, p + n); }
};

// Converts the values of the copy's current row for the insert, as the plan says, each
// into the engine's own form: a whole number, a decimal as its column's stored whole
// number, an instant as the engine's timestamp, a text as its bytes. The rows of one
// client come together: the last client's lookup is kept. It runs on the reading thread
// and only reads what the merge keeps fixed while a table is read (the clients' map).
class ConversaoRestauro
{
public:
    // mantemCliente: a client absent from the map keeps its code (else it gets none)
    ConversaoRestauro(const std::vector<ColunaRestauro>& colunas, const QMap<QString, QString>& mapaCliente,
                      const QSet<QString>& clientesRecusados, bool mantemCliente)
        : colunas_(colunas), mapaCliente_(mapaCliente), clientesRecusados_(clientesRecusados), mantemCliente_(mantemCliente)
    {
    }

    // Why the row is refused when a value cannot go into its column (the values after it
    // are then left as they were); nothing when every value is converted.
    std::optional<MotivoRecusa> converte(const ComandoSQLite& origem, ValorLido* saida, BlocoLido& b)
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
            qint64 w = 0;
            switch (col.modo) {
            case ModoRestauroArq::Fixo: continue;
            case ModoRestauroArq::Cliente:
                motivo = cliente(origem, pos, c, v, b);
                continue;
            // a double or a decimal's text reaches a whole-number or scaled column rounded in
            // decimal at its scale; past what the column holds it is refused, never wrapped
            case ModoRestauroArq::Inteiro:
                if (tipo == SQLITE_INTEGER) {
                    v.forma = F::Inteiro;
                    v.numero = origem.inteiro(pos);
                    continue;
                }
                if (tipo == SQLITE_FLOAT) {
                    if (nativo::EscalaReal(origem.real(pos), 0, &w)) {
                        v.forma = F::Inteiro;
                        v.numero = w;
                    } else {
                        motivo = MotivoRecusa::Faixa;
                    }
                    continue;
                }
                if (tipo == SQLITE_TEXT) {
                    p_ = origem.utf8(pos, &tam_);
                    const LeituraDecimal l = DecimalRes(p_, tam_, 0, &w, &bytes_);
                    if (l == LeituraDecimal::Certo) {
                        v.forma = F::Inteiro;
                        v.numero = w;
                    } else if (l == LeituraDecimal::Fora) {
                        motivo = MotivoRecusa::Faixa;
                    }
                    if (l != LeituraDecimal::Invalido)
                        continue;
                }
                break;
            case ModoRestauroArq::Decimal:
                if (tipo == SQLITE_TEXT) {
                    p_ = origem.utf8(pos, &tam_);
                    const LeituraDecimal l = DecimalRes(p_, tam_, c.escala, &w, &bytes_);
                    if (l == LeituraDecimal::Certo)
                        escalado(v, w, c.escala);
                    else if (l == LeituraDecimal::Fora)
                        motivo = MotivoRecusa::Faixa;
                    if (l != LeituraDecimal::Invalido)
                        continue;
                } else if (tipo == SQLITE_FLOAT) {
                    // an older copy's REAL: its shortest text, rounded at the column's scale
                    if (nativo::EscalaReal(origem.real(pos), c.escala, &w))
                        escalado(v, w, c.escala);
                    else
                        motivo = MotivoRecusa::Faixa;
                    continue;
                } else if (tipo == SQLITE_INTEGER) {
                    escalado(v, origem.inteiro(pos), 0);
                    continue;
                }
                break;
            case ModoRestauroArq::Real:
                if (tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT) {
                    v.forma = F::Real;
                    v.real = origem.real(pos);
                    continue;
                }
                break;
            case ModoRestauroArq::Instante:
                if (tipo == SQLITE_TEXT && (p_ = origem.utf8(pos, &tam_), InstanteRes(p_, tam_, &w))) {
                    v.forma = F::Instante;
                    v.numero = w;
                    continue;
                }
                break;
            case ModoRestauroArq::Texto:
                if (tipo == SQLITE_TEXT) {
                    // texts go to the engine as their UTF-8 bytes, as the Qt driver sends them
                    p_ = origem.utf8(pos, &tam_);
                    if (c.tamanho > 0 && Caracteres(p_, tam_) > c.tamanho)
                        motivo = MotivoRecusa::Faixa;
                    texto(v, p_, tam_, b);
                    continue;
                }
                break;
            case ModoRestauroArq::Geral: break;
            }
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

private:
    static void escalado(ValorLido& v, qint64 w, int decimais)
    {
        v.forma = ValorLido::Forma::Escalado;
        v.numero = w;
        v.decimais = static_cast<unsigned char>(decimais);
    }

    static void texto(ValorLido& v, const char* p, int n, BlocoLido& b)
    {
        v.forma = ValorLido::Forma::Texto;
        v.numero = qint64(b.bytes.size());
        v.tamanho = n;
        b.acrescenta(p, n);
    }

    // The characters of a UTF-8 text, without the blanks at its end (which a column does
    // not count).
    static int Caracteres(const char* p, int n)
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
    std::optional<MotivoRecusa> cliente(const ComandoSQLite& origem, int pos, const ColunaBanco& c, ValorLido& v,
                                        BlocoLido& b)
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

    const std::vector<ColunaRestauro>& colunas_;
    const QMap<QString, QString>& mapaCliente_;
    const QSet<QString>& clientesRecusados_;
    const bool mantemCliente_;
    QByteArray ultimoBytes_, clienteUtf8_;
    bool ultimoRecusado_ = false, temUltimo_ = false, clienteNulo_ = false, clienteCabe_ = true;
    // kept from row to row, so that their buffers are reused
    QByteArray bytes_;
    const char* p_ = nullptr;
    int tam_ = 0;
};

// Binds row r of the block into the prepared insert (the fixed values stay as bound).
void LigaLinha(nativo::Escrita& insere, int colunas, const BlocoLido& b, int r)
{
    insere.ligaLinha(b.valores.data() + size_t(r) * size_t(colunas), colunas, b.bytes.data(), b.variantes.data());
}

// Reads the copy's rows and converts them on a thread of its own while the caller's
// inserts them: blocks of rows go round between the two, a few at a time. The copy's
// connection is used by this thread alone until para() (or the destructor) returns.
class LeitorCopia
{
public:
    // posChave: where the copy's row holds each value of the key that names a refused row
    LeitorCopia(ComandoSQLite& origem, ConversaoRestauro& conversao, int colunas, std::vector<int> posChave)
        : origem_(origem), conversao_(conversao), colunas_(colunas), posChave_(std::move(posChave))
    {
        for (BlocoLido& b : blocos_) {
            b.valores.resize(size_t(BlocoLido::Linhas) * size_t(std::max(colunas_, 1)));
            b.info.resize(BlocoLido::Linhas);
            livres_.push_back(&b);
        }
        fio_ = std::thread([this] { corre(); });
    }
    ~LeitorCopia() { para(); }
    LeitorCopia(const LeitorCopia&) = delete;
    LeitorCopia& operator=(const LeitorCopia&) = delete;

    // The next block of rows; nullptr once the copy has no more (or its read failed: the
    // statement tells, once para() returned).
    BlocoLido* proximo()
    {
        std::unique_lock<std::mutex> trava(mutex_);
        cv_.wait(trava, [this] { return !cheios_.empty() || fim_; });
        if (cheios_.empty())
            return nullptr;
        BlocoLido* b = cheios_.front();
        cheios_.pop_front();
        return b;
    }
    void devolve(BlocoLido* b)
    {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            livres_.push_back(b);
        }
        cv_.notify_all();
    }
    // Stops the reading and waits for its thread.
    void para()
    {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            parar_ = true;
        }
        cv_.notify_all();
        if (fio_.joinable())
            fio_.join();
    }

    // The copy's values of row r's key, as the summary names a refused row.
    QStringList chave(const BlocoLido& b, int r) const
    {
        QStringList l;
        const char* p = b.bytes.data() + b.info[size_t(r)].chave;
        for (size_t k = 0; k < posChave_.size(); ++k) {
            qint32 n = 0;
            std::memcpy(&n, p, sizeof n);
            p += sizeof n;
            l << (n < 0 ? QStringLiteral("NULL") : QString::fromUtf8(p, n));
            p += std::max(n, 0);
        }
        return l;
    }

private:
    void corre()
    {
        for (;;) {
            BlocoLido* b = nullptr;
            {
                std::unique_lock<std::mutex> trava(mutex_);
                cv_.wait(trava, [this] { return parar_ || !livres_.empty(); });
                if (parar_)
                    return;
                b = livres_.back();
                livres_.pop_back();
            }
            b->limpa();
            bool acabou = false;
            while (b->linhas < BlocoLido::Linhas) {
                if (!origem_.proxima()) {
                    acabou = true;
                    break;
                }
                const int r = b->linhas++;
                BlocoLido::Linha& info = b->info[size_t(r)];
                info.motivo = conversao_.converte(origem_, b->valores.data() + size_t(r) * size_t(colunas_), *b);
                // read after the values: reading a value as text may change how SQLite holds it
                info.chave = qint64(b->bytes.size());
                for (int pos : posChave_) {
                    int n = -1;
                    const char* p = origem_.nulo(pos) ? nullptr : origem_.utf8(pos, &n);
                    const qint32 tam = p ? qint32(n) : -1;
                    b->acrescenta(reinterpret_cast<const char*>(&tam), sizeof tam);
                    if (p)
                        b->acrescenta(p, n);
                }
                if (b->linhas % 32 == 0 && parando())
                    break;
            }
            {
                std::lock_guard<std::mutex> trava(mutex_);
                cheios_.push_back(b);
                fim_ = fim_ || acabou;
            }
            cv_.notify_all();
            if (acabou)
                return;
        }
    }
    bool parando()
    {
        std::lock_guard<std::mutex> trava(mutex_);
        return parar_;
    }

    ComandoSQLite& origem_;
    ConversaoRestauro& conversao_;
    const int colunas_;
    const std::vector<int> posChave_;
    BlocoLido blocos_[4];
    std::vector<BlocoLido*> livres_;
    std::deque<BlocoLido*> cheios_;
    bool fim_ = false, parar_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread fio_;
};

}  // namespace

Restauracao::Restauracao(QSqlDatabase banco, const AmbienteArquivo& ambiente) : banco_(banco), amb_(ambiente) {}

Restauracao::~Restauracao()
{
    if (!pasta_.isEmpty())
        QDir(pasta_).removeRecursively();
}

bool Restauracao::cancelado() const
{
    // an ending program stops the merge as a cancel does, at the same points
    return (amb_.cancelado && amb_.cancelado()) || Dialogos::encerramentoPedido();
}

void Restauracao::status(const QString& t) const
{
    if (amb_.status)
        amb_.status(t);
}

bool Restauracao::ExtraiCab(const QString& cabine, TipoArquivo tipo)
{
    erro_.clear();
    if (!pasta_.isEmpty())
        QDir(pasta_).removeRecursively();
    pasta_.clear();
    copia_.clear();
    comentario_.clear();
    const QString nome = QFileInfo(cabine).fileName();
    tipo_ = tipo;
    if (tipo == TipoArquivo::Backup || !nome.startsWith(Prefixo(tipo), Qt::CaseInsensitive)
        || !nome.endsWith(Extensao(tipo), Qt::CaseInsensitive)) {
        erro_ = QStringLiteral("'%1' is not a file of this kind").arg(nome);
        return false;
    }
    const QString nomeCopia = nome.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".db");
    Cabine::Extracao ex;
    if (!Cabine::Extrai(cabine, {nomeCopia, ArquivoComentario},
                        amb_.pastaTrabalho.isEmpty() ? Caminhos::trabalho() : amb_.pastaTrabalho, &ex, &erro_))
        return false;
    pasta_ = ex.pasta;
    copia_ = ex.arquivos.value(nomeCopia.toUpper());
    QFile c(ex.arquivos.value(ArquivoComentario.toUpper()));
    if (!c.open(QIODevice::ReadOnly)) {
        erro_ = c.errorString();
        return false;
    }
    comentario_ = DeCp1252(c.readAll());
    // the copy must be a SQLite file holding the tables the merge reads, and every name
    // it reads must be a table: a view could expand a few bytes into any number of rows
    ArquivoSQLite db;
    const bool aberta = db.abre(copia_, true);
    const bool ok = aberta && ExisteTabelaArq(db, QStringLiteral("CLIENTES")) && ExisteTabelaArq(db, QStringLiteral("EQUIP"));
    QString naoTabela;
    for (const QString& t : TabelasLidas())
        if (aberta && naoTabela.isEmpty()) {
            const QString tipo = db.tipoObjeto(t);
            if (!tipo.isEmpty() && tipo != QLatin1String("table"))
                naoTabela = QStringLiteral("%1 (%2)").arg(t, tipo);
        }
    db.fecha();
    if (!ok || !naoTabela.isEmpty()) {
        erro_ = naoTabela.isEmpty() ? QStringLiteral("'%1' holds no archive copy").arg(nome)
                                    : QStringLiteral("'%1': %2 is not a table").arg(nome, naoTabela);
        QDir(pasta_).removeRecursively();
        pasta_.clear();
        return false;
    }
    return true;
}

bool Restauracao::chaveDaTabela(const QString& tabela, QStringList* nomes, QStringList* colunas)
{
    if (!nomesChave_.contains(tabela)) {
        QSqlQuery q(banco_);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS"
                                 " WHERE RDB$RELATION_NAME=? AND RDB$CONSTRAINT_TYPE='PRIMARY KEY'"));
        q.addBindValue(tabela);
        if (!q.exec()) {
            erro_ = QStringLiteral("%1: %2").arg(tabela, q.lastError().text());
            return false;
        }
        QStringList n;
        if (q.next())
            n << q.value(0).toString() << q.value(1).toString();
        QString e;
        const QStringList c = ChavePrimaria(banco_, tabela, &e);
        if (!e.isEmpty()) {
            erro_ = QStringLiteral("%1: %2").arg(tabela, e);
            return false;
        }
        nomesChave_.insert(tabela, n);
        colunasChave_.insert(tabela, c);
    }
    *nomes = nomesChave_.value(tabela);
    *colunas = colunasChave_.value(tabela);
    return true;
}

void Restauracao::recusa(const QString& tabela, const QString& equipamento, qint64 posicao, const QString& chave,
                         MotivoRecusa motivo)
{
    int& n = nomeadas_[tabela];
    if (n >= LinhasNomeadasPorTabela)
        return;
    ++n;
    linhasRecusadas_.append({tabela, equipamento, posicao, chave, motivo});
}

QStringList Restauracao::descricaoRecusadas() const
{
    QStringList l;
    if (linhasRecusadas_.isEmpty())
        return l;
    l << TextoRes(20625);
    for (const LinhaRecusada& r : linhasRecusadas_) {
        const QString onde = r.equipamento.isEmpty() ? r.tabela : QStringLiteral("%1 (%2)").arg(r.tabela, r.equipamento);
        int texto = 20623;
        switch (r.motivo) {
        case MotivoRecusa::Conversao: texto = 20621; break;
        case MotivoRecusa::Faixa: texto = 20622; break;
        case MotivoRecusa::Restricao: texto = 20623; break;
        case MotivoRecusa::Cliente: texto = 20624; break;
        case MotivoRecusa::Equipamento: texto = 21520; break;
        case MotivoRecusa::SemEquipamento: texto = 21521; break;
        }
        l << TextoRes(20620).arg(onde).arg(r.posicao).arg(r.chave, TextoRes(texto));
    }
    for (auto it = resultado_.cbegin(); it != resultado_.cend(); ++it) {
        const qint64 resto = it.value().recusadas - nomeadas_.value(it.key());
        if (resto > 0)
            l << TextoRes(20626).arg(it.key()).arg(resto);
    }
    return l;
}

bool Restauracao::copiaLinhas(ArquivoSQLite& copia, const QString& tabela, const QString& equipamento,
                              const QString& filtro, const QVariantList& valores, const QMap<QString, QVariant>& fixos,
                              bool mapeiaCliente, std::optional<MotivoRecusa> recusaTodas)
{
    ContagemTabela& cont = resultado_[tabela];
    if (!ExisteTabelaArq(copia, tabela))
        return true;
    QList<ColunaBanco> colunasBanco;
    if (!ColunasTabela(banco_, tabela, &colunasBanco, &erro_))
        return false;
    QStringList nomesChave, colunasChave;
    if (!chaveDaTabela(tabela, &nomesChave, &colunasChave))
        return false;
    ComandoSQLite origem(copia);
    if (!origem.prepara(QStringLiteral("SELECT * FROM ") + tabela + filtro)) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, origem.erro());
        return false;
    }
    for (int i = 0; i < valores.size(); ++i)
        origem.liga(i, valores[i]);
    // a refused row is named by the copy's values of its key (the fixed ones name the
    // equipment already)
    QList<QPair<QString, int>> chaveNaCopia;
    for (const QString& c : colunasChave)
        if (!fixos.contains(c) && origem.indice(c) >= 0)
            chaveNaCopia.append({c, origem.indice(c)});
    auto textoChave = [&] {
        QStringList l;
        for (const auto& [nome, pos] : chaveNaCopia)
            l << nome + QLatin1Char('=') + TextoValorCopia(origem, pos);
        return l.join(QStringLiteral(", "));
    };
    if (recusaTodas) {
        // rows the database cannot take whatever their values: each counted and named
        qint64 n = 0;
        while (origem.proxima()) {
            ++n;
            ++cont.recusadas;
            recusa(tabela, equipamento, n, textoChave(), *recusaTodas);
            if (n % LinhasPorLote == 0 && cancelado())
                return false;
        }
        if (origem.falhou()) {
            erro_ = QStringLiteral("%1: %2").arg(tabela, origem.erro());
            return false;
        }
        return true;
    }
    const PlanoRestauro plano = PlanejaRestauro(origem, tabela, colunasBanco, fixos, mapeiaCliente);
    const int ncols = int(plano.colunas.size());
    ConversaoRestauro conversao(plano.colunas, mapaCliente_, clientesRecusados_, tipo_ == TipoArquivo::Morto);
    std::vector<int> posChave;
    for (const auto& [nome, pos] : chaveNaCopia)
        posChave.push_back(pos);
    if (!lote_)
        lote_ = std::make_unique<nativo::AnexoProprio>(banco_);
    nativo::AnexoProprio& lote = *lote_;
    // each row goes into the batch's transaction (the only one its statement runs in)
    nativo::Escrita insere(lote);
    bool preparada = false;
    bool aberta = false;
    qint64 n = 0;
    qint64 pendentes = 0;  // added in the open transaction
    // The copy is read and converted on a thread of its own from here until the reader
    // is stopped, which every way out of this function does.
    LeitorCopia leitor(origem, conversao, ncols, posChave);
    auto nomeia = [&](const BlocoLido& b, int r, MotivoRecusa motivo) {
        if (nomeadas_.value(tabela) >= LinhasNomeadasPorTabela)
            return;
        QStringList l;
        const QStringList valores = leitor.chave(b, r);
        for (int i = 0; i < valores.size(); ++i)
            l << chaveNaCopia[i].first + QLatin1Char('=') + valores[i];
        recusa(tabela, equipamento, n, l.join(QStringLiteral(", ")), motivo);
    };
    // A failure that is not the refusal of one row stops the merge: the open batch is
    // undone, what was committed before stays whole.
    auto para = [&](const QString& texto) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, texto);
        if (aberta)
            lote.desfaz();
        cont.adicionadas -= pendentes;
        return false;
    };
    while (BlocoLido* b = leitor.proximo()) {
        for (int r = 0; r < b->linhas; ++r) {
            if (!aberta) {
                if (!lote.inicia())
                    return para(lote.erro().text());
                aberta = true;
                if (!preparada) {
                    if (!insere.prepara(plano.sql))
                        return para(insere.erro().text());
                    preparada = true;
                    for (int k = 0; k < ncols; ++k)
                        if (plano.colunas[size_t(k)].modo == ModoRestauroArq::Fixo)
                            insere.liga(k, fixos.value(plano.colunas[size_t(k)].coluna.nome));
                }
            }
            ++n;
            MotivoRecusa motivo = MotivoRecusa::Conversao;
            if (const auto& m = b->info[size_t(r)].motivo) {
                ++cont.recusadas;
                nomeia(*b, r, *m);
            } else {
                LigaLinha(insere, ncols, *b, r);
                if (insere.executa()) {
                    ++cont.adicionadas;
                    ++pendentes;
                } else {
                    switch (DesfechoInsercao(insere.diagnostico(), nomesChave, &motivo)) {
                    case Desfecho::Presente: ++cont.presentes; break;
                    case Desfecho::Recusada:
                        ++cont.recusadas;
                        nomeia(*b, r, motivo);
                        break;
                    case Desfecho::Falha: return para(insere.erro().text());
                    }
                }
            }
            if (n % LinhasPorLote == 0) {
                if (!lote.confirma())
                    return para(lote.erro().text());
                aberta = false;
                pendentes = 0;
                if (cancelado())
                    return false;
            }
        }
        leitor.devolve(b);
    }
    leitor.para();
    if (origem.falhou())
        return para(origem.erro());
    if (aberta && !lote.confirma())
        return para(lote.erro().text());
    return true;
}

bool Restauracao::clientes(ArquivoSQLite& copia)
{
    ContagemTabela& cont = resultado_[QStringLiteral("CLIENTES")];
    QList<ColunaBanco> colunasBanco;
    if (!ColunasTabela(banco_, QStringLiteral("CLIENTES"), &colunasBanco, &erro_))
        return false;
    ComandoSQLite origem(copia);
    if (!origem.prepara(QStringLiteral("SELECT * FROM CLIENTES ORDER BY CODIGO"))) {
        erro_ = origem.erro();
        return false;
    }
    const QString tabela = QStringLiteral("CLIENTES");
    QSet<QString> tomados;  // database clients already given to an archived client
    qint64 n = 0;
    while (origem.proxima()) {
        ++n;
        const int posCodigo = origem.indice(QStringLiteral("CODIGO"));
        const QString chave = QStringLiteral("CODIGO=") + TextoValorCopia(origem, posCodigo);
        if (posCodigo < 0 || origem.nulo(posCodigo)) {
            // a client without a code cannot be named by any row: refused, never stored as ""
            ++cont.recusadas;
            recusa(tabela, {}, n, chave, MotivoRecusa::Restricao);
            continue;
        }
        const QString codigo = origem.valor(posCodigo).toString().trimmed();
        const QString nome = origem.valor(origem.indice(QStringLiteral("NOME"))).toString();
        // The values as the database would store them; one it cannot hold (a code longer
        // than the column) refuses the client and the rows that name it.
        QStringList nomes, marcas;
        QVariantList valores;
        std::optional<MotivoRecusa> motivo;
        for (const ColunaBanco& c : colunasBanco) {
            const int i = origem.indice(c.nome);
            if (i < 0)
                continue;
            bool ok = true;
            const QVariant v = c.nome == QLatin1String("CODIGO") ? QVariant(codigo) : ConverteValor(c, origem.valor(i), &ok);
            if (!motivo && !ok)
                motivo = MotivoRecusa::Conversao;
            else if (!motivo && !CabeNaColuna(c, v))
                motivo = v.isNull() ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
            nomes << c.nome;
            marcas << MarcaRestauro(c);
            valores << v;
        }
        if (motivo) {
            ++cont.recusadas;
            recusa(tabela, {}, n, chave, *motivo);
            clientesRecusados_.insert(codigo);
            continue;
        }
        // the client by code and name, else by name; a name the database cannot compare
        // refuses the client as its insert would
        QString destino;
        QStringList achados;
        MotivoRecusa recusado = MotivoRecusa::Restricao;
        QString erro;
        Consulta c = Procura(banco_,
                              QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CODIGO=? AND UPPER(TRIM(NOME))=UPPER(TRIM(?))"),
                              {codigo, nome}, &achados, &recusado, &erro);
        if (c == Consulta::Feita && !achados.isEmpty() && !tomados.contains(codigo))
            destino = codigo;
        if (c == Consulta::Feita && destino.isEmpty()) {
            c = Procura(banco_, QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE UPPER(TRIM(NOME))=UPPER(TRIM(?)) ORDER BY CODIGO"),
                         {nome}, &achados, &recusado, &erro);
            for (const QString& a : achados)
                if (destino.isEmpty() && !tomados.contains(a))
                    destino = a;
        }
        if (c == Consulta::Falha) {
            erro_ = QStringLiteral("CLIENTES: %1").arg(erro);
            return false;
        }
        if (c == Consulta::Recusada) {
            ++cont.recusadas;
            recusa(tabela, {}, n, chave, recusado);
            clientesRecusados_.insert(codigo);
            continue;
        }
        if (!destino.isEmpty()) {
            ++cont.presentes;
        } else {
            try {
                destino = NovoCodigoCliente(codigo);
            } catch (const ErroQuelmar& e) {
                erro_ = QStringLiteral("CLIENTES: %1").arg(e.descricao);
                return false;
            }
            valores[nomes.indexOf(QStringLiteral("CODIGO"))] = destino;
            MotivoRecusa m = MotivoRecusa::Restricao;
            QString erro;
            switch (InsereLinhaSo(banco_, tabela, nomes, marcas, valores, &m, &erro)) {
            case LinhaSo::Inserida: ++cont.adicionadas; break;
            case LinhaSo::Recusada:
                // the code was free a moment ago: taken meanwhile, the client is refused
                ++cont.recusadas;
                recusa(tabela, {}, n, chave, m);
                clientesRecusados_.insert(codigo);
                continue;
            case LinhaSo::Falha: erro_ = QStringLiteral("CLIENTES: %1").arg(erro); return false;
            }
        }
        tomados.insert(destino);
        mapaCliente_.insert(codigo, destino);
    }
    if (origem.falhou()) {
        erro_ = QStringLiteral("CLIENTES: %1").arg(origem.erro());
        return false;
    }
    return true;
}

bool Restauracao::Descompacta()
{
    erro_.clear();
    resultado_.clear();
    mapaCliente_.clear();
    clientesRecusados_.clear();
    equipRecusados_.clear();
    linhasRecusadas_.clear();
    nomeadas_.clear();
    nomesChave_.clear();
    colunasChave_.clear();
    if (copia_.isEmpty()) {
        erro_ = QStringLiteral("no archive unpacked");
        return false;
    }
    // the copy is read only through this handle, for the whole merge
    ArquivoSQLite copia;
    if (!copia.abre(copia_, true)) {
        copia.fecha();
        erro_ = QStringLiteral("cannot open the archive copy");
        return false;
    }
    bool ok = clientes(copia) && !cancelado();
    QSet<qint32> tocados;
    // The copy's equipment codes whose rows were read (restored, or refused with their
    // equipment): a row naming none of them is refused afterwards, so each row of a table
    // of equipment rows is read exactly once. A code matches a whole number alone, never
    // a text or a real that SQLite would compare as equal.
    QSet<qint64> codigosLidos;
    const QString filtroEquip = QStringLiteral(" WHERE typeof(COD_EQUIP)='integer' AND COD_EQUIP=?");
    // the tables of the copy that name their equipment (a table without COD_EQUIP names none)
    QStringList tabelasEquip;
    for (const QString& t : TabelasDoEquipamento())
        if (ExisteTabelaArq(copia, t) && TemColunaArq(copia, t, QStringLiteral("COD_EQUIP")))
            tabelasEquip << t;
    if (ok) {
        QList<ColunaBanco> colunasEquip;
        ok = ColunasTabela(banco_, QStringLiteral("EQUIP"), &colunasEquip, &erro_);
        ComandoSQLite equip(copia);
        const bool lida = ok && equip.prepara(QStringLiteral("SELECT * FROM EQUIP ORDER BY CODIGO"));
        if (ok && !lida)
            erro_ = equip.erro();
        ok = ok && lida;
        const int posCodigo = lida ? equip.indice(QStringLiteral("CODIGO")) : -1;
        qint64 lidos = 0;
        while (ok && equip.proxima()) {
            ++lidos;
            const QString ref = equip.valor(equip.indice(QStringLiteral("REF"))).toString();
            const QString serie = equip.valor(equip.indice(QStringLiteral("SERIE"))).toString();
            const QString equipamento = ref + QLatin1Char('-') + serie;
            ContagemTabela& cont = resultado_[QStringLiteral("EQUIP")];
            auto recusaEquip = [&](MotivoRecusa motivo) {
                ++cont.recusadas;
                recusa(QStringLiteral("EQUIP"), {}, lidos,
                       QStringLiteral("REF=%1, SERIE=%2")
                           .arg(TextoValorCopia(equip, equip.indice(QStringLiteral("REF"))),
                                TextoValorCopia(equip, equip.indice(QStringLiteral("SERIE")))),
                       motivo);
                equipRecusados_ << equipamento;
            };
            // a code that is no whole number names no row; a code seen before had its rows
            // read with the first equipment of that code
            if (posCodigo < 0 || equip.tipo(posCodigo) != SQLITE_INTEGER) {
                recusaEquip(posCodigo < 0 || equip.nulo(posCodigo) ? MotivoRecusa::Restricao : MotivoRecusa::Conversao);
                continue;
            }
            const qint64 antigo = equip.inteiro(posCodigo);
            if (codigosLidos.contains(antigo)) {
                recusaEquip(MotivoRecusa::Restricao);
                continue;
            }
            codigosLidos.insert(antigo);
            qint32 codigo = 0;
            std::optional<MotivoRecusa> motivo;
            // a model or serial the database cannot compare refuses the equipment as its
            // insert would
            QStringList achados;
            MotivoRecusa recusado = MotivoRecusa::Restricao;
            QString erro;
            const Consulta c = Procura(banco_, QStringLiteral("SELECT CODIGO FROM EQUIP WHERE REF=? AND SERIE=?"),
                                        {equip.valor(equip.indice(QStringLiteral("REF"))),
                                         equip.valor(equip.indice(QStringLiteral("SERIE")))},
                                        &achados, &recusado, &erro);
            if (c == Consulta::Falha) {
                erro_ = QStringLiteral("EQUIP: %1").arg(erro);
                ok = false;
                break;
            }
            if (c == Consulta::Recusada) {
                motivo = recusado;
            } else if (!achados.isEmpty()) {
                codigo = achados.first().toInt();
                ++cont.presentes;
            } else {
                try {
                    codigo = ProximoCodigoEquip();
                } catch (const ErroQuelmar& e) {
                    erro_ = e.descricao;
                    ok = false;
                    break;
                }
                QStringList nomes, marcas;
                QVariantList valores;
                for (const ColunaBanco& c : colunasEquip) {
                    const int i = equip.indice(c.nome);
                    if (c.nome == QLatin1String("CODIGO")) {
                        valores << codigo;
                    } else if (i >= 0) {
                        bool b = true;
                        valores << ConverteValor(c, equip.valor(i), &b);
                        if (!motivo && !b)
                            motivo = MotivoRecusa::Conversao;
                        else if (!motivo && !CabeNaColuna(c, valores.last()))
                            motivo = valores.last().isNull() ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
                    } else {
                        continue;
                    }
                    nomes << c.nome;
                    marcas << MarcaRestauro(c);
                }
                if (!motivo) {
                    MotivoRecusa m = MotivoRecusa::Restricao;
                    QString erro;
                    const LinhaSo d =
                        InsereLinhaSo(banco_, QStringLiteral("EQUIP"), nomes, marcas, valores, &m, &erro);
                    if (d == LinhaSo::Inserida) {
                        ++cont.adicionadas;
                    } else if (d == LinhaSo::Recusada) {
                        motivo = m;
                    } else {
                        // the database failed, not this row
                        erro_ = QStringLiteral("EQUIP: %1").arg(erro);
                        ok = false;
                        break;
                    }
                }
            }
            const QVariantList valorFiltro{antigo};
            if (motivo) {
                // its rows have no equipment to go to: each is refused with it
                recusaEquip(*motivo);
                for (const QString& t : tabelasEquip) {
                    if (!ok || cancelado())
                        break;
                    ok = copiaLinhas(copia, t, equipamento, filtroEquip, valorFiltro,
                                     {{QStringLiteral("COD_EQUIP"), antigo}}, false, MotivoRecusa::Equipamento);
                }
                ok = ok && !cancelado();
                continue;
            }
            tocados.insert(codigo);
            const QMap<QString, QVariant> fixos{{QStringLiteral("COD_EQUIP"), codigo}};
            for (const QString& t : tabelasEquip) {
                if (!ok || cancelado())
                    break;
                // the tariffs go first, without a status of their own
                if (t != QLatin1String("TAB_TARIFA"))
                    status(QStringLiteral("(%1-%2) %3").arg(ref, serie, t));
                ok = copiaLinhas(copia, t, equipamento, filtroEquip, valorFiltro, fixos, t != QLatin1String("TAB_TARIFA"));
            }
            ok = ok && !cancelado();
        }
        if (ok && equip.falhou()) {
            erro_ = QStringLiteral("EQUIP: %1").arg(equip.erro());
            ok = false;
        }
    }
    // the rows that name no equipment of the copy
    for (const QString& t : TabelasDoEquipamento()) {
        if (!ok || cancelado())
            break;
        if (!ExisteTabelaArq(copia, t))
            continue;
        QString filtro;
        if (tabelasEquip.contains(t) && !codigosLidos.isEmpty())
            filtro = QStringLiteral(" WHERE typeof(COD_EQUIP)<>'integer'"
                                    " OR COD_EQUIP NOT IN (SELECT CODIGO FROM EQUIP WHERE typeof(CODIGO)='integer')");
        ok = copiaLinhas(copia, t, {}, filtro, {}, {}, false, MotivoRecusa::SemEquipamento);
    }
    for (const QString& t : {QStringLiteral("CMD_EQUIP"), QStringLiteral("TABOCORRE"), QStringLiteral("DET_EQUIP")}) {
        if (!ok || cancelado())
            break;
        ok = copiaLinhas(copia, t, {}, {}, {}, {}, false);
    }
    lote_.reset();
    // the copy may have brought model rows the database lacked
    Modelos::Releia(banco_);
    copia.fecha();
    if (ok && cancelado())
        ok = false;
    try {
        // rows of an older copy may need the repairs the database had already had
        ReparosDevidos(banco_);
        for (qint32 cod : tocados)
            MarcaRecalculo(cod);
        RecalcPeriodos(banco_);
    } catch (const ErroQuelmar& e) {
        if (ok)
            erro_ = e.descricao;
        ok = false;
    }
    QDir(pasta_).removeRecursively();
    pasta_.clear();
    copia_.clear();
    return ok;
}

}  // namespace modArquivo
