// The walk through a meter's circular memory areas, on a memory kept in a table: where a
// run starts, the sizes of its requests, the wrap, banks, erased runs and the position it
// stores for the next run.
#include "Percurso.h"
#include "Registros.h"
#include "MemoriaSimulada.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

const QDateTime kBase(QDate(2024, 1, 1), QTime(0, 0));

QByteArray Registro(const QDateTime& t)
{
    QByteArray r(32, '\0');
    r[0] = 1;
    r.replace(1, 6, RegistroSimulado::Instante(t));
    return r;
}

// A ring (or banked rings) of measurement records; each record's instant is its write
// order, so a run's stored records can be checked against the device.
class MemoriaTabela : public AcessoPercurso {
public:
    MemoriaTabela(int ei, int qr, int bancos = 1)
        : ei_(ei), qr_(qr), bancos_(bancos),
          dados_(bancos, QVector<QByteArray>(qr + 1, QByteArray(32, char(0xFF))))
    {
    }

    // Writes n records after the last one, wrapping and changing bank as the device does.
    void grava(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (ultimo_ < 0) {
                ultimo_ = ei_;
            } else if (++ultimo_ > ei_ + qr_) {
                ultimo_ = ei_;
                bancoUltimo_ = (bancoUltimo_ + 1) % bancos_;
            }
            dados_[bancoUltimo_][ultimo_ - ei_] = Registro(kBase.addSecs(900 * seq_++));
        }
    }
    // Erases the records from address de to ate of a bank, as a cleared part of the memory.
    void apaga(int banco, int de, int ate)
    {
        for (int a = de; a <= ate; ++a)
            dados_[banco][a - ei_] = QByteArray(32, char(0xFF));
    }
    int escrita() const { return std::max(ultimo_, ei_); }
    int bancoEscrita() const { return bancoUltimo_; }

    RespostaLeitura le(int endereco, int registros) override
    {
        ++pedidos;
        RespostaLeitura r;
        if (endereco == enderecoFalho && falhas > 0) {
            --falhas;
            return r;
        }
        r.ok = true;
        for (int i = 0; i < registros / 16; ++i) {
            int a = endereco + i;
            if (a > ei_ + qr_)
                a = ei_ + (a - ei_) % (qr_ + 1);
            r.dados += dados_[banco_][a - ei_];
        }
        leituras.append({endereco, registros / 16});
        return r;
    }
    bool selecionaBanco(int banco) override
    {
        banco_ = banco;
        selecoes.append(banco);
        return true;
    }
    bool parar() override { return pararApos >= 0 && pedidos >= pararApos; }
    bool grava(const QList<QByteArray>& registros, const PosicaoSalva& p) override
    {
        for (const QByteArray& r : registros)
            gravados.insert(*InstanteRegistro(r, 1));
        gravou_ = gravou_ || !registros.isEmpty();
        posicoes.append(p);
        // As the run keeps REG_POS: the write-pointer columns only at a normal end.
        if (p.endereco >= 0) {
            armazenada_.lido = p.endereco;
            armazenada_.bancoLido = p.banco;
            armazenada_.dtLido = p.instante;
        }
        if (p.comPonteiro) {
            armazenada_.escrita = p.escrita;
            armazenada_.bancoEscrita = p.bancoEscrita;
            armazenada_.dtEscrita = p.dtEscrita;
        } else if (p.passoPorTerminar) {
            armazenada_.escrita = -1;
        }
        return true;
    }
    bool gravou() const override { return gravou_ || gravouAntes; }
    void tentativaFalhou() override { ++tentativasFalhas; }

    // The stored position as the run leaves it in REG_POS.
    PosicaoArea posicaoArmazenada() const { return armazenada_; }
    // The instant of the n-th record written.
    static QDateTime Instante(int n) { return kBase.addSecs(900 * qint64(n)); }
    // Every record with an instant now on the device.
    QSet<QDateTime> todos() const
    {
        QSet<QDateTime> s;
        for (const auto& b : dados_)
            for (const QByteArray& r : b)
                if (auto t = InstanteRegistro(r, 1))
                    s.insert(*t);
        return s;
    }

    int pedidos = 0;
    // The reads answered, in order (address, records of 16 registers).
    QList<QPair<int, int>> leituras;
    int pararApos = -1;
    bool gravouAntes = false;  // an earlier area of the run stored rows
    // Reads at this address fail this many times.
    int enderecoFalho = -1;
    int falhas = 0;
    int tentativasFalhas = 0;
    QList<int> selecoes;
    QSet<QDateTime> gravados;
    QList<PosicaoSalva> posicoes;

private:
    int ei_, qr_, bancos_;
    QVector<QVector<QByteArray>> dados_;
    int ultimo_ = -1, bancoUltimo_ = 0, banco_ = 0, seq_ = 0;
    bool gravou_ = false;
    PosicaoArea armazenada_;
};

// The reads a walk starts with before its blocks: the stored record and the write address
// in the measurement area and in an area with a stored position; the write address alone
// in a harmonic area never read; none in the banked harmonic memory or in an occurrence
// area never read.
int VerificacoesDePosicao(const GeometriaArea& g, const PosicaoArea& p, const OpcoesPercurso& o)
{
    const bool harmonicos = o.area == AreaColeta::Harmonicos;
    if (harmonicos && g.bancos > 1)
        return 0;
    if (o.area == AreaColeta::Medidas || p.lido >= g.ei)
        return 2;
    return harmonicos && !o.lerTudo ? 1 : 0;
}

// A walk; pedidos: its block requests the memory answered (address, records).
PercursoMemoria::Fim Corre(MemoriaTabela& m, const GeometriaArea& g, const PosicaoArea& p,
                           OpcoesPercurso o = {}, QList<QPair<int, int>>* pedidos = nullptr)
{
    m.pedidos = 0;
    m.leituras.clear();
    PercursoMemoria w(g, p, m.escrita(), m.bancoEscrita(), o, m);
    const auto fim = w.executa();
    if (pedidos)
        *pedidos = m.leituras.mid(VerificacoesDePosicao(g, p, o));
    return fim;
}

using Pedidos = QList<QPair<int, int>>;

}  // namespace

// The ring of 0 … 100 last read at 90 (unchanged), written up to 10 since: 7 and 4 records
// to the end, the wrap, then 7 and 7; the position stored is the write address, never the
// records of the last block read past it.
TEST(PercursoColeta, VoltaDoAnelAteOPonteiroDeEscrita)
{
    MemoriaTabela m(0, 100);
    m.grava(91);
    GeometriaArea g{0, 100};
    ASSERT_EQ(Corre(m, g, {}), PercursoMemoria::Fim::Terminou);
    PosicaoArea p = m.posicaoArmazenada();
    ASSERT_EQ(p.lido, 90);
    m.grava(21);  // 91 … 100, then 0 … 10
    ASSERT_EQ(m.escrita(), 10);

    Pedidos pedidos;
    m.gravados.clear();
    ASSERT_EQ(Corre(m, g, p, {}, &pedidos), PercursoMemoria::Fim::Terminou);
    EXPECT_EQ(pedidos, (Pedidos{{90, 7}, {97, 4}, {0, 7}, {7, 7}}));
    const PosicaoSalva s = m.posicoes.last();
    EXPECT_EQ(s.endereco, 10);
    EXPECT_TRUE(s.comPonteiro);
    EXPECT_EQ(s.escrita, 10);
    EXPECT_EQ(m.gravados.size(), 25);
}

// After a wrapped ring was read up to its write address, the next run with a few new
// records reads only those: the stored record is still the one it was.
TEST(PercursoColeta, CorridaSeguinteLeSoONovo)
{
    struct Caso {
        int antes, novos;
    };
    for (const Caso c : {Caso{150, 3}, Caso{111, 6}, Caso{160, 50}}) {
        SCOPED_TRACE(c.antes);
        MemoriaTabela m(0, 100);
        GeometriaArea g{0, 100};
        m.grava(c.antes);
        ASSERT_EQ(Corre(m, g, {}), PercursoMemoria::Fim::Terminou);
        const PosicaoArea p = m.posicaoArmazenada();
        EXPECT_EQ(p.lido, m.escrita());
        EXPECT_EQ(m.gravados, m.todos());

        // Nothing new: only the two position checks.
        ASSERT_EQ(Corre(m, g, p), PercursoMemoria::Fim::SemNovidade);
        EXPECT_EQ(m.pedidos, 2);

        m.grava(c.novos);
        m.gravados.clear();
        Pedidos pedidos;
        ASSERT_EQ(Corre(m, g, p, {}, &pedidos), PercursoMemoria::Fim::Terminou);
        int lidos = 0;
        for (const auto& q : pedidos)
            lidos += q.second;
        EXPECT_LE(lidos, c.novos + 7);
        for (int i = 0; i < c.novos; ++i)
            EXPECT_TRUE(m.gravados.contains(MemoriaTabela::Instante(c.antes + i))) << i;
        EXPECT_EQ(m.posicoes.last().endereco, m.escrita());
    }
}

// The stored record changed (overwritten) or was never read (-1): the area from its start.
TEST(PercursoColeta, InicioDaArea)
{
    struct Caso {
        const char* nome;
        int lido;
        bool muda;
    };
    for (const Caso c : {Caso{"nunca lido", -1, false}, Caso{"sobrescrito", 40, true}}) {
        SCOPED_TRACE(c.nome);
        MemoriaTabela m(0, 100);
        GeometriaArea g{0, 100};
        m.grava(151);  // wrapped: write address 49
        PosicaoArea p;
        p.lido = c.lido;
        p.bancoLido = c.lido < 0 ? -1 : 0;
        p.dtLido = c.muda ? kBase : QDateTime();
        Pedidos pedidos;
        ASSERT_EQ(Corre(m, g, p, {}, &pedidos), PercursoMemoria::Fim::Terminou);
        ASSERT_FALSE(pedidos.isEmpty());
        EXPECT_EQ(pedidos.first().first, 0);
        EXPECT_EQ(m.gravados, m.todos());
        EXPECT_EQ(m.posicoes.last().endereco, 49);
        EXPECT_EQ(m.posicoes.last().instante, MemoriaTabela::Instante(150));
    }
}

// "Ler toda a memória": every record of the ring once, also with nothing new; with banks
// every record of every bank once.
TEST(PercursoColeta, LerTodaAMemoria)
{
    OpcoesPercurso o;
    o.lerTudo = true;
    {
        MemoriaTabela m(10, 100);
        m.grava(30);
        PosicaoArea p = {};
        ASSERT_EQ(Corre(m, {10, 100}, {}), PercursoMemoria::Fim::Terminou);
        p = m.posicaoArmazenada();
        Pedidos pedidos;
        ASSERT_EQ(Corre(m, {10, 100}, p, o, &pedidos), PercursoMemoria::Fim::Terminou);
        QMap<int, int> vistos;
        for (const auto& q : pedidos)
            for (int a = q.first; a < q.first + q.second; ++a)
                ++vistos[a];
        EXPECT_EQ(vistos.size(), 101);
        EXPECT_EQ(vistos.firstKey(), 10);
        EXPECT_EQ(vistos.lastKey(), 110);
        for (int v : vistos)
            EXPECT_EQ(v, 1);
    }
    {
        MemoriaTabela m(0, 20, 3);
        m.grava(50);  // banks 0 and 1 full, bank 2 up to 7
        GeometriaArea g{0, 20, 3};
        Pedidos pedidos;
        ASSERT_EQ(Corre(m, g, {}, o, &pedidos), PercursoMemoria::Fim::Terminou);
        int lidos = 0;
        for (const auto& q : pedidos)
            lidos += q.second;
        EXPECT_EQ(lidos, 3 * 21);
        EXPECT_EQ(m.selecoes.mid(2), (QList<int>{0, 1, 2}));
        EXPECT_EQ(m.gravados, m.todos());
    }
}

// A banked memory read from the stored bank through the write bank.
TEST(PercursoColeta, Bancos)
{
    MemoriaTabela m(0, 20, 3);
    GeometriaArea g{0, 20, 3};
    m.grava(16);
    ASSERT_EQ(Corre(m, g, {}), PercursoMemoria::Fim::Terminou);
    PosicaoArea p = m.posicaoArmazenada();
    EXPECT_EQ(p.lido, 15);
    EXPECT_EQ(p.bancoLido, 0);
    m.grava(30);  // bank 0 to its end, bank 1 whole, bank 2 up to 3
    ASSERT_EQ(m.bancoEscrita(), 2);
    ASSERT_EQ(m.escrita(), 3);
    m.gravados.clear();
    ASSERT_EQ(Corre(m, g, p), PercursoMemoria::Fim::Terminou);
    EXPECT_EQ(m.gravados.size(), 31);
    EXPECT_EQ(m.posicoes.last().endereco, m.escrita());
    EXPECT_EQ(m.posicoes.last().banco, 2);
    ASSERT_EQ(Corre(m, g, m.posicaoArmazenada()), PercursoMemoria::Fim::SemNovidade);
}

// Long runs of erased records: jumped 256 at a time without banks, and a bank change
// with banks, so the walk does not read every erased record of a large memory.
TEST(PercursoColeta, RegistrosApagados)
{
    {
        MemoriaTabela m(0, 2000);
        m.grava(100);
        // A stored position at the start whose instant no longer matches: from the start
        // without stopping at the write address.
        PosicaoArea p;
        p.lido = 0;
        p.bancoLido = 0;
        p.dtLido = kBase.addDays(-1);
        Pedidos pedidos;
        ASSERT_EQ(Corre(m, {0, 2000}, p, {}, &pedidos), PercursoMemoria::Fim::Terminou);
        int lidos = 0;
        for (const auto& q : pedidos)
            lidos += q.second;
        EXPECT_EQ(m.gravados, m.todos());
        EXPECT_LT(lidos, 1300);
        EXPECT_EQ(m.posicoes.last().endereco, 99);
    }
    {
        MemoriaTabela m(0, 1000, 2);
        m.grava(1001 + 10);  // bank 0 full, bank 1 up to 9
        PosicaoArea p;
        p.lido = 0;
        p.bancoLido = 0;
        p.dtLido = kBase.addDays(-1);
        ASSERT_EQ(Corre(m, {0, 1000, 2}, p), PercursoMemoria::Fim::Terminou);
        EXPECT_EQ(m.gravados, m.todos());
        EXPECT_EQ(m.posicoes.last().endereco, 9);
        EXPECT_EQ(m.posicoes.last().banco, 1);
    }
    {
        // The erased run in a bank before the last: the next bank is read from its first
        // record on, none of its first block left out.
        MemoriaTabela m(0, 1000, 3);
        m.grava(1001 + 50);  // bank 0 full, bank 1 up to 49
        m.apaga(0, 100, 1000);
        PosicaoArea p;
        p.lido = 0;
        p.bancoLido = 0;
        p.dtLido = kBase.addDays(-1);
        ASSERT_EQ(Corre(m, {0, 1000, 3}, p), PercursoMemoria::Fim::Terminou);
        EXPECT_EQ(m.todos().size(), 150);
        EXPECT_EQ(m.gravados, m.todos());
        EXPECT_TRUE(m.gravados.contains(MemoriaTabela::Instante(1001)));  // bank 1, record 0
        EXPECT_EQ(m.posicoes.last().endereco, 49);
        EXPECT_EQ(m.posicoes.last().banco, 1);
    }
}

// A stop between blocks: what was read is stored with its position and the write-pointer
// columns stay; the next run goes on from there and misses nothing.
TEST(PercursoColeta, ParadaEContinuacao)
{
    for (int parada : {3, 5, 9}) {
        SCOPED_TRACE(parada);
        MemoriaTabela m(0, 100);
        GeometriaArea g{0, 100};
        m.grava(60);
        m.pararApos = parada;
        ASSERT_EQ(Corre(m, g, {}), PercursoMemoria::Fim::Parado);
        ASSERT_FALSE(m.posicoes.isEmpty());
        EXPECT_FALSE(m.posicoes.last().comPonteiro);
        const QSet<QDateTime> primeira = m.gravados;
        m.pararApos = -1;
        ASSERT_EQ(Corre(m, g, m.posicaoArmazenada()), PercursoMemoria::Fim::Terminou);
        EXPECT_EQ(m.gravados, m.todos());
        EXPECT_LT(primeira.size(), 60);
    }
}

// One record per request in the occurrence area, stored in groups; the first run reads the
// whole ring and stores the write address, the next one only what is new.
TEST(PercursoColeta, AreaDeOcorrencias)
{
    MemoriaTabela m(0, 30);
    GeometriaArea g{0, 30};
    m.grava(10);
    OpcoesPercurso o;
    o.area = AreaColeta::Ocorrencias;
    o.pedidosPorGravacao = 7;
    Pedidos pedidos;
    ASSERT_EQ(Corre(m, g, {}, o, &pedidos), PercursoMemoria::Fim::Terminou);
    EXPECT_EQ(m.gravados, m.todos());
    for (const auto& q : pedidos)
        EXPECT_EQ(q.second, 1);
    EXPECT_EQ(m.posicoes.last().endereco, 9);
    EXPECT_LE(m.posicoes.size(), 3);
    const PosicaoArea p = m.posicaoArmazenada();
    ASSERT_EQ(Corre(m, g, p, o), PercursoMemoria::Fim::SemNovidade);
    m.grava(25);  // wraps to 3
    m.gravados.clear();
    ASSERT_EQ(Corre(m, g, p, o, &pedidos), PercursoMemoria::Fim::Terminou);
    EXPECT_EQ(pedidos.size(), 26);
    EXPECT_EQ(m.posicoes.last().endereco, 3);
}

// A first pass over a wrapped ring (write address 28, the older records after it) stopped
// at every block boundary: the next run finishes the pass before it reads only what is
// new, so every record is stored. Measurements read 7 records a request, occurrences one.
TEST(PercursoColeta, PrimeiraPassagemParadaEmCadaBloco)
{
    struct Caso {
        const char* nome;
        AreaColeta area;
        int pedidosPorGravacao;
    };
    for (const Caso& c : {Caso{"medidas", AreaColeta::Medidas, 1}, Caso{"ocorrencias", AreaColeta::Ocorrencias, 1},
                          Caso{"ocorrencias_em_grupos", AreaColeta::Ocorrencias, 7}}) {
        SCOPED_TRACE(c.nome);
        OpcoesPercurso o;
        o.area = c.area;
        o.pedidosPorGravacao = c.pedidosPorGravacao;
        const GeometriaArea g{0, 100};
        // The requests of a whole first pass, position checks included.
        int total = 0;
        {
            MemoriaTabela m(0, 100);
            m.grava(130);
            ASSERT_EQ(Corre(m, g, {}, o), PercursoMemoria::Fim::Terminou);
            ASSERT_EQ(m.gravados, m.todos());
            total = m.pedidos;
        }
        for (int parada = 1; parada < total; ++parada) {
            SCOPED_TRACE(parada);
            MemoriaTabela m(0, 100);
            m.grava(130);
            ASSERT_EQ(m.escrita(), 28);
            m.pararApos = parada;
            const auto fim = Corre(m, g, {}, o);
            ASSERT_TRUE(fim == PercursoMemoria::Fim::Parado || fim == PercursoMemoria::Fim::Falhou);
            m.pararApos = -1;
            ASSERT_EQ(Corre(m, g, m.posicaoArmazenada(), o), PercursoMemoria::Fim::Terminou);
            EXPECT_EQ(m.gravados, m.todos());
            // The pass is finished: the next run finds nothing new.
            EXPECT_EQ(Corre(m, g, m.posicaoArmazenada(), o), PercursoMemoria::Fim::SemNovidade);
        }
    }
}

// An occurrence or harmonic area with nothing recorded, in a run that has stored rows in
// an earlier area: the write address is stored, and the next run reads no more than a
// record or two instead of the whole empty ring.
TEST(PercursoColeta, AreaVaziaGuardaOPonteiroDeEscrita)
{
    for (const AreaColeta a : {AreaColeta::Ocorrencias, AreaColeta::Harmonicos}) {
        SCOPED_TRACE(int(a));
        MemoriaTabela m(6600, 2000);
        m.gravouAntes = true;
        const GeometriaArea g{6600, 2000};
        OpcoesPercurso o;
        o.area = a;
        ASSERT_EQ(Corre(m, g, {}, o), PercursoMemoria::Fim::Terminou);
        const PosicaoArea p = m.posicaoArmazenada();
        EXPECT_EQ(p.lido, m.escrita());
        EXPECT_EQ(p.escrita, m.escrita());
        const auto fim = Corre(m, g, p, o);
        EXPECT_TRUE(fim == PercursoMemoria::Fim::Terminou || fim == PercursoMemoria::Fim::SemNovidade);
        EXPECT_LE(m.pedidos, 4);
        // What is recorded afterwards is read.
        m.grava(3);
        m.gravados.clear();
        ASSERT_EQ(Corre(m, g, m.posicaoArmazenada(), o), PercursoMemoria::Fim::Terminou);
        EXPECT_EQ(m.gravados, m.todos());
    }
}

// A harmonic ring collected for the first time. Empty, the record at the device's write
// address is erased and is the only one read; the next run starts there. With one record,
// a few, or a wrapped ring, every record is read; "Ler toda a memória" reads the whole
// ring even when it is empty.
TEST(PercursoColeta, PrimeiraColetaDeHarmonicos)
{
    struct Caso {
        const char* nome;
        int gravados;
        bool lerTudo;
        int pedidos;  // -1: not counted
    };
    for (const Caso c : {Caso{"vazia", 0, false, 1}, Caso{"um_registro", 1, false, -1}, Caso{"alguns", 5, false, -1},
                         Caso{"volta_completa", 2300, false, -1}, Caso{"vazia_ler_tudo", 0, true, 2001}}) {
        SCOPED_TRACE(c.nome);
        MemoriaTabela m(6600, 2000);
        m.grava(c.gravados);
        const GeometriaArea g{6600, 2000};
        OpcoesPercurso o;
        o.area = AreaColeta::Harmonicos;
        o.lerTudo = c.lerTudo;
        ASSERT_EQ(Corre(m, g, {}, o), PercursoMemoria::Fim::Terminou);
        EXPECT_EQ(m.gravados, m.todos());
        EXPECT_EQ(m.gravados.size(), std::min(c.gravados, 2001));
        if (c.pedidos >= 0) {
            EXPECT_EQ(m.pedidos, c.pedidos);
        }
        const PosicaoArea p = m.posicaoArmazenada();
        EXPECT_EQ(p.escrita, m.escrita());
        // What is recorded afterwards is read by the next run.
        m.grava(3);
        m.gravados.clear();
        ASSERT_EQ(Corre(m, g, p, o), PercursoMemoria::Fim::Terminou);
        EXPECT_TRUE(m.gravados.contains(MemoriaTabela::Instante(c.gravados + 2)));
    }
}

// Through the active server the measurement requests ask 1, 2 … 7 records, then 3 … 7
// over and over, each cut at the end of the ring; a failed try is followed by more tries
// (the run allows 1000 on that medium) and tells the operator it is connecting.
TEST(PercursoColeta, ServidorAtivo)
{
    MemoriaTabela m(0, 100);
    m.grava(60);
    OpcoesPercurso o;
    o.servidorAtivo = true;
    Pedidos pedidos;
    ASSERT_EQ(Corre(m, {0, 100}, {}, o, &pedidos), PercursoMemoria::Fim::Terminou);
    QList<int> tamanhos;
    for (const auto& q : pedidos)
        tamanhos.append(q.second);
    const QList<int> esperados{1, 2, 3, 4, 5, 6, 7, 3, 4, 5, 6, 7, 3, 4};
    ASSERT_GE(tamanhos.size(), esperados.size());
    EXPECT_EQ(tamanhos.mid(0, esperados.size()), esperados);
    EXPECT_EQ(m.gravados, m.todos());

    // Cut at the end of the ring.
    MemoriaTabela curta(0, 10);
    curta.grava(11);
    ASSERT_EQ(Corre(curta, {0, 10}, {}, o, &pedidos), PercursoMemoria::Fim::Terminou);
    EXPECT_EQ(pedidos, (Pedidos{{0, 1}, {1, 2}, {3, 3}, {6, 4}, {10, 1}}));

    // A relay that fails 500 times on one block.
    MemoriaTabela lenta(0, 100);
    lenta.grava(60);
    lenta.enderecoFalho = 28;
    lenta.falhas = 500;
    o.tentativas = 1000;
    ASSERT_EQ(Corre(lenta, {0, 100}, {}, o), PercursoMemoria::Fim::Terminou);
    EXPECT_EQ(lenta.gravados, lenta.todos());
    EXPECT_EQ(lenta.tentativasFalhas, 500);
}
