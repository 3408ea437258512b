#include "Equipamento.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace modEquipamento {

QString vgVSel = QString(32, u'0');
QString vgVSelDem = QStringLiteral("1111");
QString vgVFases = QStringLiteral("1111");
QString vgVEstat = QString(19, u'0');
qint16 vgInitCH = 3;
qint16 vgIntegra = 0;
qint16 vgFatorX3 = 1;
QString vgEveFalta, vgEveRetorno;
std::array<QString, 24> vgDescGrandeza;
std::array<QString, 14> vgDescGrandezaInt;
std::array<QString, 19> vgDescEstat;
std::array<QString, 5> vgDescDem;

namespace {
constexpr int kTxtPonta = 262;
constexpr int kTxtFaseRS = 21440, kTxtFaseST = 21441, kTxtFaseRT = 21442;
constexpr int kTxtFatorCarga = 21443, kTxtFatorDemanda = 21444;
}  // namespace

void MontaDescricoes()
{
    auto t = [](int n, const char* sufixo = "") { return TextoRes(n) + QString::fromUtf8(sufixo); };
    vgDescGrandeza = {QString(), t(3335, " (Vac)"), t(3330, " (A)"), t(7585), t(7590, " (kVA)"), t(7595, " (kW)"),
                      t(7600, " (kVAr)"), t(3705), t(3710), t(7605), t(3720), t(7610), t(7615, " (Hz)"), t(3816),
                      t(7208), t(kTxtFaseRS, " (Vac)"), t(kTxtFaseST, " (Vac)"), t(kTxtFaseRT, " (Vac)"),
                      QStringLiteral("FP(h)"), t(7590, " (GER)  (kVA)"),
                      t(7595, " (GER)  (kW)"), t(7600, " (GER)  (kVAr)"), t(3710, " (GER)"), t(7605, " (GER)")};
    vgDescGrandezaInt = {QString(), t(3335, " (Vac)"), t(3330, " (A)"), t(7585), t(3660, " (kW)"), t(3665, " (kW)"),
                         t(3670, " (kVAr)"), t(3675, " (kVAr)"), t(7205), t(7206), t(7207), t(7615, " (Hz)"),
                         t(7208), QStringLiteral("FP(h)")};
    vgDescEstat = {QString(), t(3685), t(7620), t(3335, " (Vac)"), t(3330, " (A)"), t(3695, " (kW)"),
                   t(3700, " (kVAr)"), t(3690, " (VA)"), t(7625), t(7630), t(7205), t(7206),
                   t(kTxtFaseRS, " (Vac)"), t(kTxtFaseST, " (Vac)"), t(kTxtFaseRT, " (Vac)"), t(4380),
                   t(4380) + QLatin1Char(' ') + TextoRes(kTxtPonta), t(kTxtFatorCarga), t(kTxtFatorDemanda)};
    vgDescDem = {QString(), t(3660, " (kW)"), t(3665, " (kW)"), t(3670, " (kVAr)"), t(3675, " (kVAr)")};
}

}  // namespace modEquipamento

using namespace modEquipamento;

namespace {

bool EmBranco(const QString& s) { return s.trimmed().isEmpty(); }

}  // namespace

std::optional<OpcoesEquipamento> LeOpcoesEquipamento(const QString& ref, const QString& serie)
{
    QSqlDatabase db = modData::vgConexao();
    const Modelos::Modelo modelo = Modelos::DoBanco(db)->exato(ref);
    if (!modelo.linha())
        return std::nullopt;
    OpcoesEquipamento o;
    o.tresFases = modelo.fases() == 3;

    QSqlQuery equip(db);
    equip.prepare(QStringLiteral("SELECT * FROM EQUIP WHERE REF=? AND SERIE=?"));
    equip.addBindValue(ref);
    equip.addBindValue(serie);
    const bool temEquip = equip.exec() && equip.next();
    // without its row the equipment gets the defaults, never the previous one's choices
    const QSqlRecord e = temEquip ? equip.record() : QSqlRecord();
    auto campo = [&](const char* nome) { return e.value(QString::fromLatin1(nome)); };

    o.vSel = AlinhaEsquerda(campo("VSEL").toString(), 32, QStringLiteral("0"));
    o.vSelDem = AlinhaEsquerda(campo("VSELDEM").toString(), 4, QStringLiteral(" "), false);
    o.vFases = o.tresFases ? AlinhaEsquerda(campo("VFASES").toString(), 4, QStringLiteral(" "), false)
                           : QStringLiteral("1000");
    o.initCH = std::max<qint16>(NumInt(campo("INITCH")), 3);
    o.vEstat = (campo("VESTAT").toString() + QString(19, u'0')).left(19);
    o.eveFalta = modelo.eventoFalta();
    o.eveRetorno = modelo.eventoRetorno();
    o.integra = NumInt(campo("INTEGRA"));
    if (EmBranco(o.vFases))
        o.vFases = QStringLiteral("1111");
    if (EmBranco(o.vSelDem))
        o.vSelDem = QStringLiteral("1111");
    if (o.tresFases || modelo.integrador())
        o.fatorX3 = 1;
    else
        o.fatorX3 = NumInt(campo("X3")) != 0 ? 3 : 1;
    return o;
}

bool CarregaEquipamento(const EquipamentoEscolhido& e, bool comIntegracao)
{
    const std::optional<OpcoesEquipamento> o = LeOpcoesEquipamento(e.ref, e.serie);
    if (!o) {
        Dialogos::atual().pergunta(TextoRes(9965), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
        return false;
    }
    vgVSel = o->vSel;
    vgVSelDem = o->vSelDem;
    vgVFases = o->vFases;
    vgInitCH = o->initCH;
    vgVEstat = o->vEstat;
    vgEveFalta = o->eveFalta;
    vgEveRetorno = o->eveRetorno;
    if (comIntegracao)
        vgIntegra = o->integra;
    vgFatorX3 = o->fatorX3;
    MontaDescricoes();
    return o->tresFases;
}

void GravaVSel(const EquipamentoEscolhido& e)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("UPDATE EQUIP SET VSEL=?,X3=? WHERE REF=? AND SERIE=?"));
    q.addBindValue(vgVSel);
    q.addBindValue(vgFatorX3 == 3 ? -1 : 0);
    q.addBindValue(e.ref);
    q.addBindValue(e.serie);
    ExecutaOuLanca(q);
}

void GravaIntegra(const EquipamentoEscolhido& e)
{
    ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE EQUIP SET INTEGRA=?,VSELDEM=? WHERE REF=? AND SERIE=?"),
               {vgIntegra, vgVSelDem.left(4), e.ref, e.serie});
}

void GravaVEstat(const EquipamentoEscolhido& e)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("UPDATE EQUIP SET VESTAT=? WHERE REF=? AND SERIE=?"));
    q.addBindValue(vgVEstat);
    q.addBindValue(e.ref);
    q.addBindValue(e.serie);
    ExecutaOuLanca(q);
}

void GravaIntervalo(const EquipamentoEscolhido& e, const IntervaloEquip& i)
{
    ExecutaSQL(modData::vgConexao(),
               QStringLiteral("UPDATE EQUIP SET INTERVALO=?,INTEGRA=?,DEM_PT=?,DEM_FPT=? WHERE REF=? AND SERIE=?"),
               {i.Intervalo, i.Integra, i.dem_pt, i.dem_fpt, e.ref, e.serie});
}

qint16 BitsStatus(int valor, std::array<bool, 4>& flags)
{
    const int b = valor & 0xFF;
    flags[1] = (b & 0x80) != 0;
    flags[2] = (b & 0x40) != 0;
    flags[3] = (b & 0x20) != 0;
    return qint16(b & 31);
}

float SinalFator(double fp1, double fp2, double fp3, double ativa, double aparente)
{
    if (aparente == 0)
        throw ErroQuelmar(11, QStringLiteral("Division by zero"), modGeral::vgAplicativo);
    // Only negative phases turn the sign: a phase at exactly 1 adds nothing, and neither
    // does an unloaded phase at exactly 0, which would otherwise wipe out the total
    // factor (and the total kW derived from it) of the phases that carry load.
    auto sinal = [](double v) { return v < 0 ? -1 : 1; };
    const double v = sinal(fp1) * sinal(fp2) * sinal(fp3) * std::fabs(ativa / aparente);
    // Rounded to five decimals, then the last two dropped (towards zero). Worked on the
    // digits as numbers; the text form decides only the cases where the number is too
    // close to a rounding tie to trust the product, or has no ordinary digits.
    const double a = std::fabs(v);
    if (a < 1e4) {
        const double y = a * 1e5;
        if (std::fabs(y - std::floor(y) - 0.5) > 1e-4) {
            const qint64 milesimos = qint64(std::floor(y + 0.5)) / 100;
            if (milesimos != 0 || !std::signbit(v))
                return float(double(std::signbit(v) ? -milesimos : milesimos) / 1000.0);
        }
    }
    const QString texto = QString::number(v, 'f', 5);
    return texto.left(texto.size() - 2).toFloat();
}

qint16 ElementoVetor(qint16 n, const QList<qint16>& vetor)
{
    return (!vetor.isEmpty() && n >= 0 && n < vetor.size()) ? vetor.at(n) : n;
}
