#include "PedidoExclusivo.h"

#include "Banco.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace modArquivo {

namespace {

// the request outlives a few renewals missed (a long statement runs no events)
constexpr std::chrono::milliseconds kRenovaPedidoExclusivo{60000};
constexpr std::chrono::milliseconds kPassoEsperaExclusivo{250};

}  // namespace

PedidoExclusivo::PedidoExclusivo(QSqlDatabase db, std::chrono::milliseconds espera)
    : conexao_(db.connectionName()), acesso_(AcessoDaConexao(db)), banco_(db.databaseName())
{
    if (!db.isOpen())
        return;
    sozinho_ = modArquivo::OutrasConexoes(db) == 0;
    if (sozinho_ || acesso_.servidor.isEmpty())
        return;
    if (!LeMarcaRestauracao(acesso_, banco_).pedido()) {
        if (!PedeUsoExclusivo(db))
            return;  // refused (a user who may not comment on the database): nothing lets go of it
        proprio_ = true;
        renova_ = std::make_unique<QTimer>();
        renova_->setInterval(int(kRenovaPedidoExclusivo.count()));
        QObject::connect(renova_.get(), &QTimer::timeout, [nome = conexao_] {
            QSqlDatabase d = QSqlDatabase::database(nome, false);
            if (d.isOpen())
                PedeUsoExclusivo(d);
        });
        renova_->start();
    }
    // the service looks at the database every few seconds and ends its workers as at a stop
    QElapsedTimer t;
    t.start();
    while (!(sozinho_ = modArquivo::OutrasConexoes(db) == 0) && t.elapsed() < espera.count()) {
        QElapsedTimer passo;
        passo.start();
        modData::Pausa(int(kPassoEsperaExclusivo.count()));
        if (passo.elapsed() < kPassoEsperaExclusivo.count())
            QThread::msleep(ulong(kPassoEsperaExclusivo.count() - passo.elapsed()));
    }
}

PedidoExclusivo::~PedidoExclusivo()
{
    renova_.reset();
    if (!proprio_)
        return;
    // on the connection when it is open; on an attachment of its own when it was closed
    QSqlDatabase db = QSqlDatabase::database(conexao_, false);
    if (!db.isOpen() || !RetiraPedidoExclusivo(db))
        RetiraPedidoExclusivo(acesso_, banco_);
}

}  // namespace modArquivo
