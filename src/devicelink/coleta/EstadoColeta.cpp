#include "EstadoColeta.h"

#include "Textos.h"

#include <QSqlQuery>

namespace Coleta {

QString TextoItemEquip(const QString& serie, const QString& ref)
{
    return serie.trimmed().leftJustified(9, QLatin1Char(' '), true) + QStringLiteral(" - ")
           + ref.trimmed().rightJustified(9, QLatin1Char(' '), true);
}

QList<ItemEquip> ListaEquipColeta(QSqlDatabase db, bool automatico)
{
    // Models that collect registers: family 2, the three read without memory, or a
    // catalogue row that says so. In manual mode the equipment of the automatic plan
    // is left to the automatic collection.
    QString sql = QStringLiteral(
        "SELECT E.SERIE, E.REF FROM EQUIP E JOIN DET_EQUIP D ON D.REF = E.REF "
        "WHERE (D.TIPOEQUIP = 2 OR D.REF IN ('KM8510T', 'KM4800T', 'KM7800C') OR D.COLETAREG <> 0)");
    if (!automatico)
        sql += QStringLiteral(" AND (E.COLETA_AUTO IS NULL OR E.COLETA_AUTO <> 1)");
    sql += QStringLiteral(" ORDER BY E.REF, E.SERIE");
    QList<ItemEquip> r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return r;
    while (q.next()) {
        ItemEquip i;
        i.serie = q.value(0).toString().trimmed();
        i.ref = q.value(1).toString().trimmed();
        i.texto = TextoItemEquip(i.serie, i.ref);
        r.append(i);
    }
    return r;
}

QList<QPair<QString, int>> PreencheColetar(const ContextoColetar& c)
{
    if (c.familia == 1 || c.familia == 2)
        return {{TextoRes(20128), 0}};
    QList<QPair<QString, int>> r{{TextoRes(20123), 0}};
    if (!c.modo4)
        r.append({TextoRes(20124), 1});
    r.append({TextoRes(20125), 2});
    if (!(c.meio == QLatin1String("T") && c.tcpDireto))
        r.append({TextoRes(20126), 3});
    const Modelo m = Modelo::De(c.ref, c.serie, QString(), false, 0);
    if (m.consInicio > 0)
        r.append({TextoRes(20127), 4});
    return r;
}

QString ProximoCliente(const QString& cliente)
{
    QString c = cliente.leftJustified(3, QLatin1Char('0'), true);
    if (c.at(0) < QLatin1Char('Z'))
        c[0] = QChar(c.at(0).unicode() + 1);
    else
        c[1] = QChar(c.at(1).unicode() + 1);
    return c;
}

void EstadoColeta::selecionaEquip(const QString& ref, const QString& serie)
{
    m_ref = ref.trimmed();
    m_serie = serie.trimmed();
    m_trocaEquip = true;
    Link().defineAbortar(true);
}

void EstadoColeta::iniciaColeta(int coletar, bool lerTudo)
{
    m_cancelar = false;
    Link().defineAbortar(false);
    m_coletar = true;
    m_coletarItem = coletar;
    m_lerTudo = lerTudo;
}

void EstadoColeta::cancela()
{
    m_cancelar = true;
    Link().defineAbortar(true);
}

void EstadoColeta::fecha()
{
    m_fechar = true;
    Link().defineAbortar(true);
}

bool EstadoColeta::tick()
{
    if (m_fechar)
        return false;
    bool conectouAgora = false;
    if (m_trocaEquip) {
        if (m_s.fechaLink)
            m_s.fechaLink();
        Link().defineAbortar(false);
        m_trocaEquip = false;
        conectado = false;
        botColetarHabilitado = false;
        if (m_ref.isEmpty())
            return true;
        QSqlQuery q(m_s.db());
        q.prepare(QStringLiteral("SELECT CODIGO, MEIO, ENDER, IP, PORTA FROM EQUIP WHERE REF=? AND SERIE=?"));
        q.addBindValue(m_ref);
        q.addBindValue(m_serie);
        m_det = CarregaDetEquip(m_s.db(), m_ref);
        if (!q.exec() || !q.next() || !m_det) {
            m_s.mensagem(TextoRes(20130), QStringLiteral("Atenção"), kIconeCritico);
            return false;
        }
        equip = {};
        equip.codigo = q.value(0).toInt();
        equip.ref = m_ref;
        equip.serie = m_serie;
        const QString meio = q.value(1).toString().trimmed();
        ContextoLink& l = Link();
        l.vgRefSel = m_ref;
        l.vgSerieSel = m_serie;
        l.vgCodEquip = equip.codigo;
        l.vgMeio = meio.isEmpty() ? QStringLiteral("S") : meio;
        l.vgEnder = q.value(2).toInt();
        l.vgIP = q.value(3).toString().trimmed();
        l.vgPorta = q.value(4).toInt();
        l.vgTipoEquip = m_det->tipoEquip;
        equip.tcpDireto = l.vgMeio == QLatin1String("T") && l.vgTcpDireto;
        m_cancelar = false;
        if (m_s.conecta && !m_s.conecta()) {
            painelStat = TextoRes(20131);
            return true;
        }
        ContextoColetar c;
        c.ref = m_ref;
        c.serie = m_serie;
        c.meio = l.vgMeio;
        c.familia = l.vgTipoEquip;
        c.tcpDireto = l.vgTcpDireto;
        itensColetar = PreencheColetar(c);
        status = TextoRes(20129);
        m_iTick = 0;
        conectouAgora = true;
        conectado = true;
    }
    m_iTick = m_iTick >= 20 ? 1 : m_iTick + 1;
    if (m_fechar || !conectado)
        return !m_fechar;

    if (m_iTick == 1 && !m_cancelar) {
        QString versao;
        if (!m_s.identifica(versao)) {
            m_s.mensagem(TextoRes(20132), QStringLiteral("ERRO:"), kIconeExclamacao);
            conectado = false;
            botColetarHabilitado = false;
            return true;
        }
        equip.versao = versao;
        painelStat = TextoRes(1510);
        botColetarHabilitado = true;
    }
    if (!m_cancelar && m_det && m_det->relogio && (m_coletar || conectouAgora || m_iTick == 6) && m_s.leRelogio)
        m_s.leRelogio();

    if (m_coletar && !m_cancelar && !m_fechar) {
        coletando = true;
        OpcoesColeta o;
        o.coletar = m_coletarItem;
        o.lerTudo = m_lerTudo;
        ColetaModBus run(m_s.db(), *m_s.dispositivo(), equip, *m_det, o, m_s.agora);
        run.status = [this](const QString& t) {
            status = t;
            painelStat = t;
        };
        ultimo = run.executa();
        coletando = false;
        m_coletar = false;
        if (ultimo->estado == ResultadoColeta::Falhou && !ultimo->motivo.isEmpty())
            painelStat = ultimo->motivo;
    }
    if (m_fechar)
        return false;
    if (m_cancelar)
        painelStat = TextoRes(20133);
    return true;
}

}  // namespace Coleta
