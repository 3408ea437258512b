#include "GravaOnLine.h"

#include "Conversoes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace OnLine {

double NumeroMostrado(const Campo& c)
{
    if (!c.temValor())
        return 0;
    return c.texto(QLatin1Char('.')).trimmed().toDouble();
}

namespace {
QVariant Corta(double v, int casas)
{
    const double f = std::pow(10.0, casas);
    return std::trunc(v * f + (v >= 0 ? 1e-9 : -1e-9)) / f;
}
QDateTime AoSegundo(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}
}  // namespace

void GravadorBanco::iniciaColeta(const QString& cliente, const QString& local)
{
    cliente_ = cliente;
    local_ = local.left(14);
    novaColeta_ = !cliente.isEmpty();
}

void GravadorBanco::encerra()
{
    cliente_.clear();
    local_.clear();
    novaColeta_ = false;
}

bool GravadorBanco::executa(QSqlQuery& q)
{
    if (q.exec())
        return true;
    erro_ = q.lastError().text();
    return false;
}

bool GravadorBanco::gravaMedidas(const QDateTime& instante, const Grandezas& g)
{
    const DadosEquip& e = ciclo_.equip;
    const bool tri = e.fase == 3;
    const QDateTime data = AoSegundo(instante);
    const auto n = [&g](const char* nome) { return NumeroMostrado(g.campo(QLatin1String(nome))); };
    QVariant nulo(QMetaType(QMetaType::Double));

    if (!db_.transaction()) {
        erro_ = db_.lastError().text();
        return false;
    }
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, FREQ, VR, CR, FPR, VS, CS, FPS, VT, CT, FPT, TN, "
        "MODO, LIGACAO, TP, DEM_ATIVA, DEM_REATIVA, CONS_ATIVO, CONS_REATIVO) VALUES (:cod, :cli, :data, '01', :freq, "
        ":vr, :cr, :fpr, :vs, :cs, :fps, :vt, :ct, :fpt, :tn, 1, :lig, :tp, :da, :dr, :ca, :cr2)"));
    q.bindValue(QStringLiteral(":cod"), e.codigo);
    q.bindValue(QStringLiteral(":cli"), cliente_);
    q.bindValue(QStringLiteral(":data"), data);
    q.bindValue(QStringLiteral(":freq"), n("R3"));
    q.bindValue(QStringLiteral(":vr"), Corta(n("R1"), 2));
    q.bindValue(QStringLiteral(":cr"), Corta(n("R2"), 2));
    q.bindValue(QStringLiteral(":fpr"), n("R0"));
    q.bindValue(QStringLiteral(":vs"), tri ? Corta(n("S1"), 2) : nulo);
    q.bindValue(QStringLiteral(":cs"), tri ? Corta(n("S2"), 2) : nulo);
    q.bindValue(QStringLiteral(":fps"), tri ? QVariant(n("S0")) : nulo);
    q.bindValue(QStringLiteral(":vt"), tri ? Corta(n("T1"), 2) : nulo);
    q.bindValue(QStringLiteral(":ct"), tri ? Corta(n("T2"), 2) : nulo);
    q.bindValue(QStringLiteral(":fpt"), tri ? QVariant(n("T0")) : nulo);
    q.bindValue(QStringLiteral(":tn"), ciclo_.TN);
    q.bindValue(QStringLiteral(":lig"), QString(ciclo_.Ligacao));
    q.bindValue(QStringLiteral(":tp"), ciclo_.RelacaoTP);
    const bool f3 = e.tipoEquip == 3;
    q.bindValue(QStringLiteral(":da"), f3 ? Corta(n("R9"), 3) : nulo);
    q.bindValue(QStringLiteral(":dr"), f3 ? Corta(n("R10"), 3) : nulo);
    q.bindValue(QStringLiteral(":ca"), f3 ? Corta(n("R7"), 3) : nulo);
    q.bindValue(QStringLiteral(":cr2"), f3 && g.campo(QStringLiteral("R8")).temValor() ? Corta(n("R8"), 3) : nulo);
    bool ok = executa(q);

    if (ok && !cliente_.isEmpty()) {
        QSqlQuery c(db_);
        if (novaColeta_) {
            c.prepare(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP, CLIENTE, LOCAL, DATA, DATA2, LIGACAO) "
                                     "VALUES (:cod, :cli, :loc, :d, :d2, :lig)"));
            c.bindValue(QStringLiteral(":loc"), local_);
            c.bindValue(QStringLiteral(":d"), data);
            c.bindValue(QStringLiteral(":lig"), QString(ciclo_.Ligacao));
        } else {
            c.prepare(QStringLiteral("UPDATE COLETAS SET DATA2 = :d2 WHERE COD_EQUIP = :cod AND CLIENTE = :cli "
                                     "AND DATA = :d"));
            c.bindValue(QStringLiteral(":d"), inicioColeta_);
        }
        c.bindValue(QStringLiteral(":cod"), e.codigo);
        c.bindValue(QStringLiteral(":cli"), cliente_);
        c.bindValue(QStringLiteral(":d2"), data);
        ok = executa(c);
        if (ok && novaColeta_) {
            novaColeta_ = false;
            inicioColeta_ = data;
        }
    }
    if (ok && !db_.commit()) {
        erro_ = db_.lastError().text();
        ok = false;
    }
    if (!ok)
        db_.rollback();
    return ok;
}

bool GravadorBanco::gravaCH(const QDateTime& instante, const std::array<std::array<float, 26>, 6>& harm,
                            const std::array<bool, 6>& lidas)
{
    const bool tri = ciclo_.equip.fase == 3;
    QStringList colunas{QStringLiteral("COD_EQUIP"), QStringLiteral("CLIENTE"), QStringLiteral("DATA")};
    QList<QVariant> valores{ciclo_.equip.codigo, cliente_, AoSegundo(instante)};
    // Waves: 0..2 voltages R S T, 3..5 currents. A wave not read stays Null.
    const auto poe = [&](const QString& coluna, int onda, int elemento) {
        colunas.append(coluna);
        valores.append(lidas[size_t(onda)] ? Corta(harm[size_t(onda)][size_t(elemento)], 2)
                                           : QVariant(QMetaType(QMetaType::Double)));
    };
    const char fases[] = {'R', 'S', 'T'};
    for (int f = 0; f < (tri ? 3 : 1); ++f) {
        poe(QStringLiteral("CHV_T%1").arg(QLatin1Char(fases[f])), f, 0);
        poe(QStringLiteral("CHC_T%1").arg(QLatin1Char(fases[f])), f + 3, 0);
    }
    for (int k = 1; k <= 49; k += 2) {
        const int a = (k + 1) / 2;
        for (int f = 0; f < (tri ? 3 : 1); ++f) {
            poe(QStringLiteral("CHV_%1%2").arg(k).arg(QLatin1Char(fases[f])), f, a);
            poe(QStringLiteral("CHC_%1%2").arg(k).arg(QLatin1Char(fases[f])), f + 3, a);
        }
    }
    QStringList marcas;
    for (int i = 0; i < colunas.size(); ++i)
        marcas.append(QStringLiteral("?"));
    // Column names come from the fixed lists above, never from outside.
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO CH (%1) VALUES (%2)").arg(colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
    for (const QVariant& v : valores)
        q.addBindValue(v);
    return executa(q);
}

bool GravadorBanco::gravaMovED(const QDateTime& instante, const double valores[4])
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO MOV_ED (CLIENTE, COD_EQUIP, DATA, VOLUME_1, VAZAO_1, VOLUME_2, VAZAO_2) "
                             "VALUES ('', :cod, :data, :v1, :q1, :v2, :q2)"));
    q.bindValue(QStringLiteral(":cod"), ciclo_.equip.codigo);
    q.bindValue(QStringLiteral(":data"), AoSegundo(instante));
    q.bindValue(QStringLiteral(":v1"), valores[0]);
    q.bindValue(QStringLiteral(":q1"), valores[1]);
    q.bindValue(QStringLiteral(":v2"), valores[2]);
    q.bindValue(QStringLiteral(":q2"), valores[3]);
    return executa(q);
}

}  // namespace OnLine
