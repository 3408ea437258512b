#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <tuple>
#include <gtest/gtest.h>

#include "Ambiente.h"
#include "Configuracao.h"
#include "ConfigTeste.h"
#include "Cp1252.h"
#include "Globais.h"
#include "Relogio.h"
#include "RelogioFixo.h"

using namespace modGeral;

class ConfiguracaoTeste : public ::testing::TestWithParam<const char*> {
protected:
    LocalidadeFixa local{QString::fromLatin1(GetParam())};
    PastasTemporarias pastas;
    RelogioFixo relogio{QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)), true};
    void TearDown() override { DefineCarregaEmpresa({}); }
};

INSTANTIATE_TEST_SUITE_P(Localidades, ConfiguracaoTeste, ::testing::ValuesIn(kLocalidades));

TEST_P(ConfiguracaoTeste, AnEmptyStoreGivesTheDefaults)
{
    vgSetP = 0;
    vgFaixa = QStringList(15, QStringLiteral("?"));
    LeConfiguracao();
    LeConfiguracaoBanco();
    EXPECT_FLOAT_EQ(float(vgSetP), 0.95f);
    // a peak window that is not empty: 18:00 to 21:00 in both windows
    EXPECT_EQ((QStringList{vgPT[1], vgPT[2], vgPT[3], vgPT[4]}),
              (QStringList{"18:00:00", "21:00:00", "18:00:00", "21:00:00"}));
    EXPECT_EQ(vgFaixa[0], QStringLiteral("14/01/2024"));
    EXPECT_EQ(vgFaixa[1], QStringLiteral("15/01/2024"));
    EXPECT_EQ(vgFaixa[2], QStringLiteral("00:00:00"));
    EXPECT_EQ(vgFaixa[3], QStringLiteral("23:59:59"));
    EXPECT_EQ(vgFaixa[4], QString());
    EXPECT_EQ(vgFaixa[5], QStringLiteral("0"));
    EXPECT_EQ(vgFaixa[6], QStringLiteral("0"));
    EXPECT_EQ(vgFaixa[7], QStringLiteral("000"));
    EXPECT_EQ(vgFaixa[12], QStringLiteral("0,00"));
    EXPECT_EQ(vgDataMov, QDate(2024, 1, 8));
    EXPECT_EQ(vgLingua, 0);
    EXPECT_EQ(vgPortaSerial, -1);  // "Automático": a fresh start names no port the machine may lack
    EXPECT_FALSE(vgFluxo);
    EXPECT_EQ(vgDelayRs485, 50);
    EXPECT_FALSE(vgTcpDireto);
    EXPECT_FALSE(vgServAtivo.isEmpty());
    EXPECT_EQ(vgPortaAtivo, 31000);
    EXPECT_EQ(vgCHInit, 3);
    EXPECT_EQ(vgTamFonte, 2);
    EXPECT_EQ(vgRefSel, QString());
    EXPECT_EQ(vgProtocolo, 0);
    EXPECT_EQ(vgVelocidade, 4);
    EXPECT_DOUBLE_EQ(vgAdicKVAr, 0.0);
    EXPECT_FALSE(vgAutoColeta);
    EXPECT_EQ(vgSenhaOperador, CifraSenha({}));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(vgPnVarSel[k], 1);
        EXPECT_EQ(vgPnNomeVar[k][1], QStringLiteral("Volume"));
        EXPECT_EQ(vgPnNomeVar[k][2], QStringLiteral("Vazão"));
        EXPECT_EQ(vgPnUnidade[k][1], 0);
        EXPECT_EQ(vgPnUnidade[k][2], 1);
        EXPECT_EQ(vgPnVlrMax[k][2], 999999999);
        EXPECT_EQ(vgPnCor[k][1], 49152);
        EXPECT_EQ(vgPnCor[k][2], 255);
    }
    EXPECT_TRUE(vgPnFocar[1]);
    EXPECT_TRUE(vgPnFocar[2]);
    EXPECT_EQ(vgUsuarioBanco, QStringLiteral("VAZIO"));
    EXPECT_EQ(vgSenhaBanco, QStringLiteral("plumtree9"));
    EXPECT_EQ(vgServidorBanco, QStringLiteral("localhost"));
    EXPECT_FALSE(QFile::exists(ArquivoConfiguracao()));  // reading writes nothing
}

TEST_P(ConfiguracaoTeste, ValuesRoundTripThroughTheStore)
{
    vgSenhaOperador = CifraSenha(QStringLiteral("operador"));
    vgFluxo = true;
    vgDelayRs485 = 120;
    vgTcpDireto = true;
    vgLingua = 30000;
    vgServAtivo = QStringLiteral("10.0.0.5");
    vgPortaAtivo = 4001;
    vgUsuarioBanco = QStringLiteral("SYSDBA");
    vgSenhaBanco = QStringLiteral("Segredo#1");
    vgServidorBanco = QStringLiteral("db.local");
    vgCaminhoBanco = QStringLiteral("/dados/Quelmar.fdb");
    vgAutoColeta = true;
    vgSomenteConsumo = false;
    vgSomenteConsED = true;
    GravaConfiguracao();

    vgFaixa = QStringList(15);
    vgFaixa[0] = QStringLiteral("01/12/2023");
    vgFaixa[1] = QStringLiteral("31/12/2023");
    vgFaixa[2] = QStringLiteral("08:00:00");
    vgFaixa[3] = QStringLiteral("17:30:00");
    vgFaixa[4] = QStringLiteral("INST, 1");  // a comma must come back as one text
    vgFaixa[5] = QStringLiteral("0");
    vgFaixa[6] = QStringLiteral("1");
    vgFaixa[7] = QStringLiteral("042");
    vgFaixa[12] = QStringLiteral("1.234,56");
    vgDataMov = QDate(2023, 11, 30);
    vgSetP = 0.925;
    vgAdicKVAr = 12.5;
    vgPT = {QString(), QStringLiteral("17:00:00"), QStringLiteral("18:00:00"), QStringLiteral("19:00:00"),
            QStringLiteral("20:00:00")};
    vgCHInit = 5;
    vgTamFonte = 1;
    vgRefSel = QStringLiteral("KM7600C");
    vgSerieSel = QStringLiteral("123456789");
    vgProtocolo = 2;
    vgVelocidade = 7;
    GravaSelecao();

    // Everything back to something else, then loaded.
    vgFluxo = vgTcpDireto = vgAutoColeta = vgSomenteConsED = false;
    vgDelayRs485 = vgPortaAtivo = vgCHInit = vgTamFonte = vgProtocolo = vgVelocidade = vgLingua = 0;
    vgSenhaBanco.clear();
    vgFaixa = QStringList(15);
    vgSetP = vgAdicKVAr = 0;
    LeConfiguracao();
    LeConfiguracaoBanco();

    EXPECT_EQ(vgSenhaOperador, CifraSenha(QStringLiteral("operador")));
    EXPECT_TRUE(vgFluxo);
    EXPECT_EQ(vgDelayRs485, 120);
    EXPECT_TRUE(vgTcpDireto);
    EXPECT_EQ(vgLingua, 30000);
    EXPECT_EQ(vgServAtivo, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(vgPortaAtivo, 4001);
    EXPECT_EQ(vgUsuarioBanco, QStringLiteral("SYSDBA"));
    EXPECT_EQ(vgSenhaBanco, QStringLiteral("Segredo#1"));
    EXPECT_EQ(vgServidorBanco, QStringLiteral("db.local"));
    EXPECT_EQ(vgCaminhoBanco, QStringLiteral("/dados/Quelmar.fdb"));
    EXPECT_TRUE(vgAutoColeta);
    EXPECT_TRUE(vgSomenteConsED);
    EXPECT_EQ(vgFaixa[0], QStringLiteral("01/12/2023"));
    EXPECT_EQ(vgFaixa[3], QStringLiteral("17:30:00"));
    EXPECT_EQ(vgFaixa[4], QStringLiteral("INST, 1"));
    EXPECT_EQ(vgFaixa[6], QStringLiteral("1"));
    EXPECT_EQ(vgFaixa[7], QStringLiteral("042"));
    EXPECT_EQ(vgFaixa[12], QStringLiteral("1.234,56"));
    EXPECT_EQ(vgDataMov, QDate(2023, 11, 30));
    EXPECT_FLOAT_EQ(float(vgSetP), 0.92f);  // the whole percentage
    EXPECT_DOUBLE_EQ(vgAdicKVAr, 12.5);
    EXPECT_EQ(vgPT[1], QStringLiteral("17:00:00"));
    EXPECT_EQ(vgPT[4], QStringLiteral("20:00:00"));
    EXPECT_EQ(vgCHInit, 5);
    EXPECT_EQ(vgTamFonte, 1);
    EXPECT_EQ(vgRefSel, QStringLiteral("KM7600C"));
    EXPECT_EQ(vgSerieSel, QStringLiteral("123456789"));
    EXPECT_EQ(vgProtocolo, 2);
    EXPECT_EQ(vgVelocidade, 7);

    // Numbers are stored with "." whatever the settings.
    EXPECT_EQ(LeConfig(QStringLiteral("CNF_REL"), QStringLiteral("SETP")), QStringLiteral("92.5"));
    EXPECT_EQ(LeConfig(QStringLiteral("CNF_REL"), QStringLiteral("AdicKVAr")), QStringLiteral("12.5"));

    // The file is the owner's only, and the password is not in it in the clear.
    const QFileInfo fi(ArquivoConfiguracao());
    EXPECT_EQ(fi.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile f(ArquivoConfiguracao());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Segredo"));
    vgLingua = 0;
}

TEST_P(ConfiguracaoTeste, BadValuesReadAsZeroAndOldRegionalNumbersStillRead)
{
    GravaConfig(QStringLiteral("Faixa"), QStringLiteral("OP_TC"), QStringLiteral("abc"));
    GravaConfig(QStringLiteral("Comunicação"), QStringLiteral("Serial"), QStringLiteral("x"));
    GravaConfig(QStringLiteral("CNF_REL"), QStringLiteral("SETP"), QStringLiteral("??"));
    GravaConfig(QStringLiteral("CNF_REL"), QStringLiteral("AdicKVAr"), QStringLiteral("7,25"));  // written by a "," system
    GravaConfig(QStringLiteral("Faixa"), QStringLiteral("Data1"), QStringLiteral("32/13/2024"));
    LeConfiguracao();
    EXPECT_EQ(vgFaixa[6], QStringLiteral("0"));
    EXPECT_EQ(vgPortaSerial, 0);
    EXPECT_EQ(vgSetP, 0.0);
    EXPECT_DOUBLE_EQ(vgAdicKVAr, 7.25);
    EXPECT_EQ(vgFaixa[0], QStringLiteral("14/01/2024"));  // unreadable date: the default
}

// The serial port: its number in "Serial" as ever, and in "SerialId" the identity of the
// port with the number it was stored for. An identity read for another number (a "Serial"
// written alone since) or for the search or the bridge is none.
TEST_P(ConfiguracaoTeste, SerialPortKeepsItsIdentityWithItsNumber)
{
    const QString com = QStringLiteral("Comunicação");
    const QString id = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
    const struct {
        const char* nome;
        const char* serial;  // nullptr: not stored
        QString serialId;
        int numero;
        QString identidade;
    } casos[] = {
        {"number_and_identity", "3", "COM3 " + id, 3, id},
        {"a_path_with_blanks", "3", QStringLiteral("COM3 /dev/pts/5 x"), 3, QStringLiteral("/dev/pts/5 x")},
        {"number_alone", "3", {}, 3, {}},
        {"number_written_alone_since", "5", "COM3 " + id, 5, {}},
        {"search", "-1", "COM3 " + id, -1, {}},
        {"bridge", "20", "COM20 " + id, 20, {}},
        {"not_our_form", "3", id, 3, {}},
        {"nothing_stored", nullptr, {}, -1, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ApagaConfigTeste(com, QStringLiteral("Serial"));
        ApagaConfigTeste(com, QStringLiteral("SerialId"));
        if (c.serial)
            GravaConfig(com, QStringLiteral("Serial"), QString::fromLatin1(c.serial));
        if (!c.serialId.isEmpty())
            GravaConfig(com, QStringLiteral("SerialId"), c.serialId);
        vgIdPortaSerial = QStringLiteral("?");
        LeConfiguracao();
        EXPECT_EQ(vgPortaSerial, c.numero);
        EXPECT_EQ(vgIdPortaSerial, c.identidade);
    }

    // Stored together; the search and the bridge leave no identity behind.
    for (const auto& [numero, identidade, serialId] :
         {std::tuple{4, id, "COM4 " + id}, std::tuple{-1, id, QString()}, std::tuple{20, id, QString()},
          std::tuple{4, QString(), QString()}}) {
        vgPortaSerial = numero;
        vgIdPortaSerial = identidade;
        ASSERT_TRUE(GravaPortaSerial());
        EXPECT_EQ(LeConfig(com, QStringLiteral("Serial")), QString::number(numero));
        EXPECT_EQ(LeConfig(com, QStringLiteral("SerialId")), serialId) << numero;
    }

    // A number kept alone gets the identity of the port that answered, once, and only
    // while the settings hold that number alone.
    GravaConfig(com, QStringLiteral("Serial"), QStringLiteral("2"));
    ApagaConfigTeste(com, QStringLiteral("SerialId"));
    EXPECT_FALSE(GuardaIdentidadePortaSerial(3, id));
    EXPECT_FALSE(GuardaIdentidadePortaSerial(2, {}));
    EXPECT_TRUE(LeConfig(com, QStringLiteral("SerialId")).isEmpty());
    EXPECT_TRUE(GuardaIdentidadePortaSerial(2, id));
    EXPECT_EQ(LeConfig(com, QStringLiteral("SerialId")), "COM2 " + id);
    EXPECT_FALSE(GuardaIdentidadePortaSerial(2, QStringLiteral("/dev/ttyUSB7")));
    EXPECT_EQ(LeConfig(com, QStringLiteral("SerialId")), "COM2 " + id);
    GravaConfig(com, QStringLiteral("Serial"), QStringLiteral("20"));
    EXPECT_FALSE(GuardaIdentidadePortaSerial(20, id));
}

TEST_P(ConfiguracaoTeste, AHandEditedValueWithACommaReadsAsOneText)
{
    {
        QFile f(ArquivoConfiguracao());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Faixa]\nFatura=1,50\nCliente=007\n");
    }
    LeConfiguracao();
    EXPECT_EQ(vgFaixa[12], QStringLiteral("1,50"));
    EXPECT_EQ(vgFaixa[7], QStringLiteral("007"));
}

TEST_P(ConfiguracaoTeste, CompanyLoaderRunsInsideTheLoadingAndEndTimeIsStored)
{
    bool chamado = false;
    DefineCarregaEmpresa([&] {
        chamado = true;
        EXPECT_EQ(vgPortaAtivo, 31000);  // loaded before the company row
    });
    vgPortaAtivo = 0;
    LeConfiguracao();
    EXPECT_TRUE(chamado);
    GravaDtEnd();
    EXPECT_EQ(LeConfig(QStringLiteral("Controle"), QStringLiteral("DtEnd")), QStringLiteral("15/01/2024 10:00:00"));
}

TEST(Cifra, ScramblerIsItsOwnInverseForPrintableCharacters)
{
    const QString chave = ChaveCifra();
    ASSERT_EQ(chave.size(), 6);
    QString todos;
    for (int c = 0; c < 256; ++c)
        if ((c & 127) > 30) todos += CaractereCp1252(uchar(c));
    EXPECT_EQ(CifraTexto(CifraTexto(todos, chave), chave), todos);
    const QString cifrado = CifraTexto(QStringLiteral("plumtree9 ABC xyz"), chave);
    for (QChar c : cifrado) EXPECT_GE(CodigoCp1252(c), 128);  // no blanks, no control characters
}

// The stored form holds 25 characters without outer blanks: such passwords come back
// whole; any other is not storable, and the settings store refuses it instead of keeping
// a cut or trimmed one that would fail at the next login.
TEST(Cifra, PasswordsComeBackWholeOrAreRefused)
{
    PastasTemporarias pastas;
    const struct {
        QString senha;
        bool guardavel;
    } casos[] = {
        {QString(), true},
        {QStringLiteral("plumtree9"), true},
        {QString(25, QLatin1Char('a')), true},
        {QStringLiteral("duas palavras"), true},
        {QString(30, QLatin1Char('a')), false},
        {QStringLiteral("   senha "), false},
        {QStringLiteral("senha "), false},
        {QStringLiteral("\u20ACuro"), false},  // the scrambler does not give this sign back here
    };
    vgSenhaBanco = QStringLiteral("anterior");
    ASSERT_TRUE(GravaConfiguracao());
    for (const auto& c : casos) {
        EXPECT_EQ(SenhaGuardavel(c.senha), c.guardavel) << c.senha.toStdString();
        EXPECT_EQ(CifraSenha(CifraSenha(c.senha)) == c.senha, c.guardavel) << c.senha.toStdString();
        vgSenhaBanco = c.senha;
        EXPECT_EQ(GravaConfiguracao(), c.guardavel) << c.senha.toStdString();
        const QString esperada = c.guardavel ? c.senha : QStringLiteral("anterior");
        LeConfiguracaoBanco();
        EXPECT_EQ(vgSenhaBanco, esperada) << c.senha.toStdString();
        vgSenhaBanco = QStringLiteral("anterior");
        ASSERT_TRUE(GravaConfiguracao());
    }
    EXPECT_EQ(CifraLonga(CifraLonga(QString(96, QLatin1Char('b')))), QString(96, QLatin1Char('b')));
    EXPECT_NE(CifraSenha(QStringLiteral("plumtree9")), QStringLiteral("plumtree9"));
}

TEST(Registro, RawValuesAndTheirText)
{
    PastasTemporarias pastas;
    QString lido;
    EXPECT_FALSE(LeRegistro(0, QStringLiteral("Software\\Quelmar"), QStringLiteral("X"), lido));
    EXPECT_EQ(lido, QString());
    EXPECT_TRUE(GravaRegistro(0, QStringLiteral("Software\\Quelmar"), QStringLiteral("X"), QStringLiteral("valor")));
    EXPECT_TRUE(LeRegistro(0, QStringLiteral("Software\\Quelmar"), QStringLiteral("X"), lido));
    EXPECT_EQ(lido, QStringLiteral("valor"));

    EXPECT_EQ(TextoDeValorRegistro(RegDword, QByteArray("\x05\x01\x00\x00", 4)), QStringLiteral("&h000105"));
    EXPECT_EQ(TextoDeValorRegistro(RegBinario, QByteArray("\xAB\x01", 2)), QStringLiteral("&h01AB"));
    EXPECT_EQ(TextoDeValorRegistro(RegSz, QByteArray("abc\0", 4)), QStringLiteral("abc"));
    EXPECT_EQ(TextoDeValorRegistro(7, QByteArray("abc")), QString());
}
