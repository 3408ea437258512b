#include "data/edicao/GradeDados.h"

bool CampoNumerico(TipoCampo t)
{
    return t == TipoCampo::Inteiro || t == TipoCampo::Decimal || t == TipoCampo::Real;
}

bool CampoTexto(TipoCampo t)
{
    return t == TipoCampo::Texto || t == TipoCampo::TextoFixo || t == TipoCampo::TextoLongo;
}

TipoCampo TipoDoCampo(QMetaType tipo, int tamanho)
{
    switch (tipo.id()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Char:
        return TipoCampo::Inteiro;
    case QMetaType::Double: case QMetaType::Float:
        return TipoCampo::Real;
    case QMetaType::QDate:
        return TipoCampo::Data;
    case QMetaType::QTime:
        return TipoCampo::Hora;
    case QMetaType::QDateTime:
        return TipoCampo::DataHora;
    case QMetaType::Bool:
        return TipoCampo::Booleano;
    case QMetaType::QByteArray:
        return TipoCampo::Binario;
    case QMetaType::QString:
        // Text blobs report no size, or one larger than any column can hold.
        return tamanho <= 0 || tamanho > 32765 ? TipoCampo::TextoLongo : TipoCampo::Texto;
    default:
        return TipoCampo::Outro;
    }
}
