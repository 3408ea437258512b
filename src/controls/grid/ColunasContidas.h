#pragma once
// The column collection of the grid's contained view (gGrid::Columns): the count, and per
// column the width, header text, locking, visibility and cell alignment as the view shows
// them. Unlike the per-column settings of gGrid these are the view's own: ColumnCaption and
// DataType keep their values when a host writes Caption or Alignment here, and setting
// DataType, FieldColumn, BoundColumn or ListFields afterwards aligns the column again.
#include "TarrowExport.h"

#include <QPointer>
#include <QString>
#include <QVariant>

class gGrid;

namespace Tarrow {

class TARROW_EXPORT ColunaContida {
public:
    ColunaContida(gGrid* grade, int coluna);
    int Width() const; // pixels
    void setWidth(int v);
    QString Caption() const;
    void setCaption(const QString& v);
    bool Locked() const;
    void setLocked(bool v);
    bool Visible() const;
    void setVisible(bool v);
    int Alignment() const; // 0 left, 1 right, 2 centre
    void setAlignment(int v);

private:
    gGrid& grade() const; // throws ErroGrade 9 once the grid or the column is gone
    QPointer<gGrid> m_grade;
    int m_coluna;
};

class TARROW_EXPORT ColunasContidas {
public:
    explicit ColunasContidas(gGrid* grade) : m_grade(grade) {}
    int Count() const;
    // A column by number, or by name (its DataField, else its header text; case ignored).
    // Anything else: ErroGrade 9.
    ColunaContida Item(const QVariant& Index) const;
    ColunaContida operator[](const QVariant& Index) const { return Item(Index); }

private:
    QPointer<gGrid> m_grade;
};

} // namespace Tarrow
