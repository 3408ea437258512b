#include "FormulasMedidas.h"

#include "Banco.h"
#include "Derivacao.h"
#include "Equipamento.h"
#include "ModelosEquipamento.h"
#include "Globais.h"
#include "Textos.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace modRelat {

namespace {

const QString kVazio = QStringLiteral("''");

bool FlagMarcada(const QString& flags, int posicao) { return flags.mid(posicao - 1, 1) == QLatin1String("1"); }

// A text constant of the report language: the unit in parentheses on a second line.
QString Titulo(QString descricao, const char* marca)
{
    descricao.replace(u'\'', QStringLiteral("''"));
    descricao.replace(QStringLiteral(" ("), QStringLiteral("'+chr(13)+'("));
    return u'\'' + descricao + QString::fromLatin1(marca);
}

enum class Regra { V, P, Q, D, Um };
enum class Resumo { Media, Maximo, Branco, Nenhum };

struct Grandeza {
    int posicao;
    const char* marca;
    Regra regra;
    QString r, s, t, tot;  // tot empty: no total column
    Resumo resumo;
    QString monofasica;    // rule D with a KM7600C
};

class Grade {
public:
    Grade(const EntradaFormMed& e, bool semTotais) : e_(e), semTotais_(semTotais) {}

    MapaFormulas m;
    bool algumTotal = false;

    void blocoNovo(const QString& titulo)
    {
        ++k_;
        c_ = 0;
        m.insert(QStringLiteral("Tit%1").arg(k_), titulo);
    }
    void coluna(const QString& valor, Resumo resumo)
    {
        const QString v = QStringLiteral("Vlr%1_%2").arg(k_).arg(c_);
        m.insert(v, valor);
        if (!semTotais_) {
            const QString sum = QStringLiteral("Sum%1_%2").arg(k_).arg(c_);
            const QString tot = QStringLiteral("Tot%1_%2").arg(k_).arg(c_);
            if (resumo == Resumo::Media || resumo == Resumo::Maximo) {
                const QString f = resumo == Resumo::Media ? QStringLiteral("Average") : QStringLiteral("Maximum");
                m.insert(sum, f + QStringLiteral("({@") + v + QStringLiteral("},{@Grupo})"));
                m.insert(tot, f + QStringLiteral("({@") + v + QStringLiteral("})"));
            } else if (resumo == Resumo::Branco) {
                m.insert(sum, kVazio);
                m.insert(tot, kVazio);
            }
        }
        ++c_;
    }
    void colunaEm(int posicao, const QString& valor)
    {
        c_ = posicao;
        coluna(valor, Resumo::Nenhum);
    }

    void grandeza(const Grandeza& g, const QString& titulo)
    {
        const bool km = e_.km7600c;
        const bool fR = FlagMarcada(e_.vFases, 1), fS = FlagMarcada(e_.vFases, 2), fT = FlagMarcada(e_.vFases, 3),
                   fTot = FlagMarcada(e_.vFases, 4);
        blocoNovo(titulo);
        bool r = false, s = false, t = false, tot = false;
        switch (g.regra) {
        case Regra::V:
        case Regra::P:
            // the R column only when R is ticked (or the one column of a KM7600C), so
            // values never print under another phase's header
            r = km || fR;
            s = !km && fS;
            t = !km && fT;
            tot = !g.tot.isEmpty() && !km && fTot;
            break;
        case Regra::Q:
            r = fR;
            s = fS;
            t = fT;
            tot = !g.tot.isEmpty() && fTot;
            break;
        case Regra::D:
            if (km) {
                coluna(g.monofasica, g.resumo);
                return;
            }
            r = fR;
            s = fS;
            t = fT;
            tot = fTot;
            break;
        case Regra::Um:
            coluna(g.r, g.resumo);
            return;
        }
        if (r)
            coluna(g.r, g.resumo);
        if (s)
            coluna(g.s, g.resumo);
        if (t)
            coluna(g.t, g.resumo);
        if (tot) {
            coluna(g.tot, g.resumo);
            algumTotal = true;
        }
    }

    int blocos() const { return k_; }

private:
    const EntradaFormMed& e_;
    bool semTotais_;
    int k_ = 0, c_ = 0;
};

QString Campo(const char* tabela, const QString& nome) { return u'{' + QString::fromLatin1(tabela) + u'.' + nome + u'}'; }
QString R2(const QString& nome) { return Campo("R2_Med2", nome); }

// Four phase fields of the work table: prefix + r/s/t/TOT (+ suffix).
Grandeza Fases(int pos, const char* marca, Regra regra, const QString& prefixo, const QString& sufixo, bool maiusculas,
               Resumo resumo)
{
    const QString r = maiusculas ? QStringLiteral("R") : QStringLiteral("r");
    const QString s = maiusculas ? QStringLiteral("S") : QStringLiteral("s");
    const QString t = maiusculas ? QStringLiteral("T") : QStringLiteral("t");
    return {pos, marca, regra, R2(prefixo + r + sufixo), R2(prefixo + s + sufixo), R2(prefixo + t + sufixo),
            R2(prefixo + QStringLiteral("TOT") + sufixo), resumo, R2(prefixo + r + sufixo)};
}

}  // namespace

MapaFormulas CriaFormMed(const EntradaFormMed& e, bool semTotais, bool demanda)
{
    Grade g(e, semTotais);
    for (int k = 1; k <= 12; ++k) {
        g.m.insert(QStringLiteral("Tit%1").arg(k), kVazio);
        for (int c = 0; c < 4; ++c) {
            g.m.insert(QStringLiteral("Vlr%1_%2").arg(k).arg(c), kVazio);
            if (!semTotais) {
                g.m.insert(QStringLiteral("Sum%1_%2").arg(k).arg(c), kVazio);
                g.m.insert(QStringLiteral("Tot%1_%2").arg(k).arg(c), kVazio);
            }
        }
    }
    for (int n = 1; n <= 4; ++n)
        g.m.insert(QStringLiteral("Sub%1").arg(n), kVazio);

    const bool km = e.km7600c;
    auto visita = [&](const Grandeza& q, const QString& descricao) {
        if (FlagMarcada(e.vSel, q.posicao))
            g.grandeza(q, Titulo(descricao, q.marca));
    };
    auto item = [&](int n) {
        if (demanda)
            return n < int(e.descGrandezaInt.size()) ? e.descGrandezaInt[size_t(n)] : QString();
        return n < int(e.descGrandeza.size()) ? e.descGrandeza[size_t(n)] : QString();
    };

    // Voltage and current have no total column; with a V rule the R column follows the tick.
    const Grandeza comuns[] = {
        {1, "*'", Regra::V, QStringLiteral("{Medidas.Vr}"), QStringLiteral("{Medidas.Vs}"), QStringLiteral("{Medidas.Vt}"),
         {}, Resumo::Media, {}},
        {2, "*'", Regra::V, QStringLiteral("{Medidas.Cr}*") + QString::number(e.fatorX3), QStringLiteral("{Medidas.Cs}"),
         QStringLiteral("{Medidas.Ct}"), {}, Resumo::Media, {}},
        {3, "'", Regra::V, km ? QStringLiteral("{R2_Med2.FatPot_TOT}") : QStringLiteral("{Medidas.FPr}"),
         QStringLiteral("{Medidas.FPs}"), QStringLiteral("{Medidas.FPt}"), QStringLiteral("{R2_Med2.FatPot_TOT}"),
         Resumo::Branco, {}},
    };
    for (const Grandeza& q : comuns)
        visita(q, item(q.posicao));

    if (!demanda) {
        const QList<Grandeza> med = {
            Fases(4, "'", Regra::P, QStringLiteral("PotAp_"), {}, false, Resumo::Media),
            Fases(5, "*'", Regra::P, QStringLiteral("PotAt_"), {}, false, Resumo::Media),
            Fases(6, "*'", Regra::P, QStringLiteral("PotReat_"), {}, false, Resumo::Media),
            Fases(7, "*'", Regra::Q, QStringLiteral("FltKVAr_"), {}, false, Resumo::Media),
            Fases(8, "**'", Regra::P, QStringLiteral("KWh_"), {}, false, Resumo::Maximo),
            Fases(9, "**'", Regra::P, QStringLiteral("KWhP_"), {}, false, Resumo::Maximo),
            Fases(10, "**'", Regra::P, QStringLiteral("KVArh_"), {}, false, Resumo::Maximo),
            Fases(11, "**'", Regra::P, QStringLiteral("KVArhP_"), {}, false, Resumo::Maximo),
            {12, "*'", Regra::Um, QStringLiteral("{Medidas.Freq}"), {}, {}, {}, Resumo::Media, {}},
            Fases(13, "*'", Regra::Q, QStringLiteral("ExcKVAr_"), {}, false, Resumo::Media),
            {14, "*'", Regra::P,
             km ? QStringLiteral("{Medidas.Vr}/{Medidas.TP}")
                : QStringLiteral("((({Medidas.VR}*Sqr(3))+({Medidas.VS}*Sqr(3))+({Medidas.VT}*Sqr(3)))/3)/{Medidas.TP}"),
             QStringLiteral("{Medidas.Vs}/{Medidas.TP}"), QStringLiteral("{Medidas.Vt}/{Medidas.TP}"), {}, Resumo::Media, {}},
            {15, "*'", Regra::Um, QStringLiteral("{R2_Med2.TFASERS}"), {}, {}, {}, Resumo::Media, {}},
            {16, "*'", Regra::Um, QStringLiteral("{R2_Med2.TFASEST}"), {}, {}, {}, Resumo::Media, {}},
            {17, "*'", Regra::Um, QStringLiteral("{R2_Med2.TFASERT}"), {}, {}, {}, Resumo::Media, {}},
        };
        for (const Grandeza& q : med) {
            QString d = item(q.posicao);
            if (q.posicao == 8)
                d += FlagMarcada(e.vSel, 9) ? u' ' + e.foraDePonta : QStringLiteral(" Total");
            visita(q, d);
        }
    } else {
        const QList<Grandeza> dem = {
            Fases(4, "*'", Regra::D, QStringLiteral("PotAt_"), {}, true, Resumo::Media),
            Fases(5, "*'", Regra::D, QStringLiteral("PotAt_"), QStringLiteral("_Pt"), true, Resumo::Media),
            Fases(6, "*'", Regra::D, QStringLiteral("PotReat_"), {}, true, Resumo::Media),
            Fases(7, "*'", Regra::D, QStringLiteral("PotReat_"), QStringLiteral("_Pt"), true, Resumo::Media),
            {8, "'", Regra::D, QStringLiteral("{R2_Med2.KWh_R}+{R2_Med2.KWhP_R}"), QStringLiteral("{R2_Med2.KWh_S}+{R2_Med2.KWhP_S}"),
             QStringLiteral("{R2_Med2.KWh_T}+{R2_Med2.KWhP_T}"), QStringLiteral("{R2_Med2.KWh_TOT}+{R2_Med2.KWhP_TOT}"),
             Resumo::Maximo, QStringLiteral("{Medidas.CONS_ATIVO}")},
            {9, "'", Regra::D, QStringLiteral("{R2_Med2.KVArh_R}+{R2_Med2.KVArhP_R}"),
             QStringLiteral("{R2_Med2.KVArh_S}+{R2_Med2.KVArhP_S}"), QStringLiteral("{R2_Med2.KVArh_T}+{R2_Med2.KVArhP_T}"),
             QStringLiteral("{R2_Med2.KVArh_TOT}+{R2_Med2.KVArhP_TOT}"), Resumo::Maximo, QStringLiteral("{Medidas.CONS_REATIVO}")},
        };
        for (const Grandeza& q : dem)
            visita(q, item(q.posicao));
        if (km && FlagMarcada(e.vSel, 10)) {
            for (int n = 1; n <= 2; ++n) {
                g.blocoNovo(Titulo(item(10) + QStringLiteral("/%1").arg(n), "'"));
                g.coluna(QStringLiteral("{@Cargas%1}").arg(n), Resumo::Nenhum);
            }
        }
        visita({11, "*'", Regra::Um, QStringLiteral("{Medidas.Freq}"), {}, {}, {}, Resumo::Media, {}}, item(11));
        visita({12, "*'", Regra::Um, QStringLiteral("{Medidas.Vr}/{Medidas.TP}"), {}, {}, {}, Resumo::Media, {}}, item(12));
    }

    // hourly power factor, under the column the total takes in the other blocks
    const int posFph = demanda ? 13 : 18;
    if (FlagMarcada(e.vSel, posFph)) {
        g.blocoNovo(Titulo(e.descGrandeza[18], "'"));
        int col = 0;
        if (FlagMarcada(e.vFases, 4)) {
            for (int f = 1; f <= 3; ++f)
                col += FlagMarcada(e.vFases, f) ? 1 : 0;
            g.algumTotal = true;
        }
        g.colunaEm(col, QStringLiteral("{R2_Med2.FPH}"));
    }

    if (!demanda && e.km8700r) {
        const Grandeza ger[] = {
            Fases(19, "'", Regra::Q, QStringLiteral("G_POTAP_"), {}, true, Resumo::Media),
            Fases(20, "*'", Regra::Q, QStringLiteral("G_POTAT_"), {}, true, Resumo::Media),
            Fases(21, "*'", Regra::Q, QStringLiteral("G_POTREAT_"), {}, true, Resumo::Media),
            Fases(22, "**'", Regra::Q, QStringLiteral("G_KWH_"), {}, true, Resumo::Maximo),
            Fases(23, "**'", Regra::Q, QStringLiteral("G_KWHP_"), {}, true, Resumo::Maximo),
        };
        for (const Grandeza& q : ger)
            visita(q, item(q.posicao));
    }

    // Column headers, shared by every block: the ticked phases, then "Tot:" whenever a
    // written block has a total column; none over an empty grid.
    if (e.trifasico && !km && g.blocos() > 0) {
        int n = 0;
        const char* sub[] = {"'R:'", "'S:'", "'T:'"};
        for (int f = 1; f <= 3; ++f)
            if (FlagMarcada(e.vFases, f))
                g.m.insert(QStringLiteral("Sub%1").arg(++n), QString::fromLatin1(sub[f - 1]));
        if (FlagMarcada(e.vFases, 4) && g.algumTotal)
            g.m.insert(QStringLiteral("Sub%1").arg(++n), QStringLiteral("'Tot:'"));
    }

    // the layouts hold 12 blocks: a thirteenth (the two load blocks among twelve items)
    // has no fields to go to
    for (auto it = g.m.begin(); it != g.m.end();) {
        static const QRegularExpression alem(QStringLiteral("^(Tit|Vlr|Sum|Tot)(1[3-9]|[2-9]\\d)"));
        it = alem.match(it.key()).hasMatch() ? g.m.erase(it) : std::next(it);
    }
    return g.m;
}

MapaFormulas CriaFormCH(const EntradaFormCH& e, bool semTotais)
{
    MapaFormulas m;
    for (int n = 1; n <= 10; ++n) {
        m.insert(QStringLiteral("%1Tit").arg(n), kVazio);
        for (int k = 0; k < 3; ++k) {
            m.insert(QStringLiteral("Vlr%1_%2").arg(n).arg(k), kVazio);
            if (!semTotais) {
                m.insert(QStringLiteral("Sum%1_%2").arg(n).arg(k), kVazio);
                m.insert(QStringLiteral("Tot%1_%2").arg(n).arg(k), kVazio);
            }
        }
    }
    for (int n = 1; n <= 3; ++n)
        m.insert(QStringLiteral("%1Sub").arg(n), kVazio);

    const QString fases = QStringLiteral("RST");
    if (e.fases == 3) {
        int n = 0;
        for (int f = 0; f < 3; ++f)
            if (FlagMarcada(e.vFases, f + 1))
                m.insert(QStringLiteral("%1Sub").arg(++n), u'\'' + fases.mid(f, 1) + QStringLiteral(":'"));
    }
    const QString tipo = e.tensao ? QStringLiteral("V") : QStringLiteral("C");
    for (int n = 1; n <= 10; ++n) {
        const int ordem = e.initCH + 2 * (n - 2);
        m.insert(QStringLiteral("%1Tit").arg(n), n == 1 ? u'\'' + tipo + QStringLiteral(" Tot '")
                                                       : u'\'' + tipo + u' ' + QString::number(ordem) + u'\'');
        int k = 0;
        for (int f = 0; f < std::min(e.fases, 3); ++f) {
            if (!FlagMarcada(e.vFases, f + 1))
                continue;
            const QString coluna = QStringLiteral("CH") + tipo + u'_' + (n == 1 ? QStringLiteral("T") : QString::number(ordem))
                                   + fases.mid(f, 1);
            const QString v = QStringLiteral("Vlr%1_%2").arg(n).arg(k);
            m.insert(v, QStringLiteral("{CH.") + coluna + u'}');
            if (!semTotais) {
                m.insert(QStringLiteral("Sum%1_%2").arg(n).arg(k), QStringLiteral("Average({@") + v + QStringLiteral("},{@Grupo})"));
                m.insert(QStringLiteral("Tot%1_%2").arg(n).arg(k), QStringLiteral("Average({@") + v + QStringLiteral("})"));
            }
            ++k;
        }
    }
    return m;
}

MapaFormulas CriaFormConsCol()
{
    MapaFormulas m;
    for (int n = 1; n <= 12; ++n) {
        m.insert(QStringLiteral("%1Tit").arg(n), kVazio);
        for (int k = 0; k < 4; ++k) {
            m.insert(QStringLiteral("Vlr%1_%2").arg(n).arg(k), kVazio);
            m.insert(QStringLiteral("Sum%1_%2").arg(n).arg(k), kVazio);
            m.insert(QStringLiteral("Tot%1_%2").arg(n).arg(k), kVazio);
        }
    }
    for (int n = 1; n <= 4; ++n)
        m.insert(QStringLiteral("%1Sub").arg(n), kVazio);
    const struct {
        int texto;
        const char* valor;
    } colunas[] = {
        {2766, "{MED_CONSUMO.CONS_ATIVO}"},
        {2767, "{MED_CONSUMO.CONS_REATIVO}"},
        {2768, "Abs({MED_CONSUMO.CONS_ATIVO_FORNECIDO})"},
        {2769, "Abs({MED_CONSUMO.CONS_REATIVO_FORNECIDO})"},
    };
    for (int n = 1; n <= 4; ++n) {
        QString t = TextoRes(colunas[n - 1].texto);
        t.replace(u'\'', QStringLiteral("''"));
        m.insert(QStringLiteral("%1Tit").arg(n), u'\'' + t + QStringLiteral("**'"));
        m.insert(QStringLiteral("Vlr%1_0").arg(n), QString::fromLatin1(colunas[n - 1].valor));
        m.insert(QStringLiteral("Sum%1_0").arg(n), QStringLiteral("Maximum({@Vlr%1_0},{@Grupo})").arg(n));
        m.insert(QStringLiteral("Tot%1_0").arg(n), QStringLiteral("Maximum({@Vlr%1_0})").arg(n));
    }
    return m;
}

int ContaFasesModelo(const QString& ref) { return Modelos::Exato(ref).fases() == 3 ? 3 : 1; }

EntradaFormMed EntradaFormMedAtual(qint32 codEquip, const QString& ref)
{
    using namespace modEquipamento;
    EntradaFormMed e;
    e.vSel = vgVSel;
    e.vFases = vgVFases;
    e.descGrandeza = vgDescGrandeza;
    e.descGrandezaInt = vgDescGrandezaInt;
    e.fatorX3 = vgFatorX3;
    e.trifasico = ContaFasesModelo(ref) == 3;
    const Modelos::Modelo modelo = Modelos::Exato(ref);
    e.km7600c = modelo.integrador();
    if (modelo.geracaoPossivel()) {
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT VERSAO FROM EQUIP WHERE CODIGO=?"));
        q.addBindValue(codEquip);
        const QString v = q.exec() && q.next() ? q.value(0).toString().trimmed() : QString();
        e.km8700r = dadosGraf::GeracaoHabilitada(ref, v);
    }
    e.foraDePonta = TextoRes(263);
    return e;
}

EntradaFormCH EntradaFormCHAtual(const QString& ref, bool tensao)
{
    EntradaFormCH e;
    e.fases = ContaFasesModelo(ref);
    e.vFases = modEquipamento::vgVFases;
    e.initCH = std::max<int>(modEquipamento::vgInitCH, 3);
    e.tensao = tensao;
    return e;
}

}  // namespace modRelat
