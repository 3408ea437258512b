#include "Atualizacao.h"

#include "ucDownload.h"

#include "platform/Dialogos.h"
#include "platform/IniFile.h"
#include "shell/Conversoes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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
    if (base.isEmpty())
        return r;
    const QString pasta = base.endsWith(QLatin1Char('/')) ? base + QStringLiteral("materiais-download/")
                                                          : base + QStringLiteral("/materiais-download/");
    QString descricao;
    if (!espera(pasta + QStringLiteral("update.ini"), &descricao)) {
        r.situacao = ResultadoAtualizacao::SemResposta;
        if (interativa)
            amb_.mensagem(QStringLiteral("Não foi possível conectar servidor Kestrom para obter atualizações."),
                          Dialogos::Exclamacao, QStringLiteral("Atenção"));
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
            amb_.mensagem(QStringLiteral("Este software já está com a versão atualizada."), Dialogos::Informacao,
                          QStringLiteral("Ok"));
        return r;
    }
    if (!NomeSeguro(nome)) {
        r.situacao = ResultadoAtualizacao::NomeInvalido;
        return r;
    }
    if (!amb_.pergunta(QStringLiteral("Existe uma atualização do software disponível. Deseja efetuar o download e "
                                      "atualizar agora?"))) {
        r.situacao = ResultadoAtualizacao::Recusada;
        return r;
    }
    if (amb_.status)
        amb_.status(QStringLiteral("Efetuando Download..."));
    amb_.pausa(std::chrono::milliseconds(200));
    const QString destino = QDir(amb_.pastaDestino).filePath(nome + QStringLiteral(".exe"));
    QFile::remove(destino);
    QString baixado;
    const bool ok = espera(pasta + nome + QStringLiteral(".exe"), &baixado);
    if (amb_.status)
        amb_.status(QString());
    if (!ok || !QFile::rename(baixado, destino)) {
        r.situacao = ResultadoAtualizacao::FalhaDownload;
        amb_.mensagem(QStringLiteral("Não foi possível efetuar o download."), Dialogos::Exclamacao,
                      QStringLiteral("Atenção"));
        return r;
    }
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    r.situacao = ResultadoAtualizacao::Baixada;
    r.arquivo = destino;
    amb_.mensagem(QStringLiteral("Download completo.") + QStringLiteral("\n\n") + destino, Dialogos::Informacao,
                  QStringLiteral("Ok"));
    return r;
}
