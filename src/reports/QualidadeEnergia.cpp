#include "QualidadeEnergia.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "FaixaRelatorio.h"
#include "Globais.h"
#include "Gravacao.h"
#include "Textos.h"
#include "TrataErro.h"
#include "frmGrafQuali.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace modRelat {

namespace {

const QString kLocal = QStringLiteral("frmRelatorio, Cria_RelQuali");

// Whole minutes between two wall-clock instants, counted as minute boundaries crossed.
qint64 MinutosDoIntervalo(const QDateTime& a, const QDateTime& b)
{
    return a.date().daysTo(b.date()) * 1440 + b.time().msecsSinceStartOfDay() / 60000
           - a.time().msecsSinceStartOfDay() / 60000;
}

std::optional<double> Tensao(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return NumDbl(v);
}

void Periodo(QSqlQuery& q, const PedidoQuali& p)
{
    q.addBindValue(p.codEquip);
    q.addBindValue(p.inicio);
    q.addBindValue(p.fim);
}

const QString kFiltro = QStringLiteral(" FROM MEDIDAS WHERE COD_EQUIP=? AND DATA BETWEEN ? AND ?");

}  // namespace

double LeValorDigitado(const QString& texto)
{
    QString t = texto.trimmed();
    t.remove(u' ');
    const qsizetype ultimo = std::max(t.lastIndexOf(u','), t.lastIndexOf(u'.'));
    if (ultimo >= 0) {
        QString inteira = t.left(ultimo);
        inteira.remove(u',');
        inteira.remove(u'.');
        t = inteira + u'.' + t.mid(ultimo + 1);
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString FormataValor(double v)
{
    QString s = QString::number(v, 'f', 2);
    const QString sep = modGeral::vgSepDecimal.isEmpty() ? QStringLiteral(",") : modGeral::vgSepDecimal;
    return s.replace(u'.', sep);
}

double MultiplicadorTap(const QString& texto)
{
    const float m = float(LeValorDigitado(texto));
    return m == 0.0f ? 1.0 : double(m);
}

bool PedeDadosQuali(EstadoRelatorio& r, Dialogos& dialogos)
{
    const std::optional<QString> fatura = dialogos.pedeTexto(TextoRes(9877), TextoRes(44), r.vgFatura);
    if (!fatura)
        return false;
    r.vgFatura = FormataValor(float(LeValorDigitado(*fatura)));
    // a "." may be a thousands separator: the value is shown once more as it was read
    if (fatura->contains(u'.')) {
        const std::optional<QString> confirma = dialogos.pedeTexto(TextoRes(612), TextoRes(9878), r.vgFatura);
        if (!confirma)
            return false;
        r.vgFatura = FormataValor(float(LeValorDigitado(*confirma)));
    }
    const QString semSimulacao = QStringLiteral("1,00");
    r.vgMultTap = semSimulacao;
    const std::optional<QString> mult = dialogos.pedeTexto(TextoRes(613), TextoRes(9916), semSimulacao);
    if (!mult)
        return false;
    r.vgMultTap = FormataValor(float(LeValorDigitado(*mult)));
    return true;
}

// ---------------------------------------------------------------------------------------

BandasTensao::BandasTensao(const FaixaTensao& f, double multiplicador) : f_(f), m_(multiplicador) {}

bool BandasTensao::precariaInferior(double v) const
{
    return f_.existe && v >= f_.precar[0] / m_ && v < (f_.precar[1] + 1) / m_;
}

bool BandasTensao::precariaSuperior(double v) const
{
    return f_.existe && v > (f_.precar[2] - 1) / m_ && v <= f_.precar[3] / m_;
}

bool BandasTensao::criticaInferior(double v) const { return f_.existe && v < (f_.crit[1] + 1) / m_; }

bool BandasTensao::criticaSuperior(double v) const { return f_.existe && v > (f_.crit[2] - 1) / m_; }

QString BandasTensao::texto() const
{
    if (!f_.existe)
        return {};
    const auto n = [](int v) { return QString::number(v); };
    const QString ou = TextoRes(21101);
    return TextoRes(10015) + n(f_.precar[1] + 1) + QStringLiteral("=<TN=<") + n(f_.precar[2] - 1) + u'\n'
           + TextoRes(10016) + n(f_.precar[0]) + QStringLiteral("=<TN<") + n(f_.precar[1] + 1) + ou
           + n(f_.precar[2] - 1) + QStringLiteral("<TN=<") + n(f_.precar[3]) + u'\n' + TextoRes(10017)
           + QStringLiteral("TN<") + n(f_.crit[1] + 1) + ou + QStringLiteral("TN>") + n(f_.crit[2] - 1);
}

// ---------------------------------------------------------------------------------------

ApuracaoQuali::ApuracaoQuali(const FaixaTensao& f, double multiplicador, int tn)
    : bandas_(f, multiplicador), m_(multiplicador), tn_(std::max(tn, 1))
{
}

void ApuracaoQuali::linha(const std::array<std::optional<double>, 3>& v)
{
    ++n_;
    for (int k = 0; k < 3; ++k) {
        if (!v[k])
            continue;
        FaseQuali& f = fases_[k];
        const double x = *v[k];
        if (x == 0) {
            ++f.zero;
            continue;
        }
        if (f.validas == 0) {
            f.minimo = f.maximo = x;
        } else {
            f.minimo = std::min(f.minimo, x);
            f.maximo = std::max(f.maximo, x);
        }
        ++f.validas;
        f.soma += x;
        f.precInf += bandas_.precariaInferior(x);
        f.precSup += bandas_.precariaSuperior(x);
        f.critInf += bandas_.criticaInferior(x);
        f.critSup += bandas_.criticaSuperior(x);
        // deviation of the whole volts from nominal, in whole percent (halves to even)
        const double volts = std::nearbyint(x * m_);
        const int p = std::clamp(int(std::nearbyint((volts - tn_) * 100.0 / tn_)), -17, 17);
        ++f.histograma[size_t(p + 17)];
    }
}

// ---------------------------------------------------------------------------------------

bool DetectaIntervalo::linha(const QDateTime& data, const QString& codigo)
{
    if (achou_ || codigo != QLatin1String("01"))
        return achou_;
    if (!anterior_) {
        anterior_ = data;
        corrida_ = 1;
        return false;
    }
    const qint64 d = MinutosDoIntervalo(*anterior_, data);
    if (!d_) {
        d_ = d;
        corrida_ = 2;
    } else if (d == *d_) {
        ++corrida_;
    } else {
        // another spacing: a new run starts at this row, its successor gives the spacing
        d_.reset();
        corrida_ = 1;
    }
    anterior_ = data;
    if (corrida_ >= 4) {
        intervalo_ = int(std::max<qint64>(*d_, 1));
        achou_ = true;
    }
    return achou_;
}

// ---------------------------------------------------------------------------------------

Compensacao CalculaCompensacao(const std::array<FaseQuali, 3>& fases, const FaixaTensao& f, qint64 tensaoPrimaria,
                               double fatura)
{
    Compensacao c;
    for (const FaseQuali& x : fases) {
        if (x.validas == 0)
            continue;
        c.drp = std::max(c.drp, (x.precInf + x.precSup) * 100.0 / x.validas);
        c.drc = std::max(c.drc, (x.critInf + x.critSup) * 100.0 / x.validas);
    }
    const int k1 = 1;
    const int k2 = tensaoPrimaria <= 1000 ? 4 : (tensaoPrimaria < 69000 ? 2 : 1);
    if (c.drp > f.drpm || c.drc > f.drcm)
        c.fator = std::max(0.0, (c.drp - f.drpm) / 100.0) * k1 + std::max(0.0, (c.drc - f.drcm) / 100.0) * k2;
    c.pdesc = c.fator * 100.0;
    c.vdesc = std::nearbyint(fatura * c.fator * 10000.0) / 10000.0;
    return c;
}

// ---------------------------------------------------------------------------------------

namespace {

// The interval, the nominal voltage and the ratio: the rows up to the first regular run.
void LeIntervalo(QSqlDatabase db, const PedidoQuali& p, ResultadoQuali& r)
{
    QSqlQuery l(db);
    l.setForwardOnly(true);
    l.prepare(QStringLiteral("SELECT DATA,CODIGO,TN,TP") + kFiltro + QStringLiteral(" ORDER BY CLIENTE,DATA,CODIGO"));
    Periodo(l, p);
    ExecutaOuLanca(l);
    DetectaIntervalo d;
    while (l.next()) {
        r.tn = std::max<qint32>(NumLng(l.value(2)), 1);
        r.tp = NumLng(l.value(3));
        if (d.linha(l.value(0).toDateTime(), l.value(1).toString()))
            break;
    }
    r.intervalo = d.intervalo();
}

// The system (three-phase when any row has a voltage on phase B or C) and its voltage band.
void LeSistemaEFaixa(QSqlDatabase db, const PedidoQuali& p, ResultadoQuali& r)
{
    QSqlQuery s(db);
    s.prepare(QStringLiteral("SELECT FIRST 1 1") + kFiltro + QStringLiteral(" AND (VS<>0 OR VT<>0)"));
    Periodo(s, p);
    ExecutaOuLanca(s);
    r.sistema = s.next() ? QStringLiteral("T") : QStringLiteral("M");
    QSqlQuery b(db);
    b.prepare(QStringLiteral("SELECT PRECAR1,PRECAR2,PRECAR3,PRECAR4,CRIT1,CRIT2,CRIT3,CRIT4,DRPM,DRCM "
                             "FROM TFXTENSAO WHERE SISTEMA=? AND NOMINAL=?"));
    b.addBindValue(r.sistema);
    b.addBindValue(r.tn);
    ExecutaOuLanca(b);
    if (b.next()) {
        r.faixa.existe = true;
        for (int i = 0; i < 4; ++i) {
            r.faixa.precar[size_t(i)] = NumLng(b.value(i));
            r.faixa.crit[size_t(i)] = NumLng(b.value(4 + i));
        }
        r.faixa.drpm = NumSng(b.value(8));
        r.faixa.drcm = NumSng(b.value(9));
    }
}

// One ordered read of the period: the chart and every figure, and how many rows were read.
// False when the operator cancelled (and was told).
bool ApuraPeriodo(QSqlDatabase db, const PedidoQuali& p, ResultadoQuali& r, qint64* registros, Dialogos& dialogos,
                  const ProgressoRelatorio& progresso)
{
    ApuracaoQuali apura(r.faixa, r.multiplicador, r.tn);
    QSqlQuery m(db);
    m.setForwardOnly(true);
    m.prepare(QStringLiteral("SELECT DATA,VR,VS,VT") + kFiltro + QStringLiteral(" ORDER BY CLIENTE,DATA,CODIGO"));
    Periodo(m, p);
    ExecutaOuLanca(m);
    frmGrafQuali g;
    g.PrecInf1 = r.faixa.precar[0];
    g.PrecInf2 = r.faixa.precar[1];
    g.PrecSup1 = r.faixa.precar[2];
    g.PrecSup2 = r.faixa.precar[3];
    g.CritInf1 = r.faixa.existe ? std::max(r.faixa.crit[0], 1) : 0;
    g.CritInf2 = r.faixa.crit[1];
    g.CritSup1 = r.faixa.crit[2];
    g.CritSup2 = r.faixa.crit[3];
    g.vData1 = p.inicio;
    g.vData2 = p.fim;
    g.vIntervalo = r.intervalo;
    // the read is most of the run: the gauge goes from 10 to 92 through the period
    PosicaoNoPeriodo posicao(p.inicio, p.fim);
    g.rMov = [&](frmGrafQuali::Linha& l) {
        if (!m.next())
            return false;
        l.Data = m.value(0).toDateTime();
        l.Vr = Tensao(m.value(1));
        l.Vs = Tensao(m.value(2));
        l.Vt = Tensao(m.value(3));
        apura.linha({l.Vr, l.Vs, l.Vt});
        if (apura.registros() % 1000 != 0)
            return true;
        progresso.mostraGauge(10 + posicao.percentual(l.Data) * 82 / 100);
        // a cancel ends the reading as the end of the rows does; it is told below
        return !progresso.cancelou();
    };
    g.GeraGrafico();
    if (progresso.cancelamentoPedido()) {
        dialogos.informa(TextoRes(790));
        return false;
    }
    if (m.lastError().isValid())
        throw ErroBanco(m.lastError());
    r.fases = apura.fases();
    r.grafico = g.imagem();
    *registros = apura.registros();
    return true;
}

// The figures per phase and the histogram into the report's work tables.
void GravaResultado(QSqlDatabase db, const ResultadoQuali& r)
{
    // the compensation goes in rounded in decimal at its column's four decimals
    modData::Gravacao w(db);
    w.prepare(QStringLiteral(
        "INSERT INTO REL_RES (MTOTAL_A,MTOTAL_B,MTOTAL_C,MZERO_A,MZERO_B,MZERO_C,FALTAS_A,FALTAS_B,FALTAS_C,"
        "MVAL_A,MVAL_B,MVAL_C,TMEDIA_A,TMEDIA_B,TMEDIA_C,TMIN_A,TMIN_B,TMIN_C,TMAX_A,TMAX_B,TMAX_C,"
        "PRECINF_A,PRECINF_B,PRECINF_C,PRECSUP_A,PRECSUP_B,PRECSUP_C,CRITINF_A,CRITINF_B,CRITINF_C,"
        "CRITSUP_A,CRITSUP_B,CRITSUP_C,ADEQUADA_A,ADEQUADA_B,ADEQUADA_C,DRPM,DRCM,PDESC,VDESC,GRAFP) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const auto& f = r.fases;
    const double mult = r.multiplicador;
    auto porFase = [&](auto valor) {
        for (const FaseQuali& x : f)
            w.addBindValue(valor(x));
    };
    porFase([&](const FaseQuali&) { return r.total; });
    porFase([](const FaseQuali& x) { return x.zero; });
    porFase([&](const FaseQuali& x) { return r.total - x.zero - x.validas; });
    porFase([](const FaseQuali& x) { return x.validas; });
    porFase([&](const FaseQuali& x) { return x.validas ? double(float(x.soma / x.validas * mult)) : 0.0; });
    porFase([&](const FaseQuali& x) { return double(float(x.minimo * mult)); });
    porFase([&](const FaseQuali& x) { return double(float(x.maximo * mult)); });
    porFase([](const FaseQuali& x) { return x.precInf; });
    porFase([](const FaseQuali& x) { return x.precSup; });
    porFase([](const FaseQuali& x) { return x.critInf; });
    porFase([](const FaseQuali& x) { return x.critSup; });
    porFase([](const FaseQuali& x) { return x.adequadas(); });
    w.addBindValue(double(r.faixa.drpm));
    w.addBindValue(double(r.faixa.drcm));
    w.addBindValue(r.compensacao.pdesc);
    w.addBindValue(r.compensacao.vdesc);
    w.addBindValue(QString());  // the chart is handed to the layout, no file is written
    ExecutaOuLanca(w);

    modData::Gravacao h(db);
    h.prepare(QStringLiteral("INSERT INTO REL_RES2 (PERCE,FASE_A,FASE_B,FASE_C) VALUES (?,?,?,?)"));
    for (int i = 0; i < 35; ++i) {
        h.addBindValue(qint16(i - 17));
        for (const FaseQuali& x : f)
            h.addBindValue(x.histograma[size_t(i)]);
        ExecutaOuLanca(h);
    }
}

}  // namespace

bool Cria_RelQuali(const PedidoQuali& p, Dialogos& dialogos, ResultadoQuali* resultado,
                   const ProgressoRelatorio& progresso)
{
    ResultadoQuali r;
    // "Calculando Medidas..." with the gauge across the window and Cancel while the period is
    // read; on every way out the gauge full, "Preparando <título>..." and Cancel disabled
    progresso.alargaGauge();
    progresso.iniciaCalculo();
    const ProgressoRelatorio::FimDoCalculo saida{progresso};
    try {
        QSqlDatabase db = modData::vgConexao();
        r.multiplicador = MultiplicadorTap(p.multTap);
        r.fatura = float(LeValorDigitado(p.fatura));
        QSqlQuery q(db);
        ExecutaOuLanca(q, QStringLiteral("DELETE FROM REL_RES"));
        ExecutaOuLanca(q, QStringLiteral("DELETE FROM REL_RES2"));
        LeIntervalo(db, p, r);
        if (r.tn == 1) {
            const std::optional<QString> tn = dialogos.pedeTexto(TextoRes(10010), TextoRes(10011), QStringLiteral("0"));
            if (!tn)
                return false;
            r.tn = std::max(int(std::nearbyint(LeValorDigitado(*tn))), 1);
        }
        LeSistemaEFaixa(db, p, r);
        progresso.mostraGauge(10);
        qint64 registros = 0;
        if (!ApuraPeriodo(db, p, r, &registros, dialogos, progresso))
            return false;
        progresso.mostraGauge(92);
        const qint64 minutos = MinutosDoIntervalo(p.inicio, p.fim);
        r.total = qint32(std::nearbyint(std::max(double(minutos) / r.intervalo, double(registros))));
        r.compensacao = CalculaCompensacao(r.fases, r.faixa, qint64(r.tn) * r.tp, r.fatura);
        GravaResultado(db, r);

        if (r.multiplicador != 1.0)
            r.simula = TextoRes(10022) + p.multTap + u'x';
        r.faixa2 = TextoRes(9715) + QString::number(r.tn) + QString(6, u' ') + TextoRes(9716)
                   + QString::number(r.intervalo) + TextoRes(9717) + QString(46, u' ') + TextoRes(10024)
                   + FormataValor(r.fatura) + u'\n' + BandasTensao(r.faixa, r.multiplicador).texto();
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem.isEmpty() ? kLocal : e.origem);
        TrataErro(kLocal);
        return false;
    }
    if (resultado)
        *resultado = std::move(r);
    return true;
}

}  // namespace modRelat
