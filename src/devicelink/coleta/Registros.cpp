#include "Registros.h"

#include "Bytes.h"
#include "Conversoes.h"
#include "Equipamento.h"
#include "Harmonicas.h"
#include "ModelosEquipamento.h"

#include "CorteDecimal.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace Coleta {

namespace {

quint8 B(const QByteArray& rec, int i) { return i < rec.size() ? quint8(rec.at(i)) : 0; }
// 16-bit unsigned big-endian word at byte index i (0-based).
int W(const QByteArray& rec, int i) { return (B(rec, i) << 8) | B(rec, i + 1); }
quint32 D32(const QByteArray& rec, int i)
{
    return (quint32(W(rec, i)) << 16) | quint32(W(rec, i + 2));
}
// Whole number, halves to even (the device's ratings and codes).
double Par(double d) { return std::nearbyint(d); }
// Two decimals, cut (not rounded), as the columns keep them.
double T2(double d) { return Trunca2Registro(d); }

const QDateTime& Limite2001()
{
    static const QDateTime d(QDate(2001, 1, 1), QTime(0, 0));
    return d;
}

constexpr qint64 kRegistroMsDia = 86400000;
constexpr qint64 kRegistroJuliano1970 = 2440588;  // QDate's Julian day of 01/01/1970
// 0.9 day = 77760 s
constexpr qint64 kRegistroAdianteS = 77760;

qint64 MsRegistroDe(const QDate& data, int h, int m, int s)
{
    return (data.toJulianDay() - kRegistroJuliano1970) * kRegistroMsDia + ((h * 60 + m) * 60 + s) * qint64(1000);
}

const qint64 kRegistroMs2001 = MsRegistroDe(QDate(2001, 1, 1), 0, 0, 0);

}  // namespace

qint64 MsParede(const QDateTime& d)
{
    if (!d.isValid())
        return kSemInstante;
    return (d.date().toJulianDay() - kRegistroJuliano1970) * kRegistroMsDia + d.time().msecsSinceStartOfDay();
}

QDateTime DeMsParede(qint64 ms)
{
    if (ms == kSemInstante)
        return {};
    qint64 dia = ms / kRegistroMsDia;
    qint64 resto = ms % kRegistroMsDia;
    if (resto < 0) {
        resto += kRegistroMsDia;
        --dia;
    }
    return QDateTime(QDate::fromJulianDay(dia + kRegistroJuliano1970), QTime::fromMSecsSinceStartOfDay(int(resto)));
}

namespace {

// Corta2 (rounded to five decimals, cut to two) with a division in place of its
// remainder, which the records pay on every value: the same steps, the same near-step
// cases left to Corta2 itself.
double CorteRegistro2(double v)
{
    const double a = std::fabs(v);
    const double y = a * 1e5;
    if (!(y < 2.0e15))
        return Corta2(v);
    const double z = y + 0.5;
    double inteiro = std::floor(z / 1000.0);
    // exact: both terms are multiples of z's last place and the difference is below 2^11
    double resto = z - inteiro * 1000.0;
    if (resto < 0) {
        inteiro -= 1;
        resto += 1000.0;
    } else if (resto >= 1000.0) {
        inteiro += 1;
        resto -= 1000.0;
    }
    const double folga = z * 4e-16 + 1e-300;
    if (resto < folga || 1000.0 - resto < folga)
        return Corta2(v);
    const double r = inteiro / 100.0;
    return v < 0 ? -r : r;
}

}  // namespace

double Trunca2Registro(double d)
{
    const double x = CorteRegistro2(d);
    // Beyond 15 digits the text form of the number is not the number itself.
    if (!(std::fabs(x) < 1e13))
        return Trunca2Ponto(d).toDouble();
    return x == 0 ? 0.0 : x;
}

int ComparaVersoes(const QString& a, const QString& b) { return Modelos::ComparaVersoes(a, b); }

QVariant Linha::valor(const QString& coluna) const
{
    for (const auto& c : colunas)
        if (c.first.compare(coluna, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

bool Linha::tem(const QString& coluna) const
{
    for (const auto& c : colunas)
        if (c.first.compare(coluna, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Modelo Modelo::De(const QString& ref, const QString& serie, const QString& versao,
                  bool portatil, int chTR)
{
    const Modelos::Modelo catalogo = Modelos::PelosSete(ref);
    Modelo m;
    m.portatil = portatil;
    m.km7600c = catalogo.integrador();
    m.km7700c = catalogo.tcNeutro();
    m.km7300cf = catalogo.tpPrimarioSecundario(serie);

    m.nAmostras = chTR;
    if (chTR > 1 && catalogo.ondaLonga(versao))
        m.nAmostras = 120;

    m.escalaCorrente = catalogo.escalaCorrente(versao);
    const Modelos::PonteiraPortatil p = catalogo.ponteiraPortatil(portatil, versao);
    m.portNovo = p == Modelos::PonteiraPortatil::PorTabela;
    m.portMedio = p == Modelos::PonteiraPortatil::Fixa;

    const Modelos::AreaMemoria consumo = catalogo.areaConsumo(serie);
    m.consInicio = consumo.inicio;
    m.consQtd = consumo.quantidade;
    return m;
}

int CorrenteNominal(const QString& ref, const Modelo& modelo, const Fatos& fatos)
{
    if (fatos.corrente > 0)
        return fatos.corrente;
    if (Modelos::PelosSete(ref).ponteira500() || fatos.regra500)
        return 500;
    if (modelo.km7700c)
        return int(Par(fatos.hr2 / 20.0));
    return ElementoVetor(qint16(fatos.hr2), fatos.ponteiras);
}

std::optional<qint64> InstanteRegistroMs(const QByteArray& rec, int inicio)
{
    if (rec.size() < inicio + 6)
        return std::nullopt;
    const int dia = B(rec, inicio) & 0x1F;
    const int ano = 2000 + B(rec, inicio + 2), mes = B(rec, inicio + 1);
    const int h = B(rec, inicio + 3), m = B(rec, inicio + 4), seg = B(rec, inicio + 5);
    if (!QDate::isValid(ano, mes, dia) || !QTime::isValid(h, m, seg))
        return std::nullopt;
    return MsRegistroDe(QDate(ano, mes, dia), h, m, seg);
}

std::optional<QDateTime> InstanteRegistro(const QByteArray& rec, int inicio)
{
    if (rec.size() < inicio + 6)
        return std::nullopt;
    const int dia = B(rec, inicio) & 0x1F;
    // Two-digit years are all of this century: a meter made now records no 19yy.
    const QDate data(2000 + B(rec, inicio + 2), B(rec, inicio + 1), dia);
    const QTime hora(B(rec, inicio + 3), B(rec, inicio + 4), B(rec, inicio + 5));
    if (!data.isValid() || !hora.isValid())
        return std::nullopt;
    return QDateTime(data, hora);
}

bool RegistroApagado(const QByteArray& rec)
{
    if (rec.size() < 7)
        return false;
    for (int i = 0; i < 7; ++i)
        if (B(rec, i) != 255)
            return false;
    return true;
}

bool InstanteAceito(const QDateTime& instante, const QDateTime& agora)
{
    return instante >= Limite2001() && instante <= agora.addSecs(kRegistroAdianteS);
}

// --- measurements and occurrences ---------------------------------------------------

DecodificadorMedidas::DecodificadorMedidas(int codEquip, const QString& cliente,
                                           const QString& ref, const Modelo& modelo,
                                           const Fatos& fatos, const QString& eveInicio)
    : m_codEquip(codEquip),
      m_cliente(cliente),
      m_modelo(modelo),
      m_fatos(fatos),
      m_eveInicio(eveInicio.trimmed()),
      m_tensao(fatos.hr1),
      m_corrente(CorrenteNominal(ref, modelo, fatos)),
      m_relTP(fatos.hr17),
      m_ultimo(MsRegistroDe(QDate(1980, 1, 1), 0, 0, 0))
{
    // The model table keeps the event as a number; records carry it as two digits.
    bool ok = false;
    const int n = m_eveInicio.toInt(&ok);
    if (ok && n >= 0)
        m_eveInicio = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    // The code of a record equals the event when their texts are equal.
    if (m_eveInicio == QLatin1String("__"))
        m_eveCodigo = -1;
    else if (ok && n >= 0 && n <= 255 && TextoCodigo(n) == m_eveInicio)
        m_eveCodigo = n;
}

void DecodificadorMedidas::iniciaArea()
{
    m_codAnterior = -1;
}

QString DecodificadorMedidas::TextoCodigo(int codigo)
{
    static const QList<QString> textos = [] {
        QList<QString> t;
        for (int i = 0; i < 256; ++i)
            t.append(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        return t;
    }();
    return codigo >= 0 && codigo < 256 ? textos.at(codigo) : QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0'));
}

// The latest instant a record may have: the clock plus 0.9 day, worked out once per clock.
qint64 DecodificadorMedidas::limite(const QDateTime& agora)
{
    if (m_limite == kSemInstante || !(agora == m_agora)) {
        m_agora = agora;
        m_limite = MsParede(agora.addSecs(kRegistroAdianteS));
    }
    return m_limite;
}

DecodificadorMedidas::Saida DecodificadorMedidas::decodifica(const QByteArray& rec, bool medidas,
                                                             const QDateTime& agora)
{
    Registro r;
    decodifica(rec, medidas, agora, r);
    Saida s;
    s.resultado = r.resultado;
    s.instante = DeMsParede(r.instante);
    if (r.resultado == Resultado::Linha || r.resultado == Resultado::Ignorado
        || r.resultado == Resultado::Implausivel)
        s.codigo = TextoCodigo(r.codigo);
    s.linha = linha(r);
    return s;
}

Linha DecodificadorMedidas::linha(const Registro& r) const
{
    Linha l;
    if (r.resultado != Resultado::Linha)
        return l;
    l.tabela = QStringLiteral("MEDIDAS");
    l.colunas = {{QStringLiteral("COD_EQUIP"), m_codEquip},
                 {QStringLiteral("CLIENTE"), m_cliente},
                 {QStringLiteral("DATA"), DeMsParede(r.instante)},
                 {QStringLiteral("CODIGO"), TextoCodigo(r.codigo)}};
    if (r.texto)
        return l;
    l.colunas.append({QStringLiteral("GERAC_R"), r.gerac[0]});
    l.colunas.append({QStringLiteral("GERAC_S"), r.gerac[1]});
    l.colunas.append({QStringLiteral("GERAC_T"), r.gerac[2]});
    l.colunas.append({QStringLiteral("TP"), r.tp});
    l.colunas.append({QStringLiteral("FREQ"), r.freq});
    l.colunas.append({QStringLiteral("VR"), r.v[0]});
    l.colunas.append({QStringLiteral("CR"), r.c[0]});
    l.colunas.append({QStringLiteral("FPR"), r.fp[0]});
    l.colunas.append({QStringLiteral("VS"), r.v[1]});
    l.colunas.append({QStringLiteral("CS"), r.c[1]});
    l.colunas.append({QStringLiteral("FPS"), r.fp[1]});
    l.colunas.append({QStringLiteral("VT"), r.v[2]});
    l.colunas.append({QStringLiteral("CT"), r.c[2]});
    l.colunas.append({QStringLiteral("FPT"), r.fp[2]});
    if (r.contadores) {
        l.colunas.append({QStringLiteral("DEM_ATIVA"), r.demAtiva});
        l.colunas.append({QStringLiteral("DEM_REATIVA"), r.demReativa});
        l.colunas.append({QStringLiteral("CONS_ATIVO"), r.consAtivo});
        l.colunas.append({QStringLiteral("CONS_REATIVO"), r.consReativo});
        l.colunas.append({QStringLiteral("CARGAS1"), BitsByte(r.cargas1)});
        l.colunas.append({QStringLiteral("CARGAS2"), BitsByte(r.cargas2)});
    }
    l.colunas.append({QStringLiteral("TN"), r.tn});
    l.colunas.append({QStringLiteral("LIGACAO"), QString(QLatin1Char(r.ligacao))});
    l.colunas.append({QStringLiteral("MODO"), r.modo});
    return l;
}

void DecodificadorMedidas::decodifica(const QByteArray& rec, bool medidas, const QDateTime& agora,
                                      Registro& r)
{
    r = Registro{};
    if (RegistroApagado(rec)) {
        r.resultado = Resultado::Apagado;
        r.instante = kRegistroMs2001;
        return;
    }
    const auto instante = InstanteRegistroMs(rec, 1);
    if (!instante || rec.size() < 32) {
        r.resultado = Resultado::SemInstante;
        return;
    }
    r.instante = *instante;
    if (!(r.instante >= kRegistroMs2001 && r.instante <= limite(agora))) {
        m_datasInvalidas = true;
        r.resultado = Resultado::DataInvalida;
        return;
    }
    r.codigo = B(rec, 0);

    const auto depois = [&](bool contaInstante) {
        if (contaInstante && r.instante > m_ultimo)
            m_ultimo = r.instante;
        m_codAnterior = r.codigo;
        if (medidas)
            m_instAnterior = r.instante;
    };

    if (medidas && r.codigo == 54) {
        QByteArray t = rec.mid(8, 24);
        int corte = t.indexOf('#');
        if (corte < 0)
            corte = t.indexOf(']');
        if (corte < 0)
            corte = t.indexOf('\0');
        if (corte >= 0)
            t.truncate(corte);
        m_eventos.append({DeMsParede(r.instante), QString::fromLatin1(t).trimmed()});
        r.texto = true;
        r.resultado = Resultado::Linha;
        depois(true);
        return;
    }

    if (r.codigo == 72
        || (r.codigo == 1 && m_instAnterior != kSemInstante && r.instante == m_instAnterior
            && m_codAnterior == m_eveCodigo)) {
        r.resultado = Resultado::Ignorado;
        depois(false);
        return;
    }

    const quint8 dia = B(rec, 1);
    r.gerac[0] = (dia & 0x80) ? 1 : 0;
    r.gerac[1] = (dia & 0x40) ? 1 : 0;
    r.gerac[2] = (dia & 0x20) ? 1 : 0;
    const int antes = m_implausiveis;
    if (!valores(rec, r)) {
        // An implausible record stored nothing: it does not move the latest instant.
        r.resultado = m_implausiveis > antes ? Resultado::Implausivel : Resultado::Ignorado;
        depois(r.resultado == Resultado::Ignorado);
        return;
    }
    r.resultado = Resultado::Linha;
    depois(true);
}

// Fills TP ... MODO; false when the record gives no row (an implausible record, counted,
// or a probe code the table cannot convert).
bool DecodificadorMedidas::valores(const QByteArray& rec, Registro& out)
{
    const Modelo& m = m_modelo;
    int modo = 1;
    const int w31 = W(rec, 30);
    if (B(rec, 28) != 0 && m_fatos.temModos) {
        modo = B(rec, 27);
        m_tensao = std::min<int>(B(rec, 28), 440);
        m_relTP = m.km7300cf ? w31 / 20.0 : (w31 > 16000 ? 1.0 : double(w31));
        m_relTP = std::min(m_relTP, 500.0);
    } else if (m.km7300cf) {
        m_relTP = w31 / 20.0;
    }

    if (m.portNovo || m.portMedio) {
        if (m_fatos.regra500) {
            m_corrente = 500;
        } else {
            const int c = B(rec, 26);
            if (m.km7700c) {
                m_corrente = int(Par(c / 20.0));
            } else if (m.portNovo) {
                m_corrente = ElementoVetor(qint16(c), m_fatos.ponteiras);
            } else {
                static const int tabela[] = {20, 200, 400, 600, 1000, 1500, 2000, 3000, 6000};
                if (c > 8)
                    return false;
                m_corrente = tabela[c];
            }
        }
    }

    const quint8 b30 = B(rec, 29);
    const QChar letra = b30 == 'Y' ? QLatin1Char('Y') : b30 == 'D' ? QLatin1Char('D') : QLatin1Char(' ');
    const double f = letra == QLatin1Char('D') ? std::sqrt(3.0) : 1.0;
    const double r = Par(m_relTP);

    // The voltage of a phase as stored: the secondary value times the TP ratio, held at
    // twice the nominal voltage (not for the KM7300C "F", whose ratio is in the record).
    const auto tensao = [&](int w) {
        const double v = w / 64.0;
        if (v > f * m_tensao * 2 * r && !m.km7300cf)
            return f * m_tensao * 2 * m_relTP;
        return double(float(CorteRegistro2(v))) * m_relTP;
    };
    const int palR = 8, palS = m.km7600c ? 8 : 14, palT = m.km7600c ? 8 : 20;
    double plaus = 0;
    if (m.km7600c)
        plaus = Par(W(rec, 8) / 64.0);
    else
        plaus = Par(tensao(W(rec, palR))) + Par(tensao(W(rec, palS))) + Par(tensao(W(rec, palT)));

    // Quarters of a hertz to one decimal, halves to even like the other roundings: 60.25
    // is 60.2 and 60.75 is 60.8.
    const double freq = Par(B(rec, 7) / 4.0 * 10) / 10;
    bool implausivel = (freq < 45 || freq > 70) && plaus > 0;

    const auto fase = [&](int base, bool testa, double& v, double& c, double& p) {
        v = m.km7600c ? W(rec, base) / 64.0 : tensao(W(rec, base));
        // The 600 V input range is judged on what the meter measured, before the TP
        // ratio: on the primary side every record of a meter behind a voltage
        // transformer would be thrown away.
        double secundaria = m.km7600c ? v : W(rec, base) / 64.0;
        if (testa && secundaria > 600)
            implausivel = true;
        c = W(rec, base + 2);
        if (m.km7600c) {
            c = c / 8;
        } else {
            if (m.escalaCorrente || m.portNovo)
                c = c * (m_corrente / 5.0) / 100;
            c = c / 8;
        }
        if (v <= 50)
            c = 0;
        if (testa && !m_fatos.modoIU && plaus > 0
            && c > (m.portatil ? 3000.0 : 1.5 * m_corrente))
            implausivel = true;
        if (!m_fatos.modoIU)
            c = std::min(c, m_corrente * 2.0);
        int pw = v <= 50 ? 1024 : W(rec, base + 4);
        if (pw > 1023 && pw < 64513)
            p = 1;
        else
            p = (pw > 32768 ? pw - 65536 : pw) / 1024.0;
    };
    double vr, cr, pr, vs, cs, ps, vt, ct, pt;
    fase(palR, true, vr, cr, pr);
    fase(palS, false, vs, cs, ps);
    fase(palT, false, vt, ct, pt);

    if (implausivel) {
        // Storing the previous record's values under this instant would invent a
        // measurement; the record is left out and counted for the final status.
        ++m_implausiveis;
        return false;
    }

    if (m_fatos.temModos && letra == QLatin1Char('D')) {
        if (m_tensao == 254)
            m_tensao = 440;
        else if (m_tensao == 220)
            m_tensao = 380;
        else if (m_tensao == 127)
            m_tensao = 220;
    }

    out.tp = T2(m_relTP);
    out.freq = T2(freq);
    out.v[0] = T2(vr);
    out.c[0] = T2(cr);
    out.fp[0] = T2(pr);
    out.v[1] = T2(vs);
    out.c[1] = T2(cs);
    out.fp[1] = T2(ps);
    out.v[2] = T2(vt);
    out.c[2] = T2(ct);
    out.fp[2] = T2(pt);
    if (m.km7600c) {
        // Counters are unsigned on the device: a 32-bit value above 2^31 stays positive.
        out.contadores = true;
        out.demAtiva = qint64(W(rec, 14));
        out.demReativa = qint64(W(rec, 16));
        out.consAtivo = qint64(D32(rec, 18));
        out.consReativo = qint64(D32(rec, 22));
        out.cargas1 = B(rec, 30);
        out.cargas2 = B(rec, 31);
    }
    out.tn = m_tensao;
    out.ligacao = char(letra.unicode());
    out.modo = modo;
    return true;
}

// --- harmonic records ------------------------------------------------------------------

QStringList ColunasCH(QChar letra)
{
    QString tipo = QStringLiteral("CHV");
    QChar fase = QLatin1Char('R');
    switch (letra.unicode()) {
    case 'S': fase = QLatin1Char('S'); break;
    case 'T': fase = QLatin1Char('T'); break;
    case 'r': tipo = QStringLiteral("CHC"); break;
    case 's': tipo = QStringLiteral("CHC"); fase = QLatin1Char('S'); break;
    case 't': tipo = QStringLiteral("CHC"); fase = QLatin1Char('T'); break;
    default: break;
    }
    QStringList nomes{tipo + QStringLiteral("_T") + fase};
    for (int k = 1; k <= 49; k += 2)
        nomes << tipo + QLatin1Char('_') + QString::number(k) + fase;
    return nomes;
}

std::optional<GrupoCH> DecodificaHarmonica(const QByteArray& rec, int nAmostras,
                                           const QDateTime& agora, bool* aceito)
{
    if (aceito)
        *aceito = false;
    const auto instante = InstanteRegistro(rec, 1);
    if (!instante || nAmostras < 1 || rec.size() < 8 + 2 * nAmostras)
        return std::nullopt;
    GrupoCH g;
    g.instante = *instante;
    g.letra = QLatin1Char(char(B(rec, 7)));
    if (!InstanteAceito(*instante, agora))
        return g;
    if (aceito)
        *aceito = true;
    std::vector<double> amostras(static_cast<size_t>(nAmostras), 0.0);
    for (int i = 0; i < nAmostras; ++i)
        amostras[size_t(i)] = W(rec, 8 + 2 * i);
    std::vector<float> h;
    const float thd = GeraCH(amostras, h);
    const QStringList nomes = ColunasCH(g.letra);
    g.colunas.append({nomes.at(0), T2(thd)});
    for (int k = 1, i = 1; k <= 49; k += 2, ++i)
        g.colunas.append({nomes.at(i), T2(size_t(k - 1) < h.size() ? h[size_t(k - 1)] : 0.0f)});
    return g;
}

QList<Linha> JuntaHarmonicas(int codEquip, const QString& cliente, const QList<GrupoCH>& grupos)
{
    QList<Linha> linhas;
    for (const GrupoCH& g : grupos) {
        if (g.colunas.isEmpty())
            continue;
        Linha* l = nullptr;
        for (Linha& x : linhas)
            if (x.valor(QStringLiteral("DATA")).toDateTime() == g.instante)
                l = &x;
        if (!l) {
            linhas.append(Linha{QStringLiteral("CH"),
                                {{QStringLiteral("COD_EQUIP"), codEquip},
                                 {QStringLiteral("CLIENTE"), cliente},
                                 {QStringLiteral("DATA"), g.instante}}});
            l = &linhas.last();
        }
        for (const auto& c : g.colunas) {
            bool trocou = false;
            for (auto& x : l->colunas)
                if (x.first == c.first) {
                    x.second = c.second;
                    trocou = true;
                }
            if (!trocou)
                l->colunas.append(c);
        }
    }
    return linhas;
}

// --- consumption and digital inputs ----------------------------------------------------

std::optional<LinhasConsumo> DecodificaConsumo(const QByteArray& rec, int codEquip,
                                               const QString& cliente, const QDateTime& agora,
                                               EstadoConsumo* estado)
{
    const auto instante = rec.size() >= 32 ? InstanteRegistro(rec, 0) : std::nullopt;
    if (!instante) {
        if (estado)
            *estado = EstadoConsumo::SemInstante;
        return std::nullopt;
    }
    if (!InstanteAceito(*instante, agora)) {
        if (estado)
            *estado = EstadoConsumo::DataInvalida;
        return std::nullopt;
    }
    if (estado)
        *estado = EstadoConsumo::Ok;
    LinhasConsumo l;
    l.consumo = {QStringLiteral("MED_CONSUMO"),
                 {{QStringLiteral("COD_EQUIP"), codEquip},
                  {QStringLiteral("PORTA"), 0},
                  {QStringLiteral("CLIENTE"), cliente},
                  {QStringLiteral("DATA"), *instante},
                  {QStringLiteral("CODIGO"), QStringLiteral("01")},
                  {QStringLiteral("CONS_ATIVO"), qint64(D32(rec, 6))},
                  {QStringLiteral("CONS_REATIVO"), qint64(D32(rec, 10))},
                  {QStringLiteral("CONS_ATIVO_FORNECIDO"), qint64(D32(rec, 14))},
                  {QStringLiteral("CONS_REATIVO_FORNECIDO"), qint64(D32(rec, 18))}}};
    l.entradas = {QStringLiteral("MOV_ED"),
                  {{QStringLiteral("COD_EQUIP"), codEquip},
                   {QStringLiteral("CLIENTE"), cliente},
                   {QStringLiteral("DATA"), *instante},
                   {QStringLiteral("VOLUME_1"), qint64(D32(rec, 22))},
                   {QStringLiteral("VAZAO_1"), QVariant()},
                   {QStringLiteral("VOLUME_2"), qint64(D32(rec, 26))},
                   {QStringLiteral("VAZAO_2"), QVariant()}}};
    return l;
}

}  // namespace Coleta
