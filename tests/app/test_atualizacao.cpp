// The update check: version comparison, accepted names from the server, the cases that
// must never wait or fetch, and what becomes of a download: a Debian package of this
// program (read from its control fields) is offered to the desktop's installer and opened
// only after a Yes; anything else is only kept and named.
#include "Atualizacao.h"
#include "ucDownload.h"

#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Atualizacao, VersaoMaisNova)
{
    const struct {
        const char* servidor;
        const char* atual;
        bool nova;
    } casos[] = {
        {"4.2.10", "4.2.9", true},  // compared as 004.002.010 and 004.002.009
        {"4.2.9", "4.2.9", false},
        {"1.0.0", "1.0.1", false},
        {"", "1.0.0", false},        // no version: never newer
        {"2.0.0", "1.9.99", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VerificaAtualizacao::MaisNova(QString::fromLatin1(c.servidor), QString::fromLatin1(c.atual)), c.nova)
            << c.servidor << " " << c.atual;
}

TEST(Atualizacao, SoNomesSimplesDoServidor)
{
    const struct {
        const char* nome;
        bool aceito;
    } casos[] = {
        {"QuelmarSetup_4_2", true}, {"setup-1.2", true},   {"../../.bashrc", false}, {"/etc/passwd", false},
        {"a/b", false},              {"..", false},        {"", false},              {"x y", false},
        {"nome\\win", false},        {".oculto", false},   {"quelmar_1.1.0_amd64.deb", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VerificaAtualizacao::NomeSeguro(QString::fromLatin1(c.nome)), c.aceito) << c.nome;
}

// The server's "arquivo" names a Windows installer without its extension, or a Debian
// package by its whole name.
TEST(Atualizacao, NomeBaixado)
{
    const std::pair<const char*, const char*> casos[] = {
        {"QuelmarSetup_4_2", "QuelmarSetup_4_2.exe"},
        {"quelmar_1.1.0_amd64.deb", "quelmar_1.1.0_amd64.deb"},
        {"quelmar_1.1.0_amd64.DEB", "quelmar_1.1.0_amd64.DEB"},
        {"quelmar_deb", "quelmar_deb.exe"},
    };
    for (const auto& [nome, baixado] : casos)
        EXPECT_EQ(VerificaAtualizacao::NomeBaixado(QString::fromLatin1(nome)), QString::fromLatin1(baixado)) << nome;
}

struct Registro {
    int pausas = 0;
    QList<Dialogos::Mensagem> mensagens;
    QStringList perguntas;
    QStringList abertos;
};

VerificaAtualizacao::Ambiente AmbienteDeTeste(Registro& reg, const QString& servidor, const QString& pasta)
{
    VerificaAtualizacao::Ambiente a;
    a.servidor = servidor;
    a.versaoAtual = QStringLiteral("1.0.0");
    a.pastaDestino = pasta;
    a.pausa = [&reg](std::chrono::milliseconds) { ++reg.pausas; };
    qint64 t = 0;
    a.relogioMs = [t]() mutable { return t += 200; };
    a.pergunta = [&reg](const QString& texto) {
        reg.perguntas.append(texto);
        return true;
    };
    a.mensagem = [&reg](const QString& texto, int icone, const QString& titulo) {
        Dialogos::Mensagem m;
        m.texto = texto;
        m.icone = static_cast<Dialogos::Icone>(icone);
        m.titulo = titulo;
        reg.mensagens.append(m);
    };
    a.abre = [&reg](const QString& arquivo) {
        reg.abertos.append(arquivo);
        return true;
    };
    return a;
}

class AtualizacaoTextos : public ::testing::Test {
protected:
    void SetUp() override { CarregaTextos(ArquivosDeTexto()); }
    QTemporaryDir pasta;
};

// Without a server nothing is fetched; asked for by hand, the check says that no server
// is set and names the settings file where it is set. Plain HTTP is refused at once.
TEST_F(AtualizacaoTextos, SemServidorOuSemHttpsNaoEspera)
{
    Registro reg;
    ucDownload baixa;
    const QString conf = pasta.filePath(QStringLiteral("Quelmar.conf"));
    auto ambiente = [&](const QString& servidor) {
        VerificaAtualizacao::Ambiente a = AmbienteDeTeste(reg, servidor, pasta.path());
        a.arquivoConfiguracao = conf;
        return a;
    };
    EXPECT_EQ(VerificaAtualizacao(baixa, ambiente(QString())).executa(false).situacao, ResultadoAtualizacao::SemServidor);
    EXPECT_TRUE(reg.mensagens.isEmpty());  // the silent check at start-up says nothing
    EXPECT_EQ(VerificaAtualizacao(baixa, ambiente(QStringLiteral("  "))).executa(true).situacao,
              ResultadoAtualizacao::SemServidor);
    ASSERT_EQ(reg.mensagens.size(), 1);
    EXPECT_EQ(reg.mensagens[0].texto, TextoRes(21680) + QStringLiteral("\n\n") + conf);
    EXPECT_TRUE(reg.mensagens[0].texto.contains(QLatin1String("ServidorAtualizacao")));
    EXPECT_EQ(reg.mensagens[0].icone, Dialogos::Informacao);
    EXPECT_EQ(reg.pausas, 0);
    reg.mensagens.clear();

    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(VerificaAtualizacao(baixa, ambiente(QStringLiteral("http://127.0.0.1:9"))).executa(false).situacao,
              ResultadoAtualizacao::SemResposta);
    EXPECT_EQ(reg.pausas, 0);
    EXPECT_LT(relogio.elapsed(), 2000);
    EXPECT_TRUE(reg.mensagens.isEmpty());
    VerificaAtualizacao(baixa, ambiente(QStringLiteral("http://127.0.0.1:9"))).executa(true);
    ASSERT_EQ(reg.mensagens.size(), 1);
    EXPECT_EQ(reg.mensagens[0].texto, TextoRes(21682));
    EXPECT_TRUE(reg.perguntas.isEmpty());
    EXPECT_TRUE(reg.abertos.isEmpty());
}

// A real Debian package, made by dpkg-deb, with the given control fields.
QString FazPacote(const QString& pasta, const QString& pacote, const QString& arquitetura, const QString& versao)
{
    const QString raiz = QDir(pasta).filePath(QStringLiteral("raiz-%1-%2").arg(pacote, arquitetura));
    if (!QDir().mkpath(raiz + QStringLiteral("/DEBIAN")) || !QDir().mkpath(raiz + QStringLiteral("/usr/share/doc")))
        return {};
    QFile controle(raiz + QStringLiteral("/DEBIAN/control"));
    if (!controle.open(QIODevice::WriteOnly))
        return {};
    controle.write(QStringLiteral("Package: %1\nVersion: %2\nArchitecture: %3\nMaintainer: T <t@example.org>\n"
                                  "Description: test package\n")
                       .arg(pacote, versao, arquitetura)
                       .toUtf8());
    controle.close();
    const QString deb = QDir(pasta).filePath(QStringLiteral("%1_%2_%3.deb").arg(pacote, versao, arquitetura));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), raiz, deb});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "dpkg-deb --build: " << p.readAll().toStdString();
        return {};
    }
    return deb;
}

TEST(Atualizacao, CamposDoPacote)
{
    QTemporaryDir pasta;
    const QString deb = FazPacote(pasta.path(), QStringLiteral("quelmar"), QStringLiteral("amd64"), QStringLiteral("1.1.0"));
    ASSERT_FALSE(deb.isEmpty());
    const std::optional<PacoteDeb> campos = VerificaAtualizacao::LeCamposDeb(deb);
    ASSERT_TRUE(campos.has_value());
    EXPECT_EQ(campos->pacote, QStringLiteral("quelmar"));
    EXPECT_EQ(campos->arquitetura, QStringLiteral("amd64"));
    EXPECT_EQ(campos->versao, QStringLiteral("1.1.0"));

    // Whatever is not a whole package has no fields: an installer, a cut package, nothing.
    QFile exe(pasta.filePath(QStringLiteral("setup.exe")));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("MZ\x90\x00 not a package");
    exe.close();
    QFile inteiro(deb);
    ASSERT_TRUE(inteiro.open(QIODevice::ReadOnly));
    const QByteArray bytes = inteiro.readAll();
    QFile cortado(pasta.filePath(QStringLiteral("cortado.deb")));
    ASSERT_TRUE(cortado.open(QIODevice::WriteOnly));
    cortado.write(bytes.left(bytes.size() / 3));
    cortado.close();
    for (const QString& f : {exe.fileName(), cortado.fileName(), pasta.filePath(QStringLiteral("nenhum.deb"))})
        EXPECT_FALSE(VerificaAtualizacao::LeCamposDeb(f).has_value()) << f.toStdString();
}

// A download as it lands in the working folder, under a temporary name.
QString Baixado(const QString& pasta, const QString& origem)
{
    static int n = 0;
    const QString destino = QDir(pasta).filePath(QStringLiteral("download-%1").arg(++n));
    return QFile::copy(origem, destino) ? destino : QString();
}

struct CasoDownload {
    const char* nome;
    const char* pacote;       // "" for a Windows installer
    const char* arquitetura;
    const char* arquivoServidor;
    bool sim;                 // the answer to the offer
    bool abreFunciona;
    const char* guardadoComo;
    bool oferecido;
    bool aberto;
};

class DownloadGuardado : public AtualizacaoTextos, public ::testing::WithParamInterface<CasoDownload> {};

TEST_P(DownloadGuardado, SoPacoteDesteProgramaEOferecidoEAbertoDepoisDoSim)
{
    const CasoDownload& c = GetParam();
    ASSERT_TRUE(pasta.isValid());
    const QString trabalho = pasta.filePath(QStringLiteral("trabalho"));
    const QString guarda = pasta.filePath(QStringLiteral("atualizacao"));
    ASSERT_TRUE(QDir().mkpath(trabalho) && QDir().mkpath(guarda));
    QString origem;
    if (*c.pacote) {
        origem = FazPacote(pasta.path(), QLatin1String(c.pacote), QLatin1String(c.arquitetura), QStringLiteral("1.1.0"));
    } else {
        origem = pasta.filePath(QStringLiteral("setup.exe"));
        QFile f(origem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MZ\x90\x00 a Windows installer");
    }
    ASSERT_FALSE(origem.isEmpty());
    const QString baixado = Baixado(trabalho, origem);
    ASSERT_FALSE(baixado.isEmpty());
    // An older download of the same name is replaced.
    const QString esperado = QDir(guarda).filePath(QLatin1String(c.guardadoComo));
    {
        QFile antigo(esperado);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("old");
    }

    Registro reg;
    VerificaAtualizacao::Ambiente a = AmbienteDeTeste(reg, QStringLiteral("https://example.invalid"), guarda);
    a.arquitetura = QStringLiteral("amd64");
    a.pergunta = [&](const QString& t) {
        reg.perguntas.append(t);
        return c.sim;
    };
    a.abre = [&](const QString& f) {
        reg.abertos.append(f);
        return c.abreFunciona;
    };
    ucDownload baixa;
    const ResultadoAtualizacao r = VerificaAtualizacao(baixa, a).guarda(baixado, QLatin1String(c.arquivoServidor));

    EXPECT_EQ(r.situacao, ResultadoAtualizacao::Baixada);
    EXPECT_EQ(r.arquivo, esperado);
    EXPECT_FALSE(QFile::exists(baixado));
    QFile guardado(esperado);
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    QFile original(origem);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), original.readAll());
    // Private to its owner.
    const QFileDevice::Permissions outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(esperado).permissions() & outros, QFileDevice::Permissions());
    EXPECT_EQ(QDir(guarda).entryList(QDir::Files), QStringList{QLatin1String(c.guardadoComo)});

    if (c.oferecido) {
        ASSERT_EQ(reg.perguntas.size(), 1);
        EXPECT_EQ(reg.perguntas[0], TextoRes(21688) + QStringLiteral("1.1.0\n\n") + esperado + QStringLiteral("\n\n")
                                        + TextoRes(21689));
    } else {
        EXPECT_TRUE(reg.perguntas.isEmpty());
    }
    // Opened only after the Yes, and only a package of this program for this machine.
    EXPECT_EQ(reg.abertos, c.oferecido && c.sim ? QStringList{esperado} : QStringList{});
    EXPECT_EQ(r.pacoteAberto, c.aberto);
    if (!c.oferecido) {
        // Kept and named, as for any download.
        ASSERT_EQ(reg.mensagens.size(), 1);
        EXPECT_EQ(reg.mensagens[0].texto, TextoRes(21687) + QStringLiteral("\n\n") + esperado);
    } else if (c.sim && !c.abreFunciona) {
        // No installer answered: where the package is and how to install it by hand.
        ASSERT_EQ(reg.mensagens.size(), 1);
        EXPECT_TRUE(reg.mensagens[0].texto.startsWith(TextoRes(21690) + QStringLiteral("\n\n") + esperado));
        EXPECT_TRUE(reg.mensagens[0].texto.endsWith(QStringLiteral("sudo apt install ") + esperado));
    } else {
        EXPECT_TRUE(reg.mensagens.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Atualizacao, DownloadGuardado,
    ::testing::Values(
        CasoDownload{"pacote_aberto_depois_do_sim", "quelmar", "amd64", "quelmar_1.1.0_amd64.deb", true, true,
                     "quelmar_1.1.0_amd64.deb", true, true},
        CasoDownload{"pacote_recusado_fica_guardado", "quelmar", "amd64", "quelmar_1.1.0_amd64.deb", false, true,
                     "quelmar_1.1.0_amd64.deb", true, false},
        CasoDownload{"pacote_sem_instalador", "quelmar", "amd64", "quelmar_1.1.0_amd64.deb", true, false,
                     "quelmar_1.1.0_amd64.deb", true, false},
        // A package served under an installer's name keeps a package's name.
        CasoDownload{"pacote_com_nome_de_instalador", "quelmar", "amd64", "QuelmarSetup_1_1", true, true,
                     "QuelmarSetup_1_1.deb", true, true},
        CasoDownload{"pacote_de_outro_programa", "outro", "amd64", "quelmar_1.1.0_amd64.deb", true, true,
                     "quelmar_1.1.0_amd64.deb", false, false},
        CasoDownload{"pacote_de_outra_arquitetura", "quelmar", "arm64", "quelmar_1.1.0_amd64.deb", true, true,
                     "quelmar_1.1.0_amd64.deb", false, false},
        CasoDownload{"instalador_windows", "", "", "QuelmarSetup_1_1", true, true, "QuelmarSetup_1_1.exe", false,
                     false}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
