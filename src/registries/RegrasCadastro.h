#pragma once
// The rules of the registry windows without any widget: field validation of equipment,
// clients and voltage bands, the speed list of the equipment window, the model lists
// with digital inputs and the text the database can hold.
#include <QList>
#include <QString>
#include <QStringList>

namespace Cadastro {

// Outcome of a validation: the text number shown (0 when all passed), the message itself
// and the field the window focuses.
struct Validacao {
    int texto = 0;
    QString mensagem;
    int campo = 0;
    bool ok() const { return mensagem.isEmpty(); }
};

// The equipment row as the window's fields hold it.
struct CamposEquip {
    QString ref, serie, localizacao, ip, meio;
    QString ed1, ed2, ed3, ed4;
    qint32 ender = 0;
    qint32 porta = 0;
};
Validacao ValidaEquip(const CamposEquip& c);

Validacao ValidaCliente(const QString& nome, const QString& cnpj);

struct CamposFaixa {
    QString sistema;
    qint16 nominal = 0;
    qint16 precar[4] = {0, 0, 0, 0};
    qint16 crit[4] = {0, 0, 0, 0};
};
Validacao ValidaFaixa(const CamposFaixa& c);

// Text each column can hold: the database keeps WIN1252, so a character outside it
// would be stored altered. Returns the first field (index into textos) that cannot be
// stored, or -1.
int CampoForaWin1252(const QStringList& textos);
bool CabeEmWin1252(const QString& texto);

// The speed list of the equipment window: entry text and stored code, in list order.
struct Velocidade {
    QString texto;
    int codigo;
};
const QList<Velocidade>& Velocidades();
// List position of a stored code; 0, empty or unknown codes show the default 19200.
int PosicaoVelocidade(int codigo);
int CodigoVelocidade(int posicao);
constexpr int kVelocidadePadrao = 4;

// Models whose digital inputs 1 and 2 (and 3 and 4) have names: the model whose code is
// the whole name, in any letter case, has two inputs (four).
bool TemEntradas12(const QString& ref);
bool TemEntradas34(const QString& ref);

// Installation description as typed: trimmed, cut to 40 characters and trimmed again;
// empty when it is too short to be accepted (fewer than 2 characters).
QString NormalizaDescricaoInstalacao(const QString& digitada);

// A client's name as NovoCliente and the client window accept it: not empty, not
// starting with a blank, no quotes, at most 53 characters, storable in WIN1252.
Validacao ValidaNomeCliente(const QString& nome);

// Decimal text as typed in either locale ("12,5" or "12.5") in the form the database
// reads ("12.5"); the text unchanged when it is not a number.
QString DecimalComPonto(const QString& texto);

} // namespace Cadastro
