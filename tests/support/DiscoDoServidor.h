#pragma once
// A small disk the Firebird server writes on: a tmpfs of a given size mounted in a folder
// of the test's own under /var/tmp (the server's system user owns its root), to be filled
// to a chosen room by a file of the test's own (the "lastro"), as another program's files
// fill a server's disk. It goes as the object goes, whatever the test's end: its files
// removed and the file system unmounted lazily (MNT_DETACH), so that a server still holding
// one of its files open does not keep the folder busy; what a killed run left mounted is
// swept at the next run's first mount.
//
// Mounting takes the right to mount (root here): where it fails the reason is in erro and
// QUELMAR_PEDE_DISCO_DO_SERVIDOR fails the test under QUELMAR_SERVIDOR_EXIGIDO=1, as the
// server tests do, and skips it elsewhere; a machine that refuses the right to mount (a
// container without it) skips it with that reason either way.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

class DiscoDoServidor
{
public:
    // bytes: the file system's size; dono: the system user its root is given to.
    explicit DiscoDoServidor(qint64 bytes, const char* dono = "firebird")
    {
        // the server sees the mounts of the host's namespace; a thread in one of its own
        // would mount where the server never looks
        const QByteArray host = Namespace("/proc/1/ns/mnt");
        if (!host.isEmpty() && Namespace("/proc/thread-self/ns/mnt") != host) {
            erro = QStringLiteral("the test's thread is in a mount namespace of its own (%1, the host's %2)")
                       .arg(QString::fromLatin1(Namespace("/proc/thread-self/ns/mnt")), QString::fromLatin1(host));
            return;
        }
        VarreAbandonados();
        const passwd* pw = getpwnam(dono);
        if (!pw) {
            erro = QStringLiteral("no system user '%1' to give the small disk to").arg(QLatin1String(dono));
            return;
        }
        QByteArray modelo = QFile::encodeName(QStringLiteral("%1/%2%3-XXXXXX")
                                                  .arg(QLatin1String(kBase), QLatin1String(kPrefixo))
                                                  .arg(QCoreApplication::applicationPid()));
        if (!mkdtemp(modelo.data())) {
            erro = QStringLiteral("cannot create a folder in %1: %2").arg(QLatin1String(kBase), QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        pasta_ = QFile::decodeName(modelo);
        const QByteArray opcoes = QStringLiteral("size=%1,mode=0770,uid=%2,gid=%3")
                                      .arg(bytes)
                                      .arg(uint(pw->pw_uid))
                                      .arg(uint(pw->pw_gid))
                                      .toLatin1();
        if (mount("tmpfs", modelo.constData(), "tmpfs", MS_NOSUID | MS_NODEV, opcoes.constData()) != 0) {
            semDireito = errno == EPERM || errno == EACCES;
            erro = QStringLiteral("cannot mount a tmpfs at %1: %2").arg(pasta_, QString::fromLocal8Bit(strerror(errno)));
            rmdir(modelo.constData());
            pasta_.clear();
            return;
        }
        montado_ = true;
    }
    ~DiscoDoServidor()
    {
        if (!montado_)
            return;
        QDir d(pasta_);
        for (const QString& f : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(d.filePath(f));
        Desmonta(QFile::encodeName(pasta_));
    }
    DiscoDoServidor(const DiscoDoServidor&) = delete;
    DiscoDoServidor& operator=(const DiscoDoServidor&) = delete;

    bool ok() const { return montado_; }
    // The mount was refused for want of the right to mount (no root, or a container
    // without it): the machine's limit, not the run's.
    bool semDireito = false;
    QString pasta() const { return pasta_; }
    // The bytes a file may still take.
    qint64 livre() const
    {
        struct statvfs s {};
        if (statvfs(QFile::encodeName(pasta_).constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }
    // The lastro grown or shrunk so that `bytes` are left free; false when it cannot be
    // (more is taken by others than that leaves).
    bool deixaLivre(qint64 bytes)
    {
        const QByteArray arquivo = QFile::encodeName(QDir(pasta_).filePath(QStringLiteral("lastro")));
        const int fd = open(arquivo.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        struct stat st {};
        const qint64 atual = fstat(fd, &st) == 0 ? qint64(st.st_blocks) * 512 : 0;
        const qint64 novo = atual + livre() - bytes;
        bool ok = novo >= 0;
        if (ok && novo > atual)
            ok = posix_fallocate(fd, 0, off_t(novo)) == 0;
        else if (ok)
            ok = ftruncate(fd, off_t(novo)) == 0;
        close(fd);
        return ok;
    }
    // The room the lastro took made again.
    bool esvazia() { return QFile::remove(QDir(pasta_).filePath(QStringLiteral("lastro"))); }

    QString erro;

private:
    static constexpr const char* kBase = "/var/tmp";
    static constexpr const char* kPrefixo = "quelmar-disco-";

    static QByteArray Namespace(const char* link)
    {
        char buf[64] = {};
        const ssize_t n = readlink(link, buf, sizeof buf - 1);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }
    static void Desmonta(const QByteArray& ponto)
    {
        umount2(ponto.constData(), MNT_DETACH);
        rmdir(ponto.constData());
    }
    // The small disks of runs no longer alive (their process id is in the folder's name).
    static void VarreAbandonados()
    {
        QFile mi(QStringLiteral("/proc/self/mountinfo"));
        if (!mi.open(QIODevice::ReadOnly))
            return;
        const QByteArray inicio = QByteArray(kBase) + '/' + kPrefixo;
        for (const QByteArray& linha : mi.readAll().split('\n')) {
            const QByteArray ponto = linha.split(' ').value(4);
            if (!ponto.startsWith(inicio))
                continue;
            const qint64 pid = ponto.mid(inicio.size()).split('-').value(0).toLongLong();
            if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                Desmonta(ponto);
        }
    }

    QString pasta_;
    bool montado_ = false;
};

// In a test or SetUp, after making the disk: fails (the run set the server up, as root) or
// skips when it could not be mounted.
#define QUELMAR_PEDE_DISCO_DO_SERVIDOR(disco)                                                                  \
    do {                                                                                                   \
        if (!(disco).ok()) {                                                                               \
            if (qEnvironmentVariableIntValue("QUELMAR_SERVIDOR_EXIGIDO") == 1 && !(disco).semDireito)      \
                FAIL() << (disco).erro.toStdString() << " (QUELMAR_SERVIDOR_EXIGIDO: the run mounts as root)"; \
            GTEST_SKIP() << (disco).erro.toStdString();                                                    \
        }                                                                                                  \
    } while (0)
