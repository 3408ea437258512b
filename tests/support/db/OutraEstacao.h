#pragma once
// A second workstation for tests of two programs on one database.
#include "Banco.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

// The other workstation: an attachment of its own, on a thread of its own (a
// connection is used only by the thread that made it). It runs its statements in one
// transaction and ends it (commit or rollback) after soltaEmMs, or when destroyed.
class OutraEstacao {
public:
    OutraEstacao(const QString& caminho, QStringList comandos, bool confirma, int soltaEmMs)
    {
        std::promise<bool> pronto;
        auto feito = pronto.get_future();
        fio_ = std::thread([=, this, pronto = std::move(pronto)]() mutable {
            const QString nome = QStringLiteral("outra") + QUuid::createUuid().toString(QUuid::Id128);
            {
                QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
                modData::ConfiguraConexao(d);
                d.setDatabaseName(caminho);
                bool ok = d.open() && d.transaction();
                for (const QString& c : comandos) {
                    QSqlQuery q(d);
                    ok = ok && q.exec(c);
                }
                pronto.set_value(ok);
                {
                    std::unique_lock<std::mutex> trava(m_);
                    if (soltaEmMs < 0)
                        cv_.wait(trava, [this] { return solta_; });
                    else
                        cv_.wait_for(trava, std::chrono::milliseconds(soltaEmMs), [this] { return solta_; });
                }
                if (confirma)
                    d.commit();
                else
                    d.rollback();
                d.close();
            }
            QSqlDatabase::removeDatabase(nome);
        });
        ok_ = feito.get();
    }
    ~OutraEstacao() { termina(); }
    bool ok() const { return ok_; }
    void termina()
    {
        {
            std::lock_guard<std::mutex> trava(m_);
            solta_ = true;
        }
        cv_.notify_all();
        if (fio_.joinable())
            fio_.join();
    }

private:
    std::thread fio_;
    std::mutex m_;
    std::condition_variable cv_;
    bool solta_ = false;
    bool ok_ = false;
};
