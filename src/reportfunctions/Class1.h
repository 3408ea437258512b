#pragma once
// The formula functions that report layouts call: check boxes, bits, hexadecimal and
// other bases, left filling and durations. Every argument is in/out, as the report
// engine passes them; ConvertDecToBaseN and SecToTime write a working value back.
#include "crUFLDorvinGlobal.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <optional>
#include <stdexcept>

// A failed call: the number and text the report engine shows for it.
class CRUFLDORVIN_EXPORT ErroFuncao : public std::runtime_error
{
public:
    enum Numero {
        ChamadaInvalida = 5,   // "Invalid procedure call or argument"
        Estouro = 6,           // "Overflow"
        TipoIncompativel = 13, // "Type mismatch"
        UsoInvalidoDeNulo = 94 // "Invalid use of Null"
    };
    explicit ErroFuncao(Numero numero);
    int numero() const { return m_numero; }
    QString descricao() const { return QString::fromUtf8(what()); }

private:
    int m_numero;
};

class CRUFLDORVIN_EXPORT Class1
{
public:
    // False: the layouts call the functions by their bare names, without a library prefix.
    bool UFPrefixFunctions() const { return m_prefixo; }
    void setUFPrefixFunctions(bool valor) { m_prefixo = valor; }

    QString CQuadro(bool& Logica) const;
    int32_t IsBit(int32_t& Number, int32_t& Bit) const;
    QString NumberToHex(int32_t& Number) const;
    int32_t HextoNumber(QString& Hexidecimal) const;
    QString TagBits(int32_t& Valor) const;
    QString InvBits(QString& cBits) const;
    QString ConvertDecToBaseN(double& dValue, int32_t& byBase) const;
    QString LPad(QVariant& St, int32_t& tm, QString& Ch) const;
    QString SecToTime(int32_t& Segundos) const;
    QString DifSecToTime(QDateTime& Data1, QString& Hora1, QDateTime& Data2, QString& Hora2) const;
    int32_t DiffDate(QString& DataHora1, QString& DataHora2) const;

private:
    bool m_prefixo = false;
};

// The library's own helpers: hidden, and in its namespace, so a like-named routine of
// another library in the same process never serves these calls.
namespace crUFLDorvin {

// Text of a date and time in the program's day-first short form: the date alone at
// midnight, "dd/MM/yyyy hh:mm:ss" otherwise.
QString TextoDataCurta(const QDateTime& momento);

// Reads a day-first date and/or time ("31/12/2024", "31/12/2024 08:30:15", "08:30").
// A time alone falls on 30/12/1899, the zero of the report engine's dates.
std::optional<QDateTime> LeDataHora(const QString& texto);

// The text of a formula value as the report engine converts it for a text argument.
// Throws UsoInvalidoDeNulo for a null value.
QString TextoDoValor(const QVariant& valor);

} // namespace crUFLDorvin
