// The settings dialog's checks and what it stores, and the port detection.
#include "ConfigLogica.h"
#include "frmDetecta.h"

#include "shell/Configuracao.h"
#include "shell/Globais.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ConfigTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        antigo_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        modGeral::vgLingua = 0;
        modGeral::vgEmpresa = QStringLiteral("Antiga");
        modGeral::vgSenhaBanco = QStringLiteral("guardada");
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", antigo_);
        modGeral::vgLingua = 0;
    }
    DadosConfig valido()
    {
        DadosConfig d;
        d.empresa = QStringLiteral("ACME Energia");
        d.usuario = QStringLiteral("SYSDBA");
        return d;
    }
    QTemporaryDir dir_;
    QByteArray antigo_;
};

TEST_F(ConfigTeste, RecusasDoOk)
{
    const struct {
        const char* servidor;
        const char* empresa;
        bool soBanco;
        std::optional<int> erro;
    } casos[] = {
        {"srv\\instancia", "ACME", false, 52},
        {"srv\\instancia", "", true, 52},     // checked first, in both modes
        {"", "", false, 53},
        {"", "  ACME", false, 53},
        {"", "ACME'S", false, 54},
        {"", "A \"B\"", false, 54},
        {"", "", true, std::nullopt},         // company not checked in database-only mode
        {"localhost", "ACME", false, std::nullopt},
    };
    for (const auto& c : casos) {
        DadosConfig d = valido();
        d.servidor = QString::fromUtf8(c.servidor);
        d.empresa = QString::fromUtf8(c.empresa);
        EXPECT_EQ(ConfigLogica::Valida(d, c.soBanco), c.erro) << c.servidor << "|" << c.empresa;
    }
}

TEST_F(ConfigTeste, AtrasoLimitado)
{
    const std::pair<const char*, int> casos[] = {{"9000", 6000}, {"0", 1}, {"250", 250}, {"abc", 1}, {"6000", 6000}};
    for (const auto& [t, v] : casos)
        EXPECT_EQ(ConfigLogica::LimitaAtraso(QString::fromLatin1(t)), v) << t;
}

TEST_F(ConfigTeste, PortaGuardadaComoNumero)
{
    const std::pair<int, const char*> casos[] = {{0, "-1"}, {3, "3"}, {20, "20"}};
    for (const auto& [porta, guardado] : casos) {
        DadosConfig d = valido();
        d.portaSerial = porta;
        ConfigLogica::Aplica(d, false);
        ConfigLogica::Grava(false);
        EXPECT_EQ(LeConfig(QStringLiteral("Comunicação"), QStringLiteral("Serial")), QString::fromLatin1(guardado));
    }
}

TEST_F(ConfigTeste, SenhaSoTrocadaQuandoDigitada)
{
    DadosConfig d = valido();
    ConfigLogica::Aplica(d, true);
    EXPECT_EQ(modGeral::vgSenhaBanco, QStringLiteral("guardada"));
    d.senhaDigitada = QStringLiteral("nova");
    ConfigLogica::Aplica(d, true);
    ConfigLogica::Grava(true);
    EXPECT_EQ(modGeral::vgSenhaBanco, QStringLiteral("nova"));
    // Stored scrambled, never in clear.
    const QString guardada = LeConfig(QStringLiteral("Geral"), QStringLiteral("AC_PASS"));
    EXPECT_FALSE(guardada.contains(QStringLiteral("nova")));
    LeConfiguracaoBanco();
    EXPECT_EQ(modGeral::vgSenhaBanco, QStringLiteral("nova"));
}

// A typed password is stored only when it comes back whole; otherwise OK refuses it
// (cut to 25 characters or trimmed, the next login would fail).
TEST_F(ConfigTeste, SenhaQueNaoVoltaInteiraERecusada)
{
    const struct {
        const char* nome;
        QString senha;
        bool aceita;
    } casos[] = {
        {"vinte_e_cinco", QString(25, QLatin1Char('s')), true},
        {"vazia", QString(), true},
        {"espaco_no_meio", QStringLiteral("duas palavras"), true},
        {"acentos", QStringLiteral("Sênha-Ção#9"), true},
        {"vinte_e_seis", QString(26, QLatin1Char('s')), false},
        {"trinta", QString(30, QLatin1Char('a')), false},
        {"espaco_antes", QStringLiteral(" senha"), false},
        {"espaco_depois", QStringLiteral("senha "), false},
        {"fora_do_cp1252", QStringLiteral("senha\u2713"), false},
        // Scrambled with the first key character it becomes a blank at the start.
        {"cifra_em_branco", QStringLiteral("\u00F1abc"), false},
    };
    for (const auto& c : casos) {
        DadosConfig d = valido();
        d.senhaDigitada = c.senha;
        for (bool soBanco : {true, false})
            EXPECT_EQ(ConfigLogica::Valida(d, soBanco), c.aceita ? std::nullopt : std::optional<int>(ConfigLogica::kSenhaInvalida))
                << c.nome;
        // Even past the dialog, the store never keeps a cut password.
        modGeral::vgSenhaBanco = QStringLiteral("guardada");
        ASSERT_TRUE(ConfigLogica::Grava(true)) << c.nome;
        ConfigLogica::Aplica(d, true);
        EXPECT_EQ(ConfigLogica::Grava(true), c.aceita) << c.nome;
        EXPECT_EQ(ConfigLogica::Grava(false), c.aceita) << c.nome;
        LeConfiguracaoBanco();
        EXPECT_EQ(modGeral::vgSenhaBanco, c.aceita ? c.senha : QStringLiteral("guardada")) << c.nome;
    }
}

// A settings file that cannot be written is reported, in both modes, and the old file
// stays as it was.
TEST_F(ConfigTeste, GravacaoQueFalhaEInformada)
{
    const struct {
        const char* nome;
        bool pastaEArquivo;  // the settings folder is a plain file; else the file is a folder
    } casos[] = {{"pasta_e_um_arquivo", true}, {"arquivo_e_uma_pasta", false}};
    for (const auto& c : casos) {
        QTemporaryDir raiz;
        qputenv("XDG_CONFIG_HOME", raiz.path().toUtf8());
        if (c.pastaEArquivo) {
            QFile f(raiz.filePath(QStringLiteral("Quelmar")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.nome;
        } else {
            ASSERT_TRUE(QDir(raiz.path()).mkpath(QStringLiteral("Quelmar/Quelmar.conf"))) << c.nome;
        }
        ConfigLogica::Aplica(valido(), false);
        for (bool soBanco : {true, false})
            EXPECT_FALSE(ConfigLogica::Grava(soBanco)) << c.nome << " soBanco " << soBanco;
        EXPECT_FALSE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("X"), QStringLiteral("1"))) << c.nome;
        EXPECT_FALSE(GravaSelecao()) << c.nome;
        EXPECT_FALSE(GravaDtEnd()) << c.nome;
    }
    // The same calls succeed where the file can be written.
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    EXPECT_TRUE(ConfigLogica::Grava(false));
    EXPECT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("X"), QStringLiteral("1")));
}

TEST_F(ConfigTeste, SoBancoGuardaSoBancoELingua)
{
    DadosConfig d = valido();
    d.empresa = QStringLiteral("Nova Empresa");
    d.servidor = QStringLiteral("servidor");
    d.caminho = QStringLiteral("/dados/q.fdb");
    d.linhaLingua = 1;
    ConfigLogica::Aplica(d, true);
    ConfigLogica::Grava(true);
    EXPECT_EQ(modGeral::vgEmpresa, QStringLiteral("Antiga"));
    EXPECT_EQ(LeConfig(QStringLiteral("Geral"), QStringLiteral("Empresa"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(LeConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR")), QStringLiteral("servidor"));
    EXPECT_EQ(LeConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO")), QStringLiteral("/dados/q.fdb"));
    EXPECT_EQ(LeConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem")), QStringLiteral("30000"));
}

TEST_F(ConfigTeste, PadraoVoltaSoServidorECaminho)
{
    DadosConfig d = valido();
    d.servidor = QStringLiteral("srv");
    d.usuario = QStringLiteral("OPERADOR");
    d.senhaDigitada = QStringLiteral("x");
    ConfigLogica::Padrao(d);
    EXPECT_TRUE(d.servidor.isEmpty());
    EXPECT_TRUE(d.caminho.isEmpty());
    EXPECT_EQ(d.usuario, QStringLiteral("OPERADOR"));
    ASSERT_TRUE(d.senhaDigitada.has_value());
    EXPECT_EQ(*d.senhaDigitada, QStringLiteral("x"));
}

// A stored number reaches the dialog as it is, whatever ports the machine has now: a COM
// number beyond the list or the bridge is not turned into another choice.
TEST_F(ConfigTeste, PortaGuardadaChegaAoDialogoComoEsta)
{
    const std::pair<int, int> casos[] = {{-1, 0}, {0, 0}, {2, 2}, {19, 19}, {20, 20}, {25, 25}};
    const int antes = modGeral::vgPortaSerial;
    for (const auto& [global, porta] : casos) {
        modGeral::vgPortaSerial = global;
        EXPECT_EQ(ConfigLogica::DosGlobais().portaSerial, porta) << global;
    }
    modGeral::vgPortaSerial = antes;
}

// The search tries the ports it is given (the machine's), in order, and proposes the last
// one that opened; each row shows the port with its device and the outcome.
TEST(DetectaPortas, EscolheAUltimaQueAbreOuCancela)
{
    const struct {
        const char* nome;
        QList<int> existentes;
        QSet<int> abrem;
        int cancelaApos;
        int atual;
        int esperado;
        QList<int> tentadas;
    } casos[] = {
        {"com3_e_com5", {1, 3, 5, 7}, {3, 5}, 0, 0, 5, {1, 3, 5, 7}},
        {"nenhuma_mantem_escolha", {2, 4}, {}, 0, 7, 7, {2, 4}},
        {"cancela_depois_da_com2", {1, 2, 3}, {1, 2, 3}, 2, 0, 2, {1, 2}},
        {"cancela_depois_da_com2_sem_validas", {1, 2, 3, 4}, {}, 2, 4, 4, {1, 2}},
        {"maquina_sem_portas", {}, {}, 0, 3, 3, {}},
        {"so_um_adaptador_usb", {4}, {4}, 0, 0, 4, {4}},
    };
    for (const auto& c : casos) {
        QMap<int, QString> linhas;
        QList<int> tentadas;
        DetectaPortas* busca = nullptr;
        DetectaPortas::Portas p;
        p.numeros = c.existentes;
        p.rotulo = [](int n) { return QStringLiteral("COM%1 \u2014 /dev/ttyX%1, Placa").arg(n); };
        p.abre = [&](int n) {
            tentadas.append(n);
            return c.abrem.contains(n);
        };
        p.fecha = [] {};
        p.aguarda = [&](std::chrono::milliseconds ms) {
            if (ms.count() > 0 && !tentadas.isEmpty() && tentadas.last() == c.cancelaApos)
                busca->cancela();
        };
        p.linha = [&](int n, const QString& t) { linhas[n] = t; };
        p.texto = [](int n) {
            return n == 107 ? QStringLiteral("Procurando...") : n == 21563 ? QStringLiteral(" VÁLIDA!") : QStringLiteral(" inválida.");
        };
        DetectaPortas d(p);
        busca = &d;
        EXPECT_EQ(d.executa(c.atual), c.esperado) << c.nome;
        EXPECT_EQ(tentadas, c.tentadas) << c.nome;
        if (c.cancelaApos == 0) {
            EXPECT_EQ(linhas.keys(), c.existentes) << c.nome;
            for (int n : c.existentes)
                EXPECT_EQ(linhas[n], QStringLiteral("COM%1 \u2014 /dev/ttyX%1, Placa").arg(n)
                                         + (c.abrem.contains(n) ? QStringLiteral(" VÁLIDA!") : QStringLiteral(" inválida.")))
                    << c.nome;
        }
    }
}

} // namespace
