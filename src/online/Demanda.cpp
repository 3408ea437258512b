/*
 * Classifies instants as peak or off-peak, averages power into interval demands and follows the
 * month's consumption per post. The integrator must be restarted at connection and then fed each
 * frame; it closes an interval when a frame arrives late enough. The monthly monitor is loaded
 * from the equipment's row, updated from meter readings and saved by the caller. Each post is held
 * as a first and a last reading whose difference is its consumption, and that difference is what
 * the updates preserve when the readings move.
 */
#include "Demanda.h"

#include "Dialogos.h"
#include "Gravacao.h"
#include "Textos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace OnLine {

// 22:00 to 02:00 becomes 22:00:00-24:00:00 and 00:00:00-02:00:00. A window within one day, such as
// 17:30 to 20:30, is stored twice, so ePonta can test both pairs without knowing which case it
// has. Equal start and end give empty windows, hence no peak at all.
HorarioPonta HorarioPonta::Define(const QTime& inicio, const QTime& fim)
{
    const QString a = inicio.toString(QStringLiteral("HH:mm"));
    const QString b = fim.toString(QStringLiteral("HH:mm"));
    HorarioPonta h;
    h.pt[1] = a + QStringLiteral(":00");
    if (b < a) {
        // "24:00:00" is no valid time, but as text it sorts after "23:59:59", which keeps the
        // day's last second inside the window despite the excluded end.
        h.pt[2] = QStringLiteral("24:00:00");
        h.pt[3] = QStringLiteral("00:00:00");
    } else {
        h.pt[2] = b + QStringLiteral(":00");
        h.pt[3] = a + QStringLiteral(":00");
    }
    h.pt[4] = b + QStringLiteral(":00");
    return h;
}

bool HorarioPonta::ePonta(const QDateTime& t) const
{
    // The weekday is that of t itself, so in a window crossing midnight the early hours of
    // Saturday are off-peak.
    if (t.date().dayOfWeek() > 5)
        return false;
    // Comparing texts works because the fields have a fixed width with leading zeros, from hours
    // to seconds.
    const QString hora = t.time().toString(QStringLiteral("HH:mm:ss"));
    return (pt[1] <= hora && hora < pt[2]) || (pt[3] <= hora && hora < pt[4]);
}

void IntegradorDemanda::reinicia(const QDateTime& agora, int integraMin)
{
    integra = integraMin > 0 ? integraMin : 60;
    std::fill(std::begin(somaP_), std::end(somaP_), 0.0);
    std::fill(std::begin(somaQ_), std::end(somaQ_), 0.0);
    std::fill(std::begin(somaS_), std::end(somaS_), 0.0);
    numAmostras = 0;
    demAtiva = demReativa = demAtivaMedia = demAparenteMedia = 0;
    integrou = false;
    // Integer halves: with 15 minutes the last integration is set 7 minutes back, so the first
    // interval closes after 8.
    ultimaIntegracao = agora.addSecs(-qint64(integra / 2) * 60);
}

// Adds one frame to the per-phase sums and, once the interval has elapsed, turns them into
// demands. Frames need not be evenly spaced, since the sums are divided by the number of frames
// received.
bool IntegradorDemanda::amostra(const QDateTime& agora, const double p[3], const double q[3], const double s[3])
{
    for (int i = 0; i < 3; ++i) {
        somaP_[i] += p[i];
        somaQ_[i] += q[i];
        somaS_[i] += s[i];
    }
    ++numAmostras;
    // The frame is counted before this test, so the divisions below have at least one sample.
    if (ultimaIntegracao.secsTo(agora) < qint64(integra) * 60)
        return false;
    // Adds the three phases and clears them in the same step, so each sum may be passed here just
    // once per interval.
    const auto soma = [](double* v) {
        const double t = v[0] + v[1] + v[2];
        v[0] = v[1] = v[2] = 0;
        return t;
    };
    const double sp = soma(somaP_) / numAmostras;
    // Must run before demAtiva is replaced: it averages the previous interval with this one, so
    // 100 followed by 120 gives 110.
    demAtivaMedia = (demAtiva + sp) / 2;
    demAtiva = sp;
    demReativa = soma(somaQ_) / numAmostras;
    // Unlike the active mean, this one feeds on itself: a mean of 40 and a new interval of 60 give
    // 50, and older intervals fade by half each time.
    demAparenteMedia = (demAparenteMedia + soma(somaS_) / numAmostras) / 2;
    ultimaIntegracao = agora;
    numAmostras = 0;
    integrou = true;
    return true;
}

bool IntegradorDemanda::alarme(bool monitorAtivo, bool ponta, int contratoPonta, int contratoForaPonta) const
{
    // demAtiva stays 0 until the first interval closes, so a contract of 0 or more raises no alarm
    // before then.
    return monitorAtivo && demAtiva > (ponta ? contratoPonta : contratoForaPonta);
}

// ---------------------------------------------------------------------------------------

static QDate DiaNoMes(int ano, int mes, int dia)
{
    // Keeps a billing day valid in short months: day 31 gives 30 in April and 28 or 29 in
    // February.
    const QDate primeiro(ano, mes, 1);
    return QDate(ano, mes, std::clamp(dia, 1, primeiro.daysInMonth()));
}

bool MonitorMensal::LoadConsumo(QSqlDatabase db, int codEquip, const QDateTime& agora)
{
    const QDate hoje = agora.date();
    projecaoPonta = projecaoForaPonta = 0;
    *this = MonitorMensal();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT TARIFA_C, DIAMES, OKWH1_PRIMEIRA, OKWH1_ULTIMA, OKWH2_PRIMEIRA, "
                             "OKWH2_ULTIMA, OKWH1_META, OKWH2_META, DATA_ENTRADA_KWH2 FROM EQUIP "
                             "WHERE CODIGO = :c"));
    q.bindValue(QStringLiteral(":c"), codEquip);
    if (!q.exec() || !q.next())
        return false;
    const auto lng = [&q](int i) { return qint32(q.value(i).toLongLong()); };
    tarifaConsumo = q.value(0).toDouble();
    // Days past 31 cannot be picked: they mean the last day of the month.
    diaInicialMes = std::clamp(int(q.value(1).toInt()), 1, 31);
    primeiraForaPonta = lng(2);
    ultimaForaPonta = lng(3);
    primeiraPonta = lng(4);
    ultimaPonta = lng(5);
    metaForaPonta = lng(6);
    metaPonta = lng(7);
    const QVariant d = q.value(8);
    // The year 2001 date stands for "no reading yet"; a null or invalid column is brought to it so
    // later tests need one check.
    dataEntradaKwh = d.isNull() ? Nunca() : d.toDate();
    if (!dataEntradaKwh.isValid())
        dataEntradaKwh = Nunca();
    // A stored date ahead of the clock is pulled back to today, which keeps later comparisons with
    // the period's start meaningful.
    if (dataEntradaKwh > hoje)
        dataEntradaKwh = hoje;
    dataLeituraMes = dataEntradaKwh;
    // The meter only counts up, so the larger last reading is the more recent. Without a dated
    // reading the value stays at -1 and the first update starts both posts afresh.
    if (dataEntradaKwh.year() > 2001)
        leituraAnterior_ = std::max(ultimaPonta, ultimaForaPonta);
    // the month's projection is shown from the start, not from the first update
    CalculaProjecao(agora);
    return true;
}

bool MonitorMensal::SaveConsumo(QSqlDatabase db, int codEquip) const
{
    // The same flag decides both the SQL text and the bindings below; the two must stay in step or
    // placeholders and values no longer match.
    const bool leituras = dataEntradaKwh.year() > 2001;
    QString sql = QStringLiteral("UPDATE EQUIP SET TARIFA_C = :tar, DIAMES = :dia, OKWH1_META = :m1, "
                                 "OKWH2_META = :m2");
    if (leituras)
        sql += QStringLiteral(", DATA_ENTRADA_KWH2 = :data, OKWH1_PRIMEIRA = :p1, OKWH1_ULTIMA = :u1, "
                              "OKWH2_PRIMEIRA = :p2, OKWH2_ULTIMA = :u2");
    sql += QStringLiteral(" WHERE CODIGO = :c");
    // the tariff goes in rounded in decimal at its column's six decimals
    modData::Gravacao q(db);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":tar"), tarifaConsumo);
    q.bindValue(QStringLiteral(":dia"), diaInicialMes);
    q.bindValue(QStringLiteral(":m1"), metaForaPonta);
    q.bindValue(QStringLiteral(":m2"), metaPonta);
    if (leituras) {
        q.bindValue(QStringLiteral(":data"), dataEntradaKwh);
        q.bindValue(QStringLiteral(":p1"), primeiraForaPonta);
        q.bindValue(QStringLiteral(":u1"), ultimaForaPonta);
        q.bindValue(QStringLiteral(":p2"), primeiraPonta);
        q.bindValue(QStringLiteral(":u2"), ultimaPonta);
    }
    q.bindValue(QStringLiteral(":c"), codEquip);
    return q.exec();
}

// Applies a meter reading to the post in force, choosing between a fresh start, a meter that went
// backwards and ordinary growth. The first frame after a load just starts the one-minute clock, so
// readings change from 60 seconds later at the earliest.
bool MonitorMensal::atualiza(const QDateTime& agora, bool ponta, double kwh, Dialogos& dialogos)
{
    if (primeiraLeitura) {
        ultimaLeituraMes = agora;
        primeiraLeitura = false;
        return false;
    }
    if (ultimaLeituraMes.secsTo(agora) <= 59)
        return false;

    const QDate hoje = agora.date();
    const QDate inicio = DiaNoMes(hoje.year(), hoje.month(), diaInicialMes);
    // With start day 10, a last reading on the 8th and today the 12th open a new period; a last
    // reading on the 11th does not.
    const bool novoPeriodo = dataLeituraMes != hoje && hoje >= inicio && dataLeituraMes < inicio;
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined.
    const qint32 leitura = qint32(std::clamp(std::floor(kwh), -2147483648.0, 2147483647.0));

    // References to the current post and the other one, so the branches below are written once for
    // both.
    qint32& primeira = ponta ? primeiraPonta : primeiraForaPonta;
    qint32& ultima = ponta ? ultimaPonta : ultimaForaPonta;
    qint32& outraPrimeira = ponta ? primeiraForaPonta : primeiraPonta;
    qint32& outraUltima = ponta ? ultimaForaPonta : ultimaPonta;

    if (novoPeriodo || leituraAnterior_ < 0) {
        // Both posts start from this reading with nothing consumed.
        primeira = ultima = outraPrimeira = outraUltima = leitura;
    } else if (leitura < leituraAnterior_) {
        // Nobody is there to answer while the program ends: the readings stay as they
        // were and the next run asks.
        if (Dialogos::encerramentoPedido())
            return false;
        // A replaced meter: restart this post at 0, or take the whole reading.
        QString texto = TextoRes(20700);
        texto.replace(QStringLiteral("%1"), QString::number(qint64(leituraAnterior_)));
        texto.replace(QStringLiteral("%2"), QString::number(leitura));
        const bool zera = dialogos.pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TextoRes(20701),
                                            Dialogos::Nenhuma, Dialogos::Nao)
                          == Dialogos::Sim;
        // Taken before outraUltima is overwritten. If the other post held 900 to 1000 and the new
        // meter shows 50, it becomes -50 to 50 and still counts 100; a negative first reading is
        // therefore normal.
        const qint64 outraConsumo = qint64(outraUltima) - outraPrimeira;
        primeira = zera ? leitura : 0;
        ultima = leitura;
        // The other post keeps its consumption, measured from the new meter's reading.
        outraUltima = leitura;
        outraPrimeira = qint32(leitura - outraConsumo);
    } else {
        // Each post adds what was consumed since the previous reading, whichever post
        // that reading fell in; its last reading stays the meter's.
        const qint64 consumo = qint64(ultima) - primeira + (qint64(leitura) - qint64(leituraAnterior_));
        // With 1000 to 1040 in this post, a previous reading of 1100 from the other post and 1105
        // now, consumption is 40 + 5 = 45, stored as 1060 to 1105.
        ultima = leitura;
        primeira = qint32(leitura - consumo);
    }
    leituraAnterior_ = leitura;
    dataEntradaKwh = hoje;
    dataLeituraMes = hoje;
    ultimaLeituraMes = agora;
    CalculaProjecao(agora);
    return true;
}

QDate MonitorMensal::inicioPeriodo(const QDate& hoje) const
{
    const QDate nesteMes = DiaNoMes(hoje.year(), hoje.month(), diaInicialMes);
    // Compared with the adjusted day, so with start day 31 a new period opens on 30 April.
    if (hoje.day() >= nesteMes.day())
        return nesteMes;
    const QDate anterior = hoje.addMonths(-1);
    // A previous month without that day starts on its last day.
    return DiaNoMes(anterior.year(), anterior.month(), diaInicialMes);
}

// Scales consumption so far to the length of the whole period: 100 kWh after 10 days of a 30-day
// period is 100 / 14400 × 43200 = 300. Within the first minute the previous projections stay.
void MonitorMensal::CalculaProjecao(const QDateTime& agora)
{
    const QDate inicio = inicioPeriodo(agora.date());
    const QDate proximo = inicio.addMonths(1);
    // The start day is applied again because the current start may have been shortened: day 31
    // starts on 28 February, yet that period ends on 31 March.
    const QDate fim = DiaNoMes(proximo.year(), proximo.month(), diaInicialMes);
    const double m = double(inicio.daysTo(fim)) * 1440;
    const qint64 e = QDateTime(inicio, QTime(0, 0), agora.timeSpec()).secsTo(agora) / 60;
    // Nothing to project from within the first minute.
    if (e < 1)
        return;
    const auto projeta = [&](double consumo) {
        return qint32(std::clamp(std::nearbyint(consumo / double(e) * m), -2147483648.0, 2147483647.0));
    };
    projecaoPonta = projeta(consumoPonta());
    projecaoForaPonta = projeta(consumoForaPonta());
}

double MonitorMensal::totalConsumo() const { return consumoPonta() + consumoForaPonta(); }

}  // namespace OnLine
