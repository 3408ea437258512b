#pragma once
// The database alone for a change of its structure (the adaptation at the start, Otimizar),
// through a server: the workstation's request (ServicosBanco.h) is made on the connection,
// the programs that let go of the database on it (the collector service) are waited for,
// and the request is renewed while the change lasts and taken off after it, so that they
// take the database again. Runs on the window's thread: the waits let events run.
#include "ServicosBanco.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <memory>

class QTimer;

namespace modArquivo {

class PedidoExclusivo
{
public:
    // Asks for the database db is open on, and waits up to espera for the other attachments
    // to end. Embedded, it asks nothing. A request that stood before (the restore wizard's)
    // is left to whoever made it: it is neither renewed nor taken off here.
    PedidoExclusivo(QSqlDatabase db, std::chrono::milliseconds espera);
    ~PedidoExclusivo();
    PedidoExclusivo(const PedidoExclusivo&) = delete;
    PedidoExclusivo& operator=(const PedidoExclusivo&) = delete;
    // No other attachment was left at the end of the wait.
    bool sozinho() const { return sozinho_; }

private:
    QString conexao_;  // the connection's name: it may be closed and opened again meanwhile
    AcessoServico acesso_;
    QString banco_;
    bool proprio_ = false;  // the request is this one's: taken off as it goes
    bool sozinho_ = false;
    std::unique_ptr<QTimer> renova_;
};

}  // namespace modArquivo
