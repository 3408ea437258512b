#include "Estrutura.h"

#include "Caminhos.h"
#include "Conversoes.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Textos.h"
#include "Transacoes.h"
#include "TrataErro.h"
#include "ProgressoAdaptacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <ibase.h>

namespace {

const QString kVersaoInicial = QStringLiteral("000.000.000");

QString TextoProgresso(int texto, const QString& sufixo)
{
    return AlinhaEsquerda(TextoRes(texto), 30, QStringLiteral(".")) + sufixo;
}

QString TituloVersao()
{
    return modGeral::vgAplicativo + QStringLiteral(" v.") + modData::VersaoCurta();
}

bool ExisteTabela(QSqlDatabase db, const QString& tabela)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?"));
    q.addBindValue(tabela);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

// The table an INSERT block writes to, upper case; empty when it cannot be told.
QString TabelaDaInsercao(const QString& sql)
{
    static const QRegularExpression insercao(QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\"[^\"]+\"|[A-Za-z0-9_$]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insercao.match(sql);
    if (!m.hasMatch())
        return {};
    const QString nome = m.captured(1);
    return nome.startsWith(u'"') ? nome.mid(1, nome.size() - 2) : nome.toUpper();
}

// A primary or unique key makes an insert run a second time fail as a duplicate,
// which the run tolerates; without one the row would be stored twice.
bool TemChave(QSqlDatabase db, const QString& tabela)
{
    if (tabela.isEmpty())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME=?"
                             " AND RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY','UNIQUE')"));
    q.addBindValue(tabela);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

bool TemEstruturaPropria(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 "
                                 "AND RDB$RELATION_NAME<>'O_T2_VERSAO'"))
           && q.next() && q.value(0).toInt() > 0;
}

}  // namespace

ScriptEstrutura LeScript(const QByteArray& conteudo)
{
    ScriptEstrutura script;
    script.tamanho = conteudo.size();
    QString gathered;
    qint64 lidos = 0;
    qsizetype inicio = 0;
    while (inicio < conteudo.size()) {
        qsizetype fimLinha = conteudo.indexOf('\n', inicio);
        if (fimLinha < 0)
            fimLinha = conteudo.size();
        QByteArray bruta = conteudo.mid(inicio, fimLinha - inicio);
        inicio = fimLinha + 1;
        if (bruta.endsWith('\r'))
            bruta.chop(1);
        lidos = std::min<qint64>(lidos + bruta.size() + 2, script.tamanho);
        const QString linha = DeCp1252(bruta);
        if (linha.startsWith(QLatin1String("'---------")) || linha.trimmed().isEmpty())
            continue;
        if (linha.startsWith(QLatin1String("#$$$#")) && !gathered.isEmpty()) {
            script.blocos.append({gathered, linha.mid(5, 11), lidos});
            gathered.clear();
            continue;
        }
        gathered += linha + QStringLiteral("\r\n");
    }
    return script;
}

namespace {
QString& ScriptDefinido()
{
    static QString caminho;
    return caminho;
}
}  // namespace

void DefineScriptEstrutura(const QString& caminho) { ScriptDefinido() = caminho; }

static void RegistraEstrutura()
{
    // the resource lives in a static library: registered by hand
    static const bool feito = [] {
        Q_INIT_RESOURCE(estrutura);
        return true;
    }();
    Q_UNUSED(feito);
}

QByteArray ScriptEstruturaEmbutido()
{
    RegistraEstrutura();
    QFile f(QStringLiteral(":/estrutura/KESTR.def"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString CaminhoScriptEstrutura()
{
    if (!ScriptDefinido().isEmpty())
        return ScriptDefinido();
    // beside the program when installed there; else the copy compiled into it
    const QString beside = QDir(Caminhos::programa()).filePath(QStringLiteral("KESTR.def"));
    if (QFileInfo::exists(beside))
        return beside;
    RegistraEstrutura();
    return QStringLiteral(":/estrutura/KESTR.def");
}

TipoComando TipoDe(const QString& sql)
{
    const QString s = sql.trimmed().toUpper();
    static const QStringList estrutura = {
        QStringLiteral("CREATE "), QStringLiteral("ALTER "),   QStringLiteral("DROP "),
        QStringLiteral("RECREATE "), QStringLiteral("COMMENT "), QStringLiteral("SET GENERATOR"),
        QStringLiteral("SET STATISTICS"), QStringLiteral("GRANT "), QStringLiteral("REVOKE "),
        QStringLiteral("CREATE\r"), QStringLiteral("ALTER\r"), QStringLiteral("DROP\r")};
    for (const QString& p : estrutura)
        if (s.startsWith(p))
            return TipoComando::Estrutura;
    if (s.startsWith(QLatin1String("INSERT ")) || s.startsWith(QLatin1String("INSERT\r")))
        return TipoComando::Insercao;
    if (s.startsWith(QLatin1String("UPDATE")) || s.startsWith(QLatin1String("DELETE"))
        || s.startsWith(QLatin1String("MERGE")) || s.startsWith(QLatin1String("EXECUTE")))
        return TipoComando::AlteracaoDados;
    return TipoComando::Outro;
}

// The engine's code decides the kind of failure; the description only tells apart,
// inside a metadata failure, the repeatable cases (object already there, object
// already gone) from real faults of the statement.
namespace {

// "ALTER TABLE T ADD C ..." whose column the catalogue already holds. The engine
// reports that case as a key violation of its own catalogue inside a metadata
// failure; the catalogue itself is asked instead.
bool ColunaJaExiste(QSqlDatabase db, const QString& sql)
{
    static const QRegularExpression adiciona(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s+ADD\\s+"
                       "(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = adiciona.match(sql);
    if (!db.isValid() || !db.isOpen() || !m.hasMatch())
        return false;
    auto nome = [](const QString& n) {
        return n.startsWith(u'"') ? n.mid(1, n.size() - 2) : n.toUpper();
    };
    if (nome(m.captured(2)) == QLatin1String("CONSTRAINT"))
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE TRIM(RDB$RELATION_NAME) = ? "
                             "AND TRIM(RDB$FIELD_NAME) = ?"));
    q.addBindValue(nome(m.captured(1)));
    q.addBindValue(nome(m.captured(2)));
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

}  // namespace

bool ErroTolerado(const QSqlError& erro, const QString& sql, QSqlDatabase db)
{
    const QString d = erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
    const QString du = d.toUpper();
    const TipoComando tipo = TipoDe(sql);
    const TipoErroBanco classe = ClassificaErro(erro);

    // a direct change to the engine's own catalogue, which this engine refuses: left out
    if (du.contains(QLatin1String("SYSTEM TABLE")) && du.contains(QLatin1String("UPDATE OPERATION")))
        return true;
    if (classe == TipoErroBanco::Duplicado)  // a fixed row inserted a second time
        return tipo == TipoComando::Insercao;
    if (tipo != TipoComando::Estrutura)
        return false;
    if (classe == TipoErroBanco::ColunaDesconhecida)
        return d.contains(QLatin1String("Column unknown"));
    if (classe != TipoErroBanco::Metadados)
        return false;
    if (ColunaJaExiste(db, sql))
        return true;
    // a duplicate key is the engine's own code (above), not a text inside a metadata
    // failure: a unique index or key that cannot be built over duplicate rows is a fault
    const bool drop = sql.contains(QLatin1String("DROP"));
    return du.contains(QLatin1String("ALREADY EXISTS"))
           || (d.contains(QLatin1String("column ")) && d.contains(QLatin1String("does not exist in table")) && drop)
           || (d.contains(QLatin1String("Column not found")) && drop)
           || d.contains(QLatin1String("Local column not found"))
           || (d.contains(QLatin1String("CONSTRAINT")) && d.contains(QLatin1String("does not exist")))
           || du.contains(QLatin1String("SECOND PRIMARY KEY ")) || d.contains(QLatin1String("object INDEX is in use"))
           || (d.contains(QLatin1String("Table")) && d.contains(QLatin1String("does not exist")) && drop)
           || (d.contains(QLatin1String("Trigger")) && d.contains(QLatin1String("not found")) && drop)
           || (d.contains(QLatin1String("Index not found")) && sql.contains(QLatin1String("DROP INDEX")))
           || (d.contains(QLatin1String("does not exist")) && sql.contains(QLatin1String("DROP VIEW")))
           || (d.contains(QLatin1String("column")) && d.contains(QLatin1String("does not exist"))
               && sql.contains(QLatin1String("ALTER TABLE")))
           || (du.contains(QLatin1String("NEW SIZE SPECIFIED")) && sql.contains(QLatin1String(" TYPE ")));
}

bool ErroToleradoSQLite(const QSqlError& erro, const QString& sql)
{
    const QString d = erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
    const QString du = d.toUpper();
    const bool drop = sql.contains(QLatin1String("DROP"));
    return d.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"))
           || d.contains(QLatin1String("UNIQUE constraint failed"))
           || d.contains(QLatin1String("duplicate value")) || du.contains(QLatin1String("ALREADY EXISTS"))
           || (d.contains(QLatin1String("column ")) && d.contains(QLatin1String("does not exist in table")) && drop)
           || (d.contains(QLatin1String("Column not found")) && drop)
           || d.contains(QLatin1String("Column unknown")) || d.contains(QLatin1String("Local column not found"))
           || (d.contains(QLatin1String("CONSTRAINT")) && d.contains(QLatin1String("does not exist")))
           || d.contains(QLatin1String("object INDEX is in use"))
           || (d.contains(QLatin1String("Table")) && d.contains(QLatin1String("does not exist")) && drop)
           || (d.contains(QLatin1String("Trigger not found")) && drop)
           || ((d.contains(QLatin1String("Index not found")) || d.contains(QLatin1String("no such index")))
               && sql.contains(QLatin1String("DROP INDEX")))
           || (d.contains(QLatin1String("does not exist")) && sql.contains(QLatin1String("DROP VIEW")))
           || (d.contains(QLatin1String("column")) && d.contains(QLatin1String("does not exist"))
               && sql.contains(QLatin1String("ALTER TABLE")))
           || (d.contains(QLatin1String("near \"DROP\"")) && d.contains(QLatin1String(": syntax error")))
           || d.contains(QLatin1String("no such table"));
}

ResultadoAdaptacao ExecutaAdaptacao(QSqlDatabase db, const QString& caminhoScript, const QString& versaoBanco,
                                    bool silencioso, ProgressoAdaptacao* progresso)
{
    ResultadoAdaptacao r;
    r.versaoAlcancada = versaoBanco;
    auto& av = modData::avisos();
    // the script writes the model rows: whatever part of it runs, the catalogue reads them anew
    struct ReleModelos {
        QSqlDatabase db;
        ~ReleModelos() { Modelos::Releia(db); }
    } releModelos{db};
    // Through a server each statement is followed by a pause, as it always was. The
    // embedded engine is this process on a local file: a statement's change is committed
    // when it returns and the next one sees it, and a new database comes out the same with
    // or without the pauses (most of a first start's time), so it has none.
    const bool comPausas = !db.hostName().trimmed().isEmpty();
    const int pausaBase = versaoBanco == kVersaoInicial ? 200 : 600;
    auto pausa = [&](int ms) {
        if (!comPausas)
            return;
        r.msPausas += ms;
        modData::Pausa(ms);
    };
    auto mostra = [&](const QString& texto, int pct) {
        if (progresso)
            progresso->defineMensagem(texto);
        if (!silencioso && av.status)
            av.status(texto + QLatin1Char(' '));
        if (!silencioso && av.percentual)
            av.percentual(pct);
    };

    QFile arquivo(caminhoScript);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        r.erro = arquivo.errorString();
        Dialogos::atual().pergunta(TextoRes(8989) + caminhoScript + QStringLiteral("'.\r\n\r\n")
                                       + QString::number(int(arquivo.error())) + QStringLiteral(" - ") + r.erro,
                                   Dialogos::SoOk, Dialogos::Critico, TextoRes(8991));
        return r;
    }
    const ScriptEstrutura script = LeScript(arquivo.readAll());
    arquivo.close();

    // a second run over a database that already has its tables (the optimisation
    // command) repeats the structure, never the data changes
    const bool reexecucao = versaoBanco == kVersaoInicial && TemEstruturaPropria(db);
    bool falhou = false;
    QString grupoAtual, grupoAnterior;  // versions of the blocks, as met

    for (const BlocoScript& bloco : script.blocos) {
        const int pct = script.tamanho > 0 ? int(bloco.fim * 100 / script.tamanho) : 100;
        mostra(TextoProgresso(8992, QStringLiteral("(%1%)").arg(pct)), pct);
        const bool bemFormado = bloco.versao.size() == 11;
        if (bemFormado && versaoBanco > bloco.versao) {
            ++r.pulados;
            continue;
        }
        if (bemFormado && bloco.versao != grupoAtual) {
            grupoAnterior = grupoAtual;
            grupoAtual = bloco.versao;
        }
        // a block that ran before (the stored version's own, or every block on a second
        // run) changes no data again; an insert runs again only where the key refuses a copy
        const bool jaRodou = reexecucao || (bemFormado && bloco.versao <= versaoBanco);
        const TipoComando tipo = TipoDe(bloco.sql);
        if (jaRodou
            && (tipo == TipoComando::AlteracaoDados
                || (tipo == TipoComando::Insercao && !TemChave(db, TabelaDaInsercao(bloco.sql))))) {
            ++r.pulados;
            continue;
        }
        if (progresso) {
            if (bloco.sql.contains(QLatin1String("CREATE INDEX")))
                progresso->defineMensagem(TextoProgresso(8994, QStringLiteral("(%1%)").arg(pct)));
            else if (bloco.sql.contains(QLatin1String("CONSTRAINT")))
                progresso->defineMensagem(TextoProgresso(8997, QStringLiteral("(%1%)").arg(pct)));
        }
        QSqlQuery q(db);
        if (!q.exec(bloco.sql)) {
            const QSqlError erro = q.lastError();
            if (ErroTolerado(erro, bloco.sql, db)) {
                ++r.tolerados;
                continue;
            }
            const QString texto = TextoRes(9028) + QStringLiteral("\r\n\r\n") + erro.nativeErrorCode()
                                  + QStringLiteral(" - ") + erro.databaseText() + QStringLiteral("\r\n\r\nSQL:")
                                  + bloco.sql + QStringLiteral("\r\n\r\n") + TextoRes(9031) + QStringLiteral("\r\n")
                                  + TextoRes(9032);
            const auto resposta = Dialogos::atual().pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TituloVersao());
            if (!falhou) {
                // the version stops before the group of the block that did not run
                falhou = true;
                r.versaoAlcancada = std::max(versaoBanco, grupoAnterior);
            }
            ++r.recusados;
            if (resposta == Dialogos::Sim)
                continue;
            Dialogos::atual().pergunta(TextoRes(9033), Dialogos::SoOk, Dialogos::Critico, TextoRes(8991));
            r.erro = erro.text();
            if (av.percentual)
                av.percentual(-1);
            return r;
        }
        ++r.executados;
        pausa(pausaBase);
        if (bloco.sql.contains(QLatin1String("INDEX")))
            pausa(50);
        else if (bloco.sql.contains(QLatin1String("DELETE")))
            pausa(100);
        if (progresso && (bloco.fim % 1024) == 0)
            progresso->traz();
    }
    if (!falhou)
        r.versaoAlcancada = std::max(versaoBanco, grupoAtual);

    mostra(TextoProgresso(9001, QStringLiteral("(100%)")), 100);
    QList<modData::IndiceBanco> indices;
    aFdbTbIndexes(db, indices);
    QSet<QString> feitos;
    for (const auto& ind : indices) {
        if (feitos.contains(ind.indice))
            continue;
        feitos.insert(ind.indice);
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(QString(ind.indice).replace(u'"', QStringLiteral("\"\""))));
    }
    mostra(TextoProgresso(9003, QStringLiteral("(100%)")), 100);
    if (av.percentual)
        av.percentual(-1);
    r.ok = true;
    r.completo = !falhou;
    return r;
}

bool AdaptaFB(bool reservado, const QString& versaoBanco)
{
    Q_UNUSED(reservado);
    return ExecutaAdaptacao(modData::vgConexao(), CaminhoScriptEstrutura(), versaoBanco, true).ok;
}

bool CriaBancoFDB(QString* erro)
{
    auto falha = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    const QString caminho = modData::CaminhoBanco();
    const bool embutido = modData::BancoEmbutido();
    if (embutido) {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        if (QFileInfo::exists(caminho))
            return falha(QStringLiteral("file exists: ") + caminho);
    }
    const QString alvo = embutido ? caminho : modGeral::vgServidorBanco + QLatin1Char(':') + caminho;
    const QString script = QDir(Caminhos::trabalho()).filePath(QStringLiteral("CriarFDB.SQL"));
    QFile::remove(script);
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return falha(f.errorString());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(ParaCp1252(QStringLiteral("CREATE DATABASE '") + QString(alvo).replace(u'\'', QStringLiteral("''"))
                           + QStringLiteral("' DEFAULT CHARACTER SET WIN1252;\r\n\r\n\r\n")));
    }
    QString programa = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (programa.isEmpty())
        programa = QStandardPaths::findExecutable(QStringLiteral("isql"));
    if (programa.isEmpty()) {
        QFile::remove(script);
        return falha(QStringLiteral("isql-fb not found"));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), modGeral::vgUsuarioBanco.isEmpty() || embutido
                                               ? QStringLiteral("SYSDBA") : modGeral::vgUsuarioBanco);
    if (embutido)
        env.remove(QStringLiteral("ISC_PASSWORD"));
    else
        env.insert(QStringLiteral("ISC_PASSWORD"), modGeral::vgSenhaBanco);
    p.setProcessEnvironment(env);
    p.start(programa, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), script});
    const bool terminou = p.waitForStarted(5000) && p.waitForFinished(60000);
    QFile::remove(script);
    if (!terminou) {
        p.kill();
        p.waitForFinished(1000);
        return falha(QStringLiteral("isql-fb did not finish"));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return falha(QStringLiteral("isql-fb exit code %1: %2")
                         .arg(p.exitCode())
                         .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    return true;
}

namespace {

// An attachment of the client library to the database of the settings, with the
// connection's credentials and any further parameter items; detached when it ends.
class AnexoNativo
{
public:
    explicit AnexoNativo(const QByteArray& itensExtra = {})
    {
        const QString servidor = modGeral::vgServidorBanco.trimmed();
        const QByteArray alvo = (servidor.isEmpty() ? modData::CaminhoBanco()
                                                    : servidor + QLatin1Char(':') + modData::CaminhoBanco())
                                    .toLocal8Bit();
        const QString usuario = modGeral::vgUsuarioBanco.trimmed();
        QByteArray dpb(1, char(isc_dpb_version1));
        auto item = [&dpb](char chave, const QByteArray& valor) {
            dpb += chave;
            dpb += char(std::min<qsizetype>(valor.size(), 255));
            dpb += valor.left(255);
        };
        item(isc_dpb_user_name, (usuario.isEmpty() || usuario == QLatin1String("VAZIO") ? QStringLiteral("SYSDBA")
                                                                                          : usuario)
                                    .toLocal8Bit());
        if (!servidor.isEmpty())
            item(isc_dpb_password, modGeral::vgSenhaBanco.toLocal8Bit());
        dpb += itensExtra;
        if (isc_attach_database(situacao_, short(alvo.size()), alvo.constData(), &anexo_, short(dpb.size()),
                                dpb.constData()))
            anexo_ = 0;
    }
    ~AnexoNativo()
    {
        if (anexo_) {
            ISC_STATUS_ARRAY s{};
            isc_detach_database(s, &anexo_);
        }
    }
    AnexoNativo(const AnexoNativo&) = delete;
    AnexoNativo& operator=(const AnexoNativo&) = delete;

    isc_db_handle anexo() const { return anexo_; }
    QString erro() const
    {
        QString texto;
        const ISC_STATUS* v = situacao_;
        char linha[512];
        while (fb_interpret(linha, sizeof linha, &v) > 0)
            texto += (texto.isEmpty() ? QString() : QStringLiteral(" - ")) + QString::fromLocal8Bit(linha);
        return texto;
    }

private:
    ISC_STATUS_ARRAY situacao_{};
    isc_db_handle anexo_ = 0;
};

std::optional<bool> LeEscritaForcada(isc_db_handle h)
{
    const char pedido[] = {isc_info_forced_writes, isc_info_end};
    char resposta[32]{};
    ISC_STATUS_ARRAY s{};
    if (!h || isc_database_info(s, &h, short(sizeof pedido), pedido, short(sizeof resposta), resposta)
        || resposta[0] != isc_info_forced_writes)
        return std::nullopt;
    const short tamanho = short(isc_vax_integer(resposta + 1, 2));
    return isc_vax_integer(resposta + 3, tamanho) != 0;
}

}  // namespace

bool DefineEscritaForcada(bool ligada, QString* erro)
{
    const char item[] = {char(isc_dpb_force_write), char(1), char(ligada ? 1 : 0)};
    AnexoNativo anexo(QByteArray(item, sizeof item));
    if (!anexo.anexo()) {
        if (erro)
            *erro = anexo.erro();
        return false;
    }
    // the flag read back: a change the engine did not make is not taken for done
    if (LeEscritaForcada(anexo.anexo()) == ligada)
        return true;
    if (erro)
        *erro = QStringLiteral("forced writes not changed");
    return false;
}

std::optional<bool> EscritaForcada()
{
    AnexoNativo anexo;
    return LeEscritaForcada(anexo.anexo());
}

std::optional<bool> EscritaForcada(const QSqlDatabase& db)
{
    return LeEscritaForcada(isc_db_handle(modData::HandleDaConexao(db)));
}

bool CriaTabelaVersao(QSqlDatabase db)
{
    if (!db.isOpen())
        return false;
    // created only when the catalogue says it is missing: a failed read is no reason
    // to drop a version that exists
    if (!ExisteTabela(db, QStringLiteral("O_T2_VERSAO"))
        && !ExecutaSQL(db, QStringLiteral("CREATE TABLE O_T2_VERSAO (VER_CON VARCHAR(11))")))
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM O_T2_VERSAO")) || !q.next())
        return false;
    if (q.value(0).toInt() > 0)
        return true;
    return ExecutaSQL(db, QStringLiteral("INSERT INTO O_T2_VERSAO (VER_CON) VALUES (?)"), {kVersaoInicial});
}

bool CriaTabelaVersao() { return CriaTabelaVersao(modData::vgConexao()); }

QString LeVersaoBD(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!db.isOpen() || !q.exec(QStringLiteral("SELECT FIRST 1 VER_CON FROM O_T2_VERSAO")) || !q.next())
        return kVersaoInicial;
    const QString v = q.value(0).toString().trimmed();
    return v.isEmpty() ? kVersaoInicial : v;
}

QString LeVersaoBD() { return LeVersaoBD(modData::vgConexao()); }

bool GravaVersaoBD(QSqlDatabase db, const QString& versao)
{
    if (!db.isOpen() || !db.transaction())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON=?"));
    q.addBindValue(versao);
    bool ok = q.exec();
    if (ok && q.numRowsAffected() == 0) {
        q.prepare(QStringLiteral("INSERT INTO O_T2_VERSAO (VER_CON) VALUES (?)"));
        q.addBindValue(versao);
        ok = q.exec();
    }
    q.finish();
    if (ok)
        return db.commit();
    db.rollback();
    return false;
}

bool GravaVersaoBD(const QString& versao)
{
    const QString nome = modData::NomeConexao() + QStringLiteral("-versao");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        modData::ConfiguraConexao(db);
        if (db.open())
            ok = GravaVersaoBD(db, versao);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

bool LeIndices(QSqlDatabase db, QList<modData::IndiceBanco>& lista, QSqlError* erro)
{
    lista.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT I.RDB$RELATION_NAME, I.RDB$INDEX_NAME, I.RDB$UNIQUE_FLAG, S.RDB$FIELD_NAME "
            "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME=I.RDB$INDEX_NAME "
            "WHERE I.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND COALESCE(I.RDB$SYSTEM_FLAG,0)=0 "
            "ORDER BY I.RDB$RELATION_NAME, I.RDB$INDEX_ID, S.RDB$FIELD_POSITION"))) {
        if (erro)
            *erro = q.lastError();
        return false;
    }
    while (q.next()) {
        modData::IndiceBanco ind;
        ind.tabela = q.value(0).toString().trimmed();
        ind.indice = q.value(1).toString().trimmed();
        ind.unico = q.value(2).toInt() == 1;
        ind.primario = ind.indice.startsWith(QLatin1String("PK_")) && ind.unico;
        ind.campo = q.value(3).toString().trimmed();
        lista.append(ind);
    }
    return true;
}

void aFdbTbIndexes(QSqlDatabase db, QList<modData::IndiceBanco>& lista)
{
    lista.clear();
    ExecutaPassos(QStringLiteral("modData, aFdbTbIndexes"), {[&] {
        QSqlError erro;
        if (!LeIndices(db, lista, &erro))
            throw ErroBanco(erro);
    }});
}

int OutrasConexoes(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION "
                               "AND COALESCE(MON$SYSTEM_FLAG,0)=0"))
        || !q.next())
        return 0;
    return q.value(0).toInt();
}

namespace modSQLite {

bool AdaptaFB(QSqlDatabase db, const QString& caminhoScript)
{
    QFile arquivo(caminhoScript);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        Dialogos::atual().pergunta(TextoRes(8989) + caminhoScript + QStringLiteral("'.\r\n\r\n")
                                       + QString::number(int(arquivo.error())) + QStringLiteral(" - ")
                                       + arquivo.errorString(),
                                   Dialogos::SoOk, Dialogos::Critico, TextoRes(8991));
        return false;
    }
    const ScriptEstrutura script = LeScript(arquivo.readAll());
    for (const BlocoScript& bloco : script.blocos) {
        if (bloco.sql.contains(QLatin1String("RDB$DB_KEY")) || bloco.sql.contains(QLatin1String("CONSTRAINT")))
            continue;
        QString sql = bloco.sql;
        sql.replace(QLatin1String("BLOB SUB_TYPE 1 SEGMENT SIZE 252"), QLatin1String("VARCHAR(255)"));
        sql.replace(QLatin1String("BLOB"), QLatin1String("VARCHAR(255)"));
        QSqlQuery q(db);
        if (q.exec(sql) || ErroToleradoSQLite(q.lastError(), sql))
            continue;
        Dialogos::atual().pergunta(TextoRes(9028) + QStringLiteral("\r\n\r\n") + q.lastError().nativeErrorCode()
                                       + QStringLiteral(" - ") + q.lastError().databaseText()
                                       + QStringLiteral("\r\n\r\nSQL:") + sql + QStringLiteral("\r\n\r\n"),
                                   Dialogos::SoOk, Dialogos::SemIcone, TituloVersao());
        Dialogos::atual().pergunta(TextoRes(9033), Dialogos::SoOk, Dialogos::Critico, TextoRes(8991));
        return false;
    }
    return true;
}

}  // namespace modSQLite
