/*
 * Reads and updates the equipment and probe tables for programming and calibration, joining
 * database rows with the model catalogue. A caller picks an entry from the equipment list, loads
 * it by its code, hands the result to the form, and later stores an address or a programme under
 * the same code. No state is kept between calls: each function builds its own query on the
 * connection passed in. Failure shows in the return value alone, as an empty list, nullopt or
 * false.
 */
#include "BancoPrograma.h"

#include "Conversoes.h"
#include "FormaModelo.h"
#include "Gravacao.h"
#include "ModelosEquipamento.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace Programacao {

namespace {
// A NULL column and a column of blanks both end up empty, so callers need not tell them apart.
QString Texto(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }
}  // namespace

bool IdentificacaoValida(const QString& t)
{
    // At least one character is required, so an empty text fails. Compiled once, at the first
    // call.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9./_-]{1,9}$"));
    return re.match(t).hasMatch();
}

// Works in two passes over the rows of one model: the first picks a version, the second collects
// that version's rows. With sets 1.0, 1.2 and 2.0, a device at 1.5 gets 1.2 and a device of
// unknown version gets 2.0. If no set qualifies, or the query fails, both lists come back empty.
Ponteiras CarregaPonteiras(const QSqlDatabase& db, const QString& ref, const QString& versao)
{
    Ponteiras r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT VERSAO, PONTEIRA, CORRENTE, MULTI FROM PONTEIRAS WHERE REF = ? "
                             "ORDER BY PONTEIRA"));
    q.addBindValue(ref);
    if (!q.exec())
        return r;
    struct Linha {
        QString versao, ponteira;
        int corrente, multi;
    };
    QList<Linha> linhas;
    while (q.next())
        linhas.append({Texto(q.value(0)), Texto(q.value(1)), q.value(2).toInt(), q.value(3).toInt()});
    // The newest set not above the device's version.
    QString escolhida;
    bool achou = false;
    for (const Linha& l : linhas) {
        if (!versao.isEmpty() && ComparaVersao(l.versao, versao) > 0)
            continue;
        if (!achou || ComparaVersao(l.versao, escolhida) > 0)
            escolhida = l.versao, achou = true;
    }
    if (!achou)
        return r;
    for (const Linha& l : linhas) {
        if (l.versao != escolhida)
            continue;
        // Both lists grow together and in PONTEIRA order, so one index serves both; the calibrator
        // uses a register value of the device as that index into multi.
        r.textos << AlinhaEsquerda(l.ponteira, 9) + AlinhaDireita(l.corrente, 5) + QLatin1Char('A');
        r.multi << l.multi;
    }
    return r;
}

QList<EntradaEquip> ListaEquipamentos(const QSqlDatabase& db)
{
    QList<EntradaEquip> r;
    const std::shared_ptr<const Modelos::CatalogoModelos> catalogo = Modelos::DoBanco(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT E.CODIGO, E.REF, E.SERIE FROM EQUIP E ORDER BY E.REF, E.SERIE")))
        return r;
    // a site's meters share a few models: each model's answer is asked once
    QHash<QString, bool> programaveis;
    while (q.next()) {
        const QString ref = q.value(1).toString();
        auto p = programaveis.constFind(ref);
        if (p == programaveis.cend()) {
            const Modelos::Modelo m = catalogo->exato(ref);
            // A refusal is kept too, so an unsuitable model costs one lookup however many devices
            // have it.
            p = programaveis.insert(ref, m.linha() && m.familia() != 1);
        }
        if (!*p)
            continue;
        EntradaEquip e;
        e.codigo = q.value(0).toInt();
        e.ref = Texto(q.value(1));
        e.serie = Texto(q.value(2));
        e.texto = AlinhaEsquerda(e.serie, 9) + QStringLiteral(" - ") + AlinhaDireita(e.ref, 9);
        r << e;
    }
    return r;
}

std::optional<SelecaoEquip> LeSelecaoEquip(const QSqlDatabase& db, int codigo)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT E.REF, E.SERIE, E.MEIO, E.IP, E.ENDER, E.PORTA, E.TAXA, E.LOCALIZACAO "
                                  "FROM EQUIP E WHERE E.CODIGO = ?")))
        return std::nullopt;
    q.addBindValue(codigo);
    if (!q.exec() || !q.next())
        return std::nullopt;
    SelecaoEquip s;
    s.ref = Texto(q.value(0));
    s.serie = Texto(q.value(1));
    s.meio = Texto(q.value(2));
    s.ip = Texto(q.value(3));
    // no address stored is no address (0): the window says so, never talks to address 1
    s.ender = q.value(4).isNull() ? 0 : q.value(4).toInt();
    s.porta = q.value(5).toInt();
    // A model the catalogue holds no row of has none of its switches.
    const Modelos::Modelo m =
        q.value(0).isNull() ? Modelos::Modelo() : Modelos::DoBanco(db)->exato(q.value(0).toString());
    s.tipoEquip = m.familia();
    s.saidas = m.saidas();
    s.relogio = m.relogio();
    s.alarmesp = m.alarmesProgramaveis();
    s.portatil = m.portatil();
    // The equipment's own rate, else its model's.
    s.velocidade = q.value(6).toInt() != 0 ? q.value(6).toInt() : m.velocidade();
    s.localizacao = Texto(q.value(7));
    return s;
}

DadosModelo DadosDaSelecao(const SelecaoEquip& s)
{
    DadosModelo d;
    d.ref = s.ref;
    d.serie = s.serie;
    d.meio = s.meio;
    d.localizacao = s.localizacao;
    d.saidas = s.saidas;
    d.relogio = s.relogio;
    d.alarmesp = s.alarmesp;
    d.portatil = s.portatil;
    return d;
}

// The self-join brings in the row of codigo as E, so its medium, IP and port need not be passed
// in. The device's own row is excluded, which lets it keep its address. IS NOT DISTINCT FROM makes
// two NULL IPs or ports count as equal, where a plain = would drop the row.
bool EnderecoEmUso(const QSqlDatabase& db, int codigo, int endereco)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The bus: every serial equipment shares the one serial port; a TCP or central one
    // is reached at its own IP and port.
    q.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM EQUIP O JOIN EQUIP E ON E.CODIGO = ? "
        "WHERE O.CODIGO <> E.CODIGO AND O.PROTOCOLO = 'M' AND O.ENDER = ? AND O.MEIO = E.MEIO "
        "AND (E.MEIO = 'S' OR (O.IP IS NOT DISTINCT FROM E.IP AND O.PORTA IS NOT DISTINCT FROM E.PORTA))"));
    q.addBindValue(codigo);
    q.addBindValue(endereco);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

bool GravaEndereco(const QSqlDatabase& db, int codigo, int endereco)
{
    // an address past the column's range is refused, never wrapped
    modData::Gravacao q(db);
    q.prepare(QStringLiteral("UPDATE EQUIP SET ENDER = ? WHERE CODIGO = ?"));
    q.addBindValue(endereco);
    q.addBindValue(codigo);
    // An unknown code updates no row and gives false, though the statement itself succeeds.
    return q.exec() && q.numRowsAffected() == 1;
}

// nullopt means the row could not be read; a device with no stored programme gives an empty text
// instead.
std::optional<QString> LeProgramaGravado(const QSqlDatabase& db, int codigo)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT PROGRAMA FROM EQUIP WHERE CODIGO = ?"));
    q.addBindValue(codigo);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).isNull() ? QString() : q.value(0).toString();
}

bool GravaProgramaGravado(const QSqlDatabase& db, int codigo, const QString& texto)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE EQUIP SET PROGRAMA = ? WHERE CODIGO = ?"));
    q.addBindValue(texto);
    q.addBindValue(codigo);
    return q.exec() && q.numRowsAffected() == 1;
}

}  // namespace Programacao
