#pragma once
// The writer of the cabinets the program makes: one folder, MSZIP, every file of the list
// in it under its own file name, the blocks compressed on several threads and written in
// their order. Read back by libgcab (and any cabinet reader) like the cabinets libgcab
// writes itself: the same directory, the same blocks.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

namespace modArquivo {

// Writes the cabinet at destino (mode 0600, replacing a file there). On failure or a
// cancel returns false with the reason in erro and leaves no file at destino; semEspaco
// (when given) is true when the failure was destino's disk refusing a write for want of
// room (full, or the user's quota).
bool EscreveCabine(const QString& destino, const QStringList& arquivos, QString* erro,
                   const std::function<bool()>& cancelado, bool* semEspaco = nullptr);

// Reads a cabinet the program wrote back from its disk: its size as its header says, and
// every block of its folder whole by its checksum. False with the reason in erro.
bool ConfereCabine(const QString& cabine, QString* erro = nullptr);

// The cabinet of one file that its writer (the engine's backup) is still writing, packed as
// the file grows, on threads of its own: once the writer has ended, the rest is packed and
// the cabinet is the one EscreveCabine makes of the file as it stands then, byte for byte.
// The writer appends only; a file whose size at the end is not what was read fails the
// cabinet. Whatever fails (the packing, a cancel, the writer) leaves no file at destino.
class CabineCrescente
{
public:
    // Starts packing arquivo (it may not exist yet) into destino; data past limite bytes
    // fail it. cancelado is asked from the packing's thread.
    CabineCrescente(const QString& destino, const QString& arquivo, qint64 limite,
                    const std::function<bool()>& cancelado);
    // Not concluded: abandoned.
    ~CabineCrescente();
    CabineCrescente(const CabineCrescente&) = delete;
    CabineCrescente& operator=(const CabineCrescente&) = delete;

    // The writer has ended well and closed the file: the rest is packed and the cabinet
    // finished. False with the reason in erro.
    bool conclui(QString* erro = nullptr);
    // The writer failed or stopped: the packing stops and the cabinet goes.
    void abandona();
    // The packing has failed already (a full disk, the limit passed, a cancel), while the
    // writer still writes: its reason in erro. Safe from any thread.
    bool falhou(QString* erro = nullptr) const;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
    std::thread fio_;
};

}  // namespace modArquivo
