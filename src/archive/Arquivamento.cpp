#include "Arquivamento.h"
#include "ArquivamentoInterno.h"

#include "Cabine.h"
#include "Caminhos.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "EscritorCabine.h"
#include "Nativo.h"
#include "Periodos.h"
#include "SQLite.h"
#include "Sistema.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <limits>

namespace modArquivo {

namespace {

const QString NomeComentario = QStringLiteral("arqwiz.ctxt");

QDateTime Meianoite(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

void Define(QString* erro, const QString& t)
{
    if (erro)
        *erro = t;
}

}  // namespace

const QStringList& TabelasCadastro()
{
    static const QStringList t{QStringLiteral("CLIENTES"),  QStringLiteral("EQUIP"),     QStringLiteral("DET_EQUIP"),
                               QStringLiteral("CMD_EQUIP"), QStringLiteral("CNF_EMP"),   QStringLiteral("TABOCORRE"),
                               QStringLiteral("TAB_TARIFA")};
    return t;
}

const QStringList& TabelasRegistro()
{
    static const QStringList t{QStringLiteral("MEDIDAS"), QStringLiteral("CH"), QStringLiteral("COLETAS"),
                               QStringLiteral("MOV_ED"), QStringLiteral("MED_CONSUMO")};
    return t;
}

QList<Selecao> MontaSelecoes(const EscolhaArquivo& e)
{
    QList<Selecao> lista;
    const QVariant cod(e.codEquip);
    if (!e.coletas.isEmpty()) {
        for (const ColetaEscolhida& c : e.coletas) {
            Selecao s;
            s.registros.sql = QStringLiteral(" WHERE COD_EQUIP=? AND CLIENTE=? AND DATA>=? AND DATA<=?");
            s.registros.valores = {cod, c.cliente, c.inicio, c.fim};
            s.coletas.sql = QStringLiteral(" WHERE COD_EQUIP=? AND CLIENTE=? AND DATA=?");
            s.coletas.valores = {cod, c.cliente, c.inicio};
            lista << s;
        }
        return lista;
    }
    // the day after the last day at 00:00: no instant of the last day is left out
    const QDateTime corte = Meianoite(e.fim.addDays(1));
    Selecao s;
    if (e.tipo == TipoArquivo::Transporte) {
        const QDateTime inicio = Meianoite(e.inicio);
        s.registros.sql = QStringLiteral(" WHERE COD_EQUIP=? AND DATA>=? AND DATA<?");
        s.registros.valores = {cod, inicio, corte};
        s.coletas.sql = QStringLiteral(" WHERE COD_EQUIP=? AND ((DATA>=? AND DATA<?) OR (DATA2>=? AND DATA2<?))");
        s.coletas.valores = {cod, inicio, corte, inicio, corte};
    } else if (e.todos) {
        s.registros.sql = QStringLiteral(" WHERE DATA<?");
        s.registros.valores = {corte};
        // a header leaves only with its whole collection: it must have ended before the cut
        s.coletas.sql = QStringLiteral(" WHERE DATA2<?");
        s.coletas.valores = {corte};
    } else {
        s.registros.sql = QStringLiteral(" WHERE COD_EQUIP=? AND DATA<?");
        s.registros.valores = {cod, corte};
        s.coletas.sql = QStringLiteral(" WHERE COD_EQUIP=? AND DATA2<?");
        s.coletas.valores = {cod, corte};
    }
    lista << s;
    return lista;
}

const Clausula& ClausulaDe(const Selecao& s, const QString& tabela)
{
    return tabela.compare(QLatin1String("COLETAS"), Qt::CaseInsensitive) == 0 ? s.coletas : s.registros;
}

QString Prefixo(TipoArquivo t)
{
    switch (t) {
    case TipoArquivo::Backup: return QStringLiteral("FB_");
    case TipoArquivo::Transporte: return QStringLiteral("WT_");
    case TipoArquivo::Morto: return QStringLiteral("WD_");
    }
    return {};
}

QString Extensao(TipoArquivo t)
{
    switch (t) {
    case TipoArquivo::Backup: return QStringLiteral(".DDK");
    case TipoArquivo::Transporte: return QStringLiteral(".DDT");
    case TipoArquivo::Morto: return QStringLiteral(".DDD");
    }
    return {};
}

QString NomeBase(TipoArquivo t, const QDateTime& quando)
{
    return Prefixo(t) + quando.toString(QStringLiteral("ddMMyy-HHmmss"));
}

QByteArray TextoComentario(const EscolhaArquivo& e)
{
    const QString fimLinha = QStringLiteral("\r\n");
    QString t;
    t += QStringLiteral("EQUIP  =") + (e.todos ? TextoRes(136) : e.ref + QLatin1Char('-') + e.serie) + fimLinha;
    t += QStringLiteral("COLETAS=") + (e.coletas.isEmpty() ? TextoRes(6020) : QStringLiteral("ALGUMAS")) + fimLinha;
    t += QStringLiteral("INICIO =")
         + (e.tipo == TipoArquivo::Transporte ? e.inicio.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("00/00/0000"))
         + fimLinha;
    t += QStringLiteral("FINAL  =") + e.fim.toString(QStringLiteral("dd/MM/yyyy")) + fimLinha;
    t += fimLinha;
    return ParaCp1252(t);
}

QString SemSenhaNuvem(const QString& programa)
{
    static const QString chave = QStringLiteral("TxBox-88");
    if (!programa.contains(chave))
        return programa;
    QStringList itens = programa.split(QLatin1Char('|'));
    itens.removeIf([](const QString& item) {
        // a value of those texts ends at its first "=", so the key is what comes before it
        return item.section(QLatin1Char('='), 0, 0).trimmed() == chave;
    });
    return itens.join(QLatin1Char('|'));
}

bool CriaTabelasSQLite(QSqlDatabase banco, ArquivoSQLite& copia, QString* erro)
{
    int n = 0;
    for (const QStringList* lista : {&TabelasCadastro(), &TabelasRegistro()}) {
        for (const QString& t : *lista) {
            ++n;
            QList<ColunaBanco> colunas;
            if (!ColunasTabela(banco, t, &colunas, erro))
                return false;
            if (!copia.executa(CriaTabelaSQLite(t, colunas))) {
                Define(erro, QStringLiteral("%1 (%2)").arg(copia.erro()).arg(n));
                return false;
            }
        }
    }
    return true;
}

bool CompactaArquivo(const QString& cabine, const QString& arquivoDados, const QByteArray& comentario, QString* erro,
                     bool* semEspaco)
{
    if (semEspaco)
        *semEspaco = false;
    QStringList arquivos{arquivoDados};
    const QString caminhoComentario = QFileInfo(arquivoDados).dir().filePath(NomeComentario);
    if (!comentario.isEmpty()) {
        QFile f(caminhoComentario);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(comentario) != comentario.size()) {
            Define(erro, f.errorString());
            return false;
        }
        f.close();
        arquivos << caminhoComentario;
    }
    const bool ok = Cabine::Cria(cabine, arquivos, erro, Cabine::LimiteTamanho, {}, semEspaco);
    if (!comentario.isEmpty())
        QFile::remove(caminhoComentario);
    return ok;
}

namespace {

// At most this many equipment in one IN list (the engine takes up to 1500).
constexpr int EquipamentosPorLeitura = 1000;

// The equipment with rows in any register table, in order: each found after the one
// before through the index that starts with COD_EQUIP (one short walk of it per equipment
// and table, never a read of the table).
bool EquipamentosComRegistros(QSqlDatabase banco, QList<qint32>* codigos, QString* erro)
{
    QSet<qint32> achados;
    for (const QString& t : TabelasRegistro()) {
        QSqlQuery primeiro(banco), proximo(banco);
        primeiro.setForwardOnly(true);
        proximo.setForwardOnly(true);
        if (!primeiro.prepare(QStringLiteral("SELECT MIN(COD_EQUIP) FROM ") + t)
            || !proximo.prepare(QStringLiteral("SELECT MIN(COD_EQUIP) FROM ") + t + QStringLiteral(" WHERE COD_EQUIP>=?"))) {
            Define(erro, QStringLiteral("%1: %2").arg(t, (primeiro.lastError().isValid() ? primeiro : proximo).lastError().text()));
            return false;
        }
        QSqlQuery* q = &primeiro;
        for (;;) {
            if (!q->exec() || !q->next()) {
                Define(erro, QStringLiteral("%1: %2").arg(t, q->lastError().text()));
                return false;
            }
            if (q->value(0).isNull())
                break;
            const qint32 c = q->value(0).toInt();
            q->finish();
            achados.insert(c);
            // ">= the next" starts the walk at the next equipment; "> this one" would walk
            // this one's every entry first
            if (c == std::numeric_limits<qint32>::max())
                break;
            q = &proximo;
            q->bindValue(0, c + 1);
        }
    }
    *codigos = QList<qint32>(achados.begin(), achados.end());
    std::sort(codigos->begin(), codigos->end());
    return true;
}

}  // namespace

Arquivamento::Arquivamento(QSqlDatabase banco, const EscolhaArquivo& escolha, const AmbienteArquivo& ambiente)
    : banco_(banco), escolha_(escolha), amb_(ambiente)
{
    selecoes_ = MontaSelecoes(escolha_);
}

Arquivamento::~Arquivamento()
{
    if (!pastaTrabalho_.isEmpty())
        QDir(pastaTrabalho_).removeRecursively();
}

bool Arquivamento::cancelado() const
{
    // an ending program stops the run as a cancel does
    return (amb_.cancelado && amb_.cancelado()) || Dialogos::encerramentoPedido();
}

void Arquivamento::status(const QString& t) const
{
    if (amb_.status)
        amb_.status(t);
}

void Arquivamento::passo(PassoExclusao p) const
{
    if (amb_.passoExclusao)
        amb_.passoExclusao(p);
}

void Arquivamento::avisaProgresso() const
{
    if (amb_.progresso)
        amb_.progresso(progresso_);
}

Arquivamento::Resultado Arquivamento::falha(const QString& texto)
{
    erro_ = texto;
    return Resultado::Falha;
}

bool Arquivamento::selecoesPorEquipamento()
{
    selecoes_ = MontaSelecoes(escolha_);
    if (!escolha_.todos || escolha_.tipo == TipoArquivo::Transporte || !escolha_.coletas.isEmpty())
        return true;
    // Every equipment's rows before the cut, each through its key, in selections of at most
    // EquipamentosPorLeitura of them: the engine walks one range of each equipment's index
    // and reads the rows in the order they are stored, as a read of the whole table would.
    QList<qint32> codigos;
    if (!EquipamentosComRegistros(banco_, &codigos, &erro_))
        return false;
    const QVariant corte = selecoes_.value(0).registros.valores.value(0);
    selecoes_.clear();
    for (qsizetype i = 0; i < codigos.size(); i += EquipamentosPorLeitura) {
        Selecao s;
        s.equipamentos = codigos.mid(i, EquipamentosPorLeitura);
        s.registros.sql = QStringLiteral(" WHERE COD_EQUIP=? AND DATA<?");
        s.registros.valores = {QVariant(), corte};
        s.coletas.sql = QStringLiteral(" WHERE COD_EQUIP=? AND DATA2<?");
        s.coletas.valores = s.registros.valores;
        selecoes_ << s;
    }
    return true;
}

namespace {

// Equipment a reading of the copy takes at once. A list in the statement is tested on
// every row it reads, one equipment after another (a list of every equipment of a site
// cost the engine more than the reading itself at 500 of them); a reading for each
// equipment costs a statement's preparation each.
constexpr int EquipamentosPorCursor = 16;

// The clause c of a selection by equipment (" WHERE COD_EQUIP=? AND ...") for the
// equipment given at once.
Clausula ClausulaDosEquipamentos(const Clausula& c, const QList<qint32>& codigos)
{
    static const QString umEquipamento = QStringLiteral(" WHERE COD_EQUIP=?");
    Q_ASSERT(c.sql.startsWith(umEquipamento));
    QStringList marcas;
    Clausula r;
    for (qint32 codigo : codigos) {
        marcas << QStringLiteral("?");
        r.valores << codigo;
    }
    r.sql = (codigos.size() == 1 ? umEquipamento : QStringLiteral(" WHERE COD_EQUIP IN (%1)").arg(marcas.join(u',')))
            + c.sql.mid(umEquipamento.size());
    r.valores += c.valores.mid(1);
    return r;
}

}  // namespace

QList<Clausula> Arquivamento::clausulasDaCopia(const Selecao& s, const QString& t)
{
    const Clausula& c = ClausulaDe(s, t);
    if (s.equipamentos.isEmpty())
        return {c};
    QList<Clausula> leituras;
    for (qsizetype i = 0; i < s.equipamentos.size(); i += EquipamentosPorCursor)
        leituras << ClausulaDosEquipamentos(c, s.equipamentos.mid(i, EquipamentosPorCursor));
    // the equipment found are every one the tables name (selecoesPorEquipamento), in one
    // selection; the key's instant of these tables is never NULL
    if (selecoes_.size() != 1 || &c != &s.registros)
        return leituras;
    QSqlQuery q(banco_);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE COD_EQUIP=? AND DATA>=?").arg(t)))
        return leituras;
    const QVariant corte = c.valores.last();
    for (qint32 codigo : s.equipamentos) {
        q.bindValue(0, codigo);
        q.bindValue(1, corte);
        if (!q.exec() || q.next())
            return leituras;
        q.finish();
    }
    return {Clausula()};
}

bool Arquivamento::contaSelecoes(QMap<QString, qint64>* totais)
{
    for (const QString& t : TabelasRegistro())
        (*totais)[t] = 0;
    for (const Selecao& s : selecoes_) {
        for (const QString& t : TabelasRegistro()) {
            const Clausula& c = ClausulaDe(s, t);
            QSqlQuery q(banco_);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT COUNT(*) AS QTD FROM ") + t + c.sql);
            // a selection by equipment: one equipment at a time, each through its key
            const qsizetype vezes = s.equipamentos.isEmpty() ? 1 : s.equipamentos.size();
            for (qsizetype i = 0; i < vezes; ++i) {
                for (qsizetype k = 0; k < c.valores.size(); ++k)
                    q.bindValue(int(k), k == 0 && !s.equipamentos.isEmpty() ? QVariant(s.equipamentos[i]) : c.valores[k]);
                if (!q.exec()) {
                    erro_ = q.lastError().text();
                    return false;
                }
                if (q.next())
                    (*totais)[t] += q.value(0).toLongLong();
                q.finish();
            }
            if (cancelado())
                return false;
        }
    }
    return true;
}

bool Arquivamento::Totais()
{
    totais_.clear();
    return selecoesPorEquipamento() && contaSelecoes(&totais_);
}

Arquivamento::Resultado Arquivamento::CriaArquivo(const QString& pastaDestino, const QDateTime& agora)
{
    erro_.clear();
    pronto_ = false;
    copiados_.clear();
    if (escolha_.tipo == TipoArquivo::Backup)
        return falha(TextoRes(22050));
    const QString base = NomeBase(escolha_.tipo, agora);
    nomeArquivo_ = base + Extensao(escolha_.tipo);

    // The counts and the copy see one snapshot of the database: a row another workstation
    // adds or deletes meanwhile is neither counted nor copied, so the two agree. (A
    // transaction the caller holds open is that snapshot already.)
    const bool propria = banco_.transaction();
    struct FimLeitura {
        QSqlDatabase banco;
        bool propria;
        void operator()()
        {
            if (propria) {
                // it only read; committed all the same, so that anything else written through
                // the shared connection meanwhile (a window's timer while events ran) stays
                if (!banco.commit())
                    banco.rollback();
                propria = false;
            }
        }
        ~FimLeitura() { (*this)(); }
    } fimLeitura{banco_, propria};

    // The deletion takes the copied rows by ranges of the key when the copy reads one
    // snapshot (its own transaction is one; a caller's may be read committed).
    trechos_.reset();
    if (nativo::TransacaoAberta(banco_) != 0) {
        QSqlQuery q(banco_);
        if (q.exec(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM','ISOLATION_LEVEL') FROM RDB$DATABASE")) && q.next()
            && q.value(0).toString() != QLatin1String("READ COMMITTED"))
            trechos_ = std::make_unique<TrechosCopia>();
    }
    if (escolha_.todos) {
        QSqlQuery q(banco_);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM EQUIP")) || !q.next() || q.value(0).toLongLong() == 0)
            return falha(TextoRes(685));
    }
    if (!Totais())
        return cancelado() ? Resultado::Cancelado : falha(erro_);
    qint64 soma = 0;
    for (qint64 n : totais_)
        soma += n;
    if (soma == 0)
        return Resultado::SemDados;

    if (!pastaTrabalho_.isEmpty())
        QDir(pastaTrabalho_).removeRecursively();
    pastaTrabalho_ = CriaPastaPrivada(amb_.pastaTrabalho.isEmpty() ? Caminhos::trabalho() : amb_.pastaTrabalho,
                                      QStringLiteral("arq-"));
    if (pastaTrabalho_.isEmpty())
        return falha(TextoRes(460) + QLatin1Char('\'') + (amb_.pastaTrabalho.isEmpty() ? Caminhos::trabalho() : amb_.pastaTrabalho)
                     + QLatin1Char('\''));
    const QString arquivoDb = QDir(pastaTrabalho_).filePath(base + QStringLiteral(".db"));
    QFile::remove(arquivoDb);
    Resultado r = copiaParaSQLite(arquivoDb, soma);
    fimLeitura();
    if (r == Resultado::Ok && cancelado())
        r = Resultado::Cancelado;
    if (r != Resultado::Ok) {
        limpaTrabalho();
        return r;
    }
    status(TextoRes(134));
    return entregaCabine(arquivoDb, pastaDestino);
}

void Arquivamento::limpaTrabalho()
{
    // an empty path would name the current folder
    if (!pastaTrabalho_.isEmpty())
        QDir(pastaTrabalho_).removeRecursively();
    pastaTrabalho_.clear();
}

Arquivamento::Resultado Arquivamento::copiaParaSQLite(const QString& arquivoDb, qint64 total)
{
    // the copy is written only through this handle, closed before the file is packed
    ArquivoSQLite copia;
    if (!copia.abre(arquivoDb, false)) {
        copia.fecha();
        return falha(TextoRes(124) + arquivoDb + QStringLiteral("'."));
    }
    Resultado r = Resultado::Ok;
    QString e;
    if (!CriaTabelasSQLite(banco_, copia, &e)) {
        r = falha(TextoRes(126) + arquivoDb + QStringLiteral("'.\n") + e);
    }
    // the tables whose key begins with the equipment and the instant keep their runs
    if (trechos_) {
        for (const QString& t : TabelasRegistro()) {
            const QStringList chave = ChavePrimaria(banco_, t);
            if (chave.size() >= 2 && chave[0] == QLatin1String("COD_EQUIP") && chave[1] == QLatin1String("DATA"))
                trechos_->tabelas.insert(t, {});
        }
    }
    int passo = 0;
    const int passos = int(selecoes_.size() * TabelasRegistro().size());
    progresso_ = {};
    progresso_.tabelas = passos + int(TabelasCadastro().size());
    progresso_.total = total;
    for (const Selecao& s : selecoes_) {
        for (const QString& t : TabelasRegistro()) {
            if (r != Resultado::Ok)
                break;
            progresso_.tabela = passo + 1;
            progresso_.nome = t;
            avisaProgresso();
            status(TextoRes(131) + QStringLiteral("%1/%2").arg(++passo).arg(passos));
            const QList<Clausula> leituras = clausulasDaCopia(s, t);
            const Clausula& c = ClausulaDe(s, t);
            std::vector<TrechoCopiado>* trechos = nullptr;
            int selecao = 0;
            size_t antes = 0;
            if (trechos_ && trechos_->tabelas.contains(t)) {
                TrechosCopia::Tabela& tab = trechos_->tabelas[t];
                selecao = int(tab.clientes.size());
                // a chosen collection's rows are those of its client; any other selection
                // takes every row of its equipment up to its cut
                tab.clientes << (escolha_.coletas.isEmpty() ? QVariant() : c.valores.value(1));
                trechos = &tab.trechos;
                antes = trechos->size();
            }
            if (!copiaTabela(copia, t, leituras, &copiados_[t], trechos))
                r = cancelado() ? Resultado::Cancelado : falha(erro_);
            else if (cancelado())
                r = Resultado::Cancelado;
            if (trechos)
                for (size_t i = antes; i < trechos->size(); ++i)
                    (*trechos)[i].selecao = selecao;
        }
    }
    if (r == Resultado::Ok && !copiaCadastros(copia))
        r = cancelado() ? Resultado::Cancelado : falha(erro_);
    // what the file holds, counted by the file itself
    for (const QString& t : TabelasRegistro()) {
        if (r != Resultado::Ok)
            break;
        const qint64 noArquivo = copia.numero(QStringLiteral("SELECT COUNT(*) FROM ") + t);
        if (noArquivo < 0) {
            r = falha(QStringLiteral("%1: %2").arg(t, copia.erro()));
        } else if (noArquivo != totais_.value(t) || copiados_.value(t) != totais_.value(t)) {
            r = falha(TextoRes(22051)
                          .arg(t)
                          .arg(noArquivo)
                          .arg(copiados_.value(t))
                          .arg(totais_.value(t)));
        }
    }
    copia.fecha();
    return r;
}

Arquivamento::Resultado Arquivamento::entregaCabine(const QString& arquivoDb, const QString& pastaDestino)
{
    // The cabinet is written at its destination under a name of its own and takes its name
    // only once it has been read back whole from there (its size and every block by its
    // checksum); another archive of that name is never replaced.
    const QString alvo = QDir(pastaDestino).filePath(nomeArquivo_);
    auto falhaLimpa = [this](const QString& texto) {
        limpaTrabalho();
        return falha(texto);
    };
    if (!QDir().mkpath(pastaDestino))
        return falhaLimpa(TextoRes(575) + QLatin1Char('\n') + TextoRes(580));
    if (QFileInfo::exists(alvo))
        return falhaLimpa(TextoRes(22052).arg(alvo));
    const QString parcial = alvo + QStringLiteral(".part");
    // noted first: a run killed from here on leaves a file the next start removes
    const AnotaParcial nota(amb_.pastaTrabalho, parcial);
    QString e;
    bool semEspaco = false;
    if (!CompactaArquivo(parcial, arquivoDb, TextoComentario(escolha_), &e, &semEspaco))
        return falhaLimpa(semEspaco ? TextoRes(22007).arg(pastaDestino) : TextoRes(141) + e);
    if (cancelado()) {
        QFile::remove(parcial);
        limpaTrabalho();
        return Resultado::Cancelado;
    }
    const bool escrita = !amb_.cabineEscrita || amb_.cabineEscrita(parcial);
    if (!escrita || !ConfereCabine(parcial, &e)) {
        QFile::remove(parcial);
        return falhaLimpa(escrita ? e : TextoRes(124) + parcial + QLatin1Char('\''));
    }
    if (!QFile::rename(parcial, alvo)) {
        QFile::remove(parcial);
        return falhaLimpa(TextoRes(124) + alvo + QLatin1Char('\''));
    }
    destino_ = alvo;
    if (escolha_.tipo == TipoArquivo::Morto) {
        copiaLocal_ = arquivoDb;
        pronto_ = true;
    } else {
        limpaTrabalho();
    }
    return Resultado::Ok;
}

}  // namespace modArquivo
