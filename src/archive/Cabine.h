#pragma once
// Cabinet volumes (Microsoft Cabinet, MSZIP) of the archive, transport and backup runs.
//
// A cabinet from outside is hostile until proven otherwise: it is listed first, and
// extracted only when it holds exactly the expected plain names, within the size limit
// and the free space, into a fresh private folder. Nothing in it is ever run.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace modArquivo {

struct ItemCabine {
    QString nome;
    qint64 tamanho = 0;  // uncompressed
};

class Cabine
{
public:
    // The format keeps sizes and offsets in 32 bits: refuse well before they wrap.
    static constexpr qint64 LimiteTamanho = qint64(2000) * 1024 * 1024;

    // Builds the cabinet (one MSZIP folder, its blocks compressed on several threads) with
    // each file stored under its own file name, readable by libgcab. Refuses (before
    // writing anything) when the files together exceed the limit. A partial cabinet
    // left by a failure or a cancel (cancelado, asked from another thread while it runs)
    // is removed. semEspaco (when given) tells whether the cabinet's disk refused a write
    // for want of room.
    static bool Cria(const QString& cabine, const QStringList& arquivos, QString* erro = nullptr,
                     qint64 limite = LimiteTamanho, const std::function<bool()>& cancelado = {},
                     bool* semEspaco = nullptr);
    // The stored files, in cabinet order.
    static bool Lista(const QString& cabine, QList<ItemCabine>* itens, QString* erro = nullptr);
    // A plain file name: no folder separator, no "..", no drive or absolute path.
    static bool NomeSimples(const QString& nome);

    struct Extracao {
        QString pasta;                 // the fresh folder holding the files (caller removes it)
        QMap<QString, QString> arquivos;  // upper-case expected name -> extracted path
    };
    // Extracts a cabinet that holds exactly the names in esperados (compared without
    // case; each a plain name) into a new 0700 folder created under pastaMae. Refused,
    // with nothing written, when a name is unexpected or missing, the uncompressed total
    // exceeds limite, or the free space of pastaMae is below that total. A damaged block
    // or a cancel (as in Cria) fails the extraction and the folder is removed.
    static bool Extrai(const QString& cabine, const QStringList& esperados, const QString& pastaMae,
                       Extracao* resultado, QString* erro = nullptr, qint64 limite = LimiteTamanho,
                       const std::function<bool()>& cancelado = {});
    // Reads the cabinet back and checks that each stored file has the given SHA-256
    // (upper-case name -> hash) and that no other file is there. Works in a private
    // folder under pastaMae that it removes.
    static bool Verifica(const QString& cabine, const QMap<QString, QByteArray>& hashes,
                         const QString& pastaMae, QString* erro = nullptr);
};

// SHA-256 of a file's contents; empty when it cannot be read.
QByteArray HashArquivo(const QString& caminho);
// A new folder with mode 0700 under pastaMae; empty on failure. Its name is the prefix,
// this process's mark ("q" + process id + "-") and a random part: the folder of a run
// whose process has ended can be told from one still in use.
QString CriaPastaPrivada(const QString& pastaMae, const QString& prefixo);
// Start-up: removes the private folders of archive, transport, backup and restore runs
// (and the copies and cabinets in them) that a process no longer running left under
// pastaMae (empty: the working folder) - a run that was killed. Folders of running
// processes and folders without a process mark stay. Returns how many went.
// The cabinets of those runs written at their destination under "<name>.part" go too: a
// run notes such a file in pastaMae (an AnotaParcial) before making it.
int ApagaSobrasArquivo(const QString& pastaMae = {});

// While it lives, a note under pastaMae (empty: the working folder), with this process's
// mark, of a file being written elsewhere under a name ending in ".part": when the process
// is killed, ApagaSobrasArquivo at the next start removes that file, and the note. Made
// before the file, gone when the run ends whichever way it ends.
class AnotaParcial
{
public:
    AnotaParcial(const QString& pastaMae, const QString& parcial);
    ~AnotaParcial();
    AnotaParcial(const AnotaParcial&) = delete;
    AnotaParcial& operator=(const AnotaParcial&) = delete;

private:
    QString nota_;
};

}  // namespace modArquivo
