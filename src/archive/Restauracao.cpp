#include "Restauracao.h"

#include "Cabine.h"
#include "Caminhos.h"
#include "Cp1252.h"
#include "Dialeto.h"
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
constexpr int LinhasPorTransacao = 5000;
const QString NomeComentario = QStringLiteral("arqwiz.ctxt");
}  // namespace

Restauracao::Restauracao(QSqlDatabase banco, const AmbienteArquivo& ambiente) : banco_(banco), amb_(ambiente) {}

Restauracao::~Restauracao()
{
    if (!pasta_.isEmpty())
        QDir(pasta_).removeRecursively();
}

bool Restauracao::cancelado() const
{
    return amb_.cancelado && amb_.cancelado();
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
    if (!Cabine::Extrai(cabine, {nomeCopia, NomeComentario},
                        amb_.pastaTrabalho.isEmpty() ? Caminhos::trabalho() : amb_.pastaTrabalho, &ex, &erro_))
        return false;
    pasta_ = ex.pasta;
    copia_ = ex.arquivos.value(nomeCopia.toUpper());
    QFile c(ex.arquivos.value(NomeComentario.toUpper()));
    if (!c.open(QIODevice::ReadOnly)) {
        erro_ = c.errorString();
        return false;
    }
    comentario_ = DeCp1252(c.readAll());
    // the copy must be a SQLite file holding the tables the merge reads
    QSqlDatabase db;
    const bool ok = AbreSQLite(db, QStringLiteral("restaura-") + QUuid::createUuid().toString(QUuid::WithoutBraces), copia_, true)
                    && ExisteTabelaSQLite(db, QStringLiteral("CLIENTES")) && ExisteTabelaSQLite(db, QStringLiteral("EQUIP"));
    FechaSQLite(db);
    if (!ok) {
        erro_ = QStringLiteral("'%1' holds no archive copy").arg(nome);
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
        erro_ = origem.lastError().text();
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
    while (origem.next()) {
        if (!aberta) {
            aberta = banco_.transaction();
            // a statement prepared in a committed transaction refuses every later row
            if (!insere.prepare(sql)) {
                erro_ = insere.lastError().text();
                if (aberta)
                    banco_.rollback();
                return false;
            }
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
                // client here, so the row keeps none.
                const QString antigo = origem.value(posicao[k]).toString().trimmed();
                v = mapaCliente_.value(antigo, tipo_ == TipoArquivo::Morto ? antigo : QString());
            } else {
                bool certo = true;
                v = ConverteValor(cols[k], origem.value(posicao[k]), &certo);
                ok = ok && certo;
            }
            insere.bindValue(k, v);
        }
        if (!ok) {
            ++cont.recusadas;
        } else if (insere.exec()) {
            ++cont.adicionadas;
        } else if (ClassificaErro(insere.lastError()) == TipoErroBanco::Duplicado) {
            ++cont.presentes;
        } else {
            ++cont.recusadas;
        }
        if (++n % LinhasPorTransacao == 0 && aberta) {
            banco_.commit();
            aberta = false;
            if (cancelado())
                return false;
        }
    }
    if (aberta && !banco_.commit()) {
        erro_ = banco_.lastError().text();
        banco_.rollback();
        return false;
    }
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
    QSet<QString> tomados;  // database clients already given to an archived client
    while (origem.next()) {
        const QString codigo = origem.value(QStringLiteral("CODIGO")).toString().trimmed();
        const QString nome = origem.value(QStringLiteral("NOME")).toString();
        QString destino;
        QSqlQuery q(banco_);
        q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CODIGO=? AND UPPER(TRIM(NOME))=UPPER(TRIM(?))"));
        q.addBindValue(codigo);
        q.addBindValue(nome);
        if (q.exec() && q.next() && !tomados.contains(codigo))
            destino = codigo;
        if (destino.isEmpty()) {
            q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE UPPER(TRIM(NOME))=UPPER(TRIM(?)) ORDER BY CODIGO"));
            q.addBindValue(nome);
            if (q.exec())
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
                erro_ = e.descricao;
                return false;
            }
            QStringList nomes, marcas;
            QVariantList valores;
            bool certo = true;
            for (const ColunaBanco& c : colunasBanco) {
                const int i = origem.record().indexOf(c.nome);
                if (c.nome == QLatin1String("CODIGO")) {
                    valores << destino;
                } else if (i >= 0) {
                    bool ok = true;
                    valores << ConverteValor(c, origem.value(i), &ok);
                    certo = certo && ok;
                } else {
                    continue;
                }
                nomes << c.nome;
                marcas << MarcadorBanco(c);
            }
            QSqlError e;
            if (certo && ExecutaSQL(banco_, QStringLiteral("INSERT INTO CLIENTES (%1) VALUES (%2)")
                                                .arg(nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                                    valores, false, &e)) {
                ++cont.adicionadas;
            } else {
                ++cont.recusadas;
                continue;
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
                        certo = certo && b;
                    } else {
                        continue;
                    }
                    nomes << c.nome;
                    marcas << MarcadorBanco(c);
                }
                if (certo && ExecutaSQL(banco_, QStringLiteral("INSERT INTO EQUIP (%1) VALUES (%2)")
                                                    .arg(nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                                        valores)) {
                    ++cont.adicionadas;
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
