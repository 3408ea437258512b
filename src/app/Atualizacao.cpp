/*
 * Looks for a newer version of the program on a configured HTTPS server, then fetches, verifies
 * and hands over its Debian package. One run goes from inicia through three downloads on a shared
 * ucDownload: the description update.ini, the detached signature, and the package. The stage kept
 * in etapa_ tells recebido which handler takes each result, and every path ends in fim, which
 * stores the outcome and emits terminou. Steps that show a box outside the description's direct
 * replies go through aoPoderFalar, which can hold them until the program may speak. A package is
 * kept only after gpgv accepts its signature and its own control fields match this program,
 * machine and a higher version.
 */
#include "Atualizacao.h"

#include "ucDownload.h"

#include "platform/Caminhos.h"
#include "platform/Dialogos.h"
#include "platform/IniFile.h"
#include "shell/Configuracao.h"
#include "shell/Conversoes.h"
#include "shell/Textos.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

namespace {
// Numbers of the texts that TextoRes looks up; the messages below are put together from them.
constexpr int kTxtSemServidor = 21680;
constexpr int kTxtTituloAtualizacao = 21681;
constexpr int kTxtSemConexao = 21682;  // no connection to the update server
constexpr int kTxtAtualizado = 21683;
constexpr int kTxtOferece = 21684;
constexpr int kTxtBaixando = 21685;
constexpr int kTxtFalhaDownload = 21686;
constexpr int kTxtPacoteBaixado = 21688;
constexpr int kTxtAbrePacote = 21689;
constexpr int kTxtNaoAbriu = 21690;
constexpr int kTxtInstalaNoTerminal = 21691;
constexpr int kTxtSemResposta = 22200;
constexpr int kTxtFalhaTls = 22201;
// Takes the HTTP status through arg, so the text needs one place marker.
constexpr int kTxtErroHttp = 22202;
constexpr int kTxtNaoHttps = 22203;
constexpr int kTxtNaoEPacote = 22204;
constexpr int kTxtNaoAssinado = 22205;
constexpr int kTxtAssinaturaInvalida = 22206;
// Takes the offered version through arg, so the text needs one place marker.
constexpr int kTxtVersaoNova = 22207;
constexpr int kTxtSemChave = 22208;
constexpr int kTxtSemGpgv = 22209;
// Takes six values through arg, in this order: package, architecture and version found, then
// package, architecture and version expected. A changed text must keep the markers in that order.
constexpr int kTxtCamposPacote = 22210;
constexpr int kTxtNaoEDebian = 22211;
constexpr int kTxtChave = 22212;
constexpr int kTxtAtencao = 44;

// The kind passed to DownloadStart decides where the result is read: a file download is picked up
// through NameOfFile, a memory one through Bytes.
constexpr int kTipoArquivo = 1;
constexpr int kTipoMemoria = 2;

// A path as a shell reads it back whole, for a command the user may copy.
QString ParaShell(const QString& s)
{
    // Text made only of these characters needs no quoting. An empty string does not match and
    // comes out as a pair of quotes, so it still counts as one argument.
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (simples.match(s).hasMatch())
        return s;
    QString q = s;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Joins the parts with a blank line between them. Empty parts are dropped first, so callers can
// pass an optional detail without leaving a gap in the message.
QString Paragrafos(std::initializer_list<QString> partes)
{
    QStringList l;
    for (const QString& p : partes)
        if (!p.isEmpty())
            l << p;
    return l.join(QStringLiteral("\n\n"));
}
}  // namespace

// The downloader is held by reference and must outlive this object. Package name and architecture
// left empty in the environment are filled from the build's own values, which guarda later
// compares with the downloaded package.
VerificaAtualizacao::VerificaAtualizacao(ucDownload& baixador, Ambiente amb, QObject* parent)
    : QObject(parent), baixa_(baixador), amb_(std::move(amb))
{
    if (amb_.pacote.isEmpty())
        amb_.pacote = QStringLiteral(QUELMAR_PACOTE_DEB);
    if (amb_.arquitetura.isEmpty())
        amb_.arquitetura = QStringLiteral(QUELMAR_ARQUITETURA_DEB);
    if (!amb_.pastaTrabalho.isEmpty())
        baixa_.definePasta(amb_.pastaTrabalho);
    // Queued: the downloader may report from inside DownloadStart.
    connect(&baixa_, &ucDownload::terminou, this, &VerificaAtualizacao::recebido, Qt::QueuedConnection);
    // Polls podeFalar four times a second, but only while a step is waiting: aoPoderFalar starts
    // the timer and the step's release stops it.
    espera_.setInterval(250);
    connect(&espera_, &QTimer::timeout, this, [this] {
        if (amb_.podeFalar && !amb_.podeFalar())
            return;
        // The timer is stopped and the slot emptied before the step runs. If the step leads to
        // another aoPoderFalar, that new step would be lost were the slot cleared afterwards.
        espera_.stop();
        std::function<void()> passo = std::move(pendente_);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly.
        pendente_ = nullptr;
        if (passo)
            passo();
    });
}

// The name comes from update.ini and becomes part of both a URL and a local path. A slash, a
// leading dot or hyphen, and two dots in a row are refused, so "kit-1.2.deb" passes while
// "../kit.deb" and "a..b" do not.
bool VerificaAtualizacao::NomeSeguro(const QString& nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$"));
    return re.match(nome).hasMatch() && !nome.contains(QLatin1String(".."));
}

namespace {
// A Debian version split as dpkg reads it: [epoch:]upstream[-revision]. Nothing for a text
// dpkg refuses or warns about: an epoch that is not a number, an empty part, a character a
// version may not hold, an upstream version not starting with a digit.
struct VersaoDebian {
    // Zero when the text has no epoch, so "0:1.2" and "1.2" compare equal.
    quint32 epoca = 0;
    QString upstream, revisao;
};

// Cuts the epoch at the first colon and the revision at the last hyphen. "2:1.4-rc-3" gives epoch
// 2, upstream "1.4-rc" and revision "3"; "1.4" gives epoch 0 and an empty revision.
std::optional<VersaoDebian> LeVersaoDebian(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    VersaoDebian v;
    QString resto = t;
    const qsizetype doisPontos = resto.indexOf(QLatin1Char(':'));
    if (doisPontos >= 0) {
        // At most nine digits, so the largest epoch, 999999999, fits in quint32 and toUInt cannot
        // overflow.
        static const QRegularExpression epoca(QStringLiteral("^[0-9]{1,9}$"));
        const QString e = resto.left(doisPontos);
        if (!epoca.match(e).hasMatch())
            return std::nullopt;
        v.epoca = e.toUInt();
        resto = resto.mid(doisPontos + 1);
    }
    const qsizetype hifen = resto.lastIndexOf(QLatin1Char('-'));
    v.upstream = hifen >= 0 ? resto.left(hifen) : resto;
    if (hifen >= 0) {
        v.revisao = resto.mid(hifen + 1);
        // A hyphen with nothing after it is refused, unlike a missing hyphen, which just leaves
        // the revision empty.
        if (v.revisao.isEmpty())
            return std::nullopt;
    }
    // Further colons and hyphens may stay in the upstream part, because only the first colon and
    // the last hyphen were taken as separators.
    static const QRegularExpression upstream(QStringLiteral("^[0-9][A-Za-z0-9.+~:-]*$"));
    static const QRegularExpression revisao(QStringLiteral("^[A-Za-z0-9.+~]*$"));
    if (!upstream.match(v.upstream).hasMatch() || !revisao.match(v.revisao).hasMatch())
        return std::nullopt;
    return v;
}

// dpkg's order of the characters between numbers: '~' before the end, the end before
// letters, letters before everything else.
int OrdemDpkg(QChar c)
{
    // Digits and the end of the text both give 0, so a run of non-digits ends alike at either.
    // Letters keep their code, and other characters are moved up by 256 to sort after them: '+' is
    // 299, 'z' is 122.
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return 0;
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return u;
    if (u == '~')
        return -1;
    if (u != 0)
        return u + 256;
    return 0;
}

bool Digito(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// dpkg's comparison of an upstream version or a revision: alternately a run of non-digits,
// character by character, and a number, by value.
int ComparaParte(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    // Reading past the end gives a null character, which OrdemDpkg ranks as 0 and Digito rejects,
    // so the shorter text needs no special case.
    auto em = [](const QString& s, qsizetype k) { return k < s.size() ? s.at(k) : QChar(); };
    while (i < a.size() || j < b.size()) {
        // Goes on while either side still has a non-digit. In "1.0~rc1" against "1.0" the '~'
        // gives -1 and the end gives 0, so the release candidate sorts lower.
        while ((i < a.size() && !Digito(a.at(i))) || (j < b.size() && !Digito(b.at(j)))) {
            const int ca = OrdemDpkg(em(a, i)), cb = OrdemDpkg(em(b, j));
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++i;
            ++j;
        }
        // Leading zeros do not change a number's value: "1.05" equals "1.5". An absent number also
        // equals 0, so the revisions "" and "0" are the same.
        while (em(a, i) == QLatin1Char('0'))
            ++i;
        while (em(b, j) == QLatin1Char('0'))
            ++j;
        // The first differing digit decides only when both numbers have the same length; otherwise
        // the longer one wins. For 10 against 9 the difference is negative, but the digit left
        // over on the first side returns 1. Comparing digit by digit also means that long numbers
        // cannot overflow.
        int primeiraDiferenca = 0;
        while (Digito(em(a, i)) && Digito(em(b, j))) {
            if (primeiraDiferenca == 0)
                primeiraDiferenca = a.at(i).unicode() - b.at(j).unicode();
            ++i;
            ++j;
        }
        if (Digito(em(a, i)))
            return 1;
        if (Digito(em(b, j)))
            return -1;
        if (primeiraDiferenca != 0)
            return primeiraDiferenca < 0 ? -1 : 1;
    }
    return 0;
}
}  // namespace

// Gives -1, 0 or 1, or nothing when either text cannot be read as a version. The epoch outranks
// the rest, so "1:1.0" is higher than "9.0"; the revision counts only when the upstream parts are
// equal.
std::optional<int> VerificaAtualizacao::ComparaVersoes(const QString& a, const QString& b)
{
    const std::optional<VersaoDebian> va = LeVersaoDebian(a), vb = LeVersaoDebian(b);
    if (!va || !vb)
        return std::nullopt;
    if (va->epoca != vb->epoca)
        return va->epoca < vb->epoca ? -1 : 1;
    if (const int u = ComparaParte(va->upstream, vb->upstream); u != 0)
        return u;
    return ComparaParte(va->revisao, vb->revisao);
}

// An unreadable version on either side gives false, as does an equal or older one, so no update is
// ever offered on a comparison that could not be made.
bool VerificaAtualizacao::MaisNova(const QString& servidor, const QString& atual)
{
    const std::optional<int> c = ComparaVersoes(servidor, atual);
    return c && *c > 0;
}

// Gives the file name as it stands on the server: a name without the .deb ending gets .exe, so
// "kit" is requested as "kit.exe". guarda gives the kept file its .deb name.
QString VerificaAtualizacao::NomeBaixado(const QString& arquivo)
{
    if (arquivo.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        return arquivo;
    return arquivo + QStringLiteral(".exe");
}

// Resolves the build's keyring path against the executable's folder and folds any ".." in it.
// Whether the file exists is checked later, before the offer.
QString VerificaAtualizacao::ChaveiroInstalado(const QString& pastaExecutavel)
{
    return QDir::cleanPath(QDir(pastaExecutavel).filePath(QStringLiteral(QUELMAR_BIN_PARA_CHAVEIRO)));
}

// Asks dpkg-deb for three control fields and blocks until it answers, for up to ten seconds.
// Nothing is returned when the tool is missing, fails or takes too long, or when the package name
// is empty; a missing architecture or version stays empty for the caller to reject.
std::optional<PacoteDeb> VerificaAtualizacao::LeCamposDeb(const QString& arquivo)
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty() || !QFileInfo(arquivo).isFile())
        return std::nullopt;
    QProcess p;
    // An absolute path never reads as an option.
    p.start(dpkgDeb, {QStringLiteral("--field"), QFileInfo(arquivo).absoluteFilePath(), QStringLiteral("Package"),
                      QStringLiteral("Architecture"), QStringLiteral("Version")});
    // Also false when the process could not be started. The second, short wait lets the killed
    // process end before the object goes away.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    PacoteDeb deb;
    for (const QString& linha : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Only the first colon separates the field from its value, so "Version: 2:1.4" keeps its
        // epoch and gives "2:1.4".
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

// Runs gpgv on the detached signature and reads its machine-readable status lines. Valida needs
// both a zero exit code and a VALIDSIG line; a timeout or a failure to start counts as Invalida.
// The call blocks for up to a minute.
VerificaAtualizacao::Assinatura VerificaAtualizacao::VerificaAssinatura(const QString& chaveiro,
                                                                        const QString& assinatura,
                                                                        const QString& arquivo)
{
    const QString gpgv = QStandardPaths::findExecutable(QStringLiteral("gpgv"));
    if (gpgv.isEmpty())
        return Assinatura::SemVerificador;
    QProcess p;
    // Only this keyring (gpgv's own default one is not read when one is given); absolute
    // paths never read as options.
    p.start(gpgv, {QStringLiteral("--status-fd"), QStringLiteral("1"), QStringLiteral("--keyring"),
                   QFileInfo(chaveiro).absoluteFilePath(), QFileInfo(assinatura).absoluteFilePath(),
                   QFileInfo(arquivo).absoluteFilePath()});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(1000);
        return Assinatura::Invalida;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Assinatura::Invalida;
    bool valida = false;
    for (const QByteArray& linha : p.readAllStandardOutput().split('\n')) {
        if (!linha.startsWith("[GNUPG:] "))
            continue;
        // The prefix tested above is nine characters long, so the keyword is the first word after
        // it.
        const QByteArray palavra = linha.mid(9).split(' ').value(0);
        if (palavra == "VALIDSIG")
            valida = true;
        // A bad signature, or a good one by an expired or revoked key, among others.
        else if (palavra == "BADSIG" || palavra == "ERRSIG" || palavra == "EXPSIG" || palavra == "EXPKEYSIG"
                 || palavra == "REVKEYSIG")
            return Assinatura::Invalida;
    }
    return valida ? Assinatura::Valida : Assinatura::Invalida;
}

// Starts a run. With interativa false, a missing server, a bad address, a failed description or an
// up-to-date program is reported only through the result. The two early refusals emit terminou
// before this method returns, so listeners must be connected first.
void VerificaAtualizacao::inicia(bool interativa)
{
    interativa_ = interativa;
    emCurso_ = true;
    resultado_ = {};
    const QString base = amb_.servidor.trimmed();
    const QString onde = amb_.arquivoConfiguracao.isEmpty() ? ArquivoConfiguracao() : amb_.arquivoConfiguracao;
    if (base.isEmpty()) {
        // Asked for by hand, the check says why it cannot run and where the server is set.
        if (interativa_)
            mensagem(TextoRes(kTxtSemServidor) + QStringLiteral("\n\n") + onde, Dialogos::Informacao,
                     TextoRes(kTxtTituloAtualizacao));
        fim(ResultadoAtualizacao::SemServidor);
        return;
    }
    const QUrl url(base);
    // QUrl stores the scheme in lower case, so the comparison also accepts an address typed with
    // HTTPS in capitals.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        if (interativa_)
            mensagem(Paragrafos({TextoRes(kTxtNaoHttps), base, onde}), Dialogos::Exclamacao, TextoRes(kTxtAtencao));
        fim(ResultadoAtualizacao::EnderecoInseguro);
        return;
    }
    pasta_ = base.endsWith(QLatin1Char('/')) ? base + QStringLiteral("materiais-download/")
                                             : base + QStringLiteral("/materiais-download/");
    baixa(Etapa::Descricao, pasta_ + QStringLiteral("update.ini"), kTipoArquivo);
}

// The stage is recorded before the download starts, so the result finds its handler however soon
// it arrives. There is one stage field, so a run has a single download under way at a time.
void VerificaAtualizacao::baixa(Etapa etapa, const QString& url, int tipo)
{
    etapa_ = etapa;
    baixa_.DownloadStart(url, 16, tipo);
}

void VerificaAtualizacao::recebido()
{
    const Etapa etapa = etapa_;
    // Cleared before the handler runs, because the handler may start the next download and set the
    // stage again; clearing it afterwards would make that result be ignored.
    etapa_ = Etapa::Nenhuma;
    switch (etapa) {
    case Etapa::Descricao: descricaoRecebida(); break;
    case Etapa::Assinatura: assinaturaRecebida(); break;
    case Etapa::Pacote: pacoteRecebido(); break;
    case Etapa::Nenhuma: break;  // a download of someone else's on the same downloader
    }
}

// Describes the failure the downloader holds right now. Callers must build the text before a
// delayed step, since by then the downloader may have been used again.
QString VerificaAtualizacao::textoFalha(const QString& url) const
{
    QString causa;
    switch (baixa_.falha()) {
    case ucDownload::Falha::Tls: causa = TextoRes(kTxtFalhaTls); break;
    case ucDownload::Falha::Http: causa = TextoRes(kTxtErroHttp).arg(baixa_.StatusHttp()); break;
    case ucDownload::Falha::Gravacao: causa = TextoRes(kTxtFalhaDownload); break;
    default: causa = TextoRes(kTxtSemResposta); break;
    }
    const QString detalhe = baixa_.TextoFalha().trimmed();
    return Paragrafos({causa, url, detalhe.isEmpty() ? QString() : QLatin1Char('(') + detalhe + QLatin1Char(')')});
}

void VerificaAtualizacao::descricaoRecebida()
{
    const QString url = pasta_ + QStringLiteral("update.ini");
    const QString descricao = baixa_.NameOfFile();
    const bool recebida = baixa_.IsDone() && !baixa_.IsError() && !descricao.isEmpty() && QFile::exists(descricao);
    if (interativa_ && amb_.status)
        amb_.status(QString());
    if (!recebida) {
        // Failures other than TLS and HTTP ones, including a finished download whose file is not
        // there, are reported as no answer.
        ResultadoAtualizacao::Situacao s = ResultadoAtualizacao::SemResposta;
        if (baixa_.falha() == ucDownload::Falha::Tls)
            s = ResultadoAtualizacao::FalhaTls;
        else if (baixa_.falha() == ucDownload::Falha::Http)
            s = ResultadoAtualizacao::ErroHttp;
        if (interativa_)
            mensagem(Paragrafos({TextoRes(kTxtSemConexao), textoFalha(url)}), Dialogos::Exclamacao,
                     TextoRes(kTxtAtencao));
        fim(s);
        return;
    }
    versao_ = IniFile::leValor(descricao, QStringLiteral("update"), QStringLiteral("versao"));
    nome_ = IniFile::leValor(descricao, QStringLiteral("update"), QStringLiteral("arquivo"));
    // Both values have been read into members by now, so the temporary description can go
    // whichever way the run continues.
    QFile::remove(descricao);
    if (!MaisNova(versao_, amb_.versaoAtual)) {
        if (interativa_)
            mensagem(Paragrafos({TextoRes(kTxtAtualizado), url}), Dialogos::Informacao, QStringLiteral("Ok"));
        fim(ResultadoAtualizacao::JaAtualizado);
        return;
    }
    // Checked before the name is used to build a URL or a path.
    if (!NomeSeguro(nome_)) {
        if (interativa_)
            mensagem(Paragrafos({TextoRes(kTxtNaoEPacote), url, QStringLiteral("arquivo=") + nome_}),
                     Dialogos::Exclamacao, TextoRes(kTxtAtencao));
        fim(ResultadoAtualizacao::NomeInvalido);
        return;
    }
    url_ = pasta_ + NomeBaixado(nome_);
    // Without a keyring nothing downloaded could be trusted: where the version is, and why
    // it is not fetched.
    if (amb_.chaveiro.isEmpty() || !QFileInfo(amb_.chaveiro).isFile()) {
        aoPoderFalar([this] {
            mensagem(Paragrafos({TextoRes(kTxtVersaoNova).arg(versao_), url_, TextoRes(kTxtSemChave),
                                 amb_.chaveiro}),
                     Dialogos::Informacao, TextoRes(kTxtTituloAtualizacao));
            fim(ResultadoAtualizacao::SemChave);
        });
        return;
    }
    // The offer is made in both modes, unlike the messages above, which only an interactive run
    // shows. It may appear much later, so the step works from members and not from locals.
    aoPoderFalar([this] {
        if (!pergunta(TextoRes(kTxtOferece))) {
            fim(ResultadoAtualizacao::Recusada);
            return;
        }
        if (amb_.status)
            amb_.status(TextoRes(kTxtBaixando));
        // The signature first: an unsigned file is not fetched at all.
        baixa(Etapa::Assinatura, url_ + QStringLiteral(".sig"), kTipoMemoria);
    });
}

void VerificaAtualizacao::assinaturaRecebida()
{
    if (!baixa_.IsDone() || baixa_.IsError()) {
        if (amb_.status)
            amb_.status(QString());
        // Zero for failures that are not HTTP ones, so a stale status is not taken for a missing
        // signature.
        const int http = baixa_.falha() == ucDownload::Falha::Http ? baixa_.StatusHttp() : 0;
        // Not found or gone means that the server has no signature for this package. Other
        // failures say nothing about that and are reported as a failed download.
        if (http == 404 || http == 410) {
            aoPoderFalar([this] {
                mensagem(Paragrafos({TextoRes(kTxtNaoAssinado), url_}), Dialogos::Exclamacao, TextoRes(kTxtAtencao));
                fim(ResultadoAtualizacao::NaoAssinado);
            });
            return;
        }
        const QString texto = TextoRes(kTxtFalhaDownload) + QStringLiteral("\n\n") + textoFalha(url_ + QStringLiteral(".sig"));
        aoPoderFalar([this, texto] {
            mensagem(texto, Dialogos::Exclamacao, TextoRes(kTxtAtencao));
            fim(ResultadoAtualizacao::FalhaDownload);
        });
        return;
    }
    // Kept in a member because the package download that follows reuses the same downloader;
    // guarda writes it out for gpgv.
    assinatura_ = baixa_.Bytes();
    baixa(Etapa::Pacote, url_, kTipoArquivo);
}

void VerificaAtualizacao::pacoteRecebido()
{
    if (amb_.status)
        amb_.status(QString());
    const QString baixado = baixa_.NameOfFile();
    if (!baixa_.IsDone() || baixa_.IsError() || baixado.isEmpty() || !QFile::exists(baixado)) {
        const QString texto = TextoRes(kTxtFalhaDownload) + QStringLiteral("\n\n") + textoFalha(url_);
        aoPoderFalar([this, texto] {
            mensagem(texto, Dialogos::Exclamacao, TextoRes(kTxtAtencao));
            fim(ResultadoAtualizacao::FalhaDownload);
        });
        return;
    }
    guarda(baixado);
}

// What arrived is kept only when it verifies and is a newer package of this program for
// this machine; it is checked where it landed (the private working folder) and moved to
// the private download folder under a package's name.
void VerificaAtualizacao::guarda(const QString& baixado)
{
    // Deletes the rejected file at once, while the message and the end of the run may wait for
    // aoPoderFalar. The values are captured by copy because guarda has returned by then.
    auto recusa = [this, baixado](ResultadoAtualizacao::Situacao s, const QString& texto) {
        QFile::remove(baixado);
        aoPoderFalar([this, s, texto] {
            mensagem(texto, Dialogos::Exclamacao, TextoRes(kTxtAtencao));
            fim(s);
        });
    };
    // Starts as Invalida, so a signature that could not be written to disk in full also leads to a
    // refusal.
    Assinatura a = Assinatura::Invalida;
    {
        QTemporaryFile sig(QFileInfo(baixado).absolutePath() + QStringLiteral("/assinatura-XXXXXX.sig"));
        // gpgv is another process and opens the file by name, so the bytes must be flushed first.
        // The temporary file is deleted when this block ends, after the check.
        if (sig.open() && sig.write(assinatura_) == assinatura_.size() && sig.flush())
            a = VerificaAssinatura(amb_.chaveiro, sig.fileName(), baixado);
    }
    if (a == Assinatura::SemVerificador) {
        recusa(ResultadoAtualizacao::SemVerificador, Paragrafos({TextoRes(kTxtSemGpgv), url_}));
        return;
    }
    if (a != Assinatura::Valida) {
        recusa(ResultadoAtualizacao::AssinaturaInvalida,
               Paragrafos({TextoRes(kTxtAssinaturaInvalida), url_, TextoRes(kTxtChave) + QLatin1Char(' ') + amb_.chaveiro}));
        return;
    }
    // Runs only after the signature has been accepted, so the fields come from a package signed by
    // a key in the keyring.
    const std::optional<PacoteDeb> deb = LeCamposDeb(baixado);
    // The version is compared again because update.ini and the package may disagree: with 1.5
    // running, a description saying 1.6 and a package saying 1.4 end in a refusal. An empty
    // expected architecture is refused outright, as it would otherwise match a package without
    // that field.
    if (!deb || deb->pacote != amb_.pacote || amb_.arquitetura.isEmpty() || deb->arquitetura != amb_.arquitetura
        || !MaisNova(deb->versao, amb_.versaoAtual)) {
        const QString campos = deb ? TextoRes(kTxtCamposPacote)
                                         .arg(deb->pacote, deb->arquitetura, deb->versao, amb_.pacote,
                                              amb_.arquitetura, amb_.versaoAtual)
                                   : TextoRes(kTxtNaoEDebian);
        recusa(ResultadoAtualizacao::NaoEPacote, Paragrafos({TextoRes(kTxtNaoEPacote), url_, campos}));
        return;
    }
    // The desktop's installer goes by a package's name.
    QString nomeFinal = NomeBaixado(nome_);
    if (!nomeFinal.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        nomeFinal = nome_ + QStringLiteral(".deb");
    const QString destino = QDir(amb_.pastaDestino).filePath(nomeFinal);
    // QFile::rename does not overwrite, so a package kept by an earlier run under the same name
    // has to go first.
    QFile::remove(destino);
    if (!QFile::rename(baixado, destino)) {
        recusa(ResultadoAtualizacao::FalhaDownload, Paragrafos({TextoRes(kTxtFalhaDownload), destino}));
        return;
    }
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    // Set before the step below, since entregaPacote takes the path from the result.
    resultado_.arquivo = destino;
    // A copy for the step, which may run after this method and its local value are gone.
    const PacoteDeb campos = *deb;
    aoPoderFalar([this, campos] {
        // The package is handed over before fim, so pacoteAberto is settled when terminou is
        // emitted.
        entregaPacote(campos);
        fim(ResultadoAtualizacao::Baixada);
    });
}

// A package of this program is opened in the desktop's package installer only after the
// user's Yes (the installer then asks again before installing); otherwise it stays where
// it was kept, as the question said.
void VerificaAtualizacao::entregaPacote(const PacoteDeb& deb)
{
    const QString arquivo = resultado_.arquivo;
    if (!pergunta(TextoRes(kTxtPacoteBaixado) + deb.versao + QStringLiteral("\n\n") + arquivo + QStringLiteral("\n\n")
                  + TextoRes(kTxtAbrePacote)))
        return;
    // Success means that the desktop accepted the file, not that the package was installed. On
    // failure the user gets a terminal command with the path quoted by ParaShell.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo))) {
        resultado_.pacoteAberto = true;
        return;
    }
    mensagem(TextoRes(kTxtNaoAbriu) + QStringLiteral("\n\n") + arquivo + QStringLiteral("\n\n")
                 + TextoRes(kTxtInstalaNoTerminal) + QStringLiteral("\n\nsudo apt install ") + ParaShell(arquivo),
             Dialogos::Exclamacao, TextoRes(kTxtAtencao));
}

// Runs the step at once when podeFalar is unset or true; otherwise it is stored and the timer
// retries. There is a single slot, so a second waiting step would replace the first; a run avoids
// this by continuing only from the step it left waiting.
void VerificaAtualizacao::aoPoderFalar(std::function<void()> passo)
{
    if (!amb_.podeFalar || amb_.podeFalar()) {
        passo();
        return;
    }
    pendente_ = std::move(passo);
    espera_.start();
}

// The start's check speaks on its own, over a window the user may be typing into: its
// boxes take no answer for their first moments (a key meant for that window would answer
// the offer unseen). The About box's check speaks because the user asked.
void VerificaAtualizacao::mensagem(const QString& texto, int icone, const QString& titulo)
{
    Dialogos::Mensagem m{texto, titulo, Dialogos::SoOk, static_cast<Dialogos::Icone>(icone)};
    m.semPedido = !interativa_;
    Dialogos::atual().mostra(m);
}

bool VerificaAtualizacao::pergunta(const QString& texto)
{
    Dialogos::Mensagem m{texto, QStringLiteral("Kestrom"), Dialogos::SimNao, Dialogos::Pergunta};
    m.semPedido = !interativa_;
    // Any answer other than Yes, such as closing the box, counts as No.
    return Dialogos::atual().mostra(m) == Dialogos::Sim;
}

// The result and emCurso_ are updated before the signal, so a directly connected slot sees a
// finished run and may start another. Callers must not touch the run's state after this, since a
// new inicia would have reset it.
void VerificaAtualizacao::fim(ResultadoAtualizacao::Situacao s)
{
    resultado_.situacao = s;
    emCurso_ = false;
    emit terminou();
}

// Gathers the program's own values and, as a side effect, creates the download folder. Package
// name and architecture stay empty for the constructor to fill in, and an empty
// arquivoConfiguracao makes inicia use the usual settings file. podeFalar and status are left for
// the caller and may stay unset.
VerificaAtualizacao::Ambiente AmbienteAtualizacao()
{
    VerificaAtualizacao::Ambiente amb;
    // The update server is a setting; without one no check runs. A site may name a
    // keyring of its own; otherwise the one the package installs.
    amb.servidor = LeConfig(QStringLiteral("Geral"), QStringLiteral("ServidorAtualizacao"));
    amb.chaveiro = LeConfig(QStringLiteral("Geral"), QStringLiteral("ChaveiroAtualizacao")).trimmed();
    if (amb.chaveiro.isEmpty())
        amb.chaveiro = VerificaAtualizacao::ChaveiroInstalado(QCoreApplication::applicationDirPath());
    // The application version must have been set by now: an empty one cannot be compared, so
    // MaisNova would be false and no update would be offered.
    amb.versaoAtual = QCoreApplication::applicationVersion();
    const QString pasta = QDir(Caminhos::dados()).filePath(QStringLiteral("atualizacao"));
    QDir().mkpath(pasta);
    // Applied on each call, so a folder that already existed is also limited to its owner.
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    amb.pastaDestino = pasta;
    amb.pastaTrabalho = Caminhos::trabalho();
    return amb;
}
