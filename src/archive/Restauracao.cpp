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
#include <ibase.h>
#include <optional>
#include <sqlite3.h>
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

// How a value of the copy becomes the database's, for the kinds a copy holds nearly
// always; anything else goes through ConverteValor, with the same result.
enum class ModoRestauroArq : unsigned char { Geral, Fixo, Cliente, Inteiro, Real, Decimal, Instante, Texto };

bool BrancoAsciiRes(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool SoAsciiRes(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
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
// decimals, a real date), which ConverteValor gives back unchanged; false for anything
// else, left to ConverteValor.
bool InstanteSimplesRes(const char* p, int n)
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
    return QDate::isValid(num(0, 4), num(5, 2), num(8, 2));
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
        // a decimal's parameter is the column itself: it takes the stored whole number
        // exactly, or a text the engine converts exactly
        marcas << (m == ModoRestauroArq::Decimal ? QStringLiteral("?") : MarcadorBanco(c));
    }
    plano.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
    return plano;
}

// Binds the values of the copy's current row into the prepared insert, as the plan says.
// The rows of one client come together: the last client's lookup is kept.
class LigacaoRestauro
{
public:
    // mantemCliente: a client absent from the map keeps its code (else it gets none)
    LigacaoRestauro(const std::vector<ColunaRestauro>& colunas, const QMap<QString, QString>& mapaCliente,
                    const QSet<QString>& clientesRecusados, bool mantemCliente)
        : colunas_(colunas), mapaCliente_(mapaCliente), clientesRecusados_(clientesRecusados), mantemCliente_(mantemCliente)
    {
    }

    // The fixed values, bound once after the insert is prepared.
    void ligaFixos(nativo::Escrita& insere, const QMap<QString, QVariant>& fixos) const
    {
        const int ncols = int(colunas_.size());
        for (int k = 0; k < ncols; ++k)
            if (colunas_[size_t(k)].modo == ModoRestauroArq::Fixo)
                insere.liga(k, fixos.value(colunas_[size_t(k)].coluna.nome));
    }

    // Why the row is refused when a value cannot go into its column (the values after it
    // are then left unbound); nothing when every value is bound.
    std::optional<MotivoRecusa> liga(const ComandoSQLite& origem, nativo::Escrita& insere)
    {
        const int ncols = int(colunas_.size());
        std::optional<MotivoRecusa> motivo;
        for (int k = 0; k < ncols && !motivo; ++k) {
            const ColunaRestauro& col = colunas_[size_t(k)];
            const ColunaBanco& c = col.coluna;
            const int pos = col.posicao;
            switch (col.modo) {
            case ModoRestauroArq::Fixo: continue;
            case ModoRestauroArq::Cliente: {
                // A client absent from the copy: a dead archive comes back to the database it
                // left, so the row keeps its code; a transport's code could name another
                // client here, so the row keeps none. A refused client's rows are refused.
                if (origem.nulo(pos)) {
                    // no client at all is not "no client in the copy": refused
                    if (c.obrigatoria)
                        motivo = MotivoRecusa::Restricao;
                    insere.ligaNulo(k);
                    continue;
                }
                const QString antigo = origem.valor(pos).toString().trimmed();
                if (!temUltimo_ || antigo != ultimoCliente_) {
                    ultimoCliente_ = antigo;
                    ultimoRecusado_ = clientesRecusados_.contains(antigo);
                    clienteMapeado_ = mapaCliente_.value(antigo, mantemCliente_ ? antigo : QString());
                    temUltimo_ = true;
                }
                // a value the column cannot hold refuses the row here, before the engine does
                if (ultimoRecusado_)
                    motivo = MotivoRecusa::Cliente;
                else if (!CabeNaColuna(c, clienteMapeado_))
                    motivo = clienteMapeado_.isNull() ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
                insere.liga(k, clienteMapeado_);
                continue;
            }
            case ModoRestauroArq::Inteiro:
                if (origem.tipo(pos) == SQLITE_INTEGER) {
                    insere.ligaInteiro(k, origem.inteiro(pos));
                    continue;
                }
                break;
            case ModoRestauroArq::Real:
                if (origem.tipo(pos) == SQLITE_INTEGER || origem.tipo(pos) == SQLITE_FLOAT) {
                    insere.ligaReal(k, origem.real(pos));
                    continue;
                }
                break;
            // texts go to the engine as their UTF-8 bytes, as the Qt driver sends them
            case ModoRestauroArq::Decimal:
                if (origem.tipo(pos) == SQLITE_TEXT) {
                    p_ = origem.utf8(pos, &tam_);
                    qint64 escalado = 0;
                    if (EscaladoRes(p_, tam_, c.escala, &escalado)) {
                        insere.ligaEscalado(k, escalado, c.escala);
                        continue;
                    }
                    if (DecimalSimplesRes(p_, tam_, &bytes_)) {
                        insere.ligaTexto(k, QString::fromLatin1(bytes_));
                        continue;
                    }
                } else if (origem.tipo(pos) == SQLITE_FLOAT) {
                    // an older copy's REAL: its shortest text, rounded at the column's scale
                    qint64 escalado = 0;
                    if (nativo::EscalaReal(origem.real(pos), c.escala, &escalado)) {
                        insere.ligaEscalado(k, escalado, c.escala);
                        continue;
                    }
                }
                break;
            case ModoRestauroArq::Instante:
                if (origem.tipo(pos) == SQLITE_TEXT && (p_ = origem.utf8(pos, &tam_), InstanteSimplesRes(p_, tam_))) {
                    insere.liga(k, QVariant(QByteArray(p_, tam_)));
                    continue;
                }
                break;
            case ModoRestauroArq::Texto:
                if (origem.tipo(pos) == SQLITE_TEXT) {
                    p_ = origem.utf8(pos, &tam_);
                    if (SoAsciiRes(p_, tam_)) {
                        // one character a byte: the blanks at the end do not count
                        int chars = tam_;
                        while (chars > 0 && p_[chars - 1] == ' ')
                            --chars;
                        if (c.tamanho > 0 && chars > c.tamanho)
                            motivo = MotivoRecusa::Faixa;
                        insere.liga(k, QVariant(QByteArray(p_, tam_)));
                    } else {
                        texto_ = origem.texto(pos);
                        if (!CabeNaColuna(c, texto_))
                            motivo = MotivoRecusa::Faixa;
                        insere.ligaTexto(k, texto_);
                    }
                    continue;
                }
                break;
            case ModoRestauroArq::Geral: break;
            }
            if (origem.nulo(pos)) {
                if (c.obrigatoria)
                    motivo = MotivoRecusa::Restricao;
                insere.ligaNulo(k);
                continue;
            }
            bool certo = true;
            const QVariant v = ConverteValor(c, origem.valor(pos), &certo);
            // a value the column cannot hold refuses the row here, before the engine does
            if (!certo)
                motivo = MotivoRecusa::Conversao;
            else if (!CabeNaColuna(c, v))
                motivo = v.isNull() ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
            insere.liga(k, v);
        }
        return motivo;
    }

private:
    const std::vector<ColunaRestauro>& colunas_;
    const QMap<QString, QString>& mapaCliente_;
    const QSet<QString>& clientesRecusados_;
    const bool mantemCliente_;
    QString ultimoCliente_, clienteMapeado_;
    bool ultimoRecusado_ = false, temUltimo_ = false;
    // kept from row to row, so that their buffers are reused
    QString texto_;
    QByteArray bytes_;
    const char* p_ = nullptr;
    int tam_ = 0;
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
                              bool mapeiaCliente)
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
    const PlanoRestauro plano = PlanejaRestauro(origem, tabela, colunasBanco, fixos, mapeiaCliente);
    LigacaoRestauro ligacao(plano.colunas, mapaCliente_, clientesRecusados_, tipo_ == TipoArquivo::Morto);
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
    nativo::Escrita insere(banco_);
    // each row goes into the batch's transaction, never into one of its own
    insere.exigeTransacaoAberta(true);
    bool preparada = false;
    bool aberta = false;
    qint64 n = 0;
    qint64 pendentes = 0;  // added in the open transaction
    // A failure that is not the refusal of one row stops the merge: the open batch is
    // undone, what was committed before stays whole.
    auto para = [&](const QString& texto) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, texto);
        if (aberta)
            banco_.rollback();
        cont.adicionadas -= pendentes;
        return false;
    };
    while (origem.proxima()) {
        if (!aberta) {
            if (!banco_.transaction())
                return para(banco_.lastError().text());
            aberta = true;
            if (!preparada) {
                if (!insere.prepara(plano.sql))
                    return para(insere.erro().text());
                preparada = true;
                ligacao.ligaFixos(insere, fixos);
            }
        }
        ++n;
        MotivoRecusa motivo = MotivoRecusa::Conversao;
        if (const auto m = ligacao.liga(origem, insere)) {
            ++cont.recusadas;
            recusa(tabela, equipamento, n, textoChave(), *m);
        } else if (insere.executa()) {
            ++cont.adicionadas;
            ++pendentes;
        } else {
            switch (DesfechoInsercao(insere.diagnostico(), nomesChave, &motivo)) {
            case Desfecho::Presente: ++cont.presentes; break;
            case Desfecho::Recusada:
                ++cont.recusadas;
                recusa(tabela, equipamento, n, textoChave(), motivo);
                break;
            case Desfecho::Falha: return para(insere.erro().text());
            }
        }
        if (n % LinhasPorLote == 0) {
            if (!banco_.commit())
                return para(banco_.lastError().text());
            aberta = false;
            pendentes = 0;
            if (cancelado())
                return false;
        }
    }
    if (origem.falhou())
        return para(origem.erro());
    if (aberta && !banco_.commit())
        return para(banco_.lastError().text());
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
    auto falha = [this](const QSqlQuery& q) {
        erro_ = QStringLiteral("CLIENTES: %1").arg(q.lastError().text());
        return false;
    };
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
            marcas << MarcadorBanco(c);
            valores << v;
        }
        if (motivo) {
            ++cont.recusadas;
            recusa(tabela, {}, n, chave, *motivo);
            clientesRecusados_.insert(codigo);
            continue;
        }
        QString destino;
        QSqlQuery q(banco_);
        q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CODIGO=? AND UPPER(TRIM(NOME))=UPPER(TRIM(?))"));
        q.addBindValue(codigo);
        q.addBindValue(nome);
        if (!q.exec())
            return falha(q);
        if (q.next() && !tomados.contains(codigo))
            destino = codigo;
        if (destino.isEmpty()) {
            q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE UPPER(TRIM(NOME))=UPPER(TRIM(?)) ORDER BY CODIGO"));
            q.addBindValue(nome);
            if (!q.exec())
                return falha(q);
            while (destino.isEmpty() && q.next())
                if (!tomados.contains(q.value(0).toString().trimmed()))
                    destino = q.value(0).toString().trimmed();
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
    if (ok) {
        QList<ColunaBanco> colunasEquip;
        ok = ColunasTabela(banco_, QStringLiteral("EQUIP"), &colunasEquip, &erro_);
        ComandoSQLite equip(copia);
        const bool lida = ok && equip.prepara(QStringLiteral("SELECT * FROM EQUIP ORDER BY CODIGO"));
        if (ok && !lida)
            erro_ = equip.erro();
        ok = ok && lida;
        qint64 lidos = 0;
        while (ok && equip.proxima()) {
            ++lidos;
            const qint32 antigo = equip.valor(equip.indice(QStringLiteral("CODIGO"))).toInt();
            const QString ref = equip.valor(equip.indice(QStringLiteral("REF"))).toString();
            const QString serie = equip.valor(equip.indice(QStringLiteral("SERIE"))).toString();
            ContagemTabela& cont = resultado_[QStringLiteral("EQUIP")];
            qint32 codigo = 0;
            QSqlQuery q(banco_);
            q.prepare(QStringLiteral("SELECT CODIGO FROM EQUIP WHERE REF=? AND SERIE=?"));
            q.addBindValue(ref);
            q.addBindValue(serie);
            if (q.exec() && q.next()) {
                codigo = q.value(0).toInt();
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
                std::optional<MotivoRecusa> motivo;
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
                    marcas << MarcadorBanco(c);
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
                if (motivo) {
                    // its rows would have no equipment: skipped and reported
                    ++cont.recusadas;
                    recusa(QStringLiteral("EQUIP"), {}, lidos,
                           QStringLiteral("REF=%1, SERIE=%2")
                               .arg(TextoValorCopia(equip, equip.indice(QStringLiteral("REF"))),
                                    TextoValorCopia(equip, equip.indice(QStringLiteral("SERIE")))),
                           *motivo);
                    equipRecusados_ << ref + QLatin1Char('-') + serie;
                    continue;
                }
            }
            tocados.insert(codigo);
            const QMap<QString, QVariant> fixos{{QStringLiteral("COD_EQUIP"), codigo}};
            const QString filtro = QStringLiteral(" WHERE COD_EQUIP=?");
            const QString equipamento = ref + QLatin1Char('-') + serie;
            ok = copiaLinhas(copia, QStringLiteral("TAB_TARIFA"), equipamento, filtro, {antigo}, fixos, false);
            for (const QString& t : {QStringLiteral("CH"), QStringLiteral("COLETAS"), QStringLiteral("MEDIDAS"),
                                     QStringLiteral("MOV_ED"), QStringLiteral("MED_CONSUMO")}) {
                if (!ok || cancelado())
                    break;
                status(QStringLiteral("(%1-%2) %3").arg(ref, serie, t));
                ok = copiaLinhas(copia, t, equipamento, filtro, {antigo}, fixos, true);
            }
            ok = ok && !cancelado();
        }
        if (ok && equip.falhou()) {
            erro_ = QStringLiteral("EQUIP: %1").arg(equip.erro());
            ok = false;
        }
    }
    for (const QString& t : {QStringLiteral("CMD_EQUIP"), QStringLiteral("TABOCORRE"), QStringLiteral("DET_EQUIP")}) {
        if (!ok || cancelado())
            break;
        ok = copiaLinhas(copia, t, {}, {}, {}, {}, false);
    }
    // the copy may have brought model rows the database lacked
    Modelos::Releia(banco_);
    copia.fecha();
    if (ok && cancelado())
        ok = false;
    try {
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
