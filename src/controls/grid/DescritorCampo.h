#pragma once
// A host's description of the field a grid column shows, handed to gGrid::settxtCampo.
// Every member is optional: one the host does not answer (nullopt, nullptr) leaves the
// column's setting it would have filled as it was; the ones the grid calls do nothing.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace Tarrow {

class DescritorCampo {
public:
    virtual ~DescritorCampo() = default;
    virtual std::optional<int> DataType() const { return std::nullopt; }
    virtual std::optional<QString> DataField() const { return std::nullopt; }
    virtual std::optional<QString> ListFields() const { return std::nullopt; }
    virtual std::optional<int> MaxLength() const { return std::nullopt; }
    virtual std::optional<QString> Mask() const { return std::nullopt; }
    virtual std::optional<QString> Tag() const { return std::nullopt; }
    virtual std::optional<QString> StuffChar() const { return std::nullopt; }
    virtual std::optional<QString> BoundColumn() const { return std::nullopt; }
    virtual std::optional<int> LargeChange() const { return std::nullopt; }
    virtual std::optional<int> SmallChange() const { return std::nullopt; }
    virtual std::optional<int> BrowseVisible() const { return std::nullopt; }
    virtual std::optional<int> Max() const { return std::nullopt; }
    virtual std::optional<int> Min() const { return std::nullopt; }
    virtual std::optional<int> Width() const { return std::nullopt; } // pixels
    // The field's primary control: its "Locked" property gives the column's; for an Option
    // field, the controls of the same object name under its parent widget (compared without
    // regard to case), each with its "Index" property (0 to 400) and its "text", are the
    // options.
    virtual QWidget* CtPri() const { return nullptr; }

    // While the grid runs. A field the host hides or disables is not edited in the grid.
    virtual std::optional<bool> Visible() const { return std::nullopt; }
    virtual std::optional<bool> Enabled() const { return std::nullopt; }
    // The value typed into the column goes back to the host's field: a Boolean field gets
    // Value, an Option field its option checked (see CtPri), any other its Text, and a field
    // with a list first its stored key (vgValueAtual).
    virtual void setValue(const QVariant&) {}
    virtual void setText(const QString&) {}
    virtual void setvgValueAtual(const QVariant&) {}
    // The column's button was pressed: the field's list is to show its current entry.
    virtual void PosicionaLst(bool) {}
    // The list of the column's editor wants the rows of the SQL text; nullopt leaves the
    // request to the grid's host (OpenRecordset).
    virtual std::optional<QVariant> OpenRecordset(const QString&) { return std::nullopt; }
};

} // namespace Tarrow
