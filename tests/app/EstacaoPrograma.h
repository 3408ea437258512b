#pragma once
// A workstation of a site: the real program started in a home of its own, its settings
// naming a database on the Firebird server (user and password as the settings dialog
// stores them), and the device simulator as a meter on a TCP port of 127.0.0.1. What the
// program would show a user comes back to the test: its error log, and the message boxes
// it would open (on the offscreen platform the box service writes each one to the error
// output instead of waiting for an answer nobody can give).
#include "Filhos.h"
#include "MedidorSimulado.h"
#include "shell/Configuracao.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>

class EstacaoPrograma {
public:
    // servidor "host" (empty: embedded), banco the path there.
    EstacaoPrograma(const QString& servidor, const QString& banco, const QString& usuario, const QString& senha)
    {
        const QString raiz = pasta_.path();
        amb_.insert(QStringLiteral("HOME"), raiz);
        amb_.insert(QStringLiteral("XDG_CONFIG_HOME"), raiz + QStringLiteral("/.config"));
        amb_.insert(QStringLiteral("XDG_DATA_HOME"), raiz + QStringLiteral("/.local/share"));
        amb_.insert(QStringLiteral("XDG_CACHE_HOME"), raiz + QStringLiteral("/.cache"));
        amb_.insert(QStringLiteral("XDG_STATE_HOME"), raiz + QStringLiteral("/.local/state"));
        amb_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        amb_.insert(QStringLiteral("TMPDIR"), raiz);
        // the program's own credentials are the settings': none from the test's environment
        amb_.remove(QStringLiteral("ISC_USER"));
        amb_.remove(QStringLiteral("ISC_PASSWORD"));
        amb_.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        config_ = raiz + QStringLiteral("/.config/Quelmar/") + QFileInfo(ArquivoConfiguracao()).fileName();
        grava(QStringLiteral("Geral/AC_USER"), usuario);
        grava(QStringLiteral("Geral/AC_PASS"), CifraSenha(senha));
        grava(QStringLiteral("Geral/AC_SERVIDOR"), servidor);
        grava(QStringLiteral("Geral/AC_BANCO"), banco);
    }
    ~EstacaoPrograma()
    {
        if (programa_ && programa_->state() != QProcess::NotRunning) {
            programa_->kill();
            programa_->waitForFinished(10000);
        }
    }
    EstacaoPrograma(const EstacaoPrograma&) = delete;
    EstacaoPrograma& operator=(const EstacaoPrograma&) = delete;

    bool valida() const { return pasta_.isValid(); }
    void grava(const QString& chave, const QString& valor)
    {
        QSettings s(config_, QSettings::IniFormat);
        s.setValue(chave, valor);
        s.sync();
        QFile::setPermissions(config_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString le(const QString& chave) const
    {
        QSettings s(config_, QSettings::IniFormat);
        return s.value(chave).toString();
    }

    // Starts the program; the thread that calls this must outlive it (MorreComOTeste).
    // The caller's event loop must run while it waits on it, or its end goes unseen.
    bool inicia(const QStringList& argumentos = {})
    {
        programa_ = std::make_unique<QProcess>();
        programa_->setProcessEnvironment(amb_);
        programa_->setStandardOutputFile(QProcess::nullDevice());
        programa_->setStandardErrorFile(saida());
        MorreComOTeste(*programa_);
        programa_->start(QStringLiteral(QUELMAR_PROGRAMA), argumentos);
        return programa_->waitForStarted(30000);
    }
    QProcess& processo() { return *programa_; }
    bool rodando() const { return programa_ && programa_->state() == QProcess::Running; }

    // SIGTERM, as a logout: true when the program ended by itself within the wait, with
    // status 0 (it is killed otherwise).
    bool encerra(int esperaMs = 60000)
    {
        if (!programa_)
            return false;
        if (programa_->state() == QProcess::NotRunning)
            return programa_->exitStatus() == QProcess::NormalExit && programa_->exitCode() == 0;
        ::kill(pid_t(programa_->processId()), SIGTERM);
        if (!programa_->waitForFinished(esperaMs)) {
            programa_->kill();
            programa_->waitForFinished(10000);
            return false;
        }
        return programa_->exitStatus() == QProcess::NormalExit && programa_->exitCode() == 0;
    }

    // The error log the program keeps in its data folder.
    QString logErros() const
    {
        QFile f(pasta_.path() + QStringLiteral("/.local/share/Quelmar/Quelmar-Erro.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // What the program wrote to its error output.
    QString saidaErros() const
    {
        QFile f(saida());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The message boxes it would have shown (title and text, one a line).
    QStringList caixas() const
    {
        static const QRegularExpression caixa(QStringLiteral("message box not shown: (.*)"));
        QStringList r;
        auto it = caixa.globalMatch(saidaErros());
        while (it.hasNext())
            r << it.next().captured(1);
        return r;
    }
    QString pasta() const { return pasta_.path(); }

private:
    QString saida() const { return pasta_.path() + QStringLiteral("/erros-da-saida.txt"); }

    QTemporaryDir pasta_;
    QProcessEnvironment amb_ = QProcessEnvironment::systemEnvironment();
    QString config_;
    std::unique_ptr<QProcess> programa_;
};
