/*
 * Prepares an update offer on disk and then serves it from memory. prepara makes the certificates,
 * the package and the signature, and keeps the bytes that publicaEm later hands to a server, so it
 * has to succeed first.
 */
#include "OfertaTeste.h"

#include "ChavesTeste.h"
#include "PacoteTeste.h"
#include "ServidorHttpsTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A file that cannot be opened reads as empty, which prepara's last check turns into failure.
QByteArray Le(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

OfertaTeste::OfertaTeste() = default;
OfertaTeste::~OfertaTeste() = default;

bool OfertaTeste::prepara(const QString& versao, QString* erro)
{
    versao_ = versao;
    if (!autoridade_.cria(QStringLiteral("Autoridade de teste"))
        || !autoridade_.emite(QStringLiteral("IP:127.0.0.1"), &certificado, &chave)) {
        *erro = autoridade_.erro();
        return false;
    }
    confianca_ = std::make_unique<ConfiancaTeste>(autoridade_.certificado());
    const QString deb = FazPacoteDeb(pasta_.path(), QStringLiteral("quelmar"), ArquiteturaDaMaquina(), versao, erro);
    if (deb.isEmpty())
        return false;
    chaveiro = pasta_.filePath(QStringLiteral("organizacao.gpg"));
    // The request leaves daOrganizacao at its default, true, so the organisation's key signs.
    if (!FazChavesEAssina(chaveiro, {{deb, deb + QStringLiteral(".sig")}}, erro))
        return false;
    nomePacote = QFileInfo(deb).fileName();
    pacote = Le(deb);
    assinatura_ = Le(deb + QStringLiteral(".sig"));
    return !pacote.isEmpty() && !assinatura_.isEmpty();
}

void OfertaTeste::publicaEm(ServidorHttpsTeste& servidor) const
{
    const QString pasta = QStringLiteral("/materiais-download/");
    // For version 9.0 on amd64, arquivo is quelmar_9.0_amd64.deb and the signature is served under
    // that name plus .sig.
    servidor.publica(pasta + QStringLiteral("update.ini"),
                     "[update]\r\nversao=" + versao_.toUtf8() + "\r\narquivo=" + nomePacote.toUtf8() + "\r\n");
    servidor.publica(pasta + nomePacote, pacote);
    servidor.publica(pasta + nomePacote + QStringLiteral(".sig"), assinatura_);
}
