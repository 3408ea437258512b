#include "ListaMemoria.h"

#include "data/Gravacao.h"
#include "shell/Conversoes.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

bool ListaMemoria::le(QSqlDatabase db, const QString& sql, const QVariantList& valores, QSqlError* erro)
{
    m_campos.clear();
    m_tipos.clear();
    m_linhas.clear();
    m_pos = 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        ok = q.exec();
    }
    if (!ok) {
        if (erro)
            *erro = q.lastError();
        return false;
    }
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
        m_campos << r.fieldName(i);
        m_tipos << r.field(i).metaType();
    }
    while (q.next()) {
        QVector<QVariant> linha(r.count());
        for (int i = 0; i < r.count(); ++i)
            linha[i] = q.value(i);
        m_linhas << linha;
    }
    if (q.lastError().isValid()) {
        if (erro)
            *erro = q.lastError();
        m_linhas.clear();
        return false;
    }
    return true;
}

QVariant ListaMemoria::valor(int linha, const QString& campo) const
{
    const int i = IndiceCampo(campo);
    if (i < 0 || linha < 0 || linha >= linhas())
        return {};
    return m_linhas[linha][i];
}

void ListaMemoria::defineValor(int linha, const QString& campo, const QVariant& v)
{
    const int i = IndiceCampo(campo);
    if (i < 0 || linha < 0 || linha >= linhas())
        return;
    m_linhas[linha][i] = v;
}

bool ListaMemoria::IrPara(Marca marca)
{
    if (marca < 1 || marca > linhas())
        return false;
    m_pos = int(marca - 1);
    return true;
}

int ListaMemoria::IndiceCampo(const QString& nome) const
{
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ListaMemoria::Valor(int i) const
{
    if (!NoRegistro() || i < 0 || i >= m_campos.size())
        return {};
    return m_linhas[m_pos][i];
}

bool ListaMemoria::Procura(const QList<Tarrow::Condicao>& condicoes, bool paraFrente, bool pulaAtual)
{
    if (pulaAtual)
        paraFrente ? MoveNext() : MovePrevious();
    for (; NoRegistro(); paraFrente ? MoveNext() : MovePrevious()) {
        bool atende = true;
        for (const auto& c : condicoes) {
            const auto cmp = ComparaValores(Valor(IndiceCampo(c.campo)), c.valor);
            using O = Tarrow::Condicao::Operador;
            if (!cmp) {
                atende = false;
                break;
            }
            switch (c.op) {
            case O::Igual: atende = *cmp == 0; break;
            case O::Diferente: atende = *cmp != 0; break;
            case O::Menor: atende = *cmp < 0; break;
            case O::MenorIgual: atende = *cmp <= 0; break;
            case O::Maior: atende = *cmp > 0; break;
            case O::MaiorIgual: atende = *cmp >= 0; break;
            }
            if (!atende)
                break;
        }
        if (atende)
            return true;
    }
    return false;
}

bool GravaEmTransacao(QSqlDatabase db, const QString& sql, const QList<QVariantList>& linhas, QSqlError* erro)
{
    if (!db.transaction()) {
        if (erro)
            *erro = db.lastError();
        return false;
    }
    QSqlError falha;
    {
        // each number goes in as its column takes it, or the whole list is refused
        modData::Gravacao q(db);
        if (!q.prepare(sql)) {
            falha = q.lastError();
        } else {
            for (const QVariantList& valores : linhas) {
                for (int i = 0; i < valores.size(); ++i)
                    q.bindValue(i, valores[i]);
                if (!q.exec()) {
                    falha = q.lastError();
                    break;
                }
            }
        }
    }
    if (!falha.isValid() && db.commit())
        return true;
    if (!falha.isValid())
        falha = db.lastError();
    db.rollback();
    if (erro)
        *erro = falha;
    return false;
}
