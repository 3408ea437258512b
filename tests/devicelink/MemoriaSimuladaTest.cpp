// The simulated recording memory: records built byte for byte from engineering values,
// function 4 by record number (wrap, prefix reads, banks, plain-area bounds), pointers
// and facts in the holding registers, erased records.
#include "DispositivoSimulado.h"
#include "LinkFixture.h"
#include "MemoriaSimulada.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Requests are built as raw bytes, handed straight to the simulated device, and the answers are
// compared with records built by the same library or with bytes written out by hand. The fixture
// owns a device and a memory attached to it; tests first define an area's geometry, then write
// records, then read them back through functions 3, 4 and 6. Geometry comes first because it fixes
// where each write lands and when the ring wraps. Most parameterized suites reuse that fixture, so
// each case starts with a fresh device and an empty memory.
QByteArray Pdu(int fn, int a, int q)
{
    QByteArray p;
    p.append(char(1));
    p.append(char(fn));
    p.append(char(a >> 8));
    p.append(char(a & 0xFF));
    p.append(char(q >> 8));
    p.append(char(q & 0xFF));
    return p;
}

class Memoria : public ::testing::Test {
protected:
    // Answer data of a read (the bytes after the count), or the whole answer when it is
    // an exception.
    QByteArray le(int fn, int a, int q)
    {
        // The answer is laid out as address, function, byte count, data. An exception sets the top
        // bit of the function byte and has no count, so it is returned whole before the count is
        // checked.
        const QByteArray r = *dev.respondePdu(Pdu(fn, a, q), false);
        if (quint8(r[1]) & 0x80)
            return r;
        EXPECT_EQ(quint8(r[2]), 2 * q);
        return r.mid(3);
    }
    // A register arrives high byte first. The read is issued twice, once for each byte, so a call
    // to this helper adds two requests to whatever the device counts.
    int hr(int reg) { return (quint8(le(3, reg, 1)[0]) << 8) | quint8(le(3, reg, 1)[1]); }
    // Returns the raw answer without checking it: an accepted bank echoes the request, a refused
    // one gives an exception, and the caller tells them apart.
    QByteArray seleciona(int banco) { return *dev.respondePdu(Pdu(6, RegMemoria::BancoLeitura, banco), false); }
    // A record told apart by its code byte.
    static QByteArray marcado(int n, int bytes = 32)
    {
        // The time advances one minute per n and the text carries n, so two records differ in more
        // than their first byte.
        QByteArray r = RegistroSimulado::Texto(QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60 * n), "r" + QByteArray::number(n));
        r[0] = char(n);
        // The last argument also allows cutting. The 32-byte text record stays as it is by
        // default, is padded with n up to 128 bytes for harmonics, or is cut to 16.
        return r.leftJustified(bytes, char(n), true);
    }

    // The memory is built on the device, so the device must be declared first: members are
    // constructed in this order and destroyed in reverse.
    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
};

// The words can be checked by hand. Voltage is × 64, so 127.5 gives 8160 = 1FE0. Current is × 8
// divided by the current scale, so 50 × 8 / 0.2 = 2000 = 07D0. The power factor is × 1024 in two's
// complement, so -0.5 gives -512 = FE00. The frequency byte is × 4, 60 giving F0, and the
// generation flag of the first phase sets the top bit of the day, turning 0F into 8F. The
// untouched third phase keeps a factor of 1, 0400.
TEST_F(Memoria, ExemploDecodificadoAMaoTemOsBytesExatos)
{
    ValoresMedida v;
    v.instante = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
    v.geracao[0] = true;
    v.frequencia = 60;
    v.tensao[0] = 127.5;
    v.corrente[0] = 50;
    v.fp[0] = 870 / 1024.0;  // reads 0.84 truncated
    v.tensao[1] = 128.25;
    v.corrente[1] = 50.1;
    v.fp[1] = -0.5;
    v.escalaCorrente = 0.2;  // 100 A probe on a scaled model: × 20 / 100
    v.ligacao = 'Y';
    EXPECT_EQ(RegistroSimulado::Medida(v).toHex(' '),
              hex("01 8F 03 18 0A 1E 00 F0 1FE0 07D0 0366 2010 07D4 FE00 0000 0000 0400 00 00 00 59 0000").toHex(' '));
}

// The scale also selects the field under test: 64 is the voltage, 8 the current and 1024 the power
// factor. A new case must use one of these three, since anything else falls through to the power
// factor's offset.
struct CasoPalavra {
    const char* nome;
    double valor;
    double escala;   // word = valor × escala
    int palavra;     // 16-bit word expected
};
void PrintTo(const CasoPalavra& c, std::ostream* os) { *os << c.nome; }

class MemoriaPalavra : public ::testing::TestWithParam<CasoPalavra> {};

// Each value comes back from the word as the collection reads it: signed, divided by
// the scale, truncated to two decimals.
TEST_P(MemoriaPalavra, ValorVoltaPelaLeituraTruncada)
{
    const CasoPalavra& c = GetParam();
    ValoresMedida v;
    v.instante = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
    // Fields not under test get neutral values, so only the word at the chosen offset carries the
    // case.
    v.tensao[0] = c.escala == 64 ? c.valor : 0;
    v.corrente[0] = c.escala == 8 ? c.valor : 0;
    v.fp[0] = c.escala == 1024 ? c.valor : 1;
    const QByteArray r = RegistroSimulado::Medida(v);
    // The first phase starts at byte 8, after the code, the date and time and the frequency, with
    // two bytes each for voltage, current and power factor.
    const int de = c.escala == 64 ? 8 : c.escala == 8 ? 10 : 12;
    const int w = (quint8(r[de]) << 8) | quint8(r[de + 1]);
    EXPECT_EQ(w, c.palavra);
    // Only the power factor is signed here: FC00 is 64512, less 65536 is -1024, which reads as -1.
    // Voltages and currents stay unsigned.
    const int s = c.escala == 1024 && w > 32768 ? w - 65536 : w;
    // The tiny term pushes the value away from zero before truncation, so a product that floating
    // point leaves just below a whole number of hundredths does not lose one.
    EXPECT_DOUBLE_EQ(std::trunc(s / c.escala * 100 + 1e-9 * (s < 0 ? -1 : 1)) / 100, c.valor);
}

// The inexact cases show why words are rounded away from zero. 0.84 × 1024 = 860.16: word 860
// would read back as 0.83, while 861 gives 0.8408 and truncates to 0.84. Likewise 127.51 × 64 =
// 8160.64 needs 8161, since 8160 reads as 127.50.
INSTANTIATE_TEST_SUITE_P(
    Escalas, MemoriaPalavra,
    ::testing::Values(CasoPalavra{"fp_meio", 0.5, 1024, 0x0200}, CasoPalavra{"fp_menos_meio", -0.5, 1024, 0xFE00},
                      CasoPalavra{"fp_um", 1, 1024, 0x0400}, CasoPalavra{"fp_menos_um", -1, 1024, 0xFC00},
                      CasoPalavra{"fp_084", 0.84, 1024, 861}, CasoPalavra{"fp_menos_084", -0.84, 1024, 0x10000 - 861},
                      CasoPalavra{"fp_menos_099", -0.99, 1024, 0x10000 - 1014},
                      CasoPalavra{"tensao_exata", 127.5, 64, 8160}, CasoPalavra{"tensao_centesimos", 127.51, 64, 8161},
                      CasoPalavra{"tensao_220", 220, 64, 14080}, CasoPalavra{"corrente_quarto", 12.25, 8, 98},
                      CasoPalavra{"corrente_zero", 0, 8, 0}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Memoria, RegistrosDeTextoHarmonicoEConsumoNasPosicoes)
{
    const QDateTime t(QDate(2030, 12, 31), QTime(23, 59, 58));
    const QByteArray tx = RegistroSimulado::Texto(t, "Casa 12#xyz");
    EXPECT_EQ(tx.size(), 32);
    // Code byte, day 31, month 12, year 30, then 23:59:58 and a zero; the text begins at byte 8,
    // where 43 is its first letter.
    EXPECT_EQ(tx.left(9).toHex(' '), hex("36 1F 0C 1E 17 3B 3A 00").toHex(' ') + " 43");
    EXPECT_EQ(tx.mid(8, 11), QByteArray("Casa 12#xyz"));
    // Eleven characters from byte 8 end at 19, and the remaining 13 bytes of the 32 are zero.
    EXPECT_EQ(tx.mid(19), QByteArray(13, '\0'));

    // Harmonic records share the eight-byte header, with the channel letter in its last byte (73
    // is 's'), followed by the samples as 16-bit words, high byte first.
    const QByteArray h = RegistroSimulado::Harmonico(t, 's', {0x0800, 0xFFFF, 1});
    EXPECT_EQ(h.toHex(' '), hex("01 1F 0C 1E 17 3B 3A 73 0800 FFFF 0001").toHex(' '));

    ValoresConsumo c;
    c.instante = t;
    // Consumption records have no code byte: six bytes of date and time, six 32-bit totals and two
    // zero bytes make 32. The largest value shows that a total is not cut at the signed limit.
    c.ativo = 0xFFFFFFFF;  // unsigned 32-bit
    c.reativo = 2;
    c.ativoFornecido = 0x01020304;
    c.volume2 = 500;
    EXPECT_EQ(RegistroSimulado::Consumo(c).toHex(' '),
              hex("1F 0C 1E 17 3B 3A FFFFFFFF 00000002 01020304 00000000 00000000 000001F4 0000").toHex(' '));
}

// Two generators with the same seed and start must agree record by record, which lets other tests
// rebuild expected contents independently. The clock advances 900 s per record whatever the seed.
TEST_F(Memoria, GeradorSemeadoRepeteSuaSequencia)
{
    const QDateTime t0(QDate(2024, 5, 1), QTime(0, 0));
    GeradorMedidas a(7, t0), b(7, t0), c(8, t0);
    bool diferente = false;
    for (int i = 0; i < 20; ++i) {
        const ValoresMedida va = a.proxima(), vb = b.proxima(), vc = c.proxima();
        EXPECT_EQ(RegistroSimulado::Medida(va), RegistroSimulado::Medida(vb));
        EXPECT_EQ(va.instante, t0.addSecs(900 * i));
        // One difference in the twenty records is enough; different seeds may still coincide on a
        // single record.
        diferente |= RegistroSimulado::Medida(va) != RegistroSimulado::Medida(vc);
        const QByteArray r = RegistroSimulado::Medida(va);
        for (int f = 0; f < 3; ++f)  // the values are exact in the words
            EXPECT_DOUBLE_EQ(((quint8(r[8 + 6 * f]) << 8) | quint8(r[9 + 6 * f])) / 64.0, va.tensao[f]);
    }
    EXPECT_TRUE(diferente);
}

// The listed records are joined and then cut to twice the register count, so a prefix read lists
// every record it touches, even one it takes only partly.
struct CasoLeitura {
    const char* nome;
    int endereco;
    int registradores;
    QList<int> enderecos;  // records whose bytes the answer carries, in order
};
void PrintTo(const CasoLeitura& c, std::ostream* os) { *os << c.nome; }

class MemoriaAnel : public Memoria, public ::testing::WithParamInterface<CasoLeitura> {};

// Ring 10 … 15 (six records) after eight records were written: 7 and 8 overwrote 10, 11.
TEST_P(MemoriaAnel, LeituraPorNumeroDeRegistro)
{
    const CasoLeitura& c = GetParam();
    // The second argument is the offset of the last record, not a count: 10 and 5 give addresses
    // 10 to 15.
    mem.defineOcorrencias(10, 5);
    for (int n = 1; n <= 8; ++n)
        mem.grava(AreaMemoria::Ocorrencias, marcado(n));
    QByteArray esperado;
    for (int a : c.enderecos)
        esperado += mem.registro(AreaMemoria::Ocorrencias, a);
    EXPECT_EQ(le(4, c.endereco, c.registradores).toHex(' '), esperado.left(2 * c.registradores).toHex(' '));
    // A request that wraps is still logged as one read.
    EXPECT_EQ(mem.leituras.size(), 1);
}

// In the last case 20 registers are 40 bytes: the 32 of record 15 and the first 8 of record 10, so
// the wrap also works when the read ends inside a record.
INSTANTIATE_TEST_SUITE_P(
    Enderecos, MemoriaAnel,
    ::testing::Values(CasoLeitura{"um_registro", 12, 16, {12}},
                      CasoLeitura{"seis_sem_volta", 10, 96, {10, 11, 12, 13, 14, 15}},
                      CasoLeitura{"volta_no_fim", 14, 64, {14, 15, 10, 11}},
                      CasoLeitura{"ultimo_endereco", 15, 16, {15}},
                      CasoLeitura{"anel_inteiro_e_mais_um", 15, 112, {15, 10, 11, 12, 13, 14, 15}},
                      CasoLeitura{"prefixo_instante", 12, 4, {12}},
                      CasoLeitura{"prefixo_apos_volta", 15, 20, {15, 10}}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Memoria, AnelGuardaOsRegistrosSobrescritos)
{
    mem.defineOcorrencias(10, 5);
    for (int n = 1; n <= 8; ++n)
        mem.grava(AreaMemoria::Ocorrencias, marcado(n));
    // Indexed from address 10: the seventh and eighth writes replaced records 1 and 2, and the
    // other four remain.
    const int codigos[] = {7, 8, 3, 4, 5, 6};
    for (int a = 10; a <= 15; ++a)
        EXPECT_EQ(quint8(le(4, a, 16)[0]), codigos[a - 10]) << a;
}

TEST_F(Memoria, HarmonicoLidoPorPrefixos)
{
    // With 120 samples a record takes 8 + 240 = 248 bytes, or 124 registers. The address still
    // counts whole records, so 201 is the next record and not the next register.
    mem.defineHarmonicos(200, 9, 120);
    const QDateTime t(QDate(2024, 3, 15), QTime(10, 30, 0));
    const QByteArray r = RegistroSimulado::Harmonico(t, 'R', RegistroSimulado::Ciclo(120, {1000, 0, 100}));
    ASSERT_EQ(r.size(), 248);
    mem.grava(AreaMemoria::Harmonicos, r);
    EXPECT_EQ(le(4, 200, 124), r);       // whole record
    EXPECT_EQ(le(4, 200, 64), r.left(128));
    EXPECT_EQ(le(4, 200, 32), r.left(64));
    EXPECT_EQ(le(4, 201, 32), RegistroSimulado::Apagado(64));
}

// The pointer register holds the offset of the newest record plus one, and 0 while nothing was
// written. With a last offset of 100 the ring has 101 places, so 103 records leave the pointer at
// 103 - 101 = 2 and the newest at address 1.
struct CasoPonteiro {
    const char* nome;
    AreaMemoria area;
    int registrador;
    int inicio, quantidade;
    int gravados;
    int valor;     // the register
    int endereco;  // the write address inicio + Maior(valor - 1, 0)
};
void PrintTo(const CasoPonteiro& c, std::ostream* os) { *os << c.nome; }

class MemoriaPonteiro : public Memoria, public ::testing::WithParamInterface<CasoPonteiro> {};

TEST_P(MemoriaPonteiro, RegistradorDeEscrita)
{
    const CasoPonteiro& c = GetParam();
    if (c.area == AreaMemoria::Medidas)
        mem.defineMedidas(c.inicio, c.quantidade);
    else if (c.area == AreaMemoria::Ocorrencias)
        mem.defineOcorrencias(c.inicio, c.quantidade);
    else
        mem.defineHarmonicos(c.inicio, c.quantidade, 60);
    for (int n = 1; n <= c.gravados; ++n)
        mem.grava(c.area, marcado(n, c.area == AreaMemoria::Harmonicos ? 128 : 32));
    EXPECT_EQ(hr(c.registrador), c.valor);
    // The maximum keeps an empty area, whose register is 0, from giving the address before its
    // start.
    EXPECT_EQ(c.inicio + std::max(hr(c.registrador) - 1, 0), c.endereco);
    // An empty area has no newest record to look up, so these checks need at least one write.
    if (c.gravados > 0) {
        EXPECT_EQ(mem.enderecoEscrita(c.area), c.endereco);
        EXPECT_EQ(quint8(le(4, c.endereco, 1)[0]), c.gravados);  // the newest record is there
    }
}

INSTANTIATE_TEST_SUITE_P(
    Areas, MemoriaPonteiro,
    ::testing::Values(CasoPonteiro{"medidas_vazia", AreaMemoria::Medidas, 13, 0, 100, 0, 0, 0},
                      CasoPonteiro{"medidas_um", AreaMemoria::Medidas, 13, 0, 100, 1, 1, 0},
                      CasoPonteiro{"medidas_cheia", AreaMemoria::Medidas, 13, 0, 100, 101, 101, 100},
                      CasoPonteiro{"medidas_volta", AreaMemoria::Medidas, 13, 0, 100, 103, 2, 1},
                      CasoPonteiro{"ocorrencias_inicio_6400", AreaMemoria::Ocorrencias, 14, 6400, 100, 5, 5, 6404},
                      CasoPonteiro{"ocorrencias_volta", AreaMemoria::Ocorrencias, 14, 6400, 3, 5, 1, 6400},
                      CasoPonteiro{"harmonicos", AreaMemoria::Harmonicos, 15, 7000, 10, 12, 1, 7000},
                      CasoPonteiro{"harmonicos_meio", AreaMemoria::Harmonicos, 15, 7000, 10, 7, 7, 7006}),
    [](const auto& i) { return std::string(i.param.nome); });

// A code of FF marks a place not yet written, for which the whole erased record is compared
// instead of the first byte alone.
struct CasoBanco {
    const char* nome;
    int banco;
    int endereco;
    int codigo;  // code byte of the record read; -1: an exception
};
void PrintTo(const CasoBanco& c, std::ostream* os) { *os << c.nome; }

class MemoriaBanco : public Memoria, public ::testing::WithParamInterface<CasoBanco> {};

// Three banks of addresses 0 … 3; ten records: bank 0 holds 1-4, bank 1 5-8, bank 2 9, 10.
TEST_P(MemoriaBanco, SelecaoDeBancoMudaOQueSeLe)
{
    const CasoBanco& c = GetParam();
    mem.defineMedidas(0, 3, 3);
    for (int n = 1; n <= 10; ++n)
        mem.grava(AreaMemoria::Medidas, marcado(n));
    EXPECT_EQ(hr(RegMemoria::Bancos), 3);
    // This register gives the last offset in a bank, so 3 means four records per bank.
    EXPECT_EQ(hr(RegMemoria::RegistrosPorBanco), 3);
    // Banks count from zero: ten records fill two banks of four and leave two in bank 2, which is
    // also the pointer within that bank.
    EXPECT_EQ(hr(RegMemoria::BancoEscrita), 2);
    EXPECT_EQ(hr(RegMemoria::PonteiroMedidas), 2);
    const QByteArray resp = seleciona(c.banco);
    if (c.codigo < 0) {
        EXPECT_EQ(resp.toHex(' '), hex("01 86 03").toHex(' '));
        EXPECT_EQ(mem.bancoSelecionado(), 0);  // the refused choice leaves the bank
        return;
    }
    EXPECT_EQ(resp, Pdu(6, RegMemoria::BancoLeitura, c.banco));
    EXPECT_EQ(mem.bancoSelecionado(), c.banco);
    const QByteArray r = le(4, c.endereco, 16);
    EXPECT_EQ(c.codigo == 0xFF ? r : r.left(1), c.codigo == 0xFF ? RegistroSimulado::Apagado() : QByteArray(1, char(c.codigo)));
}

INSTANTIATE_TEST_SUITE_P(
    Bancos, MemoriaBanco,
    ::testing::Values(CasoBanco{"banco0_inicio", 0, 0, 1}, CasoBanco{"banco0_fim", 0, 3, 4},
                      CasoBanco{"banco1", 1, 1, 6}, CasoBanco{"banco2_escrito", 2, 1, 10},
                      CasoBanco{"banco2_apagado", 2, 2, 0xFF}, CasoBanco{"banco_inexistente", 3, 0, -1}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Memoria, LeituraComVoltaFicaNoBancoSelecionado)
{
    // Two banks of four are exactly filled by the eight records, so bank 1 holds 5 to 8 at
    // addresses 0 to 3.
    mem.defineMedidas(0, 3, 2);
    for (int n = 1; n <= 8; ++n)
        mem.grava(AreaMemoria::Medidas, marcado(n));
    seleciona(1);
    const QByteArray r = le(4, 2, 48);  // 2, 3, then 0 of the same bank
    EXPECT_EQ(quint8(r[0]), 7);
    EXPECT_EQ(quint8(r[32]), 8);
    EXPECT_EQ(quint8(r[64]), 5);
    mem.grava(AreaMemoria::Medidas, marcado(9));  // the last bank is full: back to bank 0
    EXPECT_EQ(hr(RegMemoria::BancoEscrita), 0);
    EXPECT_EQ(hr(RegMemoria::PonteiroMedidas), 1);
    // The reading bank was last set to 1, so it is set back before the record just written to bank
    // 0 is read.
    seleciona(0);
    EXPECT_EQ(quint8(le(4, 0, 16)[0]), 9);
}

TEST_F(Memoria, Modo4TemTresBancosDeHarmonicos)
{
    // Each bank has two records of four samples, 8 + 8 = 16 bytes or 8 registers, hence the
    // shorter marked records and reads below. Five records fill banks 0 and 1 and half of bank 2.
    mem.defineHarmonicos(0, 1, 4, true);
    EXPECT_EQ(hr(RegMemoria::Modo), 4);
    for (int n = 1; n <= 5; ++n)
        mem.grava(AreaMemoria::Harmonicos, marcado(n, 16));
    EXPECT_EQ(hr(RegMemoria::BancoEscrita), 2);
    EXPECT_EQ(hr(RegMemoria::PonteiroHarmonicos), 1);
    const int esperado[3][2] = {{1, 2}, {3, 4}, {5, 0xFF}};
    for (int b = 0; b < 3; ++b) {
        seleciona(b);
        for (int a = 0; a < 2; ++a)
            EXPECT_EQ(quint8(le(4, a, 8)[0]), esperado[b][a]) << b << " " << a;
    }
    EXPECT_EQ(seleciona(3).toHex(' '), hex("01 86 03").toHex(' '));
}

TEST_F(Memoria, RegistroApagadoGravadoMoveOPonteiro)
{
    mem.defineMedidas(0, 99);
    EXPECT_EQ(le(4, 0, 16), RegistroSimulado::Apagado());  // never written
    mem.grava(AreaMemoria::Medidas, marcado(1));
    // An erased record counts as a write like another. The 301 writes end at 301 - 3 × 100 = 1,
    // and the marked record at address 0 has been overwritten on the way.
    for (int i = 0; i < 300; ++i)
        mem.grava(AreaMemoria::Medidas, RegistroSimulado::Apagado());
    EXPECT_EQ(mem.enderecoEscrita(AreaMemoria::Medidas), 0);  // 301 records in a ring of 100 wrapped
    EXPECT_EQ(hr(RegMemoria::PonteiroMedidas), 1);
    EXPECT_EQ(le(4, 0, 16), RegistroSimulado::Apagado());
    EXPECT_EQ(le(4, 99, 16), RegistroSimulado::Apagado());
}

// The area does not wrap as the rings do. A read starting at 9153 for four records gets the two
// that exist, 9153 and 9154, then two erased ones. What decides whether the area answers is the
// first address.
struct CasoConsumo {
    const char* nome;
    int endereco;
    int registros;
    int escritos;   // leading records of the answer taken from the area; the rest erased
    bool daArea;    // answered from the area (else from the device's own registers)
};
void PrintTo(const CasoConsumo& c, std::ostream* os) { *os << c.nome; }

class MemoriaConsumo : public Memoria, public ::testing::WithParamInterface<CasoConsumo> {};

TEST_P(MemoriaConsumo, LimitesDaArea)
{
    const CasoConsumo& c = GetParam();
    mem.defineConsumo();
    ValoresConsumo v;
    for (int a = kConsumoInicio; a < kConsumoInicio + kConsumoRegistros; ++a) {
        v.instante = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(900 * (a - kConsumoInicio));
        // The address stored in each record makes neighbours differ, so a read shifted by one
        // record would fail.
        v.volume1 = quint32(a);
        mem.poe(AreaMemoria::Consumo, a, RegistroSimulado::Consumo(v));
    }
    const QByteArray r = le(4, c.endereco, 16 * c.registros);
    EXPECT_EQ(mem.leituras.size(), c.daArea ? 1 : 0);
    if (!c.daArea) {
        // The device's own input registers were not set and read as zero, which tells them from
        // the area's erased records.
        EXPECT_EQ(r, QByteArray(32 * c.registros, '\0'));
        return;
    }
    for (int i = 0; i < c.registros; ++i) {
        const QByteArray reg = r.mid(32 * i, 32);
        if (i < c.escritos)
            EXPECT_EQ(reg, mem.registro(AreaMemoria::Consumo, c.endereco + i)) << i;
        else
            EXPECT_EQ(reg, RegistroSimulado::Apagado()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Enderecos, MemoriaConsumo,
    ::testing::Values(CasoConsumo{"primeiro", 8737, 4, 4, true}, CasoConsumo{"um", 9000, 1, 1, true},
                      CasoConsumo{"ultimo", 9154, 1, 1, true}, CasoConsumo{"passa_do_fim", 9153, 4, 2, true},
                      CasoConsumo{"antes", 8736, 1, 0, false}, CasoConsumo{"depois", 9155, 4, 0, false}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Memoria, ConsumoAusenteNaoResponde)
{
    // Another area is defined but not consumption, so the read falls to the device's registers and
    // the memory logs nothing.
    mem.defineMedidas(0, 99);
    EXPECT_EQ(le(4, 8737, 16), QByteArray(32, '\0'));
    EXPECT_TRUE(mem.leituras.isEmpty());
}

TEST_F(Memoria, FatosNosRegistradores)
{
    mem.defineFatos(220, 100, 1, 2, 1);
    const struct { int reg, valor; } casos[] = {{1, 220}, {2, 100}, {17, 1}, {2143, 2}, {2144, 1}};
    for (const auto& c : casos)
        EXPECT_EQ(hr(c.reg), c.valor) << c.reg;
    // Neighbouring facts can also be read as one block, each in its own register.
    EXPECT_EQ(le(3, 2143, 2).toHex(' '), hex("00 02 00 01").toHex(' '));
}

} // namespace
