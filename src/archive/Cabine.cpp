#include "Cabine.h"

#include "EscritorCabine.h"

#include "Caminhos.h"
#include "Sistema.h"
#include "Textos.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

namespace modArquivo {

namespace {

void AnotaErro(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
}

QString TextoErro(GError* e)
{
    QString t = e ? QString::fromUtf8(e->message) : QStringLiteral("?");
    if (e)
        g_error_free(e);
    return t;
}

// Owns a GObject reference.
template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* x = nullptr) : p(x) {}
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    operator T*() const { return p; }
};

// Loads the cabinet's directory (not its data).
GCabCabinet* Carrega(const QString& caminho, QString* erro)
{
    const QByteArray local = QFile::encodeName(caminho);
    Ref<GFile> arquivo(g_file_new_for_path(local.constData()));
    GError* e = nullptr;
    Ref<GFileInputStream> entrada(g_file_read(arquivo, nullptr, &e));
    if (!entrada) {
        AnotaErro(erro, TextoErro(e));
        return nullptr;
    }
    GCabCabinet* cab = gcab_cabinet_new();
    if (!gcab_cabinet_load(cab, G_INPUT_STREAM(entrada.p), nullptr, &e)) {
        AnotaErro(erro, TextoErro(e));
        g_object_unref(cab);
        return nullptr;
    }
    return cab;
}

// A GCancellable that a cancel asked from another thread trips while gcab works: the
// question is asked every few tenths of a second until the object goes.
class Corte
{
public:
    explicit Corte(const std::function<bool()>& cancelado) : corte_(g_cancellable_new())
    {
        if (cancelado)
            vigia_ = std::thread([this, cancelado] {
                std::unique_lock<std::mutex> trava(mutex_);
                while (!fim_) {
                    if (cancelado()) {
                        g_cancellable_cancel(corte_);
                        return;
                    }
                    acorda_.wait_for(trava, std::chrono::milliseconds(100));
                }
            });
    }
    ~Corte()
    {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            fim_ = true;
        }
        acorda_.notify_all();
        if (vigia_.joinable())
            vigia_.join();
        g_object_unref(corte_);
    }
    Corte(const Corte&) = delete;
    Corte& operator=(const Corte&) = delete;
    GCancellable* get() const { return corte_; }

private:
    GCancellable* corte_;
    std::mutex mutex_;
    std::condition_variable acorda_;
    bool fim_ = false;
    std::thread vigia_;
};

}  // namespace

QByteArray HashArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result();
}

QString CriaPastaPrivada(const QString& pastaMae, const QString& prefixo)
{
    if (!QDir().mkpath(pastaMae))
        return {};
    QByteArray modelo = QFile::encodeName(QDir(pastaMae).filePath(
        prefixo + QStringLiteral("q%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    // mkdtemp makes the folder with mode 0700 and a name nobody else can have taken
    if (!mkdtemp(modelo.data()))
        return {};
    return QFile::decodeName(modelo);
}

namespace {

const QString SufixoParcial = QStringLiteral(".part");

// The file a note of a killed run names, when it is still a ".part" file (never a link).
void ApagaParcialAnotado(const QString& nota)
{
    QFile f(nota);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString parcial = QString::fromUtf8(f.read(64 * 1024)).trimmed();
    f.close();
    if (!parcial.endsWith(SufixoParcial) || !QFileInfo(parcial).isAbsolute())
        return;
    struct stat st {};
    if (::lstat(QFile::encodeName(parcial).constData(), &st) == 0 && S_ISREG(st.st_mode))
        QFile::remove(parcial);
}

}  // namespace

int ApagaSobrasArquivo(const QString& pastaMae)
{
    const QDir pasta(pastaMae.isEmpty() ? Caminhos::trabalho() : pastaMae);
    static const QRegularExpression marca(QStringLiteral("^(arq|res|bkp|cab|part)-q(\\d+)-[A-Za-z0-9]{6}$"));
    int apagadas = 0;
    for (const QFileInfo& fi : pasta.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const auto m = marca.match(fi.fileName());
        if (!m.hasMatch() || fi.isSymLink())
            continue;
        bool ok = false;
        const qint64 pid = m.captured(2).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid() || ProcessoVivo(pid))
            continue;
        if (m.captured(1) == QLatin1String("part")) {
            if (!fi.isFile())
                continue;
            ApagaParcialAnotado(fi.filePath());
            if (QFile::remove(fi.filePath()))
                ++apagadas;
        } else if (fi.isDir() && QDir(fi.filePath()).removeRecursively()) {
            ++apagadas;
        }
    }
    return apagadas;
}

AnotaParcial::AnotaParcial(const QString& pastaMae, const QString& parcial)
{
    const QString pasta = pastaMae.isEmpty() ? Caminhos::trabalho() : pastaMae;
    if (!QDir().mkpath(pasta))
        return;
    QByteArray modelo = QFile::encodeName(
        QDir(pasta).filePath(QStringLiteral("part-q%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        return;
    const QByteArray texto = QFile::encodeName(QFileInfo(parcial).absoluteFilePath()) + '\n';
    const bool escrito = ::write(fd, texto.constData(), size_t(texto.size())) == texto.size() && ::fsync(fd) == 0;
    ::close(fd);
    nota_ = QFile::decodeName(modelo);
    if (!escrito) {
        QFile::remove(nota_);
        nota_.clear();
    }
}

AnotaParcial::~AnotaParcial()
{
    if (!nota_.isEmpty())
        QFile::remove(nota_);
}

bool Cabine::NomeSimples(const QString& nome)
{
    if (nome.isEmpty() || nome == QLatin1String(".") || nome.contains(QLatin1String("..")))
        return false;
    for (QChar c : nome) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    }
    return true;
}

bool Cabine::Cria(const QString& cabine, const QStringList& arquivos, QString* erro, qint64 limite,
                  const std::function<bool()>& cancelado, bool* semEspaco)
{
    if (semEspaco)
        *semEspaco = false;
    qint64 total = 0;
    for (const QString& a : arquivos) {
        const QFileInfo fi(a);
        if (!fi.isFile()) {
            AnotaErro(erro, TextoRes(22066).arg(a));
            return false;
        }
        total += fi.size();
    }
    if (total > limite) {
        AnotaErro(erro, TextoRes(22067).arg(total).arg(limite));
        return false;
    }
    return EscreveCabine(cabine, arquivos, erro, cancelado, semEspaco);
}

bool Cabine::Lista(const QString& cabine, QList<ItemCabine>* itens, QString* erro)
{
    itens->clear();
    Ref<GCabCabinet> cab(Carrega(cabine, erro));
    if (!cab)
        return false;
    GPtrArray* pastas = gcab_cabinet_get_folders(cab);
    for (guint i = 0; i < pastas->len; ++i) {
        GSList* arquivos = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(pastas, i)));
        for (GSList* l = arquivos; l; l = l->next) {
            GCabFile* f = GCAB_FILE(l->data);
            itens->append({QString::fromUtf8(gcab_file_get_name(f)), qint64(gcab_file_get_size(f))});
        }
        g_slist_free(arquivos);
    }
    return true;
}

bool Cabine::Extrai(const QString& cabine, const QStringList& esperados, const QString& pastaMae,
                    Extracao* resultado, QString* erro, qint64 limite, const std::function<bool()>& cancelado)
{
    *resultado = {};
    QList<ItemCabine> itens;
    if (!Lista(cabine, &itens, erro))
        return false;
    QStringList faltam;
    for (const QString& n : esperados)
        faltam << n.toUpper();
    qint64 total = 0;
    for (const ItemCabine& it : itens) {
        const QString chave = it.nome.toUpper();
        if (!NomeSimples(it.nome) || !faltam.contains(chave)) {
            AnotaErro(erro, TextoRes(22068).arg(it.nome));
            return false;
        }
        faltam.removeOne(chave);
        total += it.tamanho;
    }
    if (!faltam.isEmpty()) {
        AnotaErro(erro, TextoRes(22069).arg(faltam.join(QLatin1String("', '"))));
        return false;
    }
    if (total > limite) {
        AnotaErro(erro, TextoRes(22070).arg(total).arg(limite));
        return false;
    }
    QDir().mkpath(pastaMae);
    if (EspacoLivreDisco(pastaMae) < total) {
        AnotaErro(erro, TextoRes(22001).arg(total));
        return false;
    }
    const QString pasta = CriaPastaPrivada(pastaMae, QStringLiteral("cab-"));
    if (pasta.isEmpty()) {
        AnotaErro(erro, TextoRes(460) + QLatin1Char('\'') + pastaMae + QLatin1Char('\''));
        return false;
    }
    Ref<GCabCabinet> cab(Carrega(cabine, erro));
    bool ok = cab;
    if (ok) {
        Ref<GFile> destino(g_file_new_for_path(QFile::encodeName(pasta).constData()));
        GError* e = nullptr;
        const Corte corte(cancelado);
        ok = gcab_cabinet_extract_simple(cab, destino, nullptr, nullptr, corte.get(), &e);
        if (!ok)
            AnotaErro(erro, TextoErro(e));
    }
    if (ok) {
        // only the names checked above may be there, as plain files of the listed size
        const QFileInfoList achados = QDir(pasta).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& fi : achados) {
            const ItemCabine* item = nullptr;
            for (const ItemCabine& it : itens)
                if (it.nome == fi.fileName())
                    item = &it;
            if (!item || !fi.isFile() || fi.isSymLink() || fi.size() != item->tamanho) {
                AnotaErro(erro, TextoRes(22071).arg(fi.fileName()));
                ok = false;
                break;
            }
            resultado->arquivos.insert(fi.fileName().toUpper(), fi.filePath());
        }
        if (ok && resultado->arquivos.size() != itens.size()) {
            AnotaErro(erro, TextoRes(22072));
            ok = false;
        }
    }
    if (!ok) {
        QDir(pasta).removeRecursively();
        *resultado = {};
        return false;
    }
    resultado->pasta = pasta;
    return true;
}

bool Cabine::Verifica(const QString& cabine, const QMap<QString, QByteArray>& hashes, const QString& pastaMae,
                      QString* erro)
{
    Extracao ex;
    if (!Extrai(cabine, hashes.keys(), pastaMae, &ex, erro))
        return false;
    bool ok = true;
    for (auto it = hashes.begin(); it != hashes.end() && ok; ++it) {
        if (HashArquivo(ex.arquivos.value(it.key().toUpper())) != it.value()) {
            AnotaErro(erro, TextoRes(22073).arg(it.key()));
            ok = false;
        }
    }
    QDir(ex.pasta).removeRecursively();
    return ok;
}

}  // namespace modArquivo
