#include "FaixaRelatorio.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Globais.h"
#include "TabelaRelatorios.h"
#include "Textos.h"

#include <QSqlQuery>
#include <QTime>

namespace modRelat {

namespace {

std::optional<QDate> LeData(const QString& t)
{
    if (t.trimmed().isEmpty())
        return std::nullopt;
    const QDate d = QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (d.isValid())
        return d;
    const QVariant v = TextoParaData(t);
    if (v.isNull())
        return std::nullopt;
    return v.toDateTime().date();
}

std::optional<QTime> LeHora(const QString& t)
{
    const QString s = t.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    for (const char* f : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        const QTime h = QTime::fromString(s, QString::fromLatin1(f));
        if (h.isValid())
            return h;
    }
    return std::nullopt;
}

bool DatasValidas(const QString& ini, const QString& fim)
{
    const auto a = LeData(ini), b = LeData(fim);
    return a && b && *b >= *a;
}

bool HorasValidas(const QString& ini, const QString& fim)
{
    return LeHora(ini) && LeHora(fim);
}

QString Hms(const QString& t)
{
    const auto h = LeHora(t);
    return h ? h->toString(QStringLiteral("HH:mm:ss")) : t;
}

}  // namespace

qint32 PegaCodEquip(EstadoRelatorio& r, const QString& ref, const QString& serie)
{
    for (int i = 1; i <= 4; ++i)
        r.vgDescED[i] = QStringLiteral("ED%1").arg(i);
    qint32 cod = 0;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral(
        "SELECT CODIGO,DESC_ED1,DESC_ED2,DESC_ED3,DESC_ED4,LOCALIZACAO FROM EQUIP WHERE REF=? AND SERIE=?"));
    q.addBindValue(ref);
    q.addBindValue(serie);
    if (q.exec() && q.next()) {
        cod = NumLng(q.value(0));
        for (int i = 1; i <= 4; ++i) {
            const QString d = q.value(i).toString();
            if (!d.trimmed().isEmpty())
                r.vgDescED[i] = QStringLiteral("(ED%1) ").arg(i) + d;
        }
        r.vgLocalizacao = q.value(5).toString();
    }
    DefineEquipamentoDoPrograma({ref, serie, cod});
    return cod;
}

int PegaRelTP(qint32 codEquip)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT RELTP FROM REG_POS WHERE COD_EQUIP=?"));
    q.addBindValue(codEquip);
    if (!q.exec() || !q.next())
        return 1;
    return std::max<int>(NumInt(q.value(0)), 1);
}

void MontaTextoFaixa(EstadoRelatorio& r, const EntradaFaixa& e)
{
    bool datasOk = false, horasOk = false;
    if (r.vgPedeData) {
        r.vgTextoDataIni = e.dataIni;
        r.vgTextoDataFim = e.dataFim;
        datasOk = DatasValidas(e.dataIni, e.dataFim);
    }
    if (r.vgPedeHora) {
        r.vgTextoHoraIni = e.horaIni;
        r.vgTextoHoraFim = e.horaFim;
        horasOk = HorasValidas(e.horaIni, e.horaFim);
    }
    Q_UNUSED(datasOk);
    QString primeiro, segundo;
    if (r.vgPedeData) {
        const auto a = LeData(e.dataIni), b = LeData(e.dataFim);
        const QString da = a ? a->toString(QStringLiteral("dd/MM/yyyy")) : e.dataIni;
        const QString db = b ? b->toString(QStringLiteral("dd/MM/yyyy")) : e.dataFim;
        if (r.vgPedeHora && horasOk) {
            primeiro = da + QStringLiteral(" (") + Hms(e.horaIni) + u')';
            segundo = db + QStringLiteral(" (") + Hms(e.horaFim) + u')';
        } else {
            primeiro = da;
            segundo = db;
        }
    } else if (r.vgPedeHora && horasOk) {
        primeiro = Hms(e.horaIni);
        segundo = Hms(e.horaFim);
    }
    if (r.vgPedeInst && e.instalaEscolhida) {
        r.vgCodInstala = e.codInstala;
        r.vgDescInstala = e.descInstala;
    }
    QString t;
    if (r.vgPedeData || r.vgPedeHora) {
        t += TextoRes(470) + primeiro + u' ';
        if (!segundo.isEmpty())
            t += QStringLiteral("a ") + segundo + u' ';
    }
    if (r.vgPedeInst)
        t += QStringLiteral("> ") + TextoRes(316) + r.vgDescInstala + u' ';
    r.vgRelTP = 1;
    if (r.vgPedeEquip) {
        const EquipamentoEscolhido programa = EquipamentoDoPrograma();
        const QString serie = e.equipEscolhido ? e.serie : programa.serie;
        const QString ref = e.equipEscolhido ? e.ref : programa.ref;
        t += QStringLiteral("> Equip.:") + serie + u'-' + ref;
        if (e.equipEscolhido) {
            const qint32 cod = PegaCodEquip(r, e.ref.trimmed(), e.serie.trimmed());
            r.vgRelTP = PegaRelTP(cod);
        }
    }
    modGeral::vgTextoFaixa = t;
}

bool VerFaixa(EstadoRelatorio& r, const EntradaFaixa& e, Dialogos& dialogos)
{
    r.vgSelecao.reset();
    int mensagem = 0;
    auto falha = [&](int n) {
        if (mensagem == 0)
            mensagem = n;
    };
    // client and collection
    if (r.vgPedeCliente && r.bTemCliente) {
        r.vgCliente = QStringLiteral("000");
        if (!e.clienteEscolhido) {
            falha(690);
        } else {
            r.vgCliente = e.clienteTexto.left(3);
            if (!e.coletaEscolhida) {
                falha(691);
            } else {
                r.vgLocalColeta = e.coletaTexto.left(14).trimmed();
                r.vgTextoDataIni = e.dataIni;
                r.vgTextoDataFim = e.dataFim;
                r.vgTextoHoraIni = e.horaIni;
                r.vgTextoHoraFim = e.horaFim;
            }
        }
    } else {
        r.vgCliente = QStringLiteral("000");
        r.vgLocalColeta.clear();
    }
    // dates
    if (r.vgPedeData) {
        r.vgTextoDataIni = e.dataIni;
        r.vgTextoDataFim = e.dataFim;
        if (!DatasValidas(e.dataIni, e.dataFim))
            falha(692);
    }
    // hours
    if (r.vgPedeHora) {
        r.vgTextoHoraIni = e.horaIni;
        r.vgTextoHoraFim = e.horaFim;
        if (!HorasValidas(e.horaIni, e.horaFim))
            falha(693);
    } else {
        r.vgTextoHoraIni = QStringLiteral("00:00:00");
        r.vgTextoHoraFim = QStringLiteral("23:59:59");
    }
    // installation
    if (r.vgPedeInst && !(e.instalaEscolhida && e.codInstala > 0))
        falha(694);
    // equipment
    if (r.vgPedeEquip) {
        if (!e.equipEscolhido)
            falha(5465);
        else if (mensagem == 0)
            PegaCodEquip(r, e.ref.trimmed(), e.serie.trimmed());
    }
    if (mensagem != 0) {
        dialogos.pergunta(TextoRes(mensagem), Dialogos::SoOk, Dialogos::Critico, TextoRes(5725));
        return false;
    }
    if (r.vgPedeData) {
        r.vgDataIni = JuntaDataHora(*LeData(r.vgTextoDataIni), Hms(r.vgTextoHoraIni));
        r.vgDataFim = JuntaDataHora(*LeData(r.vgTextoDataFim), Hms(r.vgTextoHoraFim));
    }
    // the equipment chosen, now the program's selection too, or the program's selection
    // when the report asks for none
    const EquipamentoEscolhido programa = EquipamentoDoPrograma();
    r.vgEscolha.codEquip = programa.codigo;
    r.vgEscolha.ref = programa.ref;
    r.vgEscolha.serie = programa.serie;
    r.vgSql.clear();
    const LinhaRelatorio& linha = LinhaOuVazia(r.vgNomeRel);
    const qint32 c = r.vgEscolha.codEquip;
    const QVariantList faixa{c, r.vgDataIni, r.vgDataFim};
    for (const ConsultaDaFaixa& q : linha.consultas)
        r.vgSql << ConsultaRelatorio{q.sql, q.comFaixa ? faixa : QVariantList()};
    if (linha.selecaoTipada) {
        SelecaoRelatorio s{c, r.vgDataIni, r.vgDataFim, std::nullopt};
        if (r.bTemCliente)
            s.cliente = r.vgCliente;
        r.vgSelecao = s;
    }
    return true;
}

void GuardaFaixa(const EstadoRelatorio& r, QStringList& f)
{
    while (f.size() < 15)
        f << QString();
    if (r.vgPedeData) {
        if (const auto a = LeData(r.vgTextoDataIni))
            f[0] = a->toString(QStringLiteral("dd/MM/yyyy"));
        if (const auto b = LeData(r.vgTextoDataFim))
            f[1] = b->toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (r.vgPedeHora) {
        f[2] = r.vgTextoHoraIni;
        f[3] = r.vgTextoHoraFim;
    }
    if (r.vgPedeInst)
        f[4] = QString::number(r.vgCodInstala);
    f[5] = QStringLiteral("0");
    f[6] = r.tensao ? QStringLiteral("0") : QStringLiteral("1");
    f[7] = r.vgCliente;
    f[12] = r.vgFatura;
    f[13] = r.vgMultTap;
    f[14] = r.vgPotInstalada;
}

void MarcaEstatisticas(const QList<bool>& estat, Dialogos& dialogos)
{
    QString v(19, u'0');
    bool algum = false;
    for (int i = 0; i < estat.size() && i < 19; ++i)
        if (estat[i]) {
            v[i] = u'1';
            algum = true;
        }
    modEquipamento::vgVEstat = v;
    if (!algum)
        dialogos.avisa(TextoRes(5670), TextoRes(5675));
    GravaVEstat(EquipamentoDoPrograma());
}

}  // namespace modRelat
