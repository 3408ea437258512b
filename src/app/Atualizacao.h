#pragma once
// The check for a newer version of the program: reads "update.ini" from the update
// server, compares its version with the running one and, on consent, downloads the
// installer it names. The installer is never started: it is kept in a private folder
// and the user is told where it is.
#include <QString>
#include <chrono>
#include <functional>

class ucDownload;

struct ResultadoAtualizacao {
    enum Situacao { SemServidor, SemResposta, JaAtualizado, Recusada, Baixada, FalhaDownload, NomeInvalido };
    Situacao situacao = SemServidor;
    QString arquivo;  // the installer kept, when downloaded
};

class VerificaAtualizacao {
public:
    struct Ambiente {
        QString servidor;        // https://host (setting); empty: no check
        QString versaoAtual;     // "major.minor.revision"
        QString pastaDestino;    // private folder the installer is kept in
        std::function<void(std::chrono::milliseconds)> pausa;  // lets events run
        std::function<qint64()> relogioMs;          // monotonic
        std::function<bool(const QString&)> pergunta;  // Yes/No
        std::function<void(const QString& texto, int icone, const QString& titulo)> mensagem;
        std::function<void(const QString&)> status;
    };

    VerificaAtualizacao(ucDownload& baixador, Ambiente amb) : baixa_(baixador), amb_(std::move(amb)) {}

    // interativa: the About box's check, which also says when nothing was found.
    ResultadoAtualizacao executa(bool interativa);

    // A name the server gives is accepted only as a plain base name.
    static bool NomeSeguro(const QString& nome);
    static bool MaisNova(const QString& servidor, const QString& atual);

private:
    bool espera(const QString& url, QString* arquivo);

    ucDownload& baixa_;
    Ambiente amb_;
};
