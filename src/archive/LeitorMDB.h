#pragma once
// Reads tables of the old program's Access files through libmdb, read only. Numbers and
// dates are decoded from the stored bytes, so no value goes through a text form on the
// way; texts come as libmdb converts them (UTF-8).
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace modArquivo {

class LeitorMDB
{
public:
    LeitorMDB();
    ~LeitorMDB();
    LeitorMDB(const LeitorMDB&) = delete;
    LeitorMDB& operator=(const LeitorMDB&) = delete;

    bool abre(const QString& caminho);
    void fecha();
    // Starts reading a table: the named columns (any letter case), in that order.
    // False when the table or one of the columns is missing.
    bool tabela(const QString& nome, const QStringList& colunas);
    qint64 linhas() const;  // rows of the open table, as its definition counts them
    // Rows proxima() gave so far. Once proxima() returned false, fewer than linhas() means
    // a short read: a damaged page whose rows libmdb skipped (it says so only on stderr).
    qint64 lidas() const { return lidas_; }
    // The next row: a QString, qint64, double or QDateTime per column, or a null QVariant.
    bool proxima(QVariantList& valores);
    QString erro() const { return erro_; }

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
    QString erro_;
    qint64 lidas_ = 0;
};

}  // namespace modArquivo
