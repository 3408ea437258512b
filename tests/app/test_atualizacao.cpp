// The update check against a real HTTPS server the test starts, with a certificate from a
// local authority the test makes and trusts, run as the program runs it (its settings, its
// folders, its event loop): what the user is told for each way the server can fail, and
// what becomes of each file the server offers. Only a newer package of this program for
// this machine, signed by the organisation's key, is kept and offered to the desktop's
// installer, and opened only after a Yes; anything else is refused, removed and named.
#include "Atualizacao.h"
#include "ucDownload.h"

#include "AberturasTeste.h"
#include "AutoridadeTeste.h"
#include "ChavesTeste.h"
#include "DialogosRoteiro.h"
#include "PacoteTeste.h"
#include "PortaRecusada.h"
#include "ServidorHttpsTeste.h"

#include "platform/Caminhos.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Textos.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// dpkg's own answer for a pair of versions: -1, 0 or 1; 2 when dpkg could not be asked.
int DpkgCompara(const QString& a, const QString& b)
{
    for (const auto& [operador, resultado] : {std::pair{"lt", -1}, std::pair{"eq", 0}, std::pair{"gt", 1}}) {
        QProcess p;
        p.start(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), a, QLatin1String(operador), b});
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
            return 2;
        if (p.exitCode() == 0)
            return resultado;
    }
    return 2;
}

// The versions of update.ini and of a package are ordered as dpkg orders them, checked
// against dpkg itself: a package the check takes as newer is one the installer upgrades to.
TEST(Atualizacao, VersoesComoODpkg)
{
    const std::pair<const char*, const char*> pares[] = {
        {"4.2.10", "4.2.9"},        // numbers by value, not as text
        {"2.0.0", "10.0.0"},
        {"1.1.0", "1.0.0"},
        {"1.0.0", "1.0.0"},
        {"1.0", "1.0.0"},           // a part missing sorts first
        {"1.0.", "1.0"},
        {"1.00.0", "1.0.0"},        // leading zeros do not count
        {"1.01", "1.1"},
        {"1.0~rc1", "1.0"},         // '~' before anything, the end too
        {"1.0~~", "1.0~"},
        {"1.0~rc1", "1.0~rc2"},
        {"1.0a", "1.0"},            // letters after the end
        {"1.0+b1", "1.0a"},         // and before other characters
        {"1.0.0", "1.0+b1"},
        {"1:0.9", "1.1.0"},         // the epoch first
        {"0:1.0.0", "1.0.0"},       // epoch 0 is no epoch
        {"2:1.0", "10:0.1"},
        {"1.0-1", "1.0"},           // the revision last
        {"1.0-0", "1.0"},
        {"1.0-1~bpo1", "1.0-1"},
        {"1.2.3-4", "1.2.3-10"},
        {"1.0-beta-2", "1.0-beta-10"},  // the revision after the last hyphen
        {"1.0-1.1", "1.0-1a"},
        {" 1.1.0 ", "1.0.0"},       // blanks around are no part of it
    };
    for (const auto& [a, b] : pares) {
        const QString va = QString::fromLatin1(a), vb = QString::fromLatin1(b);
        const int dpkg = DpkgCompara(va.trimmed(), vb.trimmed());
        ASSERT_NE(dpkg, 2) << "dpkg could not compare " << a << " " << b;
        for (const bool trocado : {false, true}) {
            const QString x = trocado ? vb : va, y = trocado ? va : vb;
            const int esperado = trocado ? -dpkg : dpkg;
            const std::optional<int> c = VerificaAtualizacao::ComparaVersoes(x, y);
            ASSERT_TRUE(c.has_value()) << x.toStdString() << " " << y.toStdString();
            EXPECT_EQ((*c > 0) - (*c < 0), esperado) << x.toStdString() << " " << y.toStdString();
            EXPECT_EQ(VerificaAtualizacao::MaisNova(x, y), esperado > 0) << x.toStdString() << " " << y.toStdString();
        }
    }
    // What dpkg refuses, or takes only with a warning, is never newer.
    for (const char* invalida : {"", "  ", "abc", "v1.1.0", "1.0-", ":1.0", "a:1.0", "-1:1.0", "1.1.0 beta", "1.1_0",
                                 "1.1.0-r/1", "1.1.0-1:2"}) {
        const QString v = QString::fromLatin1(invalida);
        EXPECT_FALSE(VerificaAtualizacao::ComparaVersoes(v, QStringLiteral("1.0.0")).has_value()) << invalida;
        EXPECT_FALSE(VerificaAtualizacao::MaisNova(v, QStringLiteral("1.0.0"))) << invalida;
        EXPECT_FALSE(VerificaAtualizacao::MaisNova(QStringLiteral("9.0.0"), v)) << invalida;
    }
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

// The keyring the package installs, found from the program's folder under any prefix.
TEST(Atualizacao, ChaveiroInstaladoNoLugarDoDebian)
{
    EXPECT_EQ(VerificaAtualizacao::ChaveiroInstalado(QStringLiteral("/usr/bin")),
              QStringLiteral("/usr/share/keyrings/quelmar-archive-keyring.gpg"));
    EXPECT_EQ(VerificaAtualizacao::ChaveiroInstalado(QStringLiteral("/opt/q/bin")),
              QStringLiteral("/opt/q/share/keyrings/quelmar-archive-keyring.gpg"));
}

TEST(Atualizacao, CamposDoPacote)
{
    QTemporaryDir pasta;
    QString erro;
    const QString deb = FazPacoteDeb(pasta.path(), QStringLiteral("quelmar"), QStringLiteral("amd64"),
                                     QStringLiteral("1.1.0"), &erro);
    ASSERT_FALSE(deb.isEmpty()) << erro.toStdString();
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

QByteArray Le(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Grava(const QString& arquivo, const QByteArray& bytes)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What the suite's servers offer, made once: the trusted authority and its certificate for
// 127.0.0.1, one from an authority nobody trusts, one of the trusted authority for another
// name; the organisation's keyring; packages and files, each signed.
struct Material {
    QTemporaryDir pasta;
    AutoridadeTeste confiavel, estranha;
    QString certificado, chave, certificadoEstranho, chaveEstranha, certificadoOutroNome, chaveOutroNome;
    QString chaveiro;
    QString arquitetura, outraArquitetura;
    QHash<QString, QByteArray> arquivos;  // by name: "novo.deb", "novo.deb.sig", ...
};
Material* g_material = nullptr;

// The program's home for one case: settings, data and working folders of its own.
class CasaDoPrograma {
public:
    CasaDoPrograma()
    {
        for (const char* v : kVariaveis) {
            antes_.append({qEnvironmentVariableIsSet(v), qgetenv(v)});
            qputenv(v, pasta_.filePath(QLatin1String(v)).toUtf8());
        }
    }
    ~CasaDoPrograma()
    {
        int i = 0;
        for (const char* v : kVariaveis) {
            if (antes_.at(i).first)
                qputenv(v, antes_.at(i).second);
            else
                qunsetenv(v);
            ++i;
        }
    }
    // Files left in the working folder by downloads and signature checks.
    QStringList sobrasDeTrabalho() const
    {
        return QDir(Caminhos::trabalho()).entryList({QStringLiteral("download-*"), QStringLiteral("assinatura-*")},
                                                    QDir::Files);
    }
    QString pastaAtualizacao() const { return QDir(Caminhos::dados()).filePath(QStringLiteral("atualizacao")); }

private:
    static constexpr const char* kVariaveis[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    QTemporaryDir pasta_;
    QList<QPair<bool, QByteArray>> antes_;
};

class AtualizacaoServidor : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto m = std::make_unique<Material>();
        QString erro;
        ASSERT_TRUE(m->confiavel.cria(QStringLiteral("Autoridade de teste"))) << m->confiavel.erro().toStdString();
        ASSERT_TRUE(m->confiavel.emite(QStringLiteral("IP:127.0.0.1"), &m->certificado, &m->chave))
            << m->confiavel.erro().toStdString();
        ASSERT_TRUE(m->confiavel.emite(QStringLiteral("DNS:outro.example"), &m->certificadoOutroNome,
                                       &m->chaveOutroNome))
            << m->confiavel.erro().toStdString();
        ASSERT_TRUE(m->estranha.cria(QStringLiteral("Autoridade estranha"))) << m->estranha.erro().toStdString();
        ASSERT_TRUE(m->estranha.emite(QStringLiteral("IP:127.0.0.1"), &m->certificadoEstranho, &m->chaveEstranha))
            << m->estranha.erro().toStdString();

        m->arquitetura = ArquiteturaDaMaquina();
        ASSERT_FALSE(m->arquitetura.isEmpty());
        m->outraArquitetura = m->arquitetura == QLatin1String("arm64") ? QStringLiteral("amd64") : QStringLiteral("arm64");
        const QString p = m->pasta.path();
        const struct {
            const char* nome;
            const char* pacote;
            bool estaArquitetura;
            const char* versao;
        } pacotes[] = {
            {"novo.deb", "quelmar", true, "1.1.0"},
            {"outro.deb", "outro", true, "1.1.0"},
            {"arquitetura.deb", "quelmar", false, "1.1.0"},
            {"velho.deb", "quelmar", true, "0.9.0"},
            // dpkg orders 1.0 before the running 1.0.0: no upgrade.
            {"curto.deb", "quelmar", true, "1.0"},
        };
        for (const auto& d : pacotes) {
            const QString deb = FazPacoteDeb(p, QLatin1String(d.pacote),
                                             d.estaArquitetura ? m->arquitetura : m->outraArquitetura,
                                             QLatin1String(d.versao), &erro);
            ASSERT_FALSE(deb.isEmpty()) << erro.toStdString();
            ASSERT_TRUE(QFile::rename(deb, QDir(p).filePath(QLatin1String(d.nome))));
        }
        ASSERT_TRUE(Grava(QDir(p).filePath(QStringLiteral("setup.exe")), "MZ\x90\x00 a Windows installer"));
        QByteArray alterado = Le(QDir(p).filePath(QStringLiteral("novo.deb")));
        alterado[alterado.size() - 1] = char(alterado.at(alterado.size() - 1) ^ 0x01);
        ASSERT_TRUE(Grava(QDir(p).filePath(QStringLiteral("alterado.deb")), alterado));

        QList<AssinaturaPedida> assinar;
        for (const char* n : {"novo.deb", "outro.deb", "arquitetura.deb", "velho.deb", "curto.deb", "setup.exe"})
            assinar.append({QDir(p).filePath(QLatin1String(n)), QDir(p).filePath(QLatin1String(n) + QStringLiteral(".sig"))});
        assinar.append({QDir(p).filePath(QStringLiteral("novo.deb")), QDir(p).filePath(QStringLiteral("estranho.sig")),
                        false});
        m->chaveiro = QDir(p).filePath(QStringLiteral("organizacao.gpg"));
        ASSERT_TRUE(FazChavesEAssina(m->chaveiro, assinar, &erro)) << erro.toStdString();
        for (const QString& n : QDir(p).entryList(QDir::Files))
            m->arquivos.insert(n, Le(QDir(p).filePath(n)));
        g_material = m.release();
    }
    static void TearDownTestSuite()
    {
        delete g_material;
        g_material = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(g_material, nullptr) << "the suite's material was not made";
        CarregaTextos(ArquivosDeTexto());
        versaoAntes_ = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        confianca_ = std::make_unique<ConfiancaTeste>(g_material->confiavel.certificado());
    }
    void TearDown() override
    {
        confianca_.reset();
        QCoreApplication::setApplicationVersion(versaoAntes_);
    }

    // Runs the event loop, as the program does, until the check has ended (at most a minute).
    static bool AteTerminar(VerificaAtualizacao& v)
    {
        if (!v.emCurso())
            return true;
        QEventLoop laco;
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&v, &VerificaAtualizacao::terminou, &laco, &QEventLoop::quit);
        QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
        limite.start(60000);
        laco.exec();
        return !v.emCurso();
    }

    // The check the program runs, from its settings, on the given server.
    static ResultadoAtualizacao Verifica(const QString& servidor, const QString& chaveiro, bool interativa)
    {
        EXPECT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ServidorAtualizacao"), servidor));
        EXPECT_TRUE(GravaConfig(QStringLiteral("Geral"), QStringLiteral("ChaveiroAtualizacao"), chaveiro));
        ucDownload baixador;
        VerificaAtualizacao v(baixador, AmbienteAtualizacao());
        v.inicia(interativa);
        EXPECT_TRUE(AteTerminar(v)) << "the check did not end within a minute";
        return v.resultado();
    }

    QString versaoAntes_;
    std::unique_ptr<ConfiancaTeste> confianca_;
};

// --- The server cannot be read from, or has nothing newer -------------------------------

enum class Servidor { Nenhum, Fechado, SemDescricao, AutoridadeEstranha, OutroNome, EnderecoHttp, Atualizado, MaisVelho };

struct CasoServidor {
    const char* nome;
    Servidor servidor;
    ResultadoAtualizacao::Situacao situacao;
    int texto;   // the first paragraph of what the About box's check says
    int titulo;  // and its title (0: "Ok", the up-to-date answer's)
    int causa = 0;  // the paragraph after it, naming the cause (0: none checked)
};

void PrintTo(const CasoServidor& c, std::ostream* os) { *os << c.nome; }

class ServidorFalha : public AtualizacaoServidor, public ::testing::WithParamInterface<CasoServidor> {};

// Asked for by hand, the check names the cause and the address; at start it says nothing.
TEST_P(ServidorFalha, DizACausaEOEnderecoSoQuandoPedida)
{
    const CasoServidor& c = GetParam();
    const Material& m = *g_material;
    ServidorHttpsTeste servidor;
    QString cert = m.certificado, chave = m.chave;
    if (c.servidor == Servidor::AutoridadeEstranha)
        cert = m.certificadoEstranho, chave = m.chaveEstranha;
    else if (c.servidor == Servidor::OutroNome)
        cert = m.certificadoOutroNome, chave = m.chaveOutroNome;
    ASSERT_TRUE(servidor.inicia(cert, chave));
    if (c.servidor == Servidor::Atualizado)
        servidor.publica(QStringLiteral("/materiais-download/update.ini"),
                         "[update]\r\nversao=1.0.0\r\narquivo=quelmar_1.0.0.deb\r\n");
    if (c.servidor == Servidor::MaisVelho)
        servidor.publica(QStringLiteral("/materiais-download/update.ini"),
                         "[update]\r\nversao=1.0\r\narquivo=quelmar_1.0.deb\r\n");
    QString endereco = servidor.endereco();
    if (c.servidor == Servidor::EnderecoHttp)
        endereco = QStringLiteral("http://127.0.0.1:%1").arg(servidor.porta());
    if (c.servidor == Servidor::Nenhum)
        endereco = QStringLiteral("  ");
    const PortaRecusada recusada;  // a port where nothing listens, held until the test ends
    if (c.servidor == Servidor::Fechado) {
        ASSERT_NE(recusada.porta(), 0);
        endereco = QStringLiteral("https://127.0.0.1:%1").arg(recusada.porta());
    }

    for (const bool interativa : {true, false}) {
        SCOPED_TRACE(interativa ? "About box" : "start");
        CasaDoPrograma casa;
        DialogosRoteiro dialogos(true);
        const ResultadoAtualizacao r = Verifica(endereco, m.chaveiro, interativa);
        EXPECT_EQ(r.situacao, c.situacao);
        EXPECT_TRUE(casa.sobrasDeTrabalho().isEmpty()) << casa.sobrasDeTrabalho().join(QLatin1Char(' ')).toStdString();
        if (!interativa) {
            EXPECT_TRUE(dialogos.mostradas().isEmpty());
            continue;
        }
        ASSERT_EQ(dialogos.mostradas().size(), 1);
        const Dialogos::Mensagem& msg = dialogos.mostradas().at(0);
        QString primeiro = TextoRes(c.texto);
        if (c.situacao == ResultadoAtualizacao::ErroHttp && !c.causa)
            primeiro = primeiro.arg(404);
        EXPECT_EQ(msg.texto.section(QStringLiteral("\n\n"), 0, 0), primeiro) << msg.texto.toStdString();
        if (c.causa) {
            QString causa = TextoRes(c.causa);
            if (c.situacao == ResultadoAtualizacao::ErroHttp)
                causa = causa.arg(404);
            EXPECT_EQ(msg.texto.section(QStringLiteral("\n\n"), 1, 1), causa) << msg.texto.toStdString();
        }
        EXPECT_EQ(msg.botoes, Dialogos::SoOk);
        EXPECT_EQ(msg.titulo, c.titulo ? TextoRes(c.titulo) : QStringLiteral("Ok"));
        // Every answer from an address names it, "up to date" too.
        if (c.situacao != ResultadoAtualizacao::SemServidor) {
            EXPECT_TRUE(msg.texto.contains(endereco)) << msg.texto.toStdString();
        }
        // Where the address is set, when it is missing or wrong.
        if (c.situacao == ResultadoAtualizacao::EnderecoInseguro || c.situacao == ResultadoAtualizacao::SemServidor) {
            EXPECT_TRUE(msg.texto.contains(ArquivoConfiguracao())) << msg.texto.toStdString();
        }
    }
    // Without an address, or with a plain http one, nothing is sent.
    if (c.servidor == Servidor::EnderecoHttp || c.servidor == Servidor::Nenhum) {
        EXPECT_TRUE(servidor.pedidos().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Atualizacao, ServidorFalha,
    ::testing::Values(
        CasoServidor{"sem_servidor", Servidor::Nenhum, ResultadoAtualizacao::SemServidor, 21680, 21681},
        // The description not received: "no connection to the update server", then the cause.
        CasoServidor{"nada_escuta", Servidor::Fechado, ResultadoAtualizacao::SemResposta, 21682, 44, 22200},
        CasoServidor{"sem_update_ini_404", Servidor::SemDescricao, ResultadoAtualizacao::ErroHttp, 21682, 44, 22202},
        CasoServidor{"certificado_de_autoridade_estranha", Servidor::AutoridadeEstranha, ResultadoAtualizacao::FalhaTls,
                     21682, 44, 22201},
        CasoServidor{"certificado_de_outro_nome", Servidor::OutroNome, ResultadoAtualizacao::FalhaTls, 21682, 44, 22201},
        CasoServidor{"endereco_http", Servidor::EnderecoHttp, ResultadoAtualizacao::EnderecoInseguro, 22203, 44},
        CasoServidor{"ja_atualizado", Servidor::Atualizado, ResultadoAtualizacao::JaAtualizado, 21683, 0},
        // Older on the server than here: up to date as well.
        CasoServidor{"servidor_mais_velho", Servidor::MaisVelho, ResultadoAtualizacao::JaAtualizado, 21683, 0}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- A newer version: what the server offers and what becomes of it -----------------------

struct CasoOferta {
    const char* nome;
    const char* arquivo;      // "arquivo" of update.ini
    const char* servido;      // the file the server gives under that name ("": none)
    const char* assinatura;   // the file served as its signature ("": none)
    bool temChave;            // the keyring named in the settings exists
    bool baixar, abrir;       // the user's answers
    bool instalador;          // the desktop opens packages
    ResultadoAtualizacao::Situacao situacao;
    int texto;                // the first paragraph of the last message (0: no message)
    const char* guardadoComo; // "": nothing kept
};

void PrintTo(const CasoOferta& c, std::ostream* os) { *os << c.nome; }

class Oferta : public AtualizacaoServidor, public ::testing::WithParamInterface<CasoOferta> {};

TEST_P(Oferta, SoPacoteAssinadoDesteProgramaEOferecidoEAbertoDepoisDoSim)
{
    const CasoOferta& c = GetParam();
    const Material& m = *g_material;
    ServidorHttpsTeste servidor;
    ASSERT_TRUE(servidor.inicia(m.certificado, m.chave));
    const QString pasta = QStringLiteral("/materiais-download/");
    const QString nomeServido = VerificaAtualizacao::NomeBaixado(QLatin1String(c.arquivo));
    servidor.publica(pasta + QStringLiteral("update.ini"),
                     "[update]\r\nversao=1.1.0\r\narquivo=" + QByteArray(c.arquivo) + "\r\n");
    if (*c.servido)
        servidor.publica(pasta + nomeServido, m.arquivos.value(QLatin1String(c.servido)));
    if (*c.assinatura)
        servidor.publica(pasta + nomeServido + QStringLiteral(".sig"), m.arquivos.value(QLatin1String(c.assinatura)));
    const QString url = servidor.endereco() + pasta + nomeServido;
    const QString chaveiro = c.temChave ? m.chaveiro : m.chaveiro + QStringLiteral(".ausente");

    for (const bool interativa : {false, true}) {
        SCOPED_TRACE(interativa ? "About box" : "start");
        CasaDoPrograma casa;
        DialogosRoteiro dialogos(true);
        dialogos.responde({c.baixar ? Dialogos::Sim : Dialogos::Nao, c.abrir ? Dialogos::Sim : Dialogos::Nao});
        std::optional<AberturasTeste> aberturas;
        if (c.instalador)
            aberturas.emplace();
        const qsizetype pedidosAntes = servidor.pedidos().size();
        const ResultadoAtualizacao r = Verifica(servidor.endereco(), chaveiro, interativa);
        const QStringList pedidos = servidor.pedidos().mid(pedidosAntes);

        EXPECT_EQ(r.situacao, c.situacao);
        const QList<Dialogos::Mensagem>& ditas = dialogos.mostradas();
        // The offer comes first, but not without a key to check what it would fetch.
        ASSERT_FALSE(ditas.isEmpty());
        if (c.temChave) {
            EXPECT_EQ(ditas.at(0).texto, TextoRes(21684));
            EXPECT_EQ(ditas.at(0).botoes, Dialogos::SimNao);
        } else {
            // Where the newer version is, and no download.
            EXPECT_EQ(ditas.size(), 1);
            EXPECT_TRUE(ditas.at(0).texto.startsWith(TextoRes(22207).arg(QStringLiteral("1.1.0")) + QStringLiteral("\n\n")
                                                     + url + QStringLiteral("\n\n") + TextoRes(22208)))
                << ditas.at(0).texto.toStdString();
            EXPECT_TRUE(ditas.at(0).texto.endsWith(chaveiro));
        }
        // Nothing is fetched before the Yes, and an unsigned file is not fetched at all.
        const bool pediuArquivo = pedidos.contains(pasta + nomeServido);
        EXPECT_EQ(pediuArquivo, c.temChave && c.baixar && *c.assinatura) << pedidos.join(QLatin1Char(' ')).toStdString();

        if (c.texto != 0) {
            const QString ultima = ditas.constLast().texto;
            EXPECT_EQ(ditas.constLast().botoes, Dialogos::SoOk);
            QString primeiro = TextoRes(c.texto);
            if (c.texto == 22202)
                primeiro = primeiro.arg(404);
            EXPECT_TRUE(ultima.startsWith(primeiro)) << ultima.toStdString();
            // A refusal names what was refused.
            if (!*c.guardadoComo) {
                EXPECT_TRUE(ultima.contains(url)) << ultima.toStdString();
            }
        }

        // Kept only when offered: private to its owner, as the server sent it.
        const QStringList guardados = QDir(casa.pastaAtualizacao()).entryList(QDir::Files);
        const QString esperado = QDir(casa.pastaAtualizacao()).filePath(QLatin1String(c.guardadoComo));
        if (*c.guardadoComo) {
            EXPECT_EQ(guardados, QStringList{QLatin1String(c.guardadoComo)});
            EXPECT_EQ(r.arquivo, esperado);
            EXPECT_EQ(Le(esperado), m.arquivos.value(QLatin1String(c.servido)));
            const QFileDevice::Permissions outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            EXPECT_EQ(QFileInfo(esperado).permissions() & outros, QFileDevice::Permissions());
            // Offered to the installer with its version and place; opened only after the Yes.
            ASSERT_GE(ditas.size(), 2);
            EXPECT_EQ(ditas.at(1).texto, TextoRes(21688) + QStringLiteral("1.1.0\n\n") + esperado + QStringLiteral("\n\n")
                                             + TextoRes(21689));
            if (c.instalador) {
                EXPECT_EQ(ditas.size(), 2);
                EXPECT_EQ(aberturas->abertos(), c.abrir ? QStringList{esperado} : QStringList{});
                EXPECT_EQ(r.pacoteAberto, c.abrir);
            } else {
                // No installer answered: where the package is and how to install it by hand.
                ASSERT_EQ(ditas.size(), 3);
                EXPECT_TRUE(ditas.at(2).texto.startsWith(TextoRes(21690) + QStringLiteral("\n\n") + esperado))
                    << ditas.at(2).texto.toStdString();
                EXPECT_TRUE(ditas.at(2).texto.endsWith(QStringLiteral("sudo apt install ") + esperado));
                EXPECT_FALSE(r.pacoteAberto);
            }
        } else {
            EXPECT_TRUE(guardados.isEmpty()) << guardados.join(QLatin1Char(' ')).toStdString();
            if (aberturas) {
                EXPECT_TRUE(aberturas->abertos().isEmpty());
            }
            EXPECT_FALSE(r.pacoteAberto);
        }
        EXPECT_TRUE(casa.sobrasDeTrabalho().isEmpty()) << casa.sobrasDeTrabalho().join(QLatin1Char(' ')).toStdString();
    }
}

constexpr const char* kNovo = "quelmar_1.1.0.deb";

INSTANTIATE_TEST_SUITE_P(
    Atualizacao, Oferta,
    ::testing::Values(
        CasoOferta{"assinado_aberto_depois_do_sim", kNovo, "novo.deb", "novo.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::Baixada, 0, kNovo},
        CasoOferta{"assinado_nao_aberto_fica_guardado", kNovo, "novo.deb", "novo.deb.sig", true, true, false, true,
                   ResultadoAtualizacao::Baixada, 0, kNovo},
        // A package served under an installer's name keeps a package's name.
        CasoOferta{"assinado_com_nome_de_instalador", "QuelmarSetup_1_1", "novo.deb", "novo.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::Baixada, 0, "QuelmarSetup_1_1.deb"},
        CasoOferta{"assinado_sem_instalador_diz_como_instalar", kNovo, "novo.deb", "novo.deb.sig", true, true, true,
                   false, ResultadoAtualizacao::Baixada, 21690, kNovo},
        CasoOferta{"download_recusado", kNovo, "novo.deb", "novo.deb.sig", true, false, false, true,
                   ResultadoAtualizacao::Recusada, 0, ""},
        CasoOferta{"sem_chave_diz_onde_esta", kNovo, "novo.deb", "novo.deb.sig", false, true, true, true,
                   ResultadoAtualizacao::SemChave, 0, ""},
        CasoOferta{"sem_assinatura", kNovo, "novo.deb", "", true, true, true, true, ResultadoAtualizacao::NaoAssinado, 22205,
                   ""},
        CasoOferta{"assinado_por_outra_chave", kNovo, "novo.deb", "estranho.sig", true, true, true, true,
                   ResultadoAtualizacao::AssinaturaInvalida, 22206, ""},
        CasoOferta{"alterado_depois_de_assinado", kNovo, "alterado.deb", "novo.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::AssinaturaInvalida, 22206, ""},
        CasoOferta{"assinado_de_outro_programa", kNovo, "outro.deb", "outro.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::NaoEPacote, 22204, ""},
        CasoOferta{"assinado_de_outra_arquitetura", kNovo, "arquitetura.deb", "arquitetura.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::NaoEPacote, 22204, ""},
        CasoOferta{"assinado_mais_velho", kNovo, "velho.deb", "velho.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::NaoEPacote, 22204, ""},
        CasoOferta{"assinado_versao_1_0_antes_de_1_0_0", kNovo, "curto.deb", "curto.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::NaoEPacote, 22204, ""},
        CasoOferta{"instalador_windows_assinado", "QuelmarSetup_1_1", "setup.exe", "setup.exe.sig", true, true, true, true,
                   ResultadoAtualizacao::NaoEPacote, 22204, ""},
        CasoOferta{"assinatura_sem_pacote", kNovo, "", "novo.deb.sig", true, true, true, true,
                   ResultadoAtualizacao::FalhaDownload, 21686, ""}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
