#include "Faltas.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Textos.h"

#include <QSqlQuery>
#include <algorithm>
#include <QTime>
#include <QVariant>

namespace modRelat {

LinhaFalta ParFalta(const QDateTime& falta, const QDateTime& retorno)
{
    LinhaFalta l;
    l.falta = falta;
    l.retorno = retorno;
    const qint64 s = falta.secsTo(retorno);
    const qint64 dias = s / 86400;
    const qint64 resto = s - dias * 86400;
    l.dias = qint16(dias);
    l.segundos = qint32(resto);
    const int h = int(resto / 3600), m = int((resto - 3600 * h) / 60), seg = int(resto - 3600 * h - 60 * m);
    l.tempo = QTime(h, m, seg).toString(QStringLiteral("HH:mm:ss"));
    return l;
}

void PareiaFaltas::escreve()
{
    LinhaFalta l;
    if (falta_ && retorno_) {
        l = ParFalta(*falta_, *retorno_);
    } else {
        l.falta = falta_;
        l.retorno = retorno_;
    }
    linhas_ << l;
    falta_.reset();
    retorno_.reset();
}

void PareiaFaltas::ocorrencia(const QDateTime& data, bool falta)
{
    if (retorno_ || (falta && falta_))
        escreve();
    (falta ? falta_ : retorno_) = data;
}

void PareiaFaltas::fim()
{
    if (falta_ || retorno_)
        escreve();
}

QStringList CamposFalta()
{
    return {QStringLiteral("FALTA"), QStringLiteral("RETORNO"), QStringLiteral("DIAS"), QStringLiteral("TEMPO"),
            QStringLiteral("SEGUNDOS")};
}

QList<QVariantList> LinhasDoRecordset(const QList<LinhaFalta>& linhas)
{
    QList<QVariantList> r;
    const QVariant nulo = QVariant::fromValue(nullptr);
    for (const LinhaFalta& l : linhas)
        r << QVariantList{l.falta ? QVariant(*l.falta) : nulo, l.retorno ? QVariant(*l.retorno) : nulo,
                          QVariant(l.dias), QVariant(l.tempo), QVariant(l.segundos)};
    return r;
}

bool Cria_RFalta(const PedidoFalta& p, Dialogos& dialogos, QList<LinhaFalta>* linhas,
                 const ProgressoRelatorio& progresso)
{
    progresso.mostraTexto(TextoRes(8290));
    progresso.mostraGauge(0);
    progresso.permiteCancelar(true);
    const QString filtro = QStringLiteral(" FROM MEDIDAS WHERE DATA BETWEEN ? AND ? AND (CODIGO=? OR CODIGO=?) "
                                          "AND COD_EQUIP=?");
    auto prepara = [&p](QSqlQuery& q, const QString& sql) {
        q.setForwardOnly(true);
        q.prepare(sql);
        q.addBindValue(p.inicio);
        q.addBindValue(p.fim);
        q.addBindValue(p.eveFalta);
        q.addBindValue(p.eveRetorno);
        q.addBindValue(p.codEquip);
        return q.exec();
    };
    QSqlQuery q(modData::vgConexao());
    if (!prepara(q, QStringLiteral("SELECT DATA,CODIGO") + filtro + QStringLiteral(" ORDER BY DATA"))) {
        dialogos.pergunta(TextoRes(8270), Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
        return false;
    }
    // the exit steps, on every way out from here
    const ProgressoRelatorio::FimDoCalculo saida{progresso};
    // the gauge follows the outages and returns read through the period: they are read once
    PosicaoNoPeriodo posicao(p.inicio, p.fim);
    PareiaFaltas par;
    qint64 n = 0;
    while (q.next()) {
        const QDateTime instante = q.value(0).toDateTime();
        par.ocorrencia(instante, q.value(1).toString() == p.eveFalta);
        if (++n % 5 == 0) {
            progresso.mostraGauge(posicao.percentual(instante));
            progresso.deixaEventos();
        }
        if (progresso.cancelamentoPedido()) {
            dialogos.informa(TextoRes(790));
            return false;
        }
    }
    par.fim();
    if (linhas)
        *linhas = par.linhas();
    return true;
}

}  // namespace modRelat
