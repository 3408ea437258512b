// The field rules of the registry windows, row by row: the text each refusal shows and
// the field it focuses.
#include "RegrasCadastro.h"

#include "shell/Globais.h"
#include "shell/Textos.h"

#include <gtest/gtest.h>

using namespace Cadastro;

namespace {

struct CasoEquip {
    const char* nome;
    CamposEquip campos;
    int texto;  // 0 accepted, -1 the fixed address message
    int campo;
};

CamposEquip Serial()
{
    CamposEquip c;
    c.ref = QStringLiteral("KM4300T");
    c.serie = QStringLiteral("123");
    c.meio = QStringLiteral("S");
    c.ender = 1;
    return c;
}

CamposEquip Tcp(const QString& ip, int porta)
{
    CamposEquip c = Serial();
    c.meio = QStringLiteral("T");
    c.ip = ip;
    c.porta = porta;
    return c;
}

template <typename F>
CamposEquip Com(F f)
{
    CamposEquip c = Serial();
    f(c);
    return c;
}

class RegrasEquip : public ::testing::TestWithParam<CasoEquip> {};

TEST_P(RegrasEquip, TextoECampo)
{
    const CasoEquip& k = GetParam();
    const Validacao v = ValidaEquip(k.campos);
    EXPECT_EQ(v.texto, k.texto);
    EXPECT_EQ(v.campo, k.campo);
    if (k.texto > 0) {
        EXPECT_EQ(v.mensagem, TextoRes(k.texto));
    }
    EXPECT_EQ(v.ok(), k.texto == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, RegrasEquip,
    ::testing::Values(
        CasoEquip{"serial_valido", Serial(), 0, 0},
        CasoEquip{"r1_sem_modelo", Com([](CamposEquip& c) { c.ref = QStringLiteral("  "); }), 3111, 1},
        CasoEquip{"r2_sem_serie", Com([](CamposEquip& c) { c.serie.clear(); }), 3112, 0},
        CasoEquip{"r3_aspa_serie", Com([](CamposEquip& c) { c.serie = QStringLiteral("1'2"); }), 3113, 0},
        CasoEquip{"r3_aspas_serie", Com([](CamposEquip& c) { c.serie = QStringLiteral("1\"2"); }), 3113, 0},
        CasoEquip{"r4_aspa_modelo", Com([](CamposEquip& c) { c.ref = QStringLiteral("KM'1"); }), 3114, 1},
        CasoEquip{"r5_aspa_ed1", Com([](CamposEquip& c) { c.ed1 = QStringLiteral("a\"b"); }), 3116, 3},
        CasoEquip{"r6_aspa_ed2", Com([](CamposEquip& c) { c.ed2 = QStringLiteral("a'b"); }), 3117, 5},
        CasoEquip{"r7_barra_descricao", Com([](CamposEquip& c) { c.localizacao = QStringLiteral("a|b"); }), 3123, 2},
        CasoEquip{"r7_aspas_descricao_aceitas", Com([](CamposEquip& c) { c.localizacao = QStringLiteral("a\"b"); }), 0, 0},
        CasoEquip{"ed3_ed4_aspas_aceitas", Com([](CamposEquip& c) { c.ed3 = c.ed4 = QStringLiteral("a\"'b"); }), 0, 0},
        CasoEquip{"r8_aspa_ip", Com([](CamposEquip& c) { c.ip = QStringLiteral("1.2'3"); }), 3124, 7},
        CasoEquip{"r9_endereco_0", Com([](CamposEquip& c) { c.ender = 0; }), 21578, 4},
        CasoEquip{"r9_endereco_248", Com([](CamposEquip& c) { c.ender = 248; }), 21578, 4},
        CasoEquip{"r9_endereco_247", Com([](CamposEquip& c) { c.ender = 247; }), 0, 0},
        CasoEquip{"r9_ativo_endereco_0", Com([](CamposEquip& c) { c.meio = QStringLiteral("A"); c.ender = 0; }), 0, 0},
        CasoEquip{"r10_ip_4_caracteres", Tcp(QStringLiteral("1.23"), 502), 3126, 7},
        CasoEquip{"r10_ip_sem_ponto", Tcp(QStringLiteral("servidor"), 502), 3126, 7},
        CasoEquip{"r11_porta_499", Tcp(QStringLiteral("10.0.0.1"), 499), 3127, 6},
        CasoEquip{"r11_porta_500", Tcp(QStringLiteral("10.0.0.1"), 500), 0, 0},
        CasoEquip{"r11_porta_65000", Tcp(QStringLiteral("10.0.0.1"), 65000), 0, 0},
        CasoEquip{"r11_porta_65001", Tcp(QStringLiteral("10.0.0.1"), 65001), 3127, 6},
        CasoEquip{"fora_win1252_serie", Com([](CamposEquip& c) { c.serie = QStringLiteral("12\u4e2d"); }), 3113, 0},
        CasoEquip{"fora_win1252_ed3", Com([](CamposEquip& c) { c.ed3 = QStringLiteral("\u0416"); }), 3164, 9}),
    [](const auto& i) { return std::string(i.param.nome); });

struct CasoCliente {
    const char* nome;
    const char* cliente;
    const char* cnpj;
    int texto;
    int campo;
};

class RegrasCliente : public ::testing::TestWithParam<CasoCliente> {};

TEST_P(RegrasCliente, TextoECampo)
{
    const CasoCliente& k = GetParam();
    const Validacao v = ValidaCliente(QString::fromUtf8(k.cliente), QString::fromUtf8(k.cnpj));
    EXPECT_EQ(v.texto, k.texto);
    EXPECT_EQ(v.campo, k.texto ? k.campo : 0);
    EXPECT_EQ(v.mensagem, k.texto ? TextoRes(k.texto) : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Regras, RegrasCliente,
    ::testing::Values(CasoCliente{"valido", "Empresa", "11.222.333/0001-81", 0, 0},
                      CasoCliente{"cnpj_outro_valido", "Empresa", "11.444.777/0001-61", 0, 0},
                      CasoCliente{"cnpj_digito_trocado", "Empresa", "11.222.333/0001-82", 1245, 8},
                      CasoCliente{"cnpj_13_digitos", "Empresa", "1122233300018", 1245, 8},
                      CasoCliente{"cnpj_vazio", "Empresa", "", 0, 0},
                      CasoCliente{"cnpj_so_pontuacao", "Empresa", "  .   .   /    -  ", 0, 0},
                      CasoCliente{"nome_vazio", "", "", 86, 1},
                      CasoCliente{"nome_com_branco_inicial", " Empresa", "", 86, 1},
                      CasoCliente{"nome_com_aspa", "D'Avila", "", 87, 1},
                      CasoCliente{"nome_com_aspas", "A \"B\"", "", 87, 1},
                      CasoCliente{"nome_fora_win1252", "Empresa \xe4\xb8\xad", "", 87, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

struct CasoFaixa {
    const char* nome;
    CamposFaixa faixa;
    int texto;
    int campo;
};

CamposFaixa Faixa220()
{
    CamposFaixa f;
    f.sistema = QStringLiteral("M");
    f.nominal = 220;
    const qint16 p[] = {191, 201, 232, 233};
    const qint16 k[] = {0, 190, 234, 999};
    for (int i = 0; i < 4; ++i) {
        f.precar[i] = p[i];
        f.crit[i] = k[i];
    }
    return f;
}

template <typename F>
CamposFaixa ComFaixa(F f)
{
    CamposFaixa c = Faixa220();
    f(c);
    return c;
}

class RegrasFaixa : public ::testing::TestWithParam<CasoFaixa> {};

TEST_P(RegrasFaixa, TextoECampo)
{
    const CasoFaixa& k = GetParam();
    const Validacao v = ValidaFaixa(k.faixa);
    EXPECT_EQ(v.texto, k.texto);
    EXPECT_EQ(v.campo, k.campo);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, RegrasFaixa,
    ::testing::Values(CasoFaixa{"nominal_220_passa", Faixa220(), 0, 0},
                      CasoFaixa{"sem_sistema", ComFaixa([](CamposFaixa& f) { f.sistema.clear(); }), 221, 0},
                      CasoFaixa{"nominal_vazio", ComFaixa([](CamposFaixa& f) { f.nominal = 0; }), 222, 10},
                      CasoFaixa{"precar2_igual_nominal", ComFaixa([](CamposFaixa& f) { f.precar[1] = 220; }), 223, 0},
                      CasoFaixa{"precar1_zero", ComFaixa([](CamposFaixa& f) { f.precar[0] = 0; }), 223, 0},
                      CasoFaixa{"precar3_abaixo_nominal", ComFaixa([](CamposFaixa& f) { f.precar[2] = 219; }), 223, 2},
                      CasoFaixa{"crit2_igual_nominal", ComFaixa([](CamposFaixa& f) { f.crit[1] = 220; }), 224, 4},
                      CasoFaixa{"crit4_igual_crit3", ComFaixa([](CamposFaixa& f) { f.crit[3] = 234; }), 0, 0},
                      CasoFaixa{"crit3_igual_nominal", ComFaixa([](CamposFaixa& f) { f.crit[2] = 220; }), 224, 6}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(Velocidades, CodigoGuardadoMostradoEGuardadoDeNovo)
{
    // stored code -> entry shown -> code stored again
    const struct {
        int guardado;
        const char* mostrado;
        int regravado;
    } casos[] = {{0, "  19.200 bps", 4}, {1, "    2.400 bps", 1}, {2, "    4.800 bps", 2}, {3, "    9.600 bps", 3},
                 {4, "  19.200 bps", 4}, {5, "  38.400 bps", 5}, {6, "  57.600 bps", 6}, {7, "115.200 bps", 7},
                 {8, "    1.200 bps", 8}, {9, "115.200 bps", 7}, {12, "115.200 bps", 7}};
    for (const auto& c : casos) {
        const int p = PosicaoVelocidade(c.guardado);
        EXPECT_EQ(Velocidades().at(p).texto, QLatin1String(c.mostrado)) << c.guardado;
        EXPECT_EQ(CodigoVelocidade(p), c.regravado) << c.guardado;
    }
}

TEST(Modelos, CodigoInteiroNaLista)
{
    EXPECT_TRUE(TemEntradas12(QStringLiteral("KM4300T")));
    EXPECT_TRUE(TemEntradas12(QStringLiteral("km4800t")));
    EXPECT_FALSE(TemEntradas12(QStringLiteral("")));
    EXPECT_FALSE(TemEntradas12(QStringLiteral("KM43")));
    EXPECT_FALSE(TemEntradas12(QStringLiteral("T|KM8")));
    EXPECT_TRUE(TemEntradas34(QStringLiteral("KM4800T")));
    EXPECT_FALSE(TemEntradas34(QStringLiteral("KM4800")));
}

TEST(Textos, DescricaoDeInstalacaoENumeroDigitado)
{
    EXPECT_EQ(NormalizaDescricaoInstalacao(QString(41, QLatin1Char('x'))), QString(40, QLatin1Char('x')));
    EXPECT_EQ(NormalizaDescricaoInstalacao(QStringLiteral("  a  ")), QString());
    EXPECT_EQ(NormalizaDescricaoInstalacao(QStringLiteral(" D'Ávila ")), QStringLiteral("D'Ávila"));
    EXPECT_EQ(DecimalComPonto(QStringLiteral("12,5")), QStringLiteral("12.5"));
    EXPECT_EQ(DecimalComPonto(QStringLiteral("12.5")), QStringLiteral("12.5"));
    EXPECT_EQ(DecimalComPonto(QStringLiteral("")), QString());
}

TEST(Textos, EmEspanhol)
{
    modGeral::vgLingua = 30000;
    EXPECT_EQ(ValidaEquip(Com([](CamposEquip& c) { c.ref.clear(); })).mensagem, QStringLiteral("REFERENCIA inválida."));
    modGeral::vgLingua = 0;
}

} // namespace
