#include "ServicosBanco.h"

#include "Relogio.h"
#include "Textos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

// The embedded swap of a restored database with the live one, and what a start does of a
// swap or a restore beside that did not end.
namespace modArquivo {

namespace {

void AnotaErroTroca(QString* erro, const QString& t)
{
    if (erro)
        *erro = t;
}

}  // namespace

namespace {

// Written and flushed to the disk before anything is renamed: what the swap was about.
bool GravaDuravel(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size() || !f.flush())
        return false;
    return ::fsync(f.handle()) == 0;
}

// The folder's entries (the renames) on the disk.
void SincronizaPasta(const QString& arquivo)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(arquivo).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

QString ArquivoTroca(const QString& vivo) { return vivo + QStringLiteral(".troca"); }
QString ArquivoRestaurando(const QString& vivo) { return vivo + QStringLiteral(".restaurando"); }

bool TrocaBanco(const QString& vivo, const QString& novo, QString* anterior, QString* erro)
{
    const QString guarda = vivo + QStringLiteral(".anterior-")
                           + Relogio::atual().agora().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString troca = ArquivoTroca(vivo);
    // the swap's note first: a start that finds it knows which files were being swapped
    if (QFileInfo::exists(guarda)
        || !GravaDuravel(troca, QFileInfo(guarda).fileName().toUtf8() + '\n' + QFileInfo(novo).fileName().toUtf8())) {
        QFile::remove(troca);
        AnotaErroTroca(erro, TextoRes(22102).arg(vivo));
        return false;
    }
    SincronizaPasta(troca);
    if (!QFile::rename(vivo, guarda)) {
        QFile::remove(troca);
        AnotaErroTroca(erro, TextoRes(22102).arg(vivo));
        return false;
    }
    if (!QFile::rename(novo, vivo)) {
        QFile::rename(guarda, vivo);
        SincronizaPasta(vivo);
        QFile::remove(troca);
        AnotaErroTroca(erro, TextoRes(22103).arg(novo));
        return false;
    }
    SincronizaPasta(vivo);
    QFile::remove(troca);
    if (anterior)
        *anterior = guarda;
    return true;
}

RetomadaTroca RetomaTroca(const QString& vivo, const QString& versaoPrograma)
{
    RetomadaTroca r;
    const QFileInfo fi(vivo);
    const QDir pasta = fi.dir();
    const QString troca = ArquivoTroca(vivo);
    QString novo = ArquivoRestaurando(vivo);
    QString guarda;
    QFile nota(troca);
    const bool anotada = nota.open(QIODevice::ReadOnly);
    if (anotada) {
        const QList<QByteArray> linhas = nota.readAll().split('\n');
        nota.close();
        // names of the same folder, never a path elsewhere
        const QString g = QFileInfo(QString::fromUtf8(linhas.value(0).trimmed())).fileName();
        const QString n = QFileInfo(QString::fromUtf8(linhas.value(1).trimmed())).fileName();
        if (g.startsWith(fi.fileName() + QStringLiteral(".anterior-")))
            guarda = pasta.filePath(g);
        if (n.startsWith(fi.fileName() + QLatin1Char('.')))
            novo = pasta.filePath(n);
    }
    if (guarda.isEmpty()) {
        // no note (or a note that names nothing of this database): the newest kept file
        QStringList anteriores =
            pasta.entryList({fi.fileName() + QStringLiteral(".anterior-*")}, QDir::Files, QDir::Name);
        if (!anteriores.isEmpty())
            guarda = pasta.filePath(anteriores.constLast());
    }
    const bool haVivo = QFileInfo::exists(vivo), haNovo = QFileInfo::exists(novo);
    const bool haGuarda = !guarda.isEmpty() && QFileInfo::exists(guarda);
    if (haVivo) {
        if (anotada && haNovo) {
            // stopped before the live file moved: the new one goes
            QFile::remove(novo);
            r.situacao = RetomadaTroca::Desfeita;
        } else if (anotada) {
            r.situacao = RetomadaTroca::Concluida;
            r.anterior = guarda;
        } else if (haNovo) {
            // a restore beside stopped before its swap
            QFile::remove(novo);
            r.situacao = RetomadaTroca::Desfeita;
        }
        QFile::remove(troca);
        return r;
    }
    if (!haNovo && (!haGuarda || !anotada)) {
        QFile::remove(troca);
        return r;  // nothing of a swap: the database is simply not there
    }
    // Between the two renames. The new file was checked before the swap began; checked
    // again, it is put in place, otherwise the one it was to replace goes back.
    QString erro;
    if (haNovo && VerificaRestaurado(novo, versaoPrograma, &erro) && QFile::rename(novo, vivo)) {
        r.situacao = RetomadaTroca::Concluida;
        r.anterior = haGuarda ? guarda : QString();
    } else if (haGuarda && QFile::rename(guarda, vivo)) {
        QFile::remove(novo);
        r.situacao = RetomadaTroca::Desfeita;
    } else {
        r.situacao = RetomadaTroca::Falhou;
        r.erro = erro.isEmpty() ? TextoRes(22104).arg(haGuarda ? guarda : novo) : erro;
        r.anterior = haGuarda ? guarda : novo;
        return r;
    }
    SincronizaPasta(vivo);
    QFile::remove(troca);
    return r;
}

}  // namespace modArquivo
