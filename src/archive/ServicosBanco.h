#pragma once
// Backup and restore of the database through the Firebird services API, in process:
// success is the service's own result, never a log text. A backup file named here is one
// of this computer: the embedded engine writes and reads it itself, a server streams it
// (its service sends the backup to this side and takes a restore from it), so nothing
// needs access to the server's disk. A restore makes a new database unless it is told to
// replace one. The runs may go on a thread of their own: nothing here touches Qt's
// connections or the display.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>

class QFile;

namespace modArquivo {

struct AcessoServico {
    QString servidor;  // empty: the embedded engine; "host" or "host/port"
    QString usuario = QStringLiteral("SYSDBA");
    QString senha;     // goes only into the parameter blocks
};

// The engine, user and password an open connection uses (the settings' own).
AcessoServico AcessoDaConexao(const QSqlDatabase& db);

// Why a run failed, from the engine's status codes (never its texts).
enum class FalhaServico {
    Nenhuma,
    Recusado,      // the server refused the user or the password
    Inacessivel,   // no server answers at that name or port, or the link was lost
    SemCriacao,    // the user may not create databases (a restore makes one)
    SemPermissao,  // the user may not do it otherwise
    EmUso,         // another attachment holds the database a restore was to replace
    Cancelado,
    Outra
};

// What a run reports while it lasts, on the thread that runs it: the bytes of the backup
// written or read so far, and the engine's last line (empty when it said none).
using AndamentoServico = std::function<void(qint64 bytes, const QString& linha)>;

struct OpcoesRestauracao {
    bool substitui = false;    // over an existing database (the engine drops it first)
    bool soEstrutura = false;  // the metadata alone: no rows, no index built
};

class ServicosBanco
{
public:
    explicit ServicosBanco(const AcessoServico& acesso = {});

    // Backs the database up into arquivoFbk, a file of this computer (replaced). A cancel
    // detaches and removes it, as does a failure.
    bool Backup(const QString& banco, const QString& arquivoFbk, const std::function<bool()>& cancelado = {},
                const AndamentoServico& andamento = {});
    // Backs the database up into a file of the engine's own disk (a server's: written
    // there as the server's system user). A cancel leaves the server's run going on.
    bool BackupNoMotor(const QString& banco, const QString& arquivoNoMotor, const std::function<bool()>& cancelado = {},
                       const AndamentoServico& andamento = {});
    // Restores arquivoFbk, a file of this computer, into novoBanco (a path of the engine:
    // on a server, of its disk), which must not exist unless opcoes.substitui. A failure
    // or a cancel removes a database it created; one it was to replace may be gone.
    bool Restaura(const QString& arquivoFbk, const QString& novoBanco, const std::function<bool()>& cancelado = {},
                  const AndamentoServico& andamento = {}, OpcoesRestauracao opcoes = {});
    // The same from a backup file of the engine's own disk.
    bool RestauraDoMotor(const QString& arquivoNoMotor, const QString& banco, OpcoesRestauracao opcoes,
                         const AndamentoServico& andamento = {});
    // Drops the database (through a server, as its owner); one that is not there counts
    // as dropped.
    bool Remove(const QString& banco);
    // When the database was created, in ms since 2000-01-01 (a restore creates it anew);
    // -1 when it cannot be attached.
    qint64 MarcaCriacao(const QString& banco);

    QString erro() const { return erro_; }
    FalhaServico falha() const { return falha_; }
    QStringList saida() const { return saida_; }
    const AcessoServico& acesso() const { return acesso_; }

private:
    bool embutido() const { return acesso_.servidor.trimmed().isEmpty(); }
    // Starts the service and follows it to its end: its lines into saida_, the data it
    // sends into `dados`, the data it asks for from `entrada`.
    bool executa(const QByteArray& pedido, const std::function<bool()>& cancelado, const AndamentoServico& andamento,
                 QFile* dados = nullptr, QFile* entrada = nullptr);
    bool restaura(const QString& origem, bool daqui, const QString& banco, const std::function<bool()>& cancelado,
                  const AndamentoServico& andamento, OpcoesRestauracao opcoes);
    void falhou(const intptr_t* status);

    AcessoServico acesso_;
    QString erro_;
    FalhaServico falha_ = FalhaServico::Nenhuma;
    QStringList saida_;
};

// Checks a restored database before it may replace the live one, attached with the
// database triggers off (through a server when acesso names one): it is a whole database
// of this program (its version table with its row, its own tables, every index active;
// otherwise erro says what it is), its structure version is not newer than versaoPrograma
// ("001.000.000"), and it declares no external function and no database trigger.
bool VerificaRestaurado(const QString& arquivo, const QString& versaoPrograma, QString* erro = nullptr,
                        const AcessoServico& acesso = {});

// Attachments to the database other than this connection's (user attachments only).
qint64 OutrasConexoes(QSqlDatabase db);
// The exclusive use a restore needs: refused (erro = text 410) while another program
// or workstation is attached.
bool UsoExclusivo(QSqlDatabase db, QString* erro = nullptr);

// Puts novo in the place of vivo (embedded files, no attachment open on either); the
// old file stays beside it as vivo + ".anterior-yyyyMMdd-HHmmss", returned in anterior.
// A note beside them (ArquivoTroca) names the two while they are renamed, so that a run
// stopped between the renames is finished or undone by RetomaTroca.
bool TrocaBanco(const QString& vivo, const QString& novo, QString* anterior = nullptr, QString* erro = nullptr);
QString ArquivoTroca(const QString& vivo);
// The file a backup is restored into beside the live one, embedded.
QString ArquivoRestaurando(const QString& vivo);

// What a start finds of a swap or a restore beside that did not end.
struct RetomadaTroca {
    enum Situacao {
        Nada,       // nothing was left half-way
        Concluida,  // the restored database is in place (the swap had ended, or is ended now)
        Desfeita,   // the database is the one it was (what the restore had made is gone)
        Falhou      // neither could be put in place: erro says why, anterior what is kept
    };
    Situacao situacao = Nada;
    QString anterior;  // Concluida: the former database's file, kept beside
    QString erro;
};
// Run before the embedded database is opened: finishes a swap stopped between its renames
// when the new file checks whole, undoes it otherwise, and removes what a stopped restore
// left beside the live file.
RetomadaTroca RetomaTroca(const QString& vivo, const QString& versaoPrograma);

// The mark of a restore that has not ended: a database restored over the live one carries
// it from its first moments (the backup it comes from was marked) until the restore's last
// step, having checked it whole, takes it off. It names the kept copy of the former
// contents and when the database it was put in was created: a database created at another
// moment (restored from the marked one) is unfinished; the one it was put in is whole.
struct MarcaRestauracao {
    bool presente = false;
    qint64 criacaoMarcada = -1;
    qint64 criacaoAtual = -1;
    QString anterior;
    QString incompleto;  // what the database lacks to be a whole one of this program's
    bool ausente = false;  // no database at that path (it could not be attached for that)
    qint64 indicesInativos = 0;
    // The engine lets no one but its owner in, one attachment at a time (a restore under
    // way, or one killed, leaves it so).
    bool desligado = false;
    // Attached, it could not be: another attachment holds the database so (ocupado).
    bool ocupado = false;
    // A workstation asked for the database alone until this moment of the server's clock
    // (ms since 2000-01-01), read beside it (agora); -1 when none asked.
    qint64 pedidoAte = -1;
    qint64 agora = -1;
    bool inacabada() const { return presente && criacaoMarcada != criacaoAtual; }
    bool pedido() const { return pedidoAte >= 0 && pedidoAte > agora; }
    // What keeps the collector service away from the database, in its journal's words
    // (empty: nothing; it may be opened for work).
    QString impedimento() const;
};
MarcaRestauracao LeMarcaRestauracao(const AcessoServico& acesso, const QString& banco, bool* anexado = nullptr,
                                    QString* erro = nullptr);
bool PoeMarcaRestauracao(const AcessoServico& acesso, const QString& banco, const QString& anterior,
                         QString* erro = nullptr);
bool TiraMarcaRestauracao(const AcessoServico& acesso, const QString& banco, QString* erro = nullptr);

// A workstation's request for the database alone (a restore, a put-back), kept in the
// database where a program on any machine reads it, until validade has passed on the
// server's clock: the collector service lets go of the database while it stands and takes
// it again after. Written only over no other note (never over a restore's mark); asked
// again while it stands, it lasts validade from then. RetiraPedidoExclusivo takes off a
// request, never a mark.
constexpr std::chrono::seconds kValidadePedidoExclusivo{300};
bool PedeUsoExclusivo(const AcessoServico& acesso, const QString& banco,
                      std::chrono::seconds validade = kValidadePedidoExclusivo, QString* erro = nullptr);
bool PedeUsoExclusivo(QSqlDatabase db, std::chrono::seconds validade = kValidadePedidoExclusivo);
bool RetiraPedidoExclusivo(const AcessoServico& acesso, const QString& banco, QString* erro = nullptr);
bool RetiraPedidoExclusivo(QSqlDatabase db);
// What the open connection reads of the request and of a restore's mark: the service's
// look at the database it works on (no attachment of its own). Empty when nothing keeps
// it away; with ok false when it could not be read.
QString ImpedimentoNaConexao(QSqlDatabase db, bool* ok = nullptr);

}  // namespace modArquivo
