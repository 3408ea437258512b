/*
 * Thin read-only table models over a cycle that is owned elsewhere. They hold no rows of their
 * own: counts and cells are read from the cycle on request, and recarrega() is what tells the
 * views to read again, so call it after the cycle's data has changed.
 */
#pragma once
// The three grids of the on-line window, read from the cycle's state: harmonics (page 3),
// occurrences (page 5) and bank maintenance counters (page 6).
#include <QAbstractTableModel>

namespace OnLine {

class CicloOnLine;

class ModeloHarmonicos : public QAbstractTableModel {
public:
    explicit ModeloHarmonicos(const CicloOnLine& c, QObject* pai = nullptr) : QAbstractTableModel(pai), c_(c) {}
    // Fixed size: the caption row plus 25 odd orders, the same range data() uses to index a
    // series.
    int rowCount(const QModelIndex& = {}) const override { return 26; }
    int columnCount(const QModelIndex& = {}) const override { return 7; }
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    void recarrega();

private:
    // Kept by reference, so the cycle must outlive the model.
    const CicloOnLine& c_;
};

class ModeloOcorrencias : public QAbstractTableModel {
public:
    explicit ModeloOcorrencias(const CicloOnLine& c, QObject* pai = nullptr) : QAbstractTableModel(pai), c_(c) {}
    // Follows the cycle's occurrence list, so a view may hold an older count until recarrega()
    // runs.
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    void recarrega();

private:
    const CicloOnLine& c_;
};

class ModeloManutencao : public QAbstractTableModel {
public:
    explicit ModeloManutencao(const CicloOnLine& c, QObject* pai = nullptr) : QAbstractTableModel(pai), c_(c) {}
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& i, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override;
    void recarrega();

private:
    const CicloOnLine& c_;
};

}  // namespace OnLine
