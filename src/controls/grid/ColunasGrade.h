#pragma once
// The column model and design settings of gGrid, apart from the widget: per-column
// settings, growing and shrinking the column count, which columns get an editor of their
// own, alignment, and the design settings map the host saves with its window.
#include "TarrowExport.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Tarrow {

class DescritorCampo;

// A failure handed to the host: the number and text it would see in Error.
class TARROW_EXPORT ErroGrade : public std::runtime_error {
public:
    ErroGrade(int numero, const QString& descricao, const QString& fonte = QStringLiteral("gGrid"));
    int numero;
    QString descricao;
    QString fonte;
};
// Subscript out of range: a column index outside the columns.
TARROW_EXPORT ErroGrade ErroIndice();

enum class TipoEnchimento { Manual = 0, Automatic = 1 };

// The action column: text read from a long binary field, edited as Character.
constexpr int TipoAcao = 99;

// Widths are pixels everywhere (a column of the old default 1545 twips is 103 px).
constexpr int LarguraPadrao = 103;

struct TARROW_EXPORT ColunaConfig {
    QString Mask, ColumnTag, StuffChar, BoundColumn, FieldColumn, ListFields, DataField, ColumnCaption;
    bool Locked = false, MultiLine = false;
    int DataType = 0, LargeChange = 10, SmallChange = 1, MaxLength = 0, Max = 32767, Min = 0, BrowseVisible = 0;
    int Largura = LarguraPadrao;
    int EditorIndex = 0;   // 0 shared editor; -n own editor n not filled; +n own editor n filled
    QVariant FilterValue = QString();
    std::shared_ptr<DescritorCampo> FieldObject; // handed in by txtCampo; not saved

    // A column added by growing Cols: every setting zero or empty.
    static ColunaConfig Vazia();
    bool lookup() const { return !FieldColumn.isEmpty() && !BoundColumn.isEmpty() && !ListFields.isEmpty(); }
    // 1 right for a number or spinner that is not a lookup, 0 left otherwise
    int alinhamento() const { return !lookup() && (DataType == 1 || DataType == 3) ? 1 : 0; }
};

class TARROW_EXPORT ColunasGrade {
public:
    ColunasGrade();

    // Grid-wide design settings.
    QColor BackColor{255, 255, 255};
    QColor ForeColor{0, 0, 0};
    bool Enabled = true;
    QString Font;            // QFont::toString(); empty: the container's font
    bool ColumnHeaders = true;
    QString Caption;
    bool SelectOnFocus = true;
    bool AllowAddNew = true, AllowDelete = true, AllowUpdate = true;
    int FillType = 0;
    int MousePointer = 0;
    QByteArray MouseIcon;    // the picture as PNG; empty: none. Kept and saved, applied to nothing
    QString Filter;
    int Col = 0;
    bool RunMode = false;

    // Per-column settings.
    int Cols() const { return int(m_colunas.size()); }
    // Index resolution: -1 is the current column; outside 0..Cols-1 throws error 9.
    int resolve(int indice) const;
    ColunaConfig& coluna(int indice) { return m_colunas[resolve(indice)]; }
    const ColunaConfig& coluna(int indice) const { return m_colunas[resolve(indice)]; }

    // Cols let: n <= 0 ignored; shrinking unloads the removed columns' own editors;
    // growing adds empty columns. Does not arrange the editors.
    void setCols(int n);

    // Loads an own editor for each lookup column without one (indexes never reused),
    // unloads those of columns that stopped being lookups. Only while the host runs.
    void ArrangeEditors();
    int EditorDe(int indice) const { return std::abs(coluna(indice).EditorIndex); }

    // Hooks the widget sets: load editor n for column c, unload editor n.
    std::function<void(int n, int c)> carregaEditor;
    std::function<void(int n)> descarregaEditor;

    // A new control in a designer: two default columns, AllowUpdate False.
    void InitProperties();
    // The design settings: values at their default are left out; "Cols" and "Col" always.
    QVariantMap WriteProperties() const;
    void ReadProperties(const QVariantMap& p, bool modoUsuario);

private:
    QList<ColunaConfig> m_colunas;
    int m_editorCount = 0;
};

} // namespace Tarrow
