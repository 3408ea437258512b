// What the on-line cycle looks up in the database beside the device: the equipment's rows,
// the probe table, the occurrence descriptions; and the equipment as the link's selection.
#include "CicloOnLine.h"

#include "ModelosEquipamento.h"
#include "MostraGrand.h"

#include <QSqlQuery>
#include <QVariant>

namespace OnLine {

// Joins two sources: the EQUIP row found by model and serial number, and the model table's entry
// for the same ref. Either one missing gives nullopt, so a caller never gets an equipment with its
// capabilities left unfilled.
std::optional<DadosEquip> CarregaDadosEquip(QSqlDatabase db, const QString& ref, const QString& serie)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CODIGO, MEIO, ENDER, INTERVALO, DEM_PT, DEM_FPT, DESC_ED1, DESC_ED2, TAXA, "
                             "IP, PORTA, INTEGRA, X3, LOCALIZACAO FROM EQUIP WHERE REF = :r AND SERIE = :s"));
    q.bindValue(QStringLiteral(":r"), ref);
    q.bindValue(QStringLiteral(":s"), serie);
    if (!q.exec() || !q.next())
        return std::nullopt;
    DadosEquip e;
    e.ref = ref;
    e.serie = serie;
    e.codigo = q.value(0).toInt();
    // Upper case and no blanks, so the medium code can be compared directly; SelecaoDe also relies
    // on a blank column arriving here as empty.
    e.meio = q.value(1).toString().trimmed().toUpper();
    e.ender = q.value(2).toInt();
    e.intervalo = q.value(3).toInt();
    e.demPonta = q.value(4).toInt();
    e.demForaPonta = q.value(5).toInt();
    e.descEd1 = q.value(6).toString();
    e.descEd2 = q.value(7).toString();
    e.taxa = q.value(8).toInt();
    e.ip = q.value(9).toString();
    e.porta = q.value(10).toInt();
    e.integra = q.value(11).toInt();
    e.x3 = q.value(12).toInt() != 0;
    e.localizacao = q.value(13).toString().trimmed();

    const Modelos::Modelo m = Modelos::DoBanco(db)->exato(ref);
    if (!m.linha())
        return std::nullopt;
    e.tipoEquip = m.familia();
    e.veloc = m.velocidade();
    e.saidas = m.saidas();
    e.chTM = m.amostrasTensao();
    e.chTMO = m.ondaTensao();
    e.chCM = m.amostrasCorrente();
    e.chCMO = m.ondaCorrente();
    e.relogio = m.relogio();
    e.fase = m.fases();
    e.portatil = m.portatil();
    e.consumos = m.mede("CONSUMOS");
    e.demanda = m.mede("DEMANDA");
    e.faltaKvar = m.mede("FALTA_KVAR");
    e.excKvar = m.mede("EXC_KVAR");
    e.alarmesP = m.alarmesProgramaveis();
    return e;
}

// Picks the probes of one table version for the device. Rows come ordered by probe, not by
// version, so the best version is known only after the last row: the first pass collects
// candidates, the second keeps the winner's. With device version 3.1 and rows for 2.0, 3.0 and
// 4.0, the 3.0 rows remain. A failed query or no match gives empty lists.
Ponteiras CarregaPonteirasOnLine(QSqlDatabase db, const QString& ref, const QString& versao)
{
    Ponteiras p;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT VERSAO, PONTEIRA, CORRENTE, MULTI FROM PONTEIRAS WHERE REF = :r ORDER BY PONTEIRA"));
    q.bindValue(QStringLiteral(":r"), ref);
    if (!q.exec())
        return p;
    struct Linha {
        QString versao, ponteira, corrente;
        qint16 multi;
    };
    QList<Linha> linhas;
    QString melhor;
    while (q.next()) {
        Linha l{q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), qint16(q.value(3).toInt())};
        // The highest version not above the device's, compared as numbers.
        if (ComparaVersao(l.versao, versao) > 0)
            continue;
        if (melhor.isNull() || ComparaVersao(l.versao, melhor) > 0)
            melhor = l.versao;
        linhas.append(l);
    }
    for (const Linha& l : linhas) {
        if (ComparaVersao(l.versao, melhor) != 0)
            continue;
        // Fixed-width text: the probe name is padded or cut to 9 characters and the current
        // right-aligned in 5, so "P200" and "200" give "P200", seven blanks, then "200A".
        p.textos.append(l.ponteira.trimmed().leftJustified(9, QLatin1Char(' '), true)
                        + l.corrente.trimmed().rightJustified(5, QLatin1Char(' ')) + QLatin1Char('A'));
        // Appended together with the text, so one index serves both lists.
        p.multiplicadores.append(l.multi);
    }
    return p;
}

// The list is indexed by occurrence code, not by row. Codes 0, 1 and 3 give four entries with an
// empty one at 2, so callers must check the size before indexing.
QStringList CarregaDescOcorrencias(QSqlDatabase db)
{
    QStringList d;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT CODIGO, DESCRICAO FROM TABOCORRE ORDER BY CODIGO")))
        return d;
    while (q.next()) {
        const int c = q.value(0).toInt();
        // The bound keeps a stray large code from growing the list without limit, and a negative
        // one from indexing before its start.
        if (c < 0 || c > 255)
            continue;
        while (d.size() <= c)
            d.append(QString());
        d[c] = q.value(1).toString();
    }
    return d;
}

// ---------------------------------------------------------------------------------------
// The program's link

SelecaoLink SelecaoDe(const DadosEquip& e)
{
    SelecaoLink s;
    s.ref = e.ref;
    s.serie = e.serie;
    s.codigo = e.codigo;
    // An equipment with no medium stored is selected as "S".
    s.meio = e.meio.isEmpty() ? QStringLiteral("S") : e.meio;
    s.ender = e.ender;
    s.tipoEquip = e.tipoEquip;
    // A rate stored for this equipment wins over the model's speed; 0 means none was set.
    s.velocidade = e.taxa != 0 ? e.taxa : e.veloc;
    s.ip = e.ip;
    s.porta = e.porta;
    return s;
}

}  // namespace OnLine
