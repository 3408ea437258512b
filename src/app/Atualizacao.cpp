#include "Atualizacao.h"

#include "ucDownload.h"

#include "platform/Dialogos.h"
#include "platform/IniFile.h"
#include "shell/Configuracao.h"
#include "shell/Conversoes.h"
#include "shell/Textos.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {
constexpr int kTxtSemServidor = 21680;
constexpr int kTxtTituloAtualizacao = 21681;
constexpr int kTxtSemResposta = 21682;
constexpr int kTxtAtualizado = 21683;
constexpr int kTxtOferece = 21684;
constexpr int kTxtBaixando = 21685;
constexpr int kTxtFalhaDownload = 21686;
constexpr int kTxtDownloadCompleto = 21687;
constexpr int kTxtPacoteBaixado = 21688;
constexpr int kTxtAbrePacote = 21689;
constexpr int kTxtNaoAbriu = 21690;
constexpr int kTxtInstalaNoTerminal = 21691;
constexpr int kTxtAtencao = 44;

// A path as a shell reads it back whole, for a command the user may copy.
QString ParaShell(const QString& s)
{
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (simples.match(s).hasMatch())
        return s;
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
}  // namespace

VerificaAtualizacao::VerificaAtualizacao(ucDownload& baixador, Ambiente amb) : baixa_(baixador), amb_(std::move(amb))
{
    if (amb_.pacote.isEmpty())
        amb_.pacote = QStringLiteral(QUELMAR_PACOTE_DEB);
    if (amb_.arquitetura.isEmpty())
        amb_.arquitetura = QStringLiteral(QUELMAR_ARQUITETURA_DEB);
    if (!amb_.lePacote)
        amb_.lePacote = &VerificaAtualizacao::LeCamposDeb;
    if (!amb_.abre)
        amb_.abre = [](const QString& f) { return QDesktopServices::openUrl(QUrl::fromLocalFile(f)); };
}

bool VerificaAtualizacao::NomeSeguro(const QString& nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$"));
    return re.match(nome).hasMatch() && !nome.contains(QLatin1String(".."));
}

bool VerificaAtualizacao::MaisNova(const QString& servidor, const QString& atual)
{
    if (servidor.trimmed().isEmpty())
        return false;
    return FormataVersao(servidor) > FormataVersao(atual);
}

QString VerificaAtualizacao::NomeBaixado(const QString& arquivo)
{
    if (arquivo.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        return arquivo;
    return arquivo + QStringLiteral(".exe");
}

std::optional<PacoteDeb> VerificaAtualizacao::LeCamposDeb(const QString& arquivo)
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty() || !QFileInfo(arquivo).isFile())
        return std::nullopt;
    QProcess p;
    // An absolute path never reads as an option.
    p.start(dpkgDeb, {QStringLiteral("--field"), QFileInfo(arquivo).absoluteFilePath(), QStringLiteral("Package"),
                      QStringLiteral("Architecture"), QStringLiteral("Version")});
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    PacoteDeb deb;
    for (const QString& linha : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype doisPontos = linha.indexOf(QLatin1Char(':'));
        if (doisPontos <= 0)
            continue;
        const QString campo = linha.left(doisPontos).trimmed();
        const QString valor = linha.mid(doisPontos + 1).trimmed();
        if (campo.compare(QLatin1String("Package"), Qt::CaseInsensitive) == 0)
            deb.pacote = valor;
        else if (campo.compare(QLatin1String("Architecture"), Qt::CaseInsensitive) == 0)
            deb.arquitetura = valor;
        else if (campo.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0)
            deb.versao = valor;
    }
    if (deb.pacote.isEmpty())
        return std::nullopt;
    return deb;
}

bool VerificaAtualizacao::espera(const QString& url, QString* arquivo)
{
    baixa_.DownloadStart(url, 16, 1);
    const qint64 inicio = amb_.relogioMs();
    // Ends at completion, at a reported failure, or after 20 seconds.
    while (!(baixa_.IsDone() && !baixa_.IsError())) {
        if (baixa_.IsError())
            return false;
        if (amb_.relogioMs() - inicio > 20000) {
            baixa_.DownloadCancel();
            return false;
        }
        amb_.pausa(std::chrono::milliseconds(200));
    }
    const QString nome = baixa_.NameOfFile();
    if (nome.isEmpty() || !QFile::exists(nome))
        return false;
    *arquivo = nome;
    return true;
}

ResultadoAtualizacao VerificaAtualizacao::executa(bool interativa)
{
    ResultadoAtualizacao r;
    const QString base = amb_.servidor.trimmed();
    if (base.isEmpty()) {
        // Asked for by hand, the check says why it cannot run and where the server is set.
        if (interativa) {
            const QString onde =
                amb_.arquivoConfiguracao.isEmpty() ? ArquivoConfiguracao() : amb_.arquivoConfiguracao;
            amb_.mensagem(TextoRes(kTxtSemServidor) + QStringLiteral("\n\n") + onde, Dialogos::Informacao,
                          TextoRes(kTxtTituloAtualizacao));
        }
        return r;
    }
    const QString pasta = base.endsWith(QLatin1Char('/')) ? base + QStringLiteral("materiais-download/")
                                                          : base + QStringLiteral("/materiais-download/");
    QString descricao;
    if (!espera(pasta + QStringLiteral("update.ini"), &descricao)) {
        r.situacao = ResultadoAtualizacao::SemResposta;
        if (interativa)
            amb_.mensagem(TextoRes(kTxtSemResposta), Dialogos::Exclamacao, TextoRes(kTxtAtencao));
        return r;
    }
    const QString versao = IniFile::leValor(descricao, QStringLiteral("update"), QStringLiteral("versao"));
    const QString nome = IniFile::leValor(descricao, QStringLiteral("update"), QStringLiteral("arquivo"));
    QFile::remove(descricao);
    if (interativa && amb_.status)
        amb_.status(QString());
    if (!MaisNova(versao, amb_.versaoAtual)) {
        r.situacao = ResultadoAtualizacao::JaAtualizado;
        if (interativa)
            amb_.mensagem(TextoRes(kTxtAtualizado), Dialogos::Informacao, QStringLiteral("Ok"));
        return r;
    }
    if (!NomeSeguro(nome)) {
        r.situacao = ResultadoAtualizacao::NomeInvalido;
        return r;
    }
    if (!amb_.pergunta(TextoRes(kTxtOferece))) {
        r.situacao = ResultadoAtualizacao::Recusada;
        return r;
    }
    if (amb_.status)
        amb_.status(TextoRes(kTxtBaixando));
    amb_.pausa(std::chrono::milliseconds(200));
    QString baixado;
    const bool ok = espera(pasta + NomeBaixado(nome), &baixado);
    if (amb_.status)
        amb_.status(QString());
    if (!ok) {
        r.situacao = ResultadoAtualizacao::FalhaDownload;
        amb_.mensagem(TextoRes(kTxtFalhaDownload), Dialogos::Exclamacao, TextoRes(kTxtAtencao));
        return r;
    }
    return guarda(baixado, nome);
}

ResultadoAtualizacao VerificaAtualizacao::guarda(const QString& baixado, const QString& nome)
{
    ResultadoAtualizacao r;
    // What arrived decides how it is kept: a package of this program, for this machine,
    // keeps a package's name (the desktop's installer goes by it); anything else is kept
    // under the name it was fetched by.
    std::optional<PacoteDeb> deb = amb_.lePacote(baixado);
    if (deb && (deb->pacote != amb_.pacote || amb_.arquitetura.isEmpty() || deb->arquitetura != amb_.arquitetura))
        deb.reset();
    QString nomeFinal = NomeBaixado(nome);
    if (deb && !nomeFinal.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        nomeFinal = nome + QStringLiteral(".deb");
    const QString destino = QDir(amb_.pastaDestino).filePath(nomeFinal);
    QFile::remove(destino);
    if (!QFile::rename(baixado, destino)) {
        r.situacao = ResultadoAtualizacao::FalhaDownload;
        amb_.mensagem(TextoRes(kTxtFalhaDownload), Dialogos::Exclamacao, TextoRes(kTxtAtencao));
        return r;
    }
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    r.situacao = ResultadoAtualizacao::Baixada;
    r.arquivo = destino;
    if (deb) {
        entregaPacote(r, *deb);
        return r;
    }
    amb_.mensagem(TextoRes(kTxtDownloadCompleto) + QStringLiteral("\n\n") + destino, Dialogos::Informacao,
                  QStringLiteral("Ok"));
    return r;
}

// A package of this program is opened in the desktop's package installer only after the
// user's Yes (the installer then asks again before installing); otherwise it stays where
// it was kept, as the question said.
void VerificaAtualizacao::entregaPacote(ResultadoAtualizacao& r, const PacoteDeb& deb)
{
    if (!amb_.pergunta(TextoRes(kTxtPacoteBaixado) + deb.versao + QStringLiteral("\n\n") + r.arquivo
                       + QStringLiteral("\n\n") + TextoRes(kTxtAbrePacote)))
        return;
    if (amb_.abre(r.arquivo)) {
        r.pacoteAberto = true;
        return;
    }
    amb_.mensagem(TextoRes(kTxtNaoAbriu) + QStringLiteral("\n\n") + r.arquivo + QStringLiteral("\n\n")
                      + TextoRes(kTxtInstalaNoTerminal) + QStringLiteral("\n\nsudo apt install ") + ParaShell(r.arquivo),
                  Dialogos::Exclamacao, TextoRes(kTxtAtencao));
}
