#pragma once
// The check for a newer version of the program: reads "update.ini" from the update
// server, compares its version with the running one and, on consent, downloads the
// file it names into a private folder. Nothing downloaded is ever run or installed by the
// program: a Debian package of this program (its control fields say so) is offered to
// the desktop's package installer and opened there only after the user's Yes; anything
// else is kept and the user is told where it is.
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class ucDownload;

struct ResultadoAtualizacao {
    enum Situacao { SemServidor, SemResposta, JaAtualizado, Recusada, Baixada, FalhaDownload, NomeInvalido };
    Situacao situacao = SemServidor;
    QString arquivo;  // the file kept, when downloaded
    bool pacoteAberto = false;  // a package of this program handed to the desktop's installer
};

// The control fields of a Debian package.
struct PacoteDeb {
    QString pacote;
    QString arquitetura;
    QString versao;
};

class VerificaAtualizacao {
public:
    struct Ambiente {
        QString servidor;        // https://host (setting); empty: no check
        QString versaoAtual;     // "major.minor.revision"
        QString pastaDestino;    // private folder the download is kept in
        std::function<void(std::chrono::milliseconds)> pausa;  // lets events run
        std::function<qint64()> relogioMs;          // monotonic
        std::function<bool(const QString&)> pergunta;  // Yes/No
        std::function<void(const QString& texto, int icone, const QString& titulo)> mensagem;
        std::function<void(const QString&)> status;
        // Where the update server is set (named when none is); empty: the settings file.
        QString arquivoConfiguracao;
        // The package this program is installed as, and its architecture; empty: this build's.
        QString pacote;
        QString arquitetura;
        // Reads a file's Debian control fields (nothing when it is no package); empty:
        // dpkg-deb --field.
        std::function<std::optional<PacoteDeb>(const QString&)> lePacote;
        // Opens a file with the desktop's handler for it; empty: QDesktopServices.
        std::function<bool(const QString&)> abre;
    };

    VerificaAtualizacao(ucDownload& baixador, Ambiente amb);

    // interativa: the About box's check, which also says when nothing was found.
    ResultadoAtualizacao executa(bool interativa);
    // Keeps a file downloaded for the server's name "arquivo" in the private folder and
    // tells the user: a package of this program is offered to the desktop's installer.
    ResultadoAtualizacao guarda(const QString& baixado, const QString& nome);

    // A name the server gives is accepted only as a plain base name.
    static bool NomeSeguro(const QString& nome);
    static bool MaisNova(const QString& servidor, const QString& atual);
    // The name the server's "arquivo" is fetched and kept under: a Debian package's name as
    // given, else the Windows installer's (the name with ".exe").
    static QString NomeBaixado(const QString& arquivo);
    // The control fields through dpkg-deb (no shell); nothing for a file that is no package.
    static std::optional<PacoteDeb> LeCamposDeb(const QString& arquivo);

private:
    bool espera(const QString& url, QString* arquivo);
    void entregaPacote(ResultadoAtualizacao& r, const PacoteDeb& deb);

    ucDownload& baixa_;
    Ambiente amb_;
};
