#pragma once
// What the restore's files share. Restauracao.cpp: the merge's course (clients, then each
// equipment and its rows, then the rows of no equipment); RestauracaoCabine.cpp: the
// cabinet and the copy; RestauracaoPlano.cpp: how a copy table's rows go in;
// RestauracaoConversao.cpp: the copy's values into the engine's forms;
// RestauracaoLeitor.cpp: the thread that reads and converts the copy;
// RestauracaoMescla.cpp: a table's rows into the database in batches;
// RestauracaoChaves.cpp: the keys the database holds already. Only they include it.
#include "ArquivoSQLite.h"
#include "ColunasBanco.h"
#include "Nativo.h"
#include "Restauracao.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace modArquivo::restauro {

constexpr int LinhasPorLote = 5000;
inline const QString ArquivoComentario = QStringLiteral("arqwiz.ctxt");

// Every table of the copy the merge reads.
QStringList TabelasLidas();
// The tables whose rows are an equipment's (by COD_EQUIP), in the order they are merged:
// the tariffs, then the registers.
const QStringList& TabelasDoEquipamento();
bool ExisteTabelaArq(ArquivoSQLite& copia, const QString& tabela);
bool TemColunaArq(ArquivoSQLite& copia, const QString& tabela, const QString& coluna);
// A value of the copy as the summary shows it.
QString TextoValorCopia(const ComandoSQLite& origem, int pos);

// What the engine's refusal of one insert means to the merge.
enum class Desfecho {
    ChaveTomada,  // a row with the table's own key is there, committed or not
    Recusada,  // the row's values, or a rule of the database, refuse this row alone
    Falha      // the database failed: the merge stops
};

// What became of a row of the copy the merge tried to insert.
enum class Insercao { Inserida, Presente, Recusada, Falha };

// From the engine's codes, never its texts. A failed statement undoes what it wrote and
// leaves the transaction usable, so a refused row leaves nothing behind and the batch
// goes on. nomesChave: the names of the table's primary key and of its index.
Desfecho DesfechoInsercao(const nativo::Diagnostico& d, const QStringList& nomesChave, MotivoRecusa* motivo);

// How a value of the copy becomes the database's, for the kinds a copy holds nearly
// always; anything else goes through ConverteValor, with the same result.
enum class ModoRestauroArq : unsigned char { Geral, Fixo, Cliente, Inteiro, Real, Decimal, Instante, Texto };

// The parameter of a column in the restore's inserts is the column itself: a decimal
// takes its stored whole number exactly (a double as EscalaReal rounds it, a text as the
// engine reads it exactly) and refuses one past the column's range, an instant takes the
// engine's timestamp; a text goes in as the engine converts it.
QString MarcaRestauro(const ColunaBanco&);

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
                              const QMap<QString, QVariant>& fixos, bool mapeiaCliente);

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
        bool direta = false;                 // its values are in its message, as they go in
    };
    int linhas = 0;
    std::vector<ValorLido> valores;   // Linhas × the insert's columns
    std::vector<Linha> info;          // Linhas
    std::vector<char> bytes;          // the texts, and each row's key as read
    std::vector<QVariant> variantes;  // values converted the general way
    // Each row's copy of the insert's message, `passo` bytes apart, once the insert has
    // one (`mensagem`); a row whose values do not all go in so is bound with its values.
    const nativo::MensagemDireta* mensagem = nullptr;
    size_t passo = 0;
    std::vector<char> mensagens;
    const char* mensagemDe(int r) const { return mensagens.data() + size_t(r) * passo; }
    char* mensagemDe(int r) { return mensagens.data() + size_t(r) * passo; }
    void limpa()
    {
        linhas = 0;
        bytes.clear();
        variantes.clear();
    }
    void acrescenta(const char* p, qsizetype n) { bytes.insert(bytes.end(), p, p + n); }
};

// Binds row r of the block into the prepared insert (the fixed values stay as bound).
inline void LigaLinha(nativo::Escrita& insere, int colunas, const BlocoLido& b, int r)
{
    insere.ligaLinha(b.valores.data() + size_t(r) * size_t(colunas), colunas, b.bytes.data(), b.variantes.data());
}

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
    // are then left as they were); nothing when every value is converted. With m, each
    // value converted also goes into `mensagem`, the row's copy of m's message, as
    // m.poeValor puts it: *direta tells whether every one did (else the row is bound
    // with its values).
    std::optional<MotivoRecusa> converte(const ComandoSQLite& origem, ValorLido* saida, BlocoLido& b,
                                         const nativo::MensagemDireta* m, char* mensagem, bool* direta);

private:
    // A value of another kind than a decimal's text (tipo: SQLite's), as converte does it.
    std::optional<MotivoRecusa> umValor(const ComandoSQLite& origem, sqlite3_value* valor, int tipo,
                                        const ColunaRestauro& col, ValorLido& v, BlocoLido& b);
    // A value of the column's mode converted straight into the engine's form, or refused
    // (*motivo); false when it goes the general way (ConverteValor).
    bool direto(sqlite3_value* valor, int tipo, const ColunaRestauro& col, ValorLido& v, BlocoLido& b,
                std::optional<MotivoRecusa>* motivo);
    bool inteiro(sqlite3_value* valor, int tipo, ValorLido& v, std::optional<MotivoRecusa>* motivo);
    bool decimal(sqlite3_value* valor, int tipo, const ColunaBanco& c, ValorLido& v, std::optional<MotivoRecusa>* motivo);
    static void escalado(ValorLido& v, qint64 w, int decimais)
    {
        v.forma = ValorLido::Forma::Escalado;
        v.numero = w;
        v.decimais = static_cast<unsigned char>(decimais);
    }
    static void texto(ValorLido& v, const char* p, int n, BlocoLido& b);
    // The characters of a UTF-8 text, without the blanks at its end (which a column does
    // not count).
    static int Caracteres(const char* p, int n);
    // valor: the copy's value at pos, of SQLite's type tipo
    std::optional<MotivoRecusa> cliente(const ComandoSQLite& origem, int pos, sqlite3_value* valor, int tipo,
                                        const ColunaBanco& c, ValorLido& v, BlocoLido& b);

    const std::vector<ColunaRestauro>& colunas_;
    const QMap<QString, QString>& mapaCliente_;
    const QSet<QString>& clientesRecusados_;
    const bool mantemCliente_;
    QByteArray ultimoBytes_, clienteUtf8_;
    bool ultimoRecusado_ = false, temUltimo_ = false, clienteNulo_ = false, clienteCabe_ = true;
    const char* p_ = nullptr;
    int tam_ = 0;
};

// Reads the copy's rows and converts them on a thread of its own while the caller's
// inserts them: blocks of rows go round between the two, a few at a time. The copy's
// connection is used by this thread alone until para() (or the destructor) returns.
class LeitorCopia
{
public:
    // posChave: where the copy's row holds each value of the key that names a refused row
    LeitorCopia(ComandoSQLite& origem, ConversaoRestauro& conversao, int colunas, std::vector<int> posChave);
    ~LeitorCopia() { para(); }
    LeitorCopia(const LeitorCopia&) = delete;
    LeitorCopia& operator=(const LeitorCopia&) = delete;

    // The next block of rows; nullptr once the copy has no more (or its read failed: the
    // statement tells, once para() returned).
    BlocoLido* proximo();
    // From the next block it fills on, each row's values go into its copy of m as well
    // (m outlives the reading).
    void usaMensagem(const nativo::MensagemDireta* m) { direta_.store(m, std::memory_order_release); }
    void devolve(BlocoLido* b);
    // Stops the reading and waits for its thread.
    void para();

    // The copy's values of row r's key, as the summary names a refused row.
    QStringList chave(const BlocoLido& b, int r) const;

private:
    void corre();
    bool parando();
    void preparaMensagens(BlocoLido& b);

    ComandoSQLite& origem_;
    ConversaoRestauro& conversao_;
    const int colunas_;
    const std::vector<int> posChave_;
    BlocoLido blocos_[4];
    std::atomic<const nativo::MensagemDireta*> direta_{nullptr};
    std::vector<BlocoLido*> livres_;
    std::deque<BlocoLido*> cheios_;
    bool fim_ = false, parar_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread fio_;
};

// The rows of the copy the database holds already, told by the table's key as each row
// is bound. Before a block of rows goes in, the keys committed from the block's first key
// on are read ahead through the key's index (up to 2,048, which tell the blocks after it
// too; a block's rows they do not cover are read for the block's key range), and a row
// whose key is among them is present without an insert. A row whose insert meets its key
// anyway (written meanwhile, or a key that compares equal written otherwise) is looked
// up alone.
class ChavesNoBanco
{
public:
    ChavesNoBanco(nativo::AnexoProprio& anexo, const QString& tabela, const PlanoRestauro& plano,
                  const QStringList& colunasChave, const QMap<QString, QVariant>& fixos);

    // presentes[r] tells whether row r of b has its key in a committed row. A failed read
    // marks nothing: its rows go in as they would. A row committed by another after the
    // keys were read goes in, meets its key and is looked up alone (procura).
    void marca(const BlocoLido& b, int ncols, std::vector<unsigned char>* presentes);

    // Whether a row with row r's key is there: written by the open transaction, or
    // committed by anyone. Falha: the lookup failed (erro()).
    enum class Visto { Sim, Nao, Falha };
    Visto procura(const BlocoLido& b, int ncols, int r);
    const QString& erro() const { return erro_; }
    // Whether a row can be looked up by its key (every key column is bound by the insert).
    bool consulta() const { return !chave_.empty(); }

private:
    struct Coluna {
        QString nome;
        int k;  // its place among the insert's values
        ModoRestauroArq modo;
    };
    // How the rows of a block narrow the reading of the keys.
    struct Faixa {
        int iguais = 0;     // the first key columns, equal in every row
        bool faixa = false;  // the next one's values, numbers, from the menor row's to the maior row's
        int menor = 0, maior = 0;
    };

    // The keys read ahead: every committed key whose first column after the fixed ones
    // lies from `inicio` on (to the end when `aberta`, else up to `fim`, not included).
    struct Janela {
        bool lida = false;
        bool aberta = false;
        qint64 inicio = 0, fim = 0;
        std::unordered_set<std::string> chaves;
        bool cobre(qint64 v) const { return lida && v >= inicio && (aberta || v < fim); }
    };
    static constexpr int ChavesPorJanela = 16 * BlocoLido::Linhas;

    // The rows of a block whose first column after the fixed ones is a number, marked from
    // the keys read ahead, which are read again from the block's least value when they do
    // not cover it. True when rows are left that they do not cover (in *linhas), which
    // the block's own reading marks; false when every row is told (or the read failed).
    bool marcaPelaJanela(const BlocoLido& b, int ncols, std::vector<int>* linhas, std::vector<unsigned char>* presentes);
    bool leJanela(const BlocoLido& b, int ncols, int r);
    Faixa faixaDe(const BlocoLido& b, int ncols, const std::vector<int>& linhas) const;
    const ValorLido& valor(const BlocoLido& b, int ncols, int r, const Coluna& c) const
    {
        return b.valores[size_t(r) * size_t(ncols) + size_t(c.k)];
    }
    // Every key value of row r in a form compared exactly.
    bool simples(const BlocoLido& b, int ncols, int r) const;
    static std::string Normal(const BlocoLido& b, const ValorLido& v);
    std::string NormalLido(const nativo::Leitura& q) const;
    // Prepared, its parameters the values of the first `colunas` key columns in order (and
    // any after them); the fixed ones bound here once.
    bool prepara(nativo::Leitura& q, const QString& sql, int colunas);
    // The reading of the keys whose first `iguais` columns are given and, with faixa, whose
    // next one lies in a range; nullptr when it cannot be read as the rows are compared.
    nativo::Leitura* leituraDaFaixa(int iguais, bool faixa);

    nativo::AnexoProprio& anexo_;
    const QString tabela_;
    const QMap<QString, QVariant>& fixos_;
    std::vector<Coluna> chave_;  // in the key's order
    int nFixos_ = 0;
    bool marcavel_ = false;
    bool janelavel_ = false;  // marked through a Janela
    Janela janela_;
    std::unique_ptr<nativo::Leitura> leituraJanela_;
    std::map<int, std::unique_ptr<nativo::Leitura>> faixas_;
    std::unique_ptr<nativo::Leitura> procura_[2];  // in the open transaction, then committed
    QString erro_;
};

}  // namespace modArquivo::restauro
