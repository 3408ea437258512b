#include "Restauracao.h"

#include "Cabine.h"
#include "Caminhos.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Periodos.h"
#include "SQLite.h"
#include "TabelasFixas.h"
#include "TrataErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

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
    QSqlDatabase db;
    const bool aberta = AbreSQLite(db, QStringLiteral("restaura-") + QUuid::createUuid().toString(QUuid::WithoutBraces), copia_, true);
    const bool ok = aberta && ExisteTabelaSQLite(db, QStringLiteral("CLIENTES")) && ExisteTabelaSQLite(db, QStringLiteral("EQUIP"));
    QString naoTabela;
    for (const QString& t : TabelasLidas())
        if (aberta && naoTabela.isEmpty()) {
            const QString tipo = TipoObjetoSQLite(db, t);
            if (!tipo.isEmpty() && tipo != QLatin1String("table"))
                naoTabela = QStringLiteral("%1 (%2)").arg(t, tipo);
        }
    FechaSQLite(db);
    if (!ok || !naoTabela.isEmpty()) {
        erro_ = naoTabela.isEmpty() ? QStringLiteral("'%1' holds no archive copy").arg(nome)
                                    : QStringLiteral("'%1': %2 is not a table").arg(nome, naoTabela);
        QDir(pasta_).removeRecursively();
        pasta_.clear();
        return false;
    }
    return true;
}

bool Restauracao::copiaLinhas(QSqlDatabase copia, const QString& tabela, const QString& filtro, const QVariantList& valores,
                              const QMap<QString, QVariant>& fixos, bool mapeiaCliente)
{
    ContagemTabela& cont = resultado_[tabela];
    if (!ExisteTabelaSQLite(copia, tabela))
        return true;
    QList<ColunaBanco> colunasBanco;
    if (!ColunasTabela(banco_, tabela, &colunasBanco, &erro_))
        return false;
    QSqlQuery origem(copia);
    origem.setForwardOnly(true);
    origem.prepare(QStringLiteral("SELECT * FROM ") + tabela + filtro);
    for (const QVariant& v : valores)
        origem.addBindValue(v);
    if (!origem.exec()) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, origem.lastError().text());
        return false;
    }
    // the columns both sides have, in the database's order
    const QSqlRecord rec = origem.record();
    QList<ColunaBanco> cols;
    QList<int> posicao;
    QStringList nomes, marcas;
    for (const ColunaBanco& c : colunasBanco) {
        const int i = rec.indexOf(c.nome);
        if (i < 0 && !fixos.contains(c.nome))
            continue;
        cols << c;
        posicao << i;
        nomes << c.nome;
        marcas << MarcadorBanco(c);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
    QSqlQuery insere(banco_);
    bool aberta = false;
    qint64 n = 0;
    qint64 pendentes = 0;  // added in the open transaction
    // A failure that is not the refusal of one row stops the merge: the open batch is
    // undone, what was committed before stays whole.
    auto para = [&](const QString& texto) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, texto);
        insere.finish();
        if (aberta)
            banco_.rollback();
        cont.adicionadas -= pendentes;
        return false;
    };
    while (origem.next()) {
        if (!aberta) {
            if (!banco_.transaction())
                return para(banco_.lastError().text());
            aberta = true;
            // a statement prepared in a committed transaction refuses every later row
            if (!insere.prepare(sql))
                return para(insere.lastError().text());
        }
        bool ok = true;
        for (int k = 0; k < cols.size(); ++k) {
            const QString& nome = cols[k].nome;
            QVariant v;
            if (fixos.contains(nome)) {
                v = fixos.value(nome);
            } else if (mapeiaCliente && nome == QLatin1String("CLIENTE")) {
                // A client absent from the copy: a dead archive comes back to the database it
                // left, so the row keeps its code; a transport's code could name another
                // client here, so the row keeps none. A refused client's rows are refused.
                const QString antigo = origem.value(posicao[k]).toString().trimmed();
                ok = ok && !clientesRecusados_.contains(antigo);
                v = mapaCliente_.value(antigo, tipo_ == TipoArquivo::Morto ? antigo : QString());
            } else {
                bool certo = true;
                v = ConverteValor(cols[k], origem.value(posicao[k]), &certo);
                ok = ok && certo;
            }
            // a value the column cannot hold refuses the row here, before the engine does
            ok = ok && CabeNaColuna(cols[k], v);
            insere.bindValue(k, v);
        }
        if (!ok) {
            ++cont.recusadas;
        } else if (insere.exec()) {
            ++cont.adicionadas;
            ++pendentes;
        } else if (ClassificaErro(insere.lastError()) == TipoErroBanco::Duplicado) {
            ++cont.presentes;
        } else {
            return para(insere.lastError().text());
        }
        if (++n % LinhasPorLote == 0) {
            insere.finish();
            if (!banco_.commit())
                return para(banco_.lastError().text());
            aberta = false;
            pendentes = 0;
            if (cancelado())
                return false;
        }
    }
    insere.finish();
    if (aberta && !banco_.commit())
        return para(banco_.lastError().text());
    return true;
}

bool Restauracao::clientes(QSqlDatabase copia)
{
    ContagemTabela& cont = resultado_[QStringLiteral("CLIENTES")];
    QList<ColunaBanco> colunasBanco;
    if (!ColunasTabela(banco_, QStringLiteral("CLIENTES"), &colunasBanco, &erro_))
        return false;
    QSqlQuery origem(copia);
    if (!origem.exec(QStringLiteral("SELECT * FROM CLIENTES ORDER BY CODIGO"))) {
        erro_ = origem.lastError().text();
        return false;
    }
    auto falha = [this](const QSqlQuery& q) {
        erro_ = QStringLiteral("CLIENTES: %1").arg(q.lastError().text());
        return false;
    };
    QSet<QString> tomados;  // database clients already given to an archived client
    while (origem.next()) {
        const QString codigo = origem.value(QStringLiteral("CODIGO")).toString().trimmed();
        const QString nome = origem.value(QStringLiteral("NOME")).toString();
        // The values as the database would store them; one it cannot hold (a code longer
        // than the column) refuses the client and the rows that name it.
        QStringList nomes, marcas;
        QVariantList valores;
        bool cabe = true;
        for (const ColunaBanco& c : colunasBanco) {
            const int i = origem.record().indexOf(c.nome);
            if (i < 0)
                continue;
            bool ok = true;
            const QVariant v = c.nome == QLatin1String("CODIGO") ? QVariant(codigo) : ConverteValor(c, origem.value(i), &ok);
            cabe = cabe && ok && CabeNaColuna(c, v);
            nomes << c.nome;
            marcas << MarcadorBanco(c);
            valores << v;
        }
        if (!cabe || !nomes.contains(QStringLiteral("CODIGO"))) {
            ++cont.recusadas;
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
            QSqlError e;
            if (ExecutaSQL(banco_, QStringLiteral("INSERT INTO CLIENTES (%1) VALUES (%2)")
                                       .arg(nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                           valores, false, &e)) {
                ++cont.adicionadas;
            } else if (ClassificaErro(e) == TipoErroBanco::Duplicado) {
                ++cont.recusadas;
                clientesRecusados_.insert(codigo);
                continue;
            } else {
                erro_ = QStringLiteral("CLIENTES: %1").arg(e.text());
                return false;
            }
        }
        tomados.insert(destino);
        mapaCliente_.insert(codigo, destino);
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
    if (copia_.isEmpty()) {
        erro_ = QStringLiteral("no archive unpacked");
        return false;
    }
    QSqlDatabase copia;
    if (!AbreSQLite(copia, QStringLiteral("restaura-") + QUuid::createUuid().toString(QUuid::WithoutBraces), copia_, true)) {
        FechaSQLite(copia);
        erro_ = QStringLiteral("cannot open the archive copy");
        return false;
    }
    bool ok = clientes(copia) && !cancelado();
    QSet<qint32> tocados;
    if (ok) {
        QList<ColunaBanco> colunasEquip;
        ok = ColunasTabela(banco_, QStringLiteral("EQUIP"), &colunasEquip, &erro_);
        QSqlQuery equip(copia);
        ok = ok && equip.exec(QStringLiteral("SELECT * FROM EQUIP ORDER BY CODIGO"));
        while (ok && equip.next()) {
            const qint32 antigo = equip.value(QStringLiteral("CODIGO")).toInt();
            const QString ref = equip.value(QStringLiteral("REF")).toString();
            const QString serie = equip.value(QStringLiteral("SERIE")).toString();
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
                bool certo = true;
                for (const ColunaBanco& c : colunasEquip) {
                    const int i = equip.record().indexOf(c.nome);
                    if (c.nome == QLatin1String("CODIGO")) {
                        valores << codigo;
                    } else if (i >= 0) {
                        bool b = true;
                        valores << ConverteValor(c, equip.value(i), &b);
                        certo = certo && b && CabeNaColuna(c, valores.last());
                    } else {
                        continue;
                    }
                    nomes << c.nome;
                    marcas << MarcadorBanco(c);
                }
                QSqlError e;
                if (certo && ExecutaSQL(banco_, QStringLiteral("INSERT INTO EQUIP (%1) VALUES (%2)")
                                                    .arg(nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                                        valores, false, &e)) {
                    ++cont.adicionadas;
                } else if (certo && (ClassificaErro(e) == TipoErroBanco::Conexao || ClassificaErro(e) == TipoErroBanco::Bloqueio)) {
                    // the database failed, not this row
                    erro_ = QStringLiteral("EQUIP: %1").arg(e.text());
                    ok = false;
                    break;
                } else {
                    // its rows would have no equipment: skipped and reported
                    ++cont.recusadas;
                    equipRecusados_ << ref + QLatin1Char('-') + serie;
                    continue;
                }
            }
            tocados.insert(codigo);
            const QMap<QString, QVariant> fixos{{QStringLiteral("COD_EQUIP"), codigo}};
            const QString filtro = QStringLiteral(" WHERE COD_EQUIP=?");
            ok = copiaLinhas(copia, QStringLiteral("TAB_TARIFA"), filtro, {antigo}, fixos, false);
            for (const QString& t : {QStringLiteral("CH"), QStringLiteral("COLETAS"), QStringLiteral("MEDIDAS"),
                                     QStringLiteral("MOV_ED"), QStringLiteral("MED_CONSUMO")}) {
                if (!ok || cancelado())
                    break;
                status(QStringLiteral("(%1-%2) %3").arg(ref, serie, t));
                ok = copiaLinhas(copia, t, filtro, {antigo}, fixos, true);
            }
            ok = ok && !cancelado();
        }
        if (ok && !equip.isActive() && erro_.isEmpty())
            erro_ = equip.lastError().text();
    }
    for (const QString& t : {QStringLiteral("CMD_EQUIP"), QStringLiteral("TABOCORRE"), QStringLiteral("DET_EQUIP")}) {
        if (!ok || cancelado())
            break;
        ok = copiaLinhas(copia, t, {}, {}, {}, false);
    }
    FechaSQLite(copia);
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
