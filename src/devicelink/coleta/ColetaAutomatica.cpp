#include "ColetaAutomatica.h"

#include "Conversoes.h"
#include "Dialeto.h"
#include "ModelosEquipamento.h"
#include "PlanoAutomatico.h"
#include "Relogio.h"
#include "Textos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Coleta {

namespace {
constexpr int kTxtAguardando = 20831;
constexpr int kTxtColetaIniciada = 20832;
constexpr int kTxtIniciandoColeta = 20833;
constexpr int kTxtColetaTerminada = 20834;
constexpr int kTxtForaDaColeta = 20841;
constexpr int kTxtOperacaoCancelada = 20133;
constexpr int kTxtPronto = 20109;
constexpr int kTxtDicaAutomatica = 20838;
constexpr int kTxtDicaColetando = 20890;
constexpr int kTxtDicaAguardando = 20891;
constexpr int kTamanhoMsg = 254;  // EQUIP.COLETA_RESULT and REG_POS.COLETA_RESULT
}  // namespace

QuadroBandeja EscolheQuadroBandeja(int iEstadoAuto, int quadro)
{
    QuadroBandeja q;
    switch (iEstadoAuto) {
    case 2:
        q.quadro = quadro >= 0 && quadro <= 4 ? quadro : 0;
        q.icone = q.quadro < 4 ? QuadroBandeja::Coletando : QuadroBandeja::Programa;
        q.proximo = (q.quadro + 1) % 5;
        q.dica = TextoRes(kTxtDicaColetando);
        return q;
    case 3: q.icone = QuadroBandeja::Janela; break;
    case 1: q.icone = QuadroBandeja::Espera; break;
    default: q.icone = QuadroBandeja::Principal; break;
    }
    q.quadro = quadro;
    q.proximo = quadro;
    q.dica = TextoRes(iEstadoAuto == 1 ? kTxtDicaAguardando : kTxtDicaAutomatica);
    return q;
}

QDateTime DataNuncaColetada() { return QDateTime(QDate(1980, 1, 1), QTime(0, 0)); }

QList<ItemEquip> ListaEquipAutomatica(QSqlDatabase db, bool* ok, QSqlError* erro)
{
    QList<ItemEquip> r;
    // without the model rows no model is known to collect: that is no empty list
    if (const QSqlError e = Modelos::DoBanco(db)->erro(); e.isValid()) {
        Modelos::Releia(db);
        if (ok)
            *ok = false;
        if (erro)
            *erro = e;
        return r;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool lido = q.exec(QStringLiteral("SELECT E.CODIGO, E.SERIE, E.REF FROM EQUIP E WHERE ")
                             + CondicaoColetaAutomatica(db) + QStringLiteral(" ORDER BY E.REF, E.SERIE"));
    while (lido && q.next()) {
        ItemEquip i;
        i.codigo = q.value(0).toInt();
        i.serie = q.value(1).toString().trimmed();
        i.ref = q.value(2).toString().trimmed();
        i.texto = TextoItemEquip(i.serie, i.ref);
        r.append(i);
    }
    const bool inteiro = lido && !q.lastError().isValid();
    if (ok)
        *ok = inteiro;
    if (erro)
        *erro = inteiro ? QSqlError() : q.lastError();
    return inteiro ? r : QList<ItemEquip>{};
}

QString LinhaComunicacao(const QString& meio, const QString& ip, int porta)
{
    const QString m = meio.trimmed().toUpper();
    if (m == QLatin1String("T"))
        return QStringLiteral("T:%1:%2").arg(ip.trimmed().toLower()).arg(porta);
    // an empty medium is the serial line, as the collection takes it
    return m.isEmpty() ? QStringLiteral("S") : m;
}

namespace {
const QLatin1String kColunasPlano("SELECT E.CODIGO, E.REF, E.SERIE, E.COLETA_INTER, E.COLETA_DATA, E.COLETA_RESULT, "
                                  "E.MEIO, E.IP, E.PORTA FROM EQUIP E WHERE ");

QString SelecaoPlano(QSqlDatabase db)
{
    return kColunasPlano + CondicaoColetaAutomatica(db) + QStringLiteral(" AND E.COLETA_AUTO=1 ORDER BY E.CODIGO");
}

// The rows of some codes alone, through the key's index. The models' condition is left
// out: the reading that gave the codes applied it, and an attempt asks it again before it
// takes a meter (elegivel); as a list of models it would walk the index of every model.
QString SelecaoCodigos(const QList<qint32>& codigos)
{
    QStringList c;
    for (const qint32 codigo : codigos)
        c << QString::number(codigo);
    return kColunasPlano + QStringLiteral("E.CODIGO IN (%1) AND E.COLETA_AUTO=1 ORDER BY E.CODIGO").arg(c.join(u','));
}
}  // namespace

QList<LinhaDoPlano> PlanoPorLinha(QSqlDatabase db, bool* ok, QSqlError* erro)
{
    QList<LinhaDoPlano> r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool lido = q.exec(SelecaoPlano(db));
    while (lido && q.next()) {
        const QString l = LinhaComunicacao(q.value(6).toString(), q.value(7).toString(), q.value(8).toInt());
        auto i = std::find_if(r.begin(), r.end(), [&](const LinhaDoPlano& x) { return x.linha == l; });
        if (i == r.end())
            i = r.insert(r.end(), LinhaDoPlano{l, {}});
        i->codigos.append(q.value(0).toInt());
    }
    // A read that failed part way gives no lines: the codes after the failure would be
    // left out of the collection without a word.
    const bool inteiro = lido && !q.lastError().isValid();
    if (ok)
        *ok = inteiro;
    if (erro)
        *erro = inteiro ? QSqlError() : q.lastError();
    return inteiro ? r : QList<LinhaDoPlano>{};
}

QStringList LinhasDoPlano(QSqlDatabase db, bool* ok)
{
    QStringList r;
    for (const LinhaDoPlano& l : PlanoPorLinha(db, ok))
        r.append(l.linha);
    return r;
}

ColetaAutomatica::ColetaAutomatica(EstadoColeta& estado, std::function<QSqlDatabase()> db, bool modoTeste, Pausa pausa)
    : m_estado(estado), m_db(std::move(db)), m_modoTeste(modoTeste), m_pausa(std::move(pausa))
{
}

bool ColetaAutomatica::CarregaPrograma()
{
    m_programa.clear();
    m_erroLeitura = QSqlError();
    const QSqlDatabase db = m_db();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // By their codes the rows come through the key's index, not a walk over every
    // equipment (the engine takes up to 1,500 values in a list).
    const bool porCodigos = m_codigos && m_codigos->size() <= 1000;
    if (porCodigos && m_codigos->isEmpty()) {
        m_estado.defineProgramados(0);
        return true;
    }
    const bool ok = q.exec(porCodigos ? SelecaoCodigos(*m_codigos) : SelecaoPlano(db));
    const int minimo = IntervaloMinimo(m_modoTeste);
    while (ok && q.next()) {
        LinhaPrograma l;
        l.codEquip = q.value(0).toInt();
        l.ref = q.value(1).toString().trimmed();
        l.serie = q.value(2).toString().trimmed();
        l.intervalo = std::max(q.value(3).toInt(), minimo);
        l.dtColeta = q.value(4).isNull() ? DataNuncaColetada() : q.value(4).toDateTime();
        l.msg = q.value(5).toString();
        l.linhaCom = LinhaComunicacao(q.value(6).toString(), q.value(7).toString(), q.value(8).toInt());
        if (!m_linha.isEmpty() && l.linhaCom != m_linha)
            continue;
        m_programa.append(l);
    }
    if (!ok || q.lastError().isValid()) {
        // Half a plan is no plan: an equipment left out would silently never be collected.
        m_erroLeitura = q.lastError();
        m_programa.clear();
    }
    m_estado.defineProgramados(nProgramados());
    return !m_erroLeitura.isValid() && ok;
}

const LinhaPrograma* ColetaAutomatica::linha(qint32 codEquip) const
{
    for (const LinhaPrograma& l : m_programa)
        if (l.codEquip == codEquip)
            return &l;
    return nullptr;
}

LinhaPrograma* ColetaAutomatica::linhaAtual()
{
    for (LinhaPrograma& l : m_programa)
        if (l.codEquip == m_codAtual)
            return &l;
    return nullptr;
}

// Only the rows changed since the last call are written, all in one transaction: a tick
// of an attempt writes one row, whatever the plan's size.
bool ColetaAutomatica::GravaPrograma()
{
    QList<LinhaPrograma*> alteradas;
    for (LinhaPrograma& l : m_programa)
        if (l.alterada && l.dtColeta != DataNuncaColetada())
            alteradas.append(&l);
    if (alteradas.isEmpty())
        return true;
    QSqlDatabase db = m_db();
    const bool propria = db.transaction();
    QSqlQuery equip(db), pos(db);
    bool ok = equip.prepare(QStringLiteral("UPDATE EQUIP SET COLETA_DATA=?, COLETA_RESULT=? WHERE CODIGO=?"))
              && pos.prepare(QStringLiteral("UPDATE REG_POS SET COLETA_RESULT=? WHERE COD_EQUIP=?"));
    for (LinhaPrograma* l : alteradas) {
        if (!ok)
            break;
        const QString msg = l->msg.left(kTamanhoMsg);
        equip.bindValue(0, l->dtColeta);
        equip.bindValue(1, msg);
        equip.bindValue(2, l->codEquip);
        pos.bindValue(0, msg);
        pos.bindValue(1, l->codEquip);
        ok = equip.exec() && pos.exec();
    }
    equip.finish();
    pos.finish();
    if (propria)
        ok = ok ? db.commit() : (db.rollback(), false);
    if (ok)
        for (LinhaPrograma* l : alteradas)
            l->alterada = false;  // a failed write is tried again by the next call
    return ok;
}

void ColetaAutomatica::inicia()
{
    m_iEstadoAuto = 0;
    m_estado.iniciaColeta(0, false);
    AutoAnalise();
}

void ColetaAutomatica::encerra()
{
    const QSqlDatabase db = m_db();
    if (!db.isValid() || !db.isOpen())
        return;
    if (m_iEstadoAuto == 2) {
        // The run's own end (stored, failed, no connection) leaves coletar off and a
        // result that is not a cancel; anything else was stopped by this end.
        const auto& u = m_estado.ultimo();
        const bool terminou = !m_estado.coletar() && !(u && u->estado == ResultadoColeta::Cancelada);
        if (LinhaPrograma* l = linhaAtual()) {
            if (!terminou)
                m_estado.anotaMensagem(TextoRes(kTxtOperacaoCancelada));
            l->dtColeta = m_estado.relogio().agora();
            l->msg = (terminou ? m_estado.resultadoStat() : MensagemRes::De(kTxtOperacaoCancelada)).guarda();
            l->alterada = true;
        }
        m_iEstadoAuto = 0;
        GravaPrograma();
        terminaTentativa();
        return;
    }
    GravaPrograma();
}

void ColetaAutomatica::terminaTentativa()
{
    if (m_codAtual == 0)
        return;
    FimTentativa f;
    f.tentativa = m_tentativa;
    f.resultado = m_estado.ultimo();
    if (const LinhaPrograma* l = linhaAtual())
        f.guardado = MensagemRes::Le(l->msg);
    m_codAtual = 0;
    if (AndamentoColeta* a = m_estado.andamentoColeta())
        a->tentativaTerminada(f);
}

void ColetaAutomatica::fechaAposCancelar()
{
    m_estado.defineColetar(false);
    m_estado.anotaMensagem(TextoRes(kTxtColetaTerminada));
    m_estado.defineStatus(TextoRes(kTxtPronto));
    m_iEstadoAuto = 0;
    terminaTentativa();
    m_estado.limpaSelecao();
}

void ColetaAutomatica::AutoAnalise()
{
    if (!m_estado.automatico)
        return;
    switch (m_iEstadoAuto) {
    case 0:
        if (!m_estado.coletar())
            return;
        m_estado.limpaMensagens();
        m_iEstadoAuto = 1;
        analise();
        return;
    case 1:
        analise();
        return;
    case 2: {
        LinhaPrograma* l = linhaAtual();
        const QDateTime agora = m_estado.relogio().agora();
        if (m_estado.cancelar()) {
            m_estado.anotaMensagem(TextoRes(kTxtOperacaoCancelada));
            if (l) {
                l->dtColeta = agora;
                l->msg = MensagemRes::De(kTxtOperacaoCancelada).guarda();
                l->alterada = true;
            }
            GravaPrograma();
            m_iEstadoAuto = 3;
            m_estado.definePainelStat(MensagemRes::De(kTxtOperacaoCancelada));
            fechaAposCancelar();
            return;
        }
        if (l) {
            const QString msg = m_estado.resultadoStat().guarda();
            if (l->msg != msg || l->dtColeta.secsTo(agora) >= 1) {
                l->dtColeta = agora;
                l->msg = msg;
                l->alterada = true;
            }
        }
        GravaPrograma();
        if (!m_estado.coletar()) {
            m_iEstadoAuto = 1;
            terminaTentativa();
        }
        return;
    }
    case 3:
        fechaAposCancelar();
        return;
    }
}

// An equipment is taken only while the register still holds it as the plan does.
bool ColetaAutomatica::elegivel(qint32 codEquip)
{
    const QSqlDatabase db = m_db();
    QSqlQuery q(db);
    const bool preparado =
        q.prepare(QStringLiteral("SELECT E.CODIGO FROM EQUIP E WHERE E.CODIGO=? AND ") + CondicaoColetaAutomatica(db));
    q.addBindValue(codEquip);
    return preparado && q.exec() && q.next();
}

void ColetaAutomatica::inicioAtendido(LinhaPrograma& l)
{
    m_iEstadoAuto = 2;
    m_lbLocalVisivel = false;
    m_botSelEqHabilitado = false;
    m_codAtual = l.codEquip;
    const QString texto = TextoItemEquip(l.serie, l.ref);
    m_estado.selecionaCodigo(l.codEquip);
    l.dtColeta = m_estado.relogio().agora();
    m_estado.definePainelStat(MensagemRes::De(kTxtColetaIniciada));
    m_estado.anotaMensagem(TextoRes(kTxtIniciandoColeta) + texto);
    l.msg = MensagemRes::De(kTxtColetaIniciada).guarda();
    l.alterada = true;
    m_estado.defineColetar(true);
    m_tentativa = TentativaPlano{l.codEquip, l.ref, l.serie, l.dtColeta, l.intervalo};
    if (AndamentoColeta* a = m_estado.andamentoColeta())
        a->tentativaIniciada(m_tentativa);
    if (m_pausa)
        m_pausa(std::chrono::milliseconds(200));
    GravaPrograma();
}

// Other workstations run the same plan on the same database: an equipment is this
// workstation's to collect only when nobody attempted it since this plan read its date.
// The attempt's date goes in only on that condition, so of several workstations that find
// it due at once one takes it; the others take the date it wrote (or the one a
// workstation collecting it now holds locked) and wait for the next interval.
bool ColetaAutomatica::reserva(LinhaPrograma& l, const QDateTime& agora)
{
    QSqlDatabase db = m_db();
    const bool propria = db.transaction();
    QSqlQuery u(db);
    bool ok = u.prepare(QStringLiteral("UPDATE EQUIP SET COLETA_DATA=?, COLETA_RESULT=? WHERE CODIGO=? AND "
                                       "(COLETA_DATA IS NULL OR COLETA_DATA < ?)"));
    u.addBindValue(agora);
    u.addBindValue(MensagemRes::De(kTxtColetaIniciada).guarda());
    u.addBindValue(l.codEquip);
    // the stored date may carry less than the plan's milliseconds
    u.addBindValue(l.dtColeta.addMSecs(1));
    ok = ok && u.exec();
    const bool bloqueio = !ok && ClassificaErro(u.lastError()) == TipoErroBanco::Bloqueio;
    const bool tomada = ok && u.numRowsAffected() == 1;
    u.finish();
    if (propria)
        ok = tomada ? db.commit() : (db.rollback(), ok);
    if (tomada && ok)
        return true;
    if (!ok && !bloqueio)
        return true;  // the database failed otherwise: the attempt says so itself
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool lida = q.prepare(QStringLiteral("SELECT COLETA_DATA, COLETA_RESULT FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(l.codEquip);
    if (lida && q.exec() && q.next() && !q.value(0).isNull()) {
        l.dtColeta = q.value(0).toDateTime();
        l.msg = q.value(1).toString();
    } else {
        l.dtColeta = agora;  // held by a workstation that has not committed it yet
    }
    l.alterada = false;
    return false;
}

void ColetaAutomatica::analise()
{
    if (m_programa.isEmpty())
        return;
    // Oldest first; equal dates keep the plan's order (by equipment code).
    std::stable_sort(m_programa.begin(), m_programa.end(),
                     [](const LinhaPrograma& a, const LinhaPrograma& b) { return a.dtColeta < b.dtColeta; });
    qint64 espera = 0;
    const QDateTime agora = m_estado.relogio().agora();
    for (LinhaPrograma& l : m_programa) {
        const qint64 intervalo = 60 * qint64(l.intervalo);
        // A date ahead of the clock (the clock was set back) counts as an attempt now.
        qint64 s = std::clamp<qint64>(l.dtColeta.secsTo(agora), 0, intervalo);
        if (s > intervalo - 1) {
            if (!elegivel(l.codEquip)) {
                l.dtColeta = agora;
                l.msg = MensagemRes::De(kTxtForaDaColeta).guarda();
                l.alterada = true;
                m_estado.anotaMensagem(TextoItemEquip(l.serie, l.ref) + QStringLiteral(": ") + TextoRes(kTxtForaDaColeta));
                GravaPrograma();
                continue;
            }
            if (reserva(l, agora)) {
                inicioAtendido(l);
                return;
            }
            s = std::clamp<qint64>(l.dtColeta.secsTo(agora), 0, intervalo);
        }
        const qint64 resta = intervalo - s;
        if (espera == 0 || resta < espera)
            espera = resta;
    }
    m_iEstadoAuto = 1;
    m_estado.defineColetar(false);
    m_lbLocal = TextoRes(kTxtAguardando) + SegundosParaDias(qint32(espera));
    m_lbLocalVisivel = true;
    m_botSelEqHabilitado = true;
    if (m_pausa)
        m_pausa(std::chrono::seconds(1));
}

}  // namespace Coleta
