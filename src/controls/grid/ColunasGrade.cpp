#include "ColunasGrade.h"

#include <cstdlib>

namespace Tarrow {

ErroGrade::ErroGrade(int n, const QString& d, const QString& f)
    : std::runtime_error(d.toStdString()), numero(n), descricao(d), fonte(f)
{
}

ErroGrade ErroIndice() { return ErroGrade(9, QStringLiteral("Subscript out of range")); }

ColunaConfig ColunaConfig::Vazia()
{
    ColunaConfig c;
    c.LargeChange = 0;
    c.SmallChange = 0;
    c.Max = 0;
    return c;
}

ColunasGrade::ColunasGrade() { InitProperties(); AllowUpdate = true; }

int ColunasGrade::resolve(int indice) const
{
    const int c = indice == -1 ? Col : indice;
    if (c < 0 || c >= Cols())
        throw ErroIndice();
    return c;
}

void ColunasGrade::setCols(int n)
{
    if (n <= 0)
        return;
    while (Cols() > n) {
        const ColunaConfig& ult = m_colunas.last();
        if (ult.EditorIndex != 0 && descarregaEditor)
            descarregaEditor(std::abs(ult.EditorIndex));
        m_colunas.removeLast();
    }
    while (Cols() < n)
        m_colunas.append(ColunaConfig::Vazia());
    if (Col >= n)
        Col = n - 1;
}

void ColunasGrade::ArrangeEditors()
{
    if (!RunMode)
        return;
    for (int c = 0; c < Cols(); ++c) {
        ColunaConfig& col = m_colunas[c];
        if (!col.lookup()) {
            if (col.EditorIndex != 0 && descarregaEditor)
                descarregaEditor(std::abs(col.EditorIndex));
            col.EditorIndex = 0;
        } else if (col.EditorIndex == 0) {
            ++m_editorCount;
            col.EditorIndex = -m_editorCount;
            if (carregaEditor)
                carregaEditor(m_editorCount, c);
        }
    }
}

void ColunasGrade::InitProperties()
{
    BackColor = QColor(255, 255, 255);
    ForeColor = QColor(0, 0, 0);
    Enabled = true;
    Font.clear();
    ColumnHeaders = true;
    Caption.clear();
    SelectOnFocus = true;
    AllowAddNew = AllowDelete = true;
    AllowUpdate = false; // a control drawn new starts without updates
    FillType = 0;
    MousePointer = 0;
    MouseIcon.clear();
    Filter.clear();
    Col = 0;
    m_colunas = {ColunaConfig(), ColunaConfig()};
    m_editorCount = 0;
}

namespace {

template <typename T>
void poe(QVariantMap& m, const QString& chave, const T& valor, const T& padrao)
{
    if (valor != padrao)
        m.insert(chave, QVariant::fromValue(valor));
}

template <typename T>
T le(const QVariantMap& m, const QString& chave, const T& padrao)
{
    const auto it = m.constFind(chave);
    if (it == m.cend() || !it->isValid())
        return padrao;
    if constexpr (std::is_same_v<T, QColor>)
        return it->canConvert<QColor>() ? it->value<QColor>() : QColor(it->toString());
    else
        return it->value<T>();
}

} // namespace

QVariantMap ColunasGrade::WriteProperties() const
{
    QVariantMap m;
    const ColunasGrade padrao;
    poe(m, "BackColor", BackColor, padrao.BackColor);
    poe(m, "ForeColor", ForeColor, padrao.ForeColor);
    poe(m, "Enabled", Enabled, true);
    poe(m, "Font", Font, QString());
    poe(m, "ColumnHeaders", ColumnHeaders, true);
    poe(m, "Caption", Caption, QString());
    poe(m, "SelectOnFocus", SelectOnFocus, true);
    poe(m, "AllowAddNew", AllowAddNew, true);
    poe(m, "AllowDelete", AllowDelete, true);
    poe(m, "AllowUpdate", AllowUpdate, true);
    poe(m, "FillType", FillType, 0);
    poe(m, "MouseIcon", MouseIcon, QByteArray());
    poe(m, "MousePointer", MousePointer, 0);
    poe(m, "Filter", Filter, QString());
    m.insert("Cols", Cols());
    const ColunaConfig d;
    for (int c = 0; c < Cols(); ++c) {
        const ColunaConfig& k = m_colunas[c];
        const QString n = QString::number(c);
        poe(m, "Mask" + n, k.Mask, d.Mask);
        poe(m, "Tag" + n, k.ColumnTag, d.ColumnTag);
        poe(m, "StuffChar" + n, k.StuffChar, d.StuffChar);
        poe(m, "BoundColumn" + n, k.BoundColumn, d.BoundColumn);
        poe(m, "FieldColumn" + n, k.FieldColumn, d.FieldColumn);
        poe(m, "ListFields" + n, k.ListFields, d.ListFields);
        poe(m, "Locked" + n, k.Locked, d.Locked);
        poe(m, "MultiLine" + n, k.MultiLine, d.MultiLine);
        poe(m, "DataType" + n, k.DataType, d.DataType);
        poe(m, "LargeChange" + n, k.LargeChange, d.LargeChange);
        poe(m, "SmallChange" + n, k.SmallChange, d.SmallChange);
        poe(m, "MaxLength" + n, k.MaxLength, d.MaxLength);
        poe(m, "Max" + n, k.Max, d.Max);
        poe(m, "Min" + n, k.Min, d.Min);
        poe(m, "BrowseVisible" + n, k.BrowseVisible, d.BrowseVisible);
        poe(m, "ColumnWidth" + n, k.Largura, d.Largura);
        poe(m, "ColumnCaption" + n, k.ColumnCaption, d.ColumnCaption);
        poe(m, "DataField" + n, k.DataField, d.DataField);
    }
    m.insert("Col", Col);
    return m;
}

void ColunasGrade::ReadProperties(const QVariantMap& m, bool modoUsuario)
{
    RunMode = modoUsuario;
    const ColunasGrade padrao;
    BackColor = le(m, "BackColor", padrao.BackColor);
    ForeColor = le(m, "ForeColor", padrao.ForeColor);
    Enabled = le(m, "Enabled", true);
    ColumnHeaders = le(m, "ColumnHeaders", true);
    SelectOnFocus = le(m, "SelectOnFocus", true);
    AllowAddNew = le(m, "AllowAddNew", true);
    AllowDelete = le(m, "AllowDelete", true);
    AllowUpdate = le(m, "AllowUpdate", true);
    FillType = le(m, "FillType", 0);
    Caption = le(m, "Caption", QString());
    MouseIcon = le(m, "MouseIcon", QByteArray());
    MousePointer = le(m, "MousePointer", 0);
    Filter = le(m, "Filter", QString());
    const int n = le(m, "Cols", 0);
    Font = le(m, "Font", QString());
    m_editorCount = 0;
    m_colunas.clear();
    Col = 0;
    if (n <= 0)
        return;
    const ColunaConfig d;
    for (int c = 0; c < n; ++c) {
        ColunaConfig k;
        const QString s = QString::number(c);
        k.Mask = le(m, "Mask" + s, d.Mask);
        k.ColumnTag = le(m, "Tag" + s, d.ColumnTag);
        k.StuffChar = le(m, "StuffChar" + s, d.StuffChar);
        k.BoundColumn = le(m, "BoundColumn" + s, d.BoundColumn);
        k.FieldColumn = le(m, "FieldColumn" + s, d.FieldColumn);
        k.ListFields = le(m, "ListFields" + s, d.ListFields);
        k.Locked = le(m, "Locked" + s, d.Locked);
        k.MultiLine = le(m, "MultiLine" + s, d.MultiLine);
        k.DataType = le(m, "DataType" + s, d.DataType);
        k.LargeChange = le(m, "LargeChange" + s, d.LargeChange);
        k.SmallChange = le(m, "SmallChange" + s, d.SmallChange);
        k.Max = le(m, "Max" + s, d.Max);
        k.Min = le(m, "Min" + s, d.Min);
        k.MaxLength = le(m, "MaxLength" + s, d.MaxLength);
        k.BrowseVisible = le(m, "BrowseVisible" + s, d.BrowseVisible);
        k.ColumnCaption = le(m, "ColumnCaption" + s, d.ColumnCaption);
        k.Largura = le(m, "ColumnWidth" + s, d.Largura);
        k.DataField = le(m, "DataField" + s, d.DataField);
        k.EditorIndex = 0;
        m_colunas.append(k);
    }
    const int col = le(m, "Col", 0);
    Col = col >= 0 && col < n ? col : 0;
}

} // namespace Tarrow
