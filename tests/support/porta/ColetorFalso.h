#pragma once
// The stand-in of the collector service (quelmar-coletor, built from ColetorFalso.cpp)
// holding a serial port, as the service does, until the object is destroyed; the same
// program under another name is another program holding the port. And a process that ran
// and ended, whose number is nobody's now. A test binary gets the stand-in's path through
// quelmar_usa_coletor_falso().
#include <QFile>
#include <QProcess>
#include <QString>
#include <QSysInfo>
#include <QTemporaryDir>

#include <memory>

class ColetorFalso {
public:
    explicit ColetorFalso(const QString& porta, const QString& programa = QStringLiteral("quelmar-coletor"))
    {
        QString executavel = QStringLiteral(QUELMAR_COLETOR_FALSO);
        if (programa != QStringLiteral("quelmar-coletor")) {
            const QString copia = pasta_.filePath(programa);
            if (!pasta_.isValid() || !QFile::copy(executavel, copia)
                || !QFile::setPermissions(copia, QFile::permissions(executavel)))
                return;
            executavel = copia;
        }
        p_.setProgram(executavel);
        p_.setArguments({porta});
        p_.start();
        aberta_ = p_.waitForStarted(10000) && p_.waitForReadyRead(10000) && p_.readAll().startsWith("aberta");
    }
    ~ColetorFalso()
    {
        p_.closeWriteChannel();
        if (!p_.waitForFinished(5000)) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    ColetorFalso(const ColetorFalso&) = delete;
    ColetorFalso& operator=(const ColetorFalso&) = delete;

    bool aberta() const { return aberta_; }
    qint64 pid() const { return p_.processId(); }

    // A process that ran and ended: its number is nobody's now.
    static qint64 PidTerminado()
    {
        QProcess p;
        p.start(QStringLiteral("true"), {});
        p.waitForFinished(10000);
        return p.processId() > 0 ? p.processId() : 999999;
    }

    // The lock file of a port, as the serial port names it ("LCK..<path without /dev/,
    // every / as _>" in the machine's lock folder).
    static QString ArquivoTrava(QString caminho)
    {
        if (caminho.startsWith(QLatin1String("/dev/")))
            caminho = caminho.mid(5);
        return QStringLiteral("/run/lock/LCK..") + caminho.replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    // The service's lock on a port, left behind by a service of this machine that ended
    // (as the serial port writes it: number, program, host, machine id); the file goes
    // with the returned object. Empty when it could not be written.
    static std::shared_ptr<void> TravaDeServicoQueAcabou(const QString& caminho)
    {
        const QString trava = ArquivoTrava(caminho);
        QFile f(trava);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(QByteArray::number(PidTerminado()) + "\nquelmar-coletor\n" + QSysInfo::machineHostName().toUtf8()
                       + '\n' + QSysInfo::machineUniqueId() + '\n')
                <= 0)
            return {};
        return std::shared_ptr<void>(new int(0), [trava](void* p) {
            QFile::remove(trava);
            delete static_cast<int*>(p);
        });
    }

private:
    QTemporaryDir pasta_;
    QProcess p_;
    bool aberta_ = false;
};
