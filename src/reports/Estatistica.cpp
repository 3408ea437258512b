#include "Estatistica.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Corte.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "FormulasRelatorio.h"
#include "ModelosEquipamento.h"
#include "Globais.h"
#include "QualidadeEnergia.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <bitset>
#include <optional>
#include <vector>
#include <cmath>
#include <functional>

namespace modRelat {

namespace {

const char* const kOrigemEstat = "frmRelatorio, Cria_REstat";
const char* const kLetra[] = {"", "R", "S", "T", "Tot"};

// How many records hold one extreme and the first of them (rows come in time order).
// Instants are wall-clock times taken as UTC (milliseconds), as the registers record them.
struct Ocorrencia {
    qint64 n = 0;
    qint64 t = 0;
    void conta(qint64 quando)
    {
        if (n++ == 0)
            t = quando;
    }
};

// Smallest, largest and mean of one column, with the counts and first instants of both
// extremes, all from the stored values themselves. Nulls are left out, as the database's
// aggregates leave them.
struct Acumulador {
    bool vazio = true;
    double menor = 0, maior = 0, soma = 0;
    qint64 n = 0;
    Ocorrencia oMenor, oMaior;

    void soma_(double v, qint64 t)
    {
        soma += v;
        ++n;
        if (vazio || v < menor) {
            menor = v;
            oMenor = {};
        }
        if (vazio || v > maior) {
            maior = v;
            oMaior = {};
        }
        vazio = false;
        if (v == menor)
            oMenor.conta(t);
        if (v == maior)
            oMaior.conta(t);
    }
    double media() const { return n ? soma / double(n) : 0.0; }
};

// Power factors: the extremes are the smallest and the largest magnitude, each with the
// sign of the first record that holds it; the count is of that signed value.
struct AcumuladorFP : Acumulador {
    bool vazioM = true;
    double mMenor = 0, mMaior = 0;
    Ocorrencia menorPos, menorNeg, maiorPos, maiorNeg;

    void somaFP(double v, qint64 t)
    {
        soma_(v, t);
        const double a = std::fabs(v);
        if (vazioM || a < mMenor) {
            mMenor = a;
            menorPos = menorNeg = {};
        }
        if (vazioM || a > mMaior) {
            mMaior = a;
            maiorPos = maiorNeg = {};
        }
        vazioM = false;
        if (a == mMenor)
            (v < 0 ? menorNeg : menorPos).conta(t);
        if (a == mMaior)
            (v < 0 ? maiorNeg : maiorPos).conta(t);
    }
};

struct Linha {
    QString rotulo;
    double menor = 0, maior = 0, media = 0;
    qint64 qMenor = 0, qMaior = 0;
    QDateTime tMenor, tMaior;
};

// The wall-clock time of an instant as the driver gives a stored one.
QDateTime Instante(qint64 msecs)
{
    const QDateTime u = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    return QDateTime(u.date(), u.time());
}

// The wall-clock time of a date-time as an instant.
qint64 MsecsDe(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch(); }

Linha DeAcumulador(const QString& rotulo, const Acumulador& a)
{
    return {rotulo, a.menor, a.maior, a.media(), a.oMenor.n, a.oMaior.n, Instante(a.oMenor.t), Instante(a.oMaior.t)};
}

// The first of the two signed values of one magnitude.
void Primeiro(const Ocorrencia& pos, const Ocorrencia& neg, double m, double& valor, qint64& n, QDateTime& t)
{
    const bool usaNeg = neg.n > 0 && (pos.n == 0 || neg.t < pos.t);
    valor = usaNeg ? -m : m;
    n = usaNeg ? neg.n : pos.n;
    t = Instante(usaNeg ? neg.t : pos.t);
}

Linha LinhaFP(const QString& rotulo, const AcumuladorFP& a, double media)
{
    Linha l;
    l.rotulo = rotulo;
    l.media = media;
    if (a.vazio)
        return l;
    // a negative minimum that is itself the smallest magnitude keeps its sign
    if (a.menor < 0 && a.mMenor == -a.menor) {
        l.menor = a.menor;
        l.qMenor = a.menorNeg.n;
        l.tMenor = Instante(a.menorNeg.t);
    } else {
        Primeiro(a.menorPos, a.menorNeg, a.mMenor, l.menor, l.qMenor, l.tMenor);
    }
    Primeiro(a.maiorPos, a.maiorNeg, a.mMaior, l.maior, l.qMaior, l.tMaior);
    return l;
}

bool ItemMarcado(const QString& flags, int pos) { return flags.mid(pos - 1, 1) == QLatin1String("1"); }

// One ordered read of a source: every row handed over with its instant.
void Percorre(const QString& sql, const QVariantList& valores, const std::function<void(const QSqlQuery&, qint64)>& f)
{
    QSqlQuery q(modData::vgConexao());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    ExecutaOuLanca(q);
    while (q.next())
        f(q, MsecsDe(q.value(0).toDateTime()));
}

// Adds the value of column i unless it is null.
void Soma(Acumulador& a, const QSqlQuery& q, int i, qint64 t)
{
    const QVariant v = q.value(i);
    if (!v.isNull())
        a.soma_(v.toDouble(), t);
}

// What one register gives the statistics: the values of its demand row and of its
// measurement row (when the mode keeps one) and its own stored values.
struct Amostra {
    enum Indice { Demanda = 0, DemandaPt = 1, FatPot = 2, Grupos = 3, Fp = 30, Tensao = 33, Corrente = 36,
                  ConsAtivo = 39, ConsReativo = 40, nValores = 41 };
    qint64 t = 0;  // wall-clock time taken as UTC
    QString codigo;
    std::array<double, nValores> v{};
    std::bitset<nValores> nulo;
    bool demanda = false, medida = false, registro = false;
};

// One read of the registers of the period through the measurement computation, in demand
// mode (md) and/or measurement mode (mm), each register handed to `aplica` in time order.
// False when the registers cannot be read (told with 8270) or on cancel (told with 790).
bool LeMedidasEstat(const PedidoEstatistica& p, const PedidoMedidas* md, const PedidoMedidas* mm, Dialogos& dialogos,
                    const ProgressoRelatorio& g, const std::function<void(const Amostra&)>& aplica)
{
    QString texto = TextoRes(8255);
    if (p.base.mostraCodigo)
        texto += QStringLiteral("(Cód.:%1)").arg(p.codEquip);
    if (g.texto)
        g.texto(texto);
    if (g.cancelavel)
        g.cancelavel(true);
    struct Saida {
        const PedidoEstatistica& p;
        const ProgressoRelatorio& g;
        ~Saida()
        {
            if (g.gauge)
                g.gauge(100);
            if (g.texto)
                g.texto(TextoRes(8285) + p.base.titulo + QStringLiteral("..."));
            if (g.cancelavel)
                g.cancelavel(false);
        }
    } saida{p, g};

    QSqlDatabase db = modData::vgConexao();
    const ContagemMedidas contagem = ContaRegistros(db, p.codEquip, p.inicio, p.fim);
    const qint64 total = contagem.total + 1;
    LeitorMedidas leitor(db, p.codEquip, p.inicio, p.fim);
    if (!leitor.abre()) {
        dialogos.erro(TextoRes(8270), TextoRes(330));
        return false;
    }
    const CodigosInterrupcao interrupcao = CodigosDoEquipamento(p.codEquip);
    std::optional<CalculoMedidas> calcD, calcM;
    const bool km7600 = (md && md->km7600) || (mm && mm->km7600);
    // only the numbers the statistics take are rounded
    auto grupos = [](std::initializer_list<int> primeiras, int n = 4) {
        std::bitset<LinhaMed::nNumeros> b;
        for (int c : primeiras)
            for (int k = 0; k < n; ++k)
                b.set(size_t(c + k));
        return b;
    };
    if (md) {
        calcD.emplace(*md, interrupcao);
        calcD->defineUsadas(grupos({LinhaMed::PotAt, LinhaMed::PotAtPt}));
    }
    if (mm) {
        calcM.emplace(*mm, interrupcao);
        calcM->defineUsadas(grupos({LinhaMed::PotAt, LinhaMed::PotAp, LinhaMed::FltKvar, LinhaMed::PotReat, LinhaMed::Kwh,
                                    LinhaMed::KwhP, LinhaMed::Kvarh, LinhaMed::KvarhP})
                            | grupos({LinhaMed::FatPotTot}, 1) | grupos({LinhaMed::TFase}, 3));
    }
    // rows of several clients come client by client: kept and applied in time order
    std::vector<Amostra> guardadas;
    RegistroMed r;
    LinhaMed l;
    qint64 contados = 0;
    while (leitor.proximo(r)) {
        Amostra a;
        a.t = r.msecs;
        a.codigo = r.codigo;
        if (calcD && calcD->linha(r, l)) {
            a.demanda = true;
            const int k = km7600 ? 0 : 3;
            for (auto [i, c] : {std::pair{int(Amostra::Demanda), LinhaMed::PotAt + k},
                                std::pair{int(Amostra::DemandaPt), LinhaMed::PotAtPt + k}}) {
                a.v[size_t(i)] = l.v[size_t(c)];
                a.nulo[size_t(i)] = l.nulo[size_t(c)];
            }
        }
        if (calcM) {
            if (calcM->linha(r, l)) {
                a.medida = true;
                a.v[Amostra::FatPot] = l.v[LinhaMed::FatPotTot];
                a.nulo[Amostra::FatPot] = l.nulo[LinhaMed::FatPotTot];
                int i = Amostra::Grupos;
                for (int c : {LinhaMed::PotAt, LinhaMed::PotAp, LinhaMed::FltKvar, LinhaMed::PotReat})
                    for (int k = 0; k < 4; ++k, ++i) {
                        a.v[size_t(i)] = l.v[size_t(c + k)];
                        a.nulo[size_t(i)] = l.nulo[size_t(c + k)];
                    }
                for (auto [c1, c2] : {std::pair{LinhaMed::Kwh, LinhaMed::KwhP}, std::pair{LinhaMed::Kvarh, LinhaMed::KvarhP}})
                    for (int k = 0; k < 4; ++k, ++i) {
                        a.v[size_t(i)] = l.v[size_t(c1 + k)] + l.v[size_t(c2 + k)];
                        a.nulo[size_t(i)] = l.nulo[size_t(c1 + k)] || l.nulo[size_t(c2 + k)];
                    }
                for (int k = 0; k < 3; ++k, ++i) {
                    a.v[size_t(i)] = l.v[size_t(LinhaMed::TFase + k)];
                    a.nulo[size_t(i)] = l.nulo[size_t(LinhaMed::TFase + k)];
                }
            }
            a.registro = true;
            using R = RegistroMed;
            const R::Campo campos[] = {R::FPR, R::FPS, R::FPT, R::VR, R::VS, R::VT, R::CR, R::CS, R::CT, R::ConsAtivo,
                                       R::ConsReativo};
            for (int k = 0; k < 11; ++k) {
                a.v[size_t(Amostra::Fp + k)] = r.v[campos[k]];
                a.nulo[size_t(Amostra::Fp + k)] = r.nulo[campos[k]];
            }
        }
        if (contagem.variosClientes)
            guardadas.push_back(std::move(a));
        else
            aplica(a);
        if (++contados % 500 == 0) {
            if (g.gauge)
                g.gauge(int(contados * 100 / total));
            if (g.cancelou()) {
                dialogos.informa(TextoRes(790));
                return false;
            }
            if (g.legenda)
                g.legenda(QLocale().toString(contados) + TextoRes(681));
        }
    }
    std::stable_sort(guardadas.begin(), guardadas.end(), [](const Amostra& x, const Amostra& y) {
        return x.t != y.t ? x.t < y.t : x.codigo < y.codigo;
    });
    for (const Amostra& a : guardadas)
        aplica(a);
    return true;
}

// The accumulators of the measurement items, fed one register at a time.
struct AcumulosEstat {
    // TMP_REL_MED's values: demand and peak demand; [0] FATPOT_TOT; per phase 1..4:
    // active, apparent, missing kVAr, reactive, active and reactive energy; line voltages
    Acumulador aD, aP;
    AcumuladorFP fpTot;
    std::array<Acumulador, 5> ativa, aparente, falta, reativa, kwh, kvarh;
    std::array<Acumulador, 3> linha;
    // MEDIDAS: power factor, voltage and current per phase, the counters
    std::array<AcumuladorFP, 4> fp;
    std::array<Acumulador, 4> tensao, corrente;
    Acumulador consAtivo, consReativo;

    void aplica(const Amostra& a)
    {
        const qint64 t = a.t;
        auto soma = [&](Acumulador& ac, int i) {
            if (!a.nulo[size_t(i)])
                ac.soma_(a.v[size_t(i)], t);
        };
        if (a.demanda) {
            // only intervals that carry demand count
            for (auto [ac, i] : {std::pair{&aD, int(Amostra::Demanda)}, std::pair{&aP, int(Amostra::DemandaPt)}})
                if (!a.nulo[size_t(i)] && a.v[size_t(i)] > 0)
                    ac->soma_(a.v[size_t(i)], t);
        }
        if (a.medida) {
            if (!a.nulo[Amostra::FatPot])
                fpTot.somaFP(a.v[Amostra::FatPot], t);
            int i = Amostra::Grupos;
            for (auto* ac : {&ativa, &aparente, &falta, &reativa, &kwh, &kvarh})
                for (int k = 1; k <= 4; ++k)
                    soma((*ac)[k], i++);
            for (int k = 0; k < 3; ++k)
                soma(linha[k], i++);
        }
        if (a.registro) {
            for (int k = 1; k <= 3; ++k) {
                if (!a.nulo[size_t(Amostra::Fp + k - 1)])
                    fp[k].somaFP(a.v[size_t(Amostra::Fp + k - 1)], t);
                soma(tensao[k], Amostra::Tensao + k - 1);
                soma(corrente[k], Amostra::Corrente + k - 1);
            }
            soma(consAtivo, Amostra::ConsAtivo);
            soma(consReativo, Amostra::ConsReativo);
        }
    }

    // The per-phase accumulators of items 2 to 7 and how many phases they hold (R, S, T
    // and, for the computed quantities, the total).
    const Acumulador* porFase(int item, int& colunas) const
    {
        colunas = 4;
        switch (item) {
        case 2: return falta.data();
        case 3: colunas = 3; return tensao.data();
        case 4: colunas = 3; return corrente.data();
        case 5: return ativa.data();
        case 6: return reativa.data();
        default: return aparente.data();
        }
    }
};

// The rows of TMP_REL_ESTAT: a full row with both extremes, a factor (one value in
// OUTROS) and a short row without counts or instants.
class GravaEstat {
public:
    GravaEstat()
        : completa_(modData::vgConexao()), fator_(modData::vgConexao()), curta_(modData::vgConexao())
    {
        completa_.prepare(QStringLiteral("INSERT INTO TMP_REL_ESTAT (CLIENTE,VARIAVEL,MENOR,MAIOR,MEDIA,QTD_MENOR,DTH_MENOR,"
                                         "QTD_MAIOR,DTH_MAIOR) VALUES ('',?,?,?,?,?,?,?,?)"));
        fator_.prepare(QStringLiteral("INSERT INTO TMP_REL_ESTAT (CLIENTE,VARIAVEL,MENOR,MAIOR,MEDIA,QTD_MENOR,DTH_MENOR,"
                                      "QTD_MAIOR,OUTROS,DTH_MAIOR) VALUES ('',?,0,0,0,0,NULL,0,?,NULL)"));
        curta_.prepare(QStringLiteral("INSERT INTO TMP_REL_ESTAT (CLIENTE,VARIAVEL,MENOR,MAIOR,MEDIA) VALUES ('',?,?,?,?)"));
    }
    void linha(const Linha& l)
    {
        const QVariant semData(QMetaType::fromType<QDateTime>());
        completa_.addBindValue(l.rotulo);
        completa_.addBindValue(ValorEstat(l.menor));
        completa_.addBindValue(ValorEstat(l.maior));
        completa_.addBindValue(ValorEstat(l.media));
        completa_.addBindValue(l.qMenor);
        completa_.addBindValue(l.qMenor > 0 ? QVariant(l.tMenor) : semData);
        completa_.addBindValue(l.qMaior);
        completa_.addBindValue(l.qMaior > 0 ? QVariant(l.tMaior) : semData);
        ExecutaOuLanca(completa_);
    }
    void fator(const QString& rotulo, double v)
    {
        fator_.addBindValue(rotulo);
        fator_.addBindValue(ValorEstat(v));
        ExecutaOuLanca(fator_);
    }
    void curta(const QString& rotulo, const Acumulador& a)
    {
        curta_.addBindValue(rotulo);
        curta_.addBindValue(ValorEstat(a.menor));
        curta_.addBindValue(ValorEstat(a.maior));
        curta_.addBindValue(ValorEstat(a.media()));
        ExecutaOuLanca(curta_);
    }

private:
    QSqlQuery completa_, fator_, curta_;
};

bool FaseMarcada(const PedidoEstatistica& p, int fase) { return ItemMarcado(p.vFases, fase); }

QString RotuloFase(const PedidoEstatistica& p, int item, int fase)
{
    return p.desc[item] + QStringLiteral(" /") +
           (fase == 4 ? QStringLiteral("Tot") : QString(QStringLiteral("Fase ") + QLatin1String(kLetra[fase])));
}

bool AlgumMarcado(const PedidoEstatistica& p, int de, int ate)
{
    for (int k = de; k <= ate; ++k)
        if (ItemMarcado(p.vEstat, k))
            return true;
    return false;
}

// Asks the installed power of the demand factor; the answer, with the desktop's decimal
// separator, is kept in the request for the next run.
double PerguntaPotencia(PedidoEstatistica& p, Dialogos& dialogos)
{
    const std::optional<QString> r = dialogos.pedeTexto(TextoRes(395), TextoRes(44), p.potInstalada);
    const double potencia = r ? LePotenciaInstalada(*r) : 0.0;
    QString texto = QString::number(potencia, 'f', 2);
    if (modGeral::vgSepDecimal == QLatin1String(","))
        texto.replace(u'.', u',');
    p.potInstalada = texto;
    return potencia;
}

// The measurement preparation's request over the statistics' equipment and period.
PedidoMedidas PedidoDoPeriodo(const PedidoEstatistica& p, bool demanda, bool km7600)
{
    PedidoMedidas m = p.base;
    m.codEquip = p.codEquip;
    m.inicio = p.inicio;
    m.fim = p.fim;
    m.demanda = demanda;
    m.km7600 = km7600;
    if (demanda) {
        // closing rows kept; the peak split only when the peak demand is asked
        m.vSel = (m.vSel + QString(32, u'0')).left(32);
        m.vSel[3] = u'1';
        m.vSel[4] = ItemMarcado(p.vEstat, 16) ? u'1' : u'0';
    }
    return m;
}

// The CH columns of the harmonic item k (8: voltage, 9: current) for the ticked phases,
// total first, then ten orders from the first one asked, each with its row label. An order
// the table does not keep gives no row.
struct ColunasHarmonicas {
    QStringList colunas, rotulos;
};

ColunasHarmonicas ColunasDoItem(const PedidoEstatistica& p, int k, int nFases, const QSqlRecord& ch)
{
    ColunasHarmonicas c;
    const QString base = k == 8 ? QStringLiteral("CHV_") : QStringLiteral("CHC_");
    for (int j = 0; j <= 9; ++j) {
        const int ordem = p.initCH + 2 * (j - 1);
        for (int f = 1; f <= nFases; ++f) {
            if (!FaseMarcada(p, f))
                continue;
            const QString col = base + (j == 0 ? QStringLiteral("T") : QString::number(ordem)) + QLatin1String(kLetra[f]);
            if (ch.indexOf(col) < 0)
                continue;
            c.colunas << col;
            c.rotulos << p.desc[k] + u'(' + (j == 0 ? QStringLiteral("Total") : QString::number(ordem))
                             + QStringLiteral(") /Fase ") + QLatin1String(kLetra[f]);
        }
    }
    return c;
}

// One ordered read of CH over the period for the given columns.
std::vector<Acumulador> LeHarmonicas(const PedidoEstatistica& p, const QStringList& colunas)
{
    std::vector<Acumulador> a(colunas.size());
    Percorre(QStringLiteral("SELECT DATA,%1 FROM CH WHERE DATA BETWEEN ? AND ? AND COD_EQUIP=? ORDER BY DATA")
                 .arg(colunas.join(u',')),
             {p.inicio, p.fim, p.codEquip}, [&](const QSqlQuery& q, qint64 t) {
                 for (int i = 0; i < int(a.size()); ++i)
                     Soma(a[i], q, i + 1, t);
             });
    return a;
}

}  // namespace

double LePotenciaInstalada(const QString& texto) { return LeValorDigitado(texto); }

double ValorEstat(double v) { return dadosGraf::Corta3(v); }

QString FasesDoModelo(const QString& ref)
{
    const std::shared_ptr<const Modelos::CatalogoModelos> catalogo = Modelos::DoBanco(modData::vgConexao());
    if (catalogo->erro().isValid())
        throw ErroBanco(catalogo->erro());
    const Modelos::Modelo modelo = catalogo->exato(ref);
    return modelo.linha() ? QString::number(modelo.fases()) : QString();
}

namespace {

// Demand and peak demand, and the load and demand factors.
void GravaDemandas(const PedidoEstatistica& p, const AcumulosEstat& ac, double potencia, GravaEstat& grava)
{
    if (ItemMarcado(p.vEstat, 15))
        grava.linha(DeAcumulador(p.desc[15], ac.aD));
    if (ItemMarcado(p.vEstat, 16))
        grava.linha(DeAcumulador(p.desc[16], ac.aP));
    const double cargaF = ac.aD.maior != 0 ? ac.aD.media() / ac.aD.maior : 0.0;
    const double demandaF = potencia > 0 ? ac.aD.maior / potencia : 0.0;
    if (ItemMarcado(p.vEstat, 17))
        grava.fator(p.desc[17], cargaF);
    if (ItemMarcado(p.vEstat, 18))
        grava.fator(p.desc[18], demandaF);
}

// The power factor of each phase ticked.
void GravaFatorPotencia(const PedidoEstatistica& p, const AcumulosEstat& ac, GravaEstat& grava)
{
    auto media = [&](int k) {
        // the ratio of the means, not the mean of the ratios
        const double s = ac.aparente[k].media();
        return float(s) == 0.0f ? 1.0 : ac.ativa[k].media() / s;
    };
    for (int k = 1; k <= 4; ++k)
        if (FaseMarcada(p, k))
            grava.linha(LinhaFP(RotuloFase(p, 1, k), k == 4 ? ac.fpTot : ac.fp[k], media(k)));
}

// The active and reactive consumption: one line for an integrator, else one per phase.
void GravaConsumos(const PedidoEstatistica& p, const AcumulosEstat& ac, bool km7600, GravaEstat& grava)
{
    for (int k : {10, 11}) {
        if (!ItemMarcado(p.vEstat, k))
            continue;
        if (km7600) {
            grava.linha(DeAcumulador(RotuloFase(p, k, 1), k == 10 ? ac.consAtivo : ac.consReativo));
        } else {
            const auto& a = k == 10 ? ac.kwh : ac.kvarh;
            for (int i = 1; i <= 4; ++i)
                if (FaseMarcada(p, i))
                    grava.linha(DeAcumulador(RotuloFase(p, k, i), a[i]));
        }
    }
}

}  // namespace

bool Cria_REstat(PedidoEstatistica& p, Dialogos& dialogos, const ProgressoRelatorio& g)
{
    bool concluido = false;
    auto gauge = [&](int v) {
        if (g.gauge)
            g.gauge(v);
    };
    auto etapa = [&](const QString& t) {
        if (g.texto)
            g.texto(t);
    };
    auto eventos = [&] { g.deixaEventos(); };
    // exit steps, on every way out
    struct Saida {
        std::function<void()> f;
        ~Saida() { f(); }
    } saida{[&] {
        gauge(100);
        etapa(TextoRes(8285) + p.base.titulo + QStringLiteral("..."));
        if (g.cancelavel)
            g.cancelavel(false);
    }};
    // A checkpoint: the cancel request is honoured here.
    auto cancelado = [&] {
        if (!g.cancelou())
            return false;
        dialogos.informa(TextoRes(790));
        return true;
    };

    try {
        // installed power
        const double potencia = ItemMarcado(p.vEstat, 17) ? PerguntaPotencia(p, dialogos) : 0.0;

        etapa(TextoRes(8310));
        g.alargaGauge();
        if (g.cancelavel)
            g.cancelavel(true);
        {
            QSqlQuery limpa(modData::vgConexao());
            ExecutaOuLanca(limpa, QStringLiteral("DELETE FROM TMP_REL_ESTAT"));
        }
        GravaEstat grava;

        const bool km7600 = Modelos::Exato(p.ref).integrador();
        // demand, peak demand, load and demand factors; the measurement items
        const bool demanda = AlgumMarcado(p, 15, 17);
        const bool medidas = AlgumMarcado(p, 1, 14);

        AcumulosEstat ac;
        if (demanda || medidas) {
            // the demand and measurement rows of TMP_REL_MED, computed in memory beside the
            // registers they come from, in one read
            const PedidoMedidas md = PedidoDoPeriodo(p, true, km7600);
            const PedidoMedidas mm = PedidoDoPeriodo(p, false, km7600);
            if (!LeMedidasEstat(p, demanda ? &md : nullptr, medidas ? &mm : nullptr, dialogos, g,
                                [&](const Amostra& a) { ac.aplica(a); }))
                return false;
            // the read leaves Cancel disabled; the checkpoints below still honour it
            if (g.cancelavel)
                g.cancelavel(true);
        }
        gauge(8);
        eventos();
        if (demanda)
            GravaDemandas(p, ac, potencia, grava);
        gauge(15);
        etapa(TextoRes(8325));

        if (ItemMarcado(p.vEstat, 1))
            GravaFatorPotencia(p, ac, grava);
        gauge(20);
        etapa(TextoRes(8360));

        // items 2 to 7
        for (int k = 2; k <= 7; ++k) {
            gauge(9 * k + 10);
            etapa(TextoRes(8360));
            if (cancelado())
                return false;
            if (!ItemMarcado(p.vEstat, k))
                continue;
            int colunas = 4;
            const Acumulador* fonte = ac.porFase(k, colunas);
            for (int i = 1; i <= colunas; ++i)
                if (FaseMarcada(p, i))
                    grava.linha(DeAcumulador(RotuloFase(p, k, i), fonte[i]));
        }
        gauge(79);
        etapa(TextoRes(8360));

        GravaConsumos(p, ac, km7600, grava);

        // harmonic content, from one read of CH per item
        const int nFases = FasesDoModelo(p.ref) == QLatin1String("3") ? 3 : 1;
        const QSqlRecord ch = modData::vgConexao().record(QStringLiteral("CH"));
        for (int k : {8, 9}) {
            gauge(k == 8 ? 80 : 87);
            etapa(TextoRes(k == 8 ? 8560 : 8565));
            if (cancelado())
                return false;
            if (!ItemMarcado(p.vEstat, k))
                continue;
            const ColunasHarmonicas c = ColunasDoItem(p, k, nFases, ch);
            if (c.colunas.isEmpty())
                continue;
            const std::vector<Acumulador> a = LeHarmonicas(p, c.colunas);
            for (int i = 0; i < int(a.size()); ++i)
                grava.curta(c.rotulos[i], a[i]);
        }

        // line voltages
        gauge(93);
        etapa(QStringLiteral("FASE-FASE."));
        if (cancelado())
            return false;
        for (int k = 12; k <= 14; ++k)
            if (ItemMarcado(p.vEstat, k))
                grava.linha(DeAcumulador(p.desc[k], ac.linha[k - 12]));

        gauge(100);
        eventos();
        concluido = true;
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QString::fromLatin1(kOrigemEstat));
        return concluido;
    }
}

}  // namespace modRelat
