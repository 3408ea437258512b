#include "RelMedidas.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "FormulasRelatorio.h"
#include "ModelosEquipamento.h"
#include "Nativo.h"
#include "NativoEscala.h"
#include "Textos.h"
#include "TrataErro.h"
#include "Corte.h"
#include "Derivacao.h"
#include "motor/InstantaneoRelatorio.h"

#include <QLocale>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QSqlError>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace modRelat {

namespace {

constexpr double kRaiz3 = 1.7320508;
const char* const kOrigemMed = "frmRelatorio, Cria_RMed";

// A number as the table keeps it: rounded to 5 decimals, the last 3 digits dropped.
double C2(double x) { return dadosGraf::Corta2(x); }

bool QuantidadeMarcada(const QString& vSel, int n) { return vSel.mid(n - 1, 1) == QLatin1String("1"); }

int SinalInteiro(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

double RaizPositiva(double v) { return std::sqrt(std::max(0.0, v)); }

// Totals, power factor and missing/excess kVAr of a meter that gives its own active and
// reactive demand (KM7600C) instead of voltages and currents.
dadosGraf::ValoresLinha DerivaContador(const std::array<double, 4>& fp, double ativa, double reativa, int nF,
                                       double setP)
{
    dadosGraf::ValoresLinha v;
    for (int k = 1; k <= 3; ++k)
        v.pf[k] = fp[k];
    for (int k = 1; k <= nF; ++k) {
        v.sc[k] = fp[k] == 0 ? 0.0 : ativa / std::fabs(fp[k]);
        v.pc[k] = ativa;
        v.qc[k] = reativa;
    }
    v.pc[4] = v.pc[1] + v.pc[2] + v.pc[3];
    v.qc[4] = v.qc[1] + v.qc[2] + v.qc[3];
    v.sc[4] = std::sqrt(v.pc[4] * v.pc[4] + v.qc[4] * v.qc[4]);
    v.pf[4] = v.sc[4] != 0 ? SinalFator(fp[1], fp[2], fp[3], v.pc[4], v.sc[4]) : 1.0;
    v.pc[4] = v.sc[4] * std::fabs(v.pf[4]);
    v.qc[4] = RaizPositiva(v.sc[4] * v.sc[4] - v.pc[4] * v.pc[4]);
    for (int k = 1; k <= 4; ++k) {
        const double f = k == 4 ? v.pf[4] : fp[k];
        const double s = v.sc[k];
        const double qsp = RaizPositiva(s * s - (s * setP) * (s * setP));
        v.fal[k] = (f > 0 || f < -setP) ? 0.0 : (v.qc[k] - qsp) / 1000;
        if (setP > 0 && f < 0)
            v.exc[k] = 0;
        else if ((setP > 0 && f > 0) || (setP < 0 && f < 0))
            v.exc[k] = f < setP ? (v.qc[k] - qsp) / 1000 : 0.0;
        else
            v.exc[k] = (RaizPositiva(s * s - (s * f) * (s * f)) + qsp) / 1000;
    }
    return v;
}

class Saida {
public:
    Saida(const PedidoMedidas& p, const ProgressoRelatorio& g) : p_(p), g_(g) {}
    ~Saida()
    {
        if (g_.gauge)
            g_.gauge(100);
        if (g_.texto)
            g_.texto(TextoRes(8285) + p_.titulo + QStringLiteral("..."));
        if (g_.cancelavel)
            g_.cancelavel(false);
    }

private:
    const PedidoMedidas& p_;
    const ProgressoRelatorio& g_;
};

}  // namespace

CodigosInterrupcao CodigosDoEquipamento(qint32 codEquip)
{
    CodigosInterrupcao c;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT REF FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(codEquip);
    if (q.exec() && q.next()) {
        const Modelos::Modelo modelo = Modelos::Exato(q.value(0).toString());
        c.falta = modelo.eventoFalta().trimmed();
        c.retorno = modelo.eventoRetorno().trimmed();
    }
    return c;
}

QStringList ColunasTmpMed()
{
    QStringList c{QStringLiteral("CLIENTE"), QStringLiteral("COD_EQUIP"), QStringLiteral("DATA")};
    auto quatro = [&](const char* base, const char* sufixo = "") {
        for (const char* f : {"_R", "_S", "_T", "_TOT"})
            c << QString::fromLatin1(base) + QLatin1String(f) + QLatin1String(sufixo);
    };
    quatro("POTAP");
    quatro("POTAT");
    quatro("POTREAT");
    quatro("POTAT", "_PT");
    quatro("POTREAT", "_PT");
    c << QStringLiteral("FATPOT_TOT");
    quatro("FLTKVAR");
    quatro("G_POTAT");
    quatro("G_POTAP");
    quatro("G_POTREAT");
    c << QStringLiteral("TFASERS") << QStringLiteral("TFASEST") << QStringLiteral("TFASERT");
    quatro("KWH");
    quatro("KWHP");
    quatro("G_KWH");
    quatro("G_KWHP");
    quatro("KVARH");
    quatro("KVARHP");
    quatro("EXCKVAR");
    c << QStringLiteral("PONTA") << QStringLiteral("FPONTA") << QStringLiteral("FPH") << QStringLiteral("CODIGO");
    return c;
}

namespace {

// The register's columns the report shows after TMP_REL_MED's, in the data set's order.
const char* const kColunasRegistro[] = {"GERAC_R", "GERAC_S", "GERAC_T", "TP", "FREQ", "VR", "CR", "FPR",
                                        "VS", "CS", "FPS", "VT", "CT", "FPT", "DEM_ATIVA", "DEM_REATIVA",
                                        "CONS_ATIVO", "CONS_REATIVO", "CARGAS1", "CARGAS2", "TN", "LIGACAO", "MODO"};

}  // namespace

QStringList ColunasRelMed()
{
    QStringList c = ColunasTmpMed();
    for (const char* n : kColunasRegistro)
        c << QString::fromLatin1(n);
    return c;
}

// ---- the read

namespace {

const char* const kSelectMedidas =
    "SELECT CLIENTE,COD_EQUIP,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,DEM_ATIVA,DEM_REATIVA,CONS_ATIVO,"
    "CONS_REATIVO,GERAC_R,GERAC_S,GERAC_T%1 FROM MEDIDAS WHERE DATA BETWEEN ? AND ? AND COD_EQUIP=? "
    "ORDER BY CLIENTE,DATA,CODIGO";
// The columns of the Extra and then the Texto members, after the computation's own.
const char* const kSelectExtras = ",TP,FREQ,TN,MODO,CARGAS1,CARGAS2,LIGACAO";
constexpr int kPrimeiroExtra = 4 + RegistroMed::nCampos;

}  // namespace

struct LeitorMedidas::Dados {
    Dados(const QSqlDatabase& db, qint32 c, const QDateTime& i, const QDateTime& f, bool x)
        : q(db), codEquip(c), inicio(i), fim(f), completo(x)
    {
    }
    nativo::Leitura q;
    qint32 codEquip;
    QDateTime inicio, fim;
    bool completo;
    // Each text column's last stored bytes and their text: most rows repeat the texts of
    // the row before, and bytes equal to the last ones are the same text.
    struct UltimoTexto {
        bool lido = false, nulo = false;
        QByteArray bytes;
        QString texto;
    };
    std::array<UltimoTexto, 2 + RegistroMed::nTextos> ultimos;
    // Where each number (the computation's, then the extra ones) sits in the fetched row,
    // read there without a call when it is a stored whole number with its scale, as the
    // engine keeps every number of MEDIDAS.
    struct Numero {
        nativo::LugarColuna lugar;
        double fator = 1;
        bool direto = false;
    };
    std::array<Numero, size_t(RegistroMed::nCampos) + size_t(RegistroMed::nExtras)> numeros;

    int colunaDoNumero(int i) const { return i < RegistroMed::nCampos ? 4 + i : kPrimeiroExtra + i - RegistroMed::nCampos; }
    // Number i of the row (0 when null, as Leitura::real gives it).
    double numero(int i, bool& nulo) const
    {
        const Numero& x = numeros[size_t(i)];
        if (x.direto) {
            const char* linha = q.linha();
            nulo = x.lugar.nulo(linha);
            return nulo ? 0.0 : double(x.lugar.escalado(linha)) * x.fator;
        }
        const int c = colunaDoNumero(i);
        nulo = q.nulo(c);
        return nulo ? 0.0 : q.real(c);
    }
};

LeitorMedidas::LeitorMedidas(const QSqlDatabase& db, qint32 codEquip, const QDateTime& inicio, const QDateTime& fim,
                             bool completo)
    : d(std::make_unique<Dados>(db, codEquip, inicio, fim, completo))
{
}

LeitorMedidas::~LeitorMedidas() = default;

bool LeitorMedidas::abre()
{
    if (!d->q.prepara(QString::fromLatin1(kSelectMedidas)
                          .arg(d->completo ? QString::fromLatin1(kSelectExtras) : QString())))
        return false;
    d->q.ligaDataHora(0, d->inicio);
    d->q.ligaDataHora(1, d->fim);
    d->q.ligaInteiro(2, d->codEquip);
    if (!d->q.executa())
        return false;
    using F = nativo::LugarColuna::Forma;
    const int n = RegistroMed::nCampos + (d->completo ? RegistroMed::nExtras : 0);
    for (int i = 0; i < n; ++i) {
        const int c = d->colunaDoNumero(i);
        Dados::Numero& x = d->numeros[size_t(i)];
        x.lugar = d->q.lugar(c);
        x.direto = x.lugar.forma == F::Curto || x.lugar.forma == F::Longo || x.lugar.forma == F::Longo64;
        x.fator = nativo::FatorEscala(d->q.escala(c));
    }
    return true;
}

bool LeitorMedidas::proximo(RegistroMed& r)
{
    nativo::Leitura& q = d->q;
    if (!q.proxima()) {
        if (q.erro().isValid())
            throw ErroBanco(q.erro());
        return false;
    }
    // texts equal to the last ones read keep their storage (the rows in memory share it)
    auto texto = [&](int c, size_t u, QString& destino) {
        LeitorMedidas::Dados::UltimoTexto& ultimo = d->ultimos[u];
        const bool nulo = q.nulo(c);
        const QByteArrayView bytes = q.textoBruto(c);
        const bool iguais = ultimo.lido && nulo == ultimo.nulo && bytes.size() == ultimo.bytes.size()
                            && (bytes.isEmpty() || std::memcmp(bytes.data(), ultimo.bytes.constData(), size_t(bytes.size())) == 0);
        if (!iguais) {
            QString t = q.texto(c);
            if (t != ultimo.texto)
                ultimo.texto = std::move(t);
            ultimo.lido = true;
            ultimo.nulo = nulo;
            ultimo.bytes = bytes.toByteArray();
        }
        if (!destino.isSharedWith(ultimo.texto))
            destino = ultimo.texto;
    };
    texto(0, 0, r.cliente);
    r.codEquip = qint32(q.inteiro(1));
    r.msecs = q.msecs(2);
    texto(3, 1, r.codigo);
    for (int i = 0; i < RegistroMed::nCampos; ++i) {
        bool nulo;
        const double v = d->numero(i, nulo);
        r.nulo[size_t(i)] = nulo;
        r.v[size_t(i)] = std::isfinite(v) ? v : 0.0;
    }
    if (d->completo) {
        for (int i = 0; i < RegistroMed::nExtras; ++i) {
            bool nulo;
            r.extra[size_t(i)] = d->numero(RegistroMed::nCampos + i, nulo);
            r.extraNulo[size_t(i)] = nulo;
        }
        for (int i = 0; i < RegistroMed::nTextos; ++i) {
            const int c = kPrimeiroExtra + RegistroMed::nExtras + i;
            r.textoNulo[size_t(i)] = q.nulo(c);
            texto(c, size_t(2 + i), r.texto[size_t(i)]);
        }
    }
    return true;
}

// ---- the computation

namespace {

// As the single-precision conversion of a stored number gives it (0 out of range).
float Simples(double d) { return std::fabs(d) > double(FLT_MAX) ? 0.0f : float(d); }

// A stored number as a whole number of type T, rounded half to even (0 out of range).
template <typename T>
T Inteiro(double d)
{
    if (!std::isfinite(d))
        return 0;
    const double r = std::nearbyint(d);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        return 0;
    return T(r);
}

}  // namespace

struct CalculoMedidas::Estado {
    PedidoMedidas p;
    CodigosInterrupcao interrupcao;
    int nF = 3;
    bool sep = false, escreveSempre = false, escreveComum = false, escreveFecho = false;
    dadosGraf::OpcoesDerivacao op;
    // whether each second of the day falls in a peak window (-1: not yet known)
    std::vector<qint8> pontaDoSegundo = std::vector<qint8>(86400, -1);

    bool primeira = true, primeiraHora = true;
    QDateTime anterior, inicioIntervalo, marcaHora;
    int sinalHora = 1;
    double somaSHora = 0, somaPHora = 0;
    qint64 linhasIntervalo = 0;
    // [0] off-peak, [1] peak; index 1..4
    std::array<std::array<double, 5>, 2> eAt{}, eRe{}, eGAt{}, eGRe{};
    // demand sums and means: off-peak / peak, active / reactive
    std::array<double, 5> somaA{}, somaR{}, somaAP{}, somaRP{}, medA{}, medR{}, medAP{}, medRP{};
    std::bitset<LinhaMed::nNumeros> usadas = std::bitset<LinhaMed::nNumeros>().set();

    bool ehPonta(const QTime& t)
    {
        const int s = t.msecsSinceStartOfDay() / 1000;
        qint8& c = pontaDoSegundo[size_t(s)];
        if (c < 0) {
            const QString hora = t.toString(QStringLiteral("hh:mm:ss"));
            c = ((hora >= p.pt[1] && hora < p.pt[2]) || (hora >= p.pt[3] && hora < p.pt[4])) ? 1 : 0;
        }
        return c == 1;
    }

    // The steps of one register, in the order they run.
    bool fechaIntervalo();
    dadosGraf::ValoresLinha deriva(const RegistroMed& r) const;
    std::optional<double> fatorHora(const QDateTime& data, const dadosGraf::ValoresLinha& v);
    void somaEnergias(const RegistroMed& r, const dadosGraf::ValoresLinha& v, qint64 span, int conj);
    void somaDemandas(const dadosGraf::ValoresLinha& v, int conj);
    void preenche(LinhaMed& l, const RegistroMed& r, const dadosGraf::ValoresLinha& v, bool fechou, bool ponta,
                  std::optional<double> fph) const;
};

CalculoMedidas::CalculoMedidas(const PedidoMedidas& p, const CodigosInterrupcao& interrupcao) : e(new Estado)
{
    e->p = p;
    e->interrupcao = interrupcao;
    e->nF = p.trifasico ? 3 : 1;
    e->sep = p.demanda ? (QuantidadeMarcada(p.vSel, 5) || QuantidadeMarcada(p.vSel, 7)) : QuantidadeMarcada(p.vSel, 9);
    e->escreveSempre = !p.demanda || p.km7600;
    for (int n : {1, 2, 3, 8, 9, 10, 11, 12, 13})
        e->escreveComum = e->escreveComum || QuantidadeMarcada(p.vSel, n);
    for (int n : {4, 5, 6, 7})
        e->escreveFecho = e->escreveFecho || QuantidadeMarcada(p.vSel, n);
    e->op.fatorX3 = p.fatorX3;
    e->op.setP = p.setP;
    e->op.delta = p.delta;
    e->op.geracao = p.geracao;
    e->op.produtosSTSempre = false;
    e->op.trifasico = p.trifasico;
}

CalculoMedidas::~CalculoMedidas() = default;

void CalculoMedidas::defineUsadas(const std::bitset<LinhaMed::nNumeros>& usadas) { e->usadas = usadas; }

// The demand interval closes once it spans the integration time (every register for a
// KM7600C, whose demands are its own): the means of the interval are taken and the sums
// start again. True when it closed.
bool CalculoMedidas::Estado::fechaIntervalo()
{
    if (!(p.demanda && (p.km7600 || inicioIntervalo.secsTo(anterior) >= qint64(p.integra) * 60)))
        return false;
    medA = medR = medAP = medRP = {};
    if (!p.km7600 && linhasIntervalo != 0) {
        for (int k = 1; k <= 4; ++k) {
            medA[k] = somaA[k] / double(linhasIntervalo);
            medR[k] = somaR[k] / double(linhasIntervalo);
            medAP[k] = somaAP[k] / double(linhasIntervalo);
            medRP[k] = somaRP[k] / double(linhasIntervalo);
        }
    }
    somaA = somaR = somaAP = somaRP = {};
    inicioIntervalo = anterior;
    linhasIntervalo = 0;
    return true;
}

// Powers, factors, missing and excess kVAr of the register.
dadosGraf::ValoresLinha CalculoMedidas::Estado::deriva(const RegistroMed& r) const
{
    using R = RegistroMed;
    std::array<double, 4> fp{0, Simples(r.v[R::FPR]), Simples(r.v[R::FPS]), Simples(r.v[R::FPT])};
    if (p.km7600)
        return DerivaContador(fp, double(Inteiro<qint32>(r.v[R::DemAtiva])), r.v[R::DemReativa], nF, p.setP);
    dadosGraf::LinhaMedida m;
    m.vr = r.v[R::VR];
    m.cr = r.v[R::CR];
    m.vs = r.v[R::VS];
    m.cs = r.v[R::CS];
    m.vt = r.v[R::VT];
    m.ct = r.v[R::CT];
    m.fpr = fp[1];
    m.fps = fp[2];
    m.fpt = fp[3];
    m.geracR = Inteiro<qint16>(r.v[R::GeracR]);
    m.geracS = Inteiro<qint16>(r.v[R::GeracS]);
    m.geracT = Inteiro<qint16>(r.v[R::GeracT]);
    return dadosGraf::DerivaLinha(m, op);
}

// The hourly power factor: the sums of the hour go on; when the hour closes (the first one
// at the first half hour past, the next ones each hour after) its factor is given.
std::optional<double> CalculoMedidas::Estado::fatorHora(const QDateTime& data, const dadosGraf::ValoresLinha& v)
{
    somaSHora += v.sc[4];
    somaPHora += v.pc[4];
    sinalHora *= SinalInteiro(v.pf[4]);
    const qint64 minutos = marcaHora.secsTo(data) / 60;
    bool fechaHora = false;
    QDateTime novaMarca = data;
    if (primeiraHora) {
        if (data.time().minute() >= 30) {
            fechaHora = true;
            primeiraHora = false;
            novaMarca = QDateTime(data.date(), QTime(data.time().hour(), 30), Qt::UTC);
        } else if (minutos > 59) {
            fechaHora = true;
        }
    } else if (minutos > 59) {
        fechaHora = true;
    }
    if (!fechaHora)
        return std::nullopt;
    const double fph = C2(somaSHora != 0 ? somaPHora / somaSHora * sinalHora : 1.0);
    somaSHora = somaPHora = 0;
    sinalHora = 1;
    marcaHora = novaMarca;
    return fph;
}

// The running energies of the set conj (0 off-peak, 1 peak).
void CalculoMedidas::Estado::somaEnergias(const RegistroMed& r, const dadosGraf::ValoresLinha& v, qint64 span, int conj)
{
    using R = RegistroMed;
    if (p.km7600) {
        for (int k = 1; k <= 4; ++k) {
            eAt[conj][k] = r.v[R::ConsAtivo];
            eRe[conj][k] = r.v[R::ConsReativo];
        }
        return;
    }
    // the charts' rule: no energy over a gap
    const double h =
        double(dadosGraf::SegundosDeEnergia(span, r.codigo, interrupcao.falta, interrupcao.retorno)) / 3600.0 / 1000.0;
    for (int k = 1; k <= 4; ++k) {
        eAt[conj][k] += v.pc[k] * h;
        eRe[conj][k] += v.qc[k] * h;
        eGAt[conj][k] += v.pg[k] * h;
        eGRe[conj][k] += v.qg[k] * h;
    }
    for (auto* en : {&eAt, &eRe, &eGAt, &eGRe}) {
        auto& a = (*en)[conj];
        a[4] = std::max(a[4], a[1] + a[2] + a[3]);
    }
}

// The demand sums of the interval (a KM7600C's demands go straight to the means).
void CalculoMedidas::Estado::somaDemandas(const dadosGraf::ValoresLinha& v, int conj)
{
    for (int k = 1; k <= 4; ++k) {
        if (p.km7600) {
            (conj ? medAP : medA)[k] += v.pc[k];
            (conj ? medRP : medR)[k] += v.qc[k];
        } else {
            (conj ? somaAP : somaA)[k] += v.pc[k] / 1000;
            (conj ? somaRP : somaR)[k] += v.qc[k] / 1000;
        }
    }
}

// The numbers of the row from the register's values and the running state.
void CalculoMedidas::Estado::preenche(LinhaMed& l, const RegistroMed& r, const dadosGraf::ValoresLinha& v, bool fechou,
                                      bool ponta, std::optional<double> fph) const
{
    using R = RegistroMed;
    const double vr = r.v[R::VR], vs = r.v[R::VS], vt = r.v[R::VT];
    l.nulo.reset();
    // the rounding only for the columns the caller uses (the others hold 0)
    auto c2 = [&](int coluna, double x) { return usadas[size_t(coluna)] ? C2(x) : 0.0; };
    auto grupo = [&](int coluna, const std::array<double, 5>& a, double divisor = 1) {
        for (int k = 1; k <= 4; ++k)
            l.v[size_t(coluna + k - 1)] = c2(coluna + k - 1, a[size_t(k)] / divisor);
    };
    grupo(LinhaMed::PotAp, v.sc, 1000);
    if (p.demanda) {
        int coluna = LinhaMed::PotAt;
        for (const auto* m : {&medA, &medR, &medAP, &medRP}) {
            for (int k = 1; k <= 4; ++k) {
                l.v[size_t(coluna + k - 1)] = fechou ? c2(coluna + k - 1, (*m)[k]) : 0.0;
                l.nulo[size_t(coluna + k - 1)] = !fechou;
            }
            coluna += 4;
        }
    } else {
        grupo(LinhaMed::PotAt, v.pc, 1000);
        grupo(LinhaMed::PotReat, v.qc, 1000);
        for (int i = LinhaMed::PotAtPt; i < LinhaMed::FatPotTot; ++i) {
            l.v[size_t(i)] = 0;
            l.nulo[size_t(i)] = true;
        }
    }
    l.v[LinhaMed::FatPotTot] = c2(LinhaMed::FatPotTot, v.pf[4]);
    for (int k = 1; k <= 4; ++k)
        l.v[size_t(LinhaMed::FltKvar + k - 1)] = c2(LinhaMed::FltKvar + k - 1, v.fal[size_t(k)]);
    grupo(LinhaMed::GPotAt, v.pg, 1000);
    grupo(LinhaMed::GPotAp, v.sg, 1000);
    grupo(LinhaMed::GPotReat, v.qg, 1000);
    l.v[LinhaMed::TFase] = c2(LinhaMed::TFase, kRaiz3 * (vr + vs) / 2);
    l.v[LinhaMed::TFase + 1] = c2(LinhaMed::TFase + 1, kRaiz3 * (vs + vt) / 2);
    l.v[LinhaMed::TFase + 2] = c2(LinhaMed::TFase + 2, kRaiz3 * (vr + vt) / 2);
    grupo(LinhaMed::Kwh, eAt[0]);
    grupo(LinhaMed::KwhP, eAt[1]);
    grupo(LinhaMed::GKwh, eGAt[0]);
    grupo(LinhaMed::GKwhP, eGAt[1]);
    grupo(LinhaMed::Kvarh, eRe[0]);
    grupo(LinhaMed::KvarhP, eRe[1]);
    for (int k = 1; k <= 4; ++k)
        l.v[size_t(LinhaMed::ExcKvar + k - 1)] = v.exc[size_t(k)];
    l.v[LinhaMed::Ponta] = ponta ? 1 : 0;
    l.v[LinhaMed::FPonta] = ponta ? 0 : 1;
    l.v[LinhaMed::Fph] = fph.value_or(0);
    l.nulo[LinhaMed::Fph] = !fph;
}

bool CalculoMedidas::linha(const RegistroMed& r, LinhaMed& l)
{
    Estado& s = *e;
    const QDateTime data = QDateTime::fromMSecsSinceEpoch(r.msecs, Qt::UTC);
    if (s.primeira) {
        s.anterior = s.inicioIntervalo = s.marcaHora = data;
        s.primeira = false;
    }
    const bool fechou = s.fechaIntervalo();
    // span and peak window
    const qint64 span = dadosGraf::IntervaloEnergia(false, s.anterior.secsTo(data));
    const int dia = data.date().dayOfWeek();  // Monday 1 .. Sunday 7
    const bool ponta = dia >= 1 && dia <= 5 && s.ehPonta(data.time());
    const dadosGraf::ValoresLinha v = s.deriva(r);
    const std::optional<double> fph = s.fatorHora(data, v);
    const int conj = s.sep && ponta ? 1 : 0;
    s.somaEnergias(r, v, span, conj);
    s.somaDemandas(v, conj);
    ++s.linhasIntervalo;
    s.anterior = data;

    if (!(s.escreveSempre || s.escreveComum || (fechou && s.escreveFecho)))
        return false;
    s.preenche(l, r, v, fechou, ponta, fph);
    return true;
}

// ---- the work table

namespace {

// The rows of TMP_REL_MED written through one prepared statement, in the transaction the
// connection has open.
class EscritaTmpMed {
public:
    explicit EscritaTmpMed(const QSqlDatabase& db) : ins_(db)
    {
        const QStringList colunas = ColunasTmpMed();
        QStringList marcas;
        for (int i = 0; i < colunas.size(); ++i)
            marcas << QStringLiteral("?");
        if (!ins_.prepara(QStringLiteral("INSERT INTO TMP_REL_MED (%1) VALUES (%2)")
                              .arg(colunas.join(u','), marcas.join(u','))))
            throw ErroBanco(ins_.erro());
    }
    void escreve(const RegistroMed& r, const LinhaMed& l)
    {
        ins_.ligaTexto(0, r.cliente);
        ins_.ligaInteiro(1, r.codEquip);
        ins_.ligaMsecs(2, r.msecs);
        for (int i = 0; i < LinhaMed::nNumeros; ++i) {
            if (l.nulo[size_t(i)])
                ins_.ligaNulo(3 + i);
            else if (i == LinhaMed::Ponta || i == LinhaMed::FPonta)
                ins_.ligaInteiro(3 + i, qint64(l.v[size_t(i)]));
            else
                ins_.ligaReal(3 + i, l.v[size_t(i)]);
        }
        ins_.ligaTexto(3 + LinhaMed::nNumeros, r.codigo);
        if (!ins_.executa())
            throw ErroBanco(ins_.erro());
    }

private:
    nativo::Escrita ins_;
};

}  // namespace

namespace {

enum class FimLeitura { Lida, NaoLida, Cancelada };

// The run's one forward read: every register of the period through the computation, each
// row it keeps handed to `guarda`, with progress and the cancel checkpoint every 500
// registers. A failed read is thrown.
template <typename F>
FimLeitura PercorreMedidas(QSqlDatabase& db, const PedidoMedidas& p, bool completo, const ProgressoRelatorio& g,
                           F&& guarda, const std::optional<QSet<QString>>& colunas = std::nullopt)
{
    // The gauge follows the instant of the registers read through the period: their number
    // is not counted first, which would read every one of them a second time.
    PosicaoNoPeriodo posicao(p.inicio, p.fim);
    LeitorMedidas leitor(db, p.codEquip, p.inicio, p.fim, completo);
    if (!leitor.abre())
        return FimLeitura::NaoLida;
    CalculoMedidas calculo(p, CodigosDoEquipamento(p.codEquip));
    if (colunas) {
        // The computed numbers follow CLIENTE, COD_EQUIP and DATA in the row's columns.
        const QStringList nomes = ColunasRelMed();
        std::bitset<LinhaMed::nNumeros> usadas;
        for (int i = 0; i < LinhaMed::nNumeros; ++i)
            usadas[size_t(i)] = colunas->contains(nomes.value(3 + i).toUpper());
        calculo.defineUsadas(usadas);
    }
    RegistroMed r;
    LinhaMed l;
    qint64 contados = 0;
    while (leitor.proximo(r)) {
        if (calculo.linha(r, l))
            guarda(r, l);
        // 17. Progress and cancel.
        if (++contados % 500 == 0) {
            g.mostraGauge(posicao.percentual(r.msecs));
            if (g.cancelou())
                return FimLeitura::Cancelada;
            if (g.legenda)
                g.legenda(QLocale().toString(contados) + TextoRes(681));
        }
    }
    return FimLeitura::Lida;
}

void IniciaProgresso(const PedidoMedidas& p, const ProgressoRelatorio& g)
{
    QString texto = TextoRes(8255);
    if (p.mostraCodigo)
        texto += QStringLiteral("(Cód.:%1)").arg(p.codEquip);
    g.mostraTexto(texto);
    g.alargaGauge();
    g.mostraGauge(0);
    g.permiteCancelar(true);
}

// The rows of the report in columns, as TMP_REL_MED joined to MEDIDAS gives them.
class TabelaRelMed {
public:
    explicit TabelaRelMed(const std::optional<QSet<QString>>& colunas)
        : t_(std::make_shared<motor::TabelaInstantaneo>())
    {
        using motor::Valor;
        const QStringList nomes = ColunasRelMed();
        for (const QString& n : nomes) {
            // A column the report does not read is never built: a year of rows is a
            // hundred columns of half a million values.
            if (colunas && !colunas->contains(n.toUpper())) {
                c_.push_back(nullptr);
                continue;
            }
            Valor::Tipo tipo = Valor::Numero;
            if (n == QLatin1String("CLIENTE") || n == QLatin1String("CODIGO") || n == QLatin1String("CARGAS1")
                || n == QLatin1String("CARGAS2") || n == QLatin1String("LIGACAO"))
                tipo = Valor::Texto;
            else if (n == QLatin1String("DATA"))
                tipo = Valor::DataHora;
            c_.push_back(&t_->novaColuna(n, tipo));
        }
    }
    void acrescenta(const RegistroMed& r, const LinhaMed& l)
    {
        fila_.push_back({r, l});
        if (fila_.size() == kFila)
            descarrega();
    }
    std::shared_ptr<const motor::TabelaInstantaneo> tabela()
    {
        descarrega();
        return std::move(t_);
    }

private:
    // Rows wait in a short queue and go to the columns a column at a time: writing each
    // row across a hundred columns at once costs a cache and TLB miss per value.
    static constexpr size_t kFila = 2048;
    struct Linha {
        RegistroMed r;
        LinhaMed l;
    };
    void descarrega()
    {
        using R = RegistroMed;
        size_t k = 0;
        auto numeros = [&](auto&& nulo, auto&& valor) {
            motor::Coluna* p = c_[k++];
            if (!p)
                return;
            motor::Coluna& c = *p;
            for (const Linha& x : fila_) {
                if (nulo(x))
                    c.acrescentaNulo();
                else
                    c.acrescentaNumero(valor(x));
            }
        };
        auto textos = [&](auto&& nulo, auto&& valor) {
            motor::Coluna* p = c_[k++];
            if (!p)
                return;
            motor::Coluna& c = *p;
            for (const Linha& x : fila_) {
                if (nulo(x))
                    c.acrescentaNulo();
                else
                    c.acrescentaTexto(QString(valor(x)));
            }
        };
        auto nunca = [](const Linha&) { return false; };
        textos(nunca, [](const Linha& x) -> const QString& { return x.r.cliente; });
        numeros(nunca, [](const Linha& x) { return double(x.r.codEquip); });
        if (motor::Coluna* c = c_[k++])
            for (const Linha& x : fila_)
                c->acrescentaData(x.r.msecs);
        for (int i = 0; i < LinhaMed::nNumeros; ++i)
            numeros([i](const Linha& x) { return x.l.nulo[size_t(i)]; }, [i](const Linha& x) { return x.l.v[size_t(i)]; });
        textos(nunca, [](const Linha& x) -> const QString& { return x.r.codigo; });
        auto campo = [&](R::Campo c) {
            numeros([c](const Linha& x) { return x.r.nulo[c]; }, [c](const Linha& x) { return x.r.v[c]; });
        };
        auto extra = [&](R::Extra c) {
            numeros([c](const Linha& x) { return x.r.extraNulo[c]; }, [c](const Linha& x) { return x.r.extra[c]; });
        };
        auto texto = [&](R::Texto c) {
            textos([c](const Linha& x) { return x.r.textoNulo[c]; },
                   [c](const Linha& x) -> const QString& { return x.r.texto[c]; });
        };
        for (R::Campo c : {R::GeracR, R::GeracS, R::GeracT})
            campo(c);
        extra(R::TP);
        extra(R::Freq);
        for (R::Campo c : {R::VR, R::CR, R::FPR, R::VS, R::CS, R::FPS, R::VT, R::CT, R::FPT, R::DemAtiva,
                           R::DemReativa, R::ConsAtivo, R::ConsReativo})
            campo(c);
        texto(R::Cargas1);
        texto(R::Cargas2);
        extra(R::TN);
        texto(R::Ligacao);
        extra(R::Modo);
        t_->linhas += qint64(fila_.size());
        fila_.clear();
    }
    std::shared_ptr<motor::TabelaInstantaneo> t_;
    std::vector<motor::Coluna*> c_;
    std::vector<Linha> fila_;
};

}  // namespace

bool Cria_RMed(const PedidoMedidas& p, Dialogos& dialogos, const ProgressoRelatorio& g)
{
    IniciaProgresso(p, g);
    Saida saida(p, g);

    QSqlDatabase db = modData::vgConexao();
    bool emTransacao = false;
    try {
        if (!p.naoLimpa)
            LimpaTmpMed();
        if (!db.transaction())
            throw ErroQuelmar(3001, db.lastError().text(), QString::fromLatin1(kOrigemMed));
        emTransacao = true;
        std::optional<EscritaTmpMed> escrita;
        qint64 escritos = 0;
        const FimLeitura fim = PercorreMedidas(db, p, false, g, [&](const RegistroMed& r, const LinhaMed& l) {
            if (!escrita)
                escrita.emplace(db);
            escrita->escreve(r, l);
            ++escritos;
        });
        if (fim != FimLeitura::Lida) {
            db.rollback();
            emTransacao = false;
            if (fim == FimLeitura::NaoLida)
                dialogos.erro(TextoRes(8270), TextoRes(330));
            else
                dialogos.informa(TextoRes(790));
            return false;
        }
        emTransacao = false;
        if (escritos > 0) {
            if (!db.commit())
                throw ErroQuelmar(3001, db.lastError().text(), QString::fromLatin1(kOrigemMed));
        } else {
            db.rollback();
        }
        return true;
    } catch (const ErroQuelmar& e) {
        if (emTransacao)
            db.rollback();
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QString::fromLatin1(kOrigemMed));
        return false;
    }
}

std::shared_ptr<const motor::TabelaInstantaneo> TabelaRMed(const PedidoMedidas& p, Dialogos& dialogos,
                                                           const ProgressoRelatorio& g,
                                                           const std::optional<QSet<QString>>& colunas)
{
    IniciaProgresso(p, g);
    Saida saida(p, g);
    QSqlDatabase db = modData::vgConexao();
    try {
        TabelaRelMed tabela(colunas);
        const FimLeitura fim = PercorreMedidas(
            db, p, true, g, [&](const RegistroMed& r, const LinhaMed& l) { tabela.acrescenta(r, l); }, colunas);
        if (fim == FimLeitura::NaoLida) {
            dialogos.erro(TextoRes(8270), TextoRes(330));
            return nullptr;
        }
        if (fim == FimLeitura::Cancelada) {
            dialogos.informa(TextoRes(790));
            return nullptr;
        }
        return tabela.tabela();
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QString::fromLatin1(kOrigemMed));
        return nullptr;
    }
}

bool PercorreRMed(const PedidoMedidas& p, Dialogos& dialogos, const ProgressoRelatorio& g,
                  const std::function<void(const RegistroMed&, const LinhaMed&)>& guarda,
                  const std::optional<QSet<QString>>& colunas)
{
    IniciaProgresso(p, g);
    Saida saida(p, g);
    QSqlDatabase db = modData::vgConexao();
    try {
        const FimLeitura fim = PercorreMedidas(db, p, false, g, guarda, colunas);
        if (fim == FimLeitura::NaoLida) {
            dialogos.erro(TextoRes(8270), TextoRes(330));
            return false;
        }
        if (fim == FimLeitura::Cancelada) {
            dialogos.informa(TextoRes(790));
            return false;
        }
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QString::fromLatin1(kOrigemMed));
        return false;
    }
}

ContagemMedidas ContaRegistros(const QSqlDatabase& db, qint32 codEquip, const QDateTime& inicio, const QDateTime& fim)
{
    ContagemMedidas c;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*),MIN(CLIENTE),MAX(CLIENTE) FROM MEDIDAS "
                             "WHERE DATA BETWEEN ? AND ? AND COD_EQUIP=?"));
    q.addBindValue(inicio);
    q.addBindValue(fim);
    q.addBindValue(codEquip);
    if (q.exec() && q.next()) {
        c.total = q.value(0).toLongLong();
        c.variosClientes = q.value(1).toString() != q.value(2).toString();
    }
    return c;
}

}  // namespace modRelat
