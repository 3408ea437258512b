#pragma once
// Backup and restore of the database through the Firebird services API, in process:
// success is the service's own result, never a log text. A restore always makes a new
// file; the live database is replaced only after the new file has passed its checks,
// and the old file is kept.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace modArquivo {

struct AcessoServico {
    QString servidor;  // empty: the embedded engine
    QString usuario = QStringLiteral("SYSDBA");
    QString senha;     // goes only into the service parameter block
};

class ServicosBanco
{
public:
    explicit ServicosBanco(const AcessoServico& acesso = {});
    // Backs the database up into arquivoFbk (replaced). A cancel detaches and removes it.
    bool Backup(const QString& banco, const QString& arquivoFbk, const std::function<bool()>& cancelado = {});
    // Restores arquivoFbk into novoBanco, which must not exist. A failure removes it.
    bool Restaura(const QString& arquivoFbk, const QString& novoBanco, const std::function<bool()>& cancelado = {});
    QString erro() const { return erro_; }
    QStringList saida() const { return saida_; }

private:
    bool executa(const QByteArray& pedido, const std::function<bool()>& cancelado);
    AcessoServico acesso_;
    QString erro_;
    QStringList saida_;
};

// Checks a restored file before it may replace the live database, attached with the
// database triggers off: its structure version is not newer than versaoPrograma
// ("001.000.000"), and it declares no external function and no database trigger.
bool VerificaRestaurado(const QString& arquivo, const QString& versaoPrograma, QString* erro = nullptr);

// Attachments to the database other than this connection's (user attachments only).
qint64 OutrasConexoes(QSqlDatabase db);
// The exclusive use a restore needs: refused (erro = text 410) while another program
// or workstation is attached.
bool UsoExclusivo(QSqlDatabase db, QString* erro = nullptr);

// Puts novo in the place of vivo (embedded files, no attachment open on either); the
// old file stays beside it as vivo + ".anterior-yyyyMMdd-HHmmss", returned in anterior.
bool TrocaBanco(const QString& vivo, const QString& novo, QString* anterior = nullptr, QString* erro = nullptr);

}  // namespace modArquivo
