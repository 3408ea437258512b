#pragma once
// The check for a newer version of the program: reads "update.ini" from the update
// server's "materiais-download/" folder, compares its version with the running one and, on
// consent, downloads the file it names and that file's detached signature ("<file>.sig"
// beside it). Nothing downloaded is ever run or installed by the program: a file is kept
// and offered to the desktop's package installer only when its signature verifies with
// gpgv against the update keyring and it is a newer package of this program for this
// machine (its control fields say so); it is opened there only after the user's Yes.
// Anything else is refused, removed and named.
//
// The check never waits: it starts a download and goes on when the downloader reports,
// from the event loop. Its messages name the address and the cause.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class ucDownload;

struct ResultadoAtualizacao {
    enum Situacao {
        EmCurso,
        SemServidor,
        EnderecoInseguro,  // the server's address is not https://
        SemResposta,       // update.ini: no connection or no answer
        FalhaTls,          // update.ini: the server's certificate was not accepted
        ErroHttp,          // update.ini: the server answered an HTTP error
        JaAtualizado,
        NomeInvalido,      // the name update.ini gives is no plain file name
        SemChave,          // newer version, but no keyring to verify a download with
        Recusada,          // the user said No to the download
        FalhaDownload,     // the package or its signature could not be fetched
        NaoAssinado,       // no signature beside the package
        AssinaturaInvalida,
        SemVerificador,    // gpgv is not installed
        NaoEPacote,        // signed, but not a newer package of this program for this machine
        Baixada,
    };
    Situacao situacao = EmCurso;
    QString arquivo;  // the package kept, when downloaded
    bool pacoteAberto = false;  // handed to the desktop's installer
    // The server's address could not be read from: the About box lets the check run again.
    bool servidorNaoLido() const
    {
        return situacao == SemServidor || situacao == EnderecoInseguro || situacao == SemResposta
               || situacao == FalhaTls || situacao == ErroHttp;
    }
};

// The control fields of a Debian package.
struct PacoteDeb {
    QString pacote;
    QString arquitetura;
    QString versao;
};

class VerificaAtualizacao : public QObject {
    Q_OBJECT
public:
    struct Ambiente {
        QString servidor;        // https://host (setting); empty: no check
        QString versaoAtual;     // "major.minor.revision"
        QString pastaDestino;    // private folder a package is kept in
        QString pastaTrabalho;   // private folder downloads land in first; empty: the downloader's
        // The OpenPGP keyring a download's signature must verify against; empty or
        // missing: nothing is downloaded, the user is told where a newer version is.
        QString chaveiro;
        std::function<void(const QString&)> status;
        // Where the update server is set (named when none is); empty: the settings file.
        QString arquivoConfiguracao;
        // The package this program is installed as, and its architecture; empty: this build's.
        QString pacote;
        QString arquitetura;
        // Whether the check may speak now; empty: at once. Asked before each message or
        // question; while false the check waits, polling.
        std::function<bool()> podeFalar;
    };

    VerificaAtualizacao(ucDownload& baixador, Ambiente amb, QObject* parent = nullptr);

    // Starts the check and returns; `terminou` follows, with resultado() set.
    // interativa: the About box's check, which also says why it found nothing to offer;
    // the silent one speaks only when there is a newer version.
    void inicia(bool interativa);
    bool emCurso() const { return emCurso_; }
    const ResultadoAtualizacao& resultado() const { return resultado_; }

    // A name the server gives is accepted only as a plain base name.
    static bool NomeSeguro(const QString& nome);
    // Versions compared as dpkg compares them (epoch, upstream version, revision; '~' before
    // anything, "1.0" before "1.0.0"): negative, zero or positive; nothing when either is
    // no version dpkg would take.
    static std::optional<int> ComparaVersoes(const QString& a, const QString& b);
    // Newer by that order; never for a text that is no version.
    static bool MaisNova(const QString& servidor, const QString& atual);
    // The name the server's "arquivo" is fetched and kept under: a Debian package's name as
    // given, else the Windows installer's (the name with ".exe").
    static QString NomeBaixado(const QString& arquivo);
    // The control fields through dpkg-deb (no shell); nothing for a file that is no package.
    static std::optional<PacoteDeb> LeCamposDeb(const QString& arquivo);

    enum class Assinatura { Valida, Invalida, SemVerificador };
    // gpgv on a detached signature, with only the given keyring: valid only for a good
    // signature by a key in it that is neither expired nor revoked.
    static Assinatura VerificaAssinatura(const QString& chaveiro, const QString& assinatura, const QString& arquivo);
    // The keyring the installed package brings (Debian's place for it, relative to the
    // program's folder, so any prefix works); it exists only in a build given a key.
    static QString ChaveiroInstalado(const QString& pastaExecutavel);

signals:
    void terminou();

private:
    enum class Etapa { Nenhuma, Descricao, Assinatura, Pacote };
    void baixa(Etapa etapa, const QString& url, int tipo);
    void recebido();
    void descricaoRecebida();
    void assinaturaRecebida();
    void pacoteRecebido();
    void guarda(const QString& baixado);
    void entregaPacote(const PacoteDeb& deb);
    // Runs passo once the check may speak.
    void aoPoderFalar(std::function<void()> passo);
    void mensagem(const QString& texto, int icone, const QString& titulo);
    bool pergunta(const QString& texto);
    // The downloader's failure as the user reads it: cause, address, the network's words.
    QString textoFalha(const QString& url) const;
    void fim(ResultadoAtualizacao::Situacao s);

    ucDownload& baixa_;
    Ambiente amb_;
    bool interativa_ = false;
    bool emCurso_ = false;
    Etapa etapa_ = Etapa::Nenhuma;
    ResultadoAtualizacao resultado_;
    QString pasta_;    // the server's download folder, ending in "/"
    QString nome_;     // "arquivo" of update.ini
    QString url_;      // the file offered
    QString versao_;   // the version update.ini names
    QByteArray assinatura_;
    QTimer espera_;    // polls podeFalar
    std::function<void()> pendente_;
};

// The check's surroundings as the program runs it: server and keyring from the settings,
// private folders, this build's package.
VerificaAtualizacao::Ambiente AmbienteAtualizacao();
