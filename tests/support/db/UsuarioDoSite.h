#pragma once
// The Firebird user a site makes for Quelmar: no administrator, allowed to create a
// database (the first start creates Quelmar's, which it then owns; a backup's restore
// makes one too). Made through SYSDBA's attachment to the server, dropped with the object;
// its password is the test's own.
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

class UsuarioDoSite
{
public:
    explicit UsuarioDoSite(const QSqlDatabase& sysdba)
        : nome(QStringLiteral("QUELMAR_T%1").arg(QCoreApplication::applicationPid()))
    {
        senha = SenhaNova();
        conexao_ = QSqlDatabase::cloneDatabase(sysdba, nomeConexao_);
        if (!conexao_.open()) {
            erro = conexao_.lastError().text();
            return;
        }
        // the name and the password are the test's own letters: nothing from outside
        executa(QStringLiteral("DROP USER %1").arg(nome), true);  // left by a run that was killed
        feito_ = executa(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(nome, senha))
                 && executa(QStringLiteral("GRANT CREATE DATABASE TO USER %1").arg(nome));
    }
    ~UsuarioDoSite()
    {
        if (feito_) {
            executa(QStringLiteral("REVOKE CREATE DATABASE FROM USER %1").arg(nome), true);
            executa(QStringLiteral("DROP USER %1").arg(nome));
        }
        conexao_.close();
        conexao_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeConexao_);
    }
    UsuarioDoSite(const UsuarioDoSite&) = delete;
    UsuarioDoSite& operator=(const UsuarioDoSite&) = delete;
    bool ok() const { return feito_; }

    // The server's password changes (as an administrator does it); senha keeps the old one.
    bool trocaSenha() { return executa(QStringLiteral("ALTER USER %1 PASSWORD '%2'").arg(nome, SenhaNova())); }
    // The right to create databases taken back, as the site's setup leaves it.
    bool retiraCriacao() { return executa(QStringLiteral("REVOKE CREATE DATABASE FROM USER %1").arg(nome)); }

    const QString nome;
    QString senha;
    QString erro;

private:
    static QString SenhaNova()
    {
        static const char letras[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        QString s;
        for (int i = 0; i < 16; ++i)
            s += QLatin1Char(letras[QRandomGenerator::system()->bounded(int(sizeof letras) - 1)]);
        return s;
    }
    bool executa(const QString& sql, bool podeFalhar = false)
    {
        QSqlQuery q(conexao_);
        if (q.exec(sql))
            return true;
        if (!podeFalhar)
            erro = q.lastError().text();
        return false;
    }
    const QString nomeConexao_ = QStringLiteral("sysdba-do-site");
    QSqlDatabase conexao_;
    bool feito_ = false;
};
