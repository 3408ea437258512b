/*
 * Fills a freshly made database with synthetic meter data, through ordinary Qt queries for the
 * registers and four prepared native statements for the bulk rows. Preenche writes clients and
 * meters first, then walks the calendar in weeks, handing each meter's week to the writer class
 * inside one transaction, and closes with the stored periods and the index statistics. Electrical,
 * harmonic and consumption values come from a hash of the meter code and a slot number counted
 * from kEpoca, so nothing random or remembered enters them. A database error on the way ends the
 * program through FalhaBench.
 */
#include "GeraEscala.h"

#include "BancoBench.h"
#include "Nativo.h"

#include <QSqlQuery>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace escala {

namespace {

constexpr int kClientes = 20;
constexpr qint64 kSlotSeg = 900;  // a measurement every 15 minutes
constexpr qint64 kDezMilPorSeg = 10000;
// Values depend on the meter and the absolute instant only, so a meter's month is the
// same rows in every database that holds it.
const QDate kEpoca(2000, 1, 2);  // a Sunday: weeks run Sunday to Saturday

// Hashes two numbers into 32 well-spread bits. The arithmetic is unsigned, so overflow wraps by
// definition and the result is repeatable. The two arguments have different multipliers, so
// swapping them gives another value. Changing a constant changes the generated rows, which an
// already cached database would not show.
quint32 Mistura(quint32 a, quint32 b)
{
    quint32 x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

// An instant in the writer's unit (1/10000 s from 1970, the wall clock taken as UTC).
qint64 Instante(const QDate& dia, qint64 segundos)
{
    // Whole days are counted first, then seconds: 2 January 1970 at 00:15 gives (86400 + 900) *
    // 10000 = 873000000. Negative seconds reach back into the day before, which the COLETAS row
    // uses for its end.
    return ((dia.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + segundos) * kDezMilPorSeg;
}

[[noreturn]] void Falha(const char* oque, const nativo::Comando& c)
{
    FalhaBench(oque, c.erro());
}

void Executa(nativo::Escrita& w, const char* oque)
{
    if (!w.executa())
        Falha(oque, w);
}

// Prepares its statement anew on each call, which suits the few register rows; the bulk rows go
// through Escritor. The values are bound by position, so their order must be that of the question
// marks.
void Sql(QSqlDatabase db, const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        FalhaBench(qPrintable(sql), q.lastError());
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        FalhaBench(qPrintable(sql), q.lastError());
}

class Escritor
{
public:
    // The load curve peaks at slot 54 (13:30) with 2500 + 4500 = 7000. The sine is zero at slots
    // 24 (06:00) and 84 (21:00) and negative outside them, where max holds the load at 2500.
    Escritor(QSqlDatabase db, const Site& s) : db_(db), s_(s), medidas_(db), ch_(db), consumo_(db), coletas_(db)
    {
        // the load over a day: low at night, high in the working hours
        for (int k = 0; k < 96; ++k)
            carga_[size_t(k)] = 2500 + int(4500 * std::max(0.0, std::sin((k - 24) * M_PI / 60.0)));
        // The position of a column in this list is the index eletricas binds, counted from 0:
        // CODIGO is 3, the three phases take 9 to 17, demand and energy 18 to 21. Moving a column
        // means renumbering there.
        Prepara(medidas_, QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, GERAC_R, GERAC_S, "
                                         "GERAC_T, TP, FREQ, VR, CR, FPR, VS, CS, FPS, VT, CT, FPT, DEM_ATIVA, "
                                         "DEM_REATIVA, CONS_ATIVO, CONS_REATIVO, TN, LIGACAO, MODO) VALUES "
                                         "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        // Each group has 3 totals and 25 odd orders of 3 phases, 78 columns, so both make 156.
        // harmonico works out group and order from the position alone and depends on this exact
        // sequence.
        QStringList colunas, marcas;
        for (const char* g : {"CHV_", "CHC_"}) {
            for (const char* f : {"TR", "TS", "TT"})
                colunas << QLatin1String(g) + QLatin1String(f);
            for (int ordem = 1; ordem <= 49; ordem += 2)
                for (const char* f : {"R", "S", "T"})
                    colunas << QLatin1String(g) + QString::number(ordem) + QLatin1String(f);
        }
        // Three more marks than names, for COD_EQUIP, CLIENTE and DATA, which the statement text
        // spells out itself.
        for (int i = 0; i < colunas.size() + 3; ++i)
            marcas << QStringLiteral("?");
        colunasCh_ = int(colunas.size());
        Prepara(ch_, QStringLiteral("INSERT INTO CH (COD_EQUIP, CLIENTE, DATA, %1) VALUES (%2)")
                         .arg(colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
        // PORTA and CODIGO are literals and take no index, so the parameter after DATA is 3,
        // CONS_ATIVO.
        Prepara(consumo_, QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP, CLIENTE, DATA, PORTA, CODIGO, CONS_ATIVO, "
                                         "CONS_REATIVO, CONS_ATIVO_FORNECIDO, CONS_REATIVO_FORNECIDO, DEM_ATIVA, "
                                         "DEM_REATIVA) VALUES (?,?,?,1,'01',?,?,?,?,?,?)"));
        Prepara(coletas_, QStringLiteral("INSERT INTO COLETAS (COD_EQUIP, CLIENTE, LOCAL, DATA, DATA2, LIGACAO) "
                                         "VALUES (?,?,?,?,?,'Y')"));
    }

    // The rows of one meter from `de` to before `ate` (within one week).
    void semana(int codigo, const QDate& de, const QDate& ate)
    {
        // The client is looked up once, from the first day, and serves the whole range; a range
        // crossing a Sunday would put the next week's rows under the wrong client.
        const Medidor tipo = TipoMedidor(codigo, s_.medidores);
        const QByteArray cliente = tipo == Medidor::Portatil ? ClienteDaSemana(codigo, de).toLatin1() : QByteArray();
        if (tipo == Medidor::Portatil) {
            const QByteArray local = QStringLiteral("Cliente %1").arg(QString::fromLatin1(cliente)).toLatin1();
            coletas_.ligaInteiro(0, codigo);
            coletas_.ligaUtf8(1, cliente.constData(), cliente.size());
            coletas_.ligaUtf8(2, local.constData(), local.size());
            coletas_.ligaDezMilesimos(3, Instante(de, 0));
            // The batch ends at the last periodic measurement, 23:45 of the day before `ate`.
            coletas_.ligaDezMilesimos(4, Instante(ate, -kSlotSeg));
            Executa(coletas_, "COLETAS");
            ++linhas_.coletas;
        }
        for (QDate dia = de; dia < ate; dia = dia.addDays(1)) {
            // Day number times 96 plus k is the absolute slot: 3 January 2000 at 01:00 is 1 * 96 +
            // 4 = 100. The hash and the running energy both take it.
            const qint64 diaAbs = kEpoca.daysTo(dia);
            for (int k = 0; k < 96; ++k) {
                medida(codigo, cliente, dia, diaAbs * 96 + k, k);
                if (tipo == Medidor::FixoComConsumo)
                    consumo(codigo, dia, diaAbs * 96 + k);
                if (k % 8 == 0)
                    harmonico(codigo, cliente, dia, diaAbs * 96 + k, k);
                if (k == 30)
                    ocorrencia(codigo, cliente, dia, diaAbs * 96 + k);
            }
        }
    }

    const Linhas& linhas() const { return linhas_; }

private:
    static void Prepara(nativo::Escrita& w, const QString& sql)
    {
        w.exigeTransacaoAberta(true);
        if (!w.prepara(sql))
            Falha(qPrintable(sql), w);
    }

    // These three parameters lead the MEDIDAS, CH and MED_CONSUMO statements alike. COLETAS has
    // LOCAL in third place and is bound apart. A fixed meter passes an empty client.
    void comuns(nativo::Escrita& w, int codigo, const QByteArray& cliente, qint64 instante)
    {
        w.ligaInteiro(0, codigo);
        w.ligaUtf8(1, cliente.constData(), cliente.size());
        w.ligaDezMilesimos(2, instante);
    }

    // The electrical values of a row, from the meter and the absolute slot.
    void eletricas(int codigo, qint64 slot, int slotDia, bool periodica)
    {
        nativo::Escrita& w = medidas_;
        // One hash feeds all the variations of the row, each taking a different remainder or shift
        // of it.
        const quint32 h = Mistura(quint32(codigo), quint32(slot));
        w.ligaInteiro(4, 0);
        w.ligaInteiro(5, 0);
        w.ligaInteiro(6, 0);
        w.ligaEscalado(7, 100, 2);
        w.ligaEscalado(8, 5990 + qint64(h % 21), 2);
        // Scales the day's curve by 80 to 119 percent according to the code: meter 1 at the peak
        // has 7000 * 81 / 100 = 5670, stored with two decimals as 56.70.
        const int corrente = carga_[size_t(slotDia)] * (80 + codigo % 40) / 100;
        for (int f = 0; f < 3; ++f) {
            const quint32 hf = h >> (f * 7);
            w.ligaEscalado(9 + 3 * f, 21700 + qint64(hf % 600), 2);
            w.ligaEscalado(10 + 3 * f, corrente + qint64(hf % 300), 2);
            w.ligaEscalado(11 + 3 * f, 850 + qint64(hf % 140), 3);
        }
        if (periodica) {
            // The current is in hundredths, so times 6.6 gives watts at 660 V, three phases of
            // 220: 5670 becomes 37422, stored with three decimals as 37.422.
            const qint64 demanda = qint64(corrente) * 66 / 10 + qint64(h % 500);  // W
            w.ligaEscalado(18, demanda, 3);
            w.ligaEscalado(19, demanda * 4 / 10, 3);
            // cumulative energy grows with every slot, whatever the meter's history
            w.ligaEscalado(20, slot * 40000 + qint64(h % 1000), 3);
            // The step of a slot, 16000 here and 40000 for the active energy, exceeds the
            // variation of at most 999, so a later slot always reads higher.
            w.ligaEscalado(21, slot * 16000 + qint64(h % 1000), 3);
        } else {
            for (int i = 18; i <= 21; ++i)
                w.ligaNulo(i);
        }
        w.ligaInteiro(22, 220);
        w.ligaUtf8(23, "Y", 1);
        w.ligaInteiro(24, 1);
    }

    void medida(int codigo, const QByteArray& cliente, const QDate& dia, qint64 slot, int slotDia)
    {
        comuns(medidas_, codigo, cliente, Instante(dia, slotDia * kSlotSeg));
        medidas_.ligaUtf8(3, "01", 2);
        eletricas(codigo, slot, slotDia, true);
        Executa(medidas_, "MEDIDAS");
        ++linhas_.medidas;
    }

    // An event of the day, between two periodic rows.
    void ocorrencia(int codigo, const QByteArray& cliente, const QDate& dia, qint64 slot)
    {
        // Falls at 07:37:30, halfway between the rows of 07:30 and 07:45, so its instant repeats
        // neither. It takes the slot of 07:30 and hence the same voltages and currents as that
        // row.
        comuns(medidas_, codigo, cliente, Instante(dia, 30 * kSlotSeg + 450));
        medidas_.ligaUtf8(3, "30", 2);
        eletricas(codigo, slot, 30, false);
        Executa(medidas_, "MEDIDAS");
        ++linhas_.medidas;
    }

    void harmonico(int codigo, const QByteArray& cliente, const QDate& dia, qint64 slot, int slotDia)
    {
        comuns(ch_, codigo, cliente, Instante(dia, slotDia * kSlotSeg + 600));
        // The added constant gives this table a hash of its own, apart from the one MEDIDAS uses
        // for the same meter and slot.
        const quint32 h = Mistura(quint32(codigo) + 7919u, quint32(slot));
        const int porGrupo = colunasCh_ / 2;
        for (int i = 0; i < colunasCh_; ++i) {
            const bool corrente = i >= porGrupo;
            const int j = i % porGrupo;           // TR TS TT, 1R 1S 1T, 3R ...
            // Undoes the column order built in the constructor: j = 6 to 8 gives 2 * 2 - 1 = 3,
            // and the last, j = 77, gives 2 * 25 - 1 = 49. Zero marks the totals.
            const int ordem = j < 3 ? 0 : j < 6 ? 1 : 2 * (j / 3) - 1;
            // The shift stays at 22 or less, which leaves at least ten bits for the remainder.
            const qint64 variacao = qint64((h >> (i % 23)) % 50);
            qint64 v;
            if (ordem == 0)
                v = (corrente ? 1200 : 300) + variacao * 4;
            else if (ordem == 1)
                v = 10000;
            else
                v = (corrente ? 3000 : 400) / ordem + variacao;
            // The fundamental is fixed at 100.00 and the other orders shrink as they rise: the
            // third current harmonic is 3000 / 3 = 1000 plus at most 49, so 10.00 to 10.49.
            ch_.ligaEscalado(3 + i, v, 2);
        }
        Executa(ch_, "CH");
        ++linhas_.ch;
    }

    void consumo(int codigo, const QDate& dia, qint64 slot)
    {
        const quint32 h = Mistura(quint32(codigo) + 104729u, quint32(slot));
        // The remainder recovers the slot of the day from the absolute one, which holds for days
        // from kEpoca on.
        comuns(consumo_, codigo, QByteArray(), Instante(dia, (slot % 96) * kSlotSeg));
        consumo_.ligaEscalado(3, slot * 40000 + qint64(h % 1000), 3);
        consumo_.ligaEscalado(4, slot * 16000 + qint64(h % 1000), 3);
        consumo_.ligaEscalado(5, slot * 300 + qint64(h % 100), 3);
        consumo_.ligaEscalado(6, slot * 100 + qint64(h % 100), 3);
        consumo_.ligaEscalado(7, 150000 + qint64(h % 20000), 3);
        consumo_.ligaEscalado(8, 60000 + qint64(h % 8000), 3);
        Executa(consumo_, "MED_CONSUMO");
        ++linhas_.consumo;
    }

    QSqlDatabase db_;
    Site s_;
    nativo::Escrita medidas_, ch_, consumo_, coletas_;
    int colunasCh_ = 0;
    std::array<int, 96> carga_{};
    Linhas linhas_;
};

// Must run with ClienteDaSemana and TipoMedidor in agreement: it registers the clients and models
// those functions later give to the rows. ENDER runs from 1 to 247 and starts over, so meter 248
// has 1 again.
void Cadastros(QSqlDatabase db, const Site& s)
{
    for (int i = 1; i <= kClientes; ++i)
        Sql(db, QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME, CIDADE) VALUES (?, ?, 'Cidade')"),
            {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Cliente %1").arg(i)});
    Sql(db, QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME, CIDADE) VALUES (?, 'Cliente sem registros', 'Cidade')"),
        {ClienteSemUso()});
    for (int c = 1; c <= s.medidores; ++c)
        Sql(db, QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, TAXA, COD_INSTALA, "
                               "COLETA_AUTO, VERSAO, LIGACAO) VALUES (?, ?, ?, ?, 'S', ?, 4, 0, 0, '2.30', 'Y')"),
            {c, ModeloMedidor(c, s.medidores), SerieMedidor(c, s.medidores), QStringLiteral("Medidor %1").arg(c),
             (c - 1) % 247 + 1});
}

}  // namespace

// The portable test comes first, so with 100 meters the codes 91 to 100 are portable, 93, 96 and
// 99 included. With 2 meters, 2 / 10 is 0 and max still makes meter 2 portable.
Medidor TipoMedidor(int codigo, int medidores)
{
    const int portateis = std::max(1, medidores / 10);
    if (codigo > medidores - portateis)
        return Medidor::Portatil;
    return codigo % 3 == 0 ? Medidor::FixoComConsumo : Medidor::Fixo;
}

QString ModeloMedidor(int codigo, int medidores)
{
    return TipoMedidor(codigo, medidores) == Medidor::Portatil ? QStringLiteral("KM8700R") : QStringLiteral("KM8530R");
}

QString SerieMedidor(int codigo, int medidores)
{
    // six characters, as the meter tells its serial
    if (TipoMedidor(codigo, medidores) == Medidor::FixoComConsumo)
        return QStringLiteral("%1D").arg(codigo, 5, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(codigo, 6, 10, QLatin1Char('0'));
}

// kEpoca is a Sunday, so the division by 7 gives all days of a week the same number. Meter 91 in
// week 0 has 91 % 20 + 1 = 12, "012", and "013" a week later.
QString ClienteDaSemana(int codigo, const QDate& dia)
{
    const qint64 semana = kEpoca.daysTo(dia) / 7;
    return QStringLiteral("%1").arg(int((semana + codigo) % kClientes) + 1, 3, 10, QLatin1Char('0'));
}

QString ClienteSemUso() { return QStringLiteral("099"); }

Linhas Preenche(QSqlDatabase db, const Site& s)
{
    Cadastros(db, s);
    Escritor w(db, s);
    // week after week, each meter's week in one piece, one transaction a week
    const qint64 desdeEpoca = kEpoca.daysTo(s.inicio);
    // Goes back to the Sunday on or before the start. The double remainder keeps the step between
    // 0 and 6 even before kEpoca: 1 January 2000 is day -1, which gives 6 days back.
    QDate semana = s.inicio.addDays(-((desdeEpoca % 7 + 7) % 7));
    for (; semana < s.fim; semana = semana.addDays(7)) {
        // Cuts the first and last weeks to the site's own days, so a range never leaves the site
        // nor crosses a Sunday.
        const QDate de = std::max(semana, s.inicio), ate = std::min(semana.addDays(7), s.fim);
        if (!db.transaction())
            FalhaBench("transaction", db.lastError());
        for (int c = 1; c <= s.medidores; ++c)
            w.semana(c, de, ate);
        if (!db.commit())
            FalhaBench("commit", db.lastError());
    }
    // the stored period of each meter, as a recalculation leaves it
    for (int c = 1; c <= s.medidores; ++c)
        Sql(db, QStringLiteral("INSERT INTO REG_POS (COD_EQUIP, COLETA_RESULT, RECALC, GRAND_L, OCORRE_L, CH_L, BGRAND_L, "
                               "DATA_MIN, DATA_MAX) VALUES (?, '', 0, -1, -1, -1, -1, ?, ?)"),
            {c, QDateTime(s.inicio, QTime(0, 0)), QDateTime(s.fim, QTime(0, 0)).addSecs(-kSlotSeg)});
    // The names are collected and the query closed before any statistics statement runs on the
    // same connection.
    QStringList indices;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
            FalhaBench("indexes", q.lastError());
        while (q.next())
            indices << q.value(0).toString();
    }
    for (const QString& i : indices)
        Sql(db, QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(i));
    return w.linhas();
}

}  // namespace escala
