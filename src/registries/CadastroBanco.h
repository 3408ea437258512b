#pragma once
// What the registry windows do on the database besides the framework's row writes:
// client codes and NovoCliente (ClientesBanco.h), equipment checks and links, the removal of an
// equipment's registers, the statements after an equipment save and the installations.
// Every value is a bound parameter; table and column names come from fixed lists.
#include "data/ClientesBanco.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

class Dialogos;

namespace Cadastro {

// Whether a recording or register carries the client's code; nullopt (erro says why)
// when the tables could not be read.
std::optional<bool> ClienteEmUso(QSqlDatabase db, const QString& codigo, QString* erro = nullptr);

// Another equipment (CODIGO other than codigo) with the same model and serial.
bool ExisteRefSerie(QSqlDatabase db, const QString& ref, const QString& serie, qint32 codigo);
// Another serial equipment (other serial number) on the same ModBus address.
bool EnderecoEmUso(QSqlDatabase db, const QString& serie, qint32 ender);

// The two consumption links of an equipment.
enum class Vinculo { Rateio, Abatimento };
QString ColunaVinculo(Vinculo v);
// True when linking codigo to alvo closes a chain of links of that kind back to codigo.
bool FormaCiclo(QSqlDatabase db, Vinculo v, qint32 codigo, qint32 alvo);
// "SERIE - REF" of the linked equipment, "Nenhum" for none, "Não Encontrado" when gone.
QString DescreveVinculo(QSqlDatabase db, qint32 codigo);

// The tables that keep rows per equipment, in deletion order, with their progress text.
struct TabelaEquip {
    const char* nome;
    int texto;
};
const QList<TabelaEquip>& TabelasDoEquip();
// Deletes the equipment's rows in every table of TabelasDoEquip on db (inside the
// caller's transaction). progresso is called before each table. Empty text when all
// went through; otherwise the message, and the caller rolls the transaction back.
QString ExcluiRegistrosEquip(QSqlDatabase db, qint32 codigo, const std::function<void(int texto)>& progresso = {});

// Runs one statement, repeating it at most 3 times in all while the engine reports a
// lock or update conflict. Empty text on success, else "number - description".
QString ExecutaComRepeticao(QSqlDatabase db, const QString& sql, const QVariantList& valores);

// The statements after an equipment save: a new apportionment link gives the linked
// equipment this one's installation and collection plan; a model with named inputs
// gets the default names for empty ones. Empty text, or the error text.
struct Gravado {
    qint32 codigo = 0;
    QString ref;
    QString ed1, ed2;  // in: as typed; out: as stored
    qint32 vinculo = 0;
    qint32 vinculoAnterior = 0;
};
QString AposGravarEquip(QSqlDatabase db, Gravado& g);

// Installations and their members.
struct ItemLista {
    QString texto;
    qint32 codigo = 0;
};
class Instalacoes {
public:
    explicit Instalacoes(QSqlDatabase db) : db_(std::move(db)) {}

    QList<ItemLista> lista() const;                 // in description order
    qint32 proximoCodigo() const;                   // highest + 1; 1 for the first
    // The members of an installation (membros true) or every other equipment; an
    // equipment without installation (0 or Null) is never a member of any.
    QList<ItemLista> equipamentos(qint32 instalacao, bool membros) const;
    // Each returns false with ultimoErro() set on failure; nothing is half done.
    bool cria(const QString& descricao, qint32* codigo = nullptr);
    bool renomeia(qint32 codigo, const QString& descricao);
    bool exclui(qint32 codigo);                     // members go back to 0 with it
    bool move(const QList<qint32>& equipamentos, qint32 instalacao);
    QString ultimoErro() const { return erro_; }

private:
    bool emTransacao(const std::function<bool()>& passos);
    QSqlDatabase db_;
    QString erro_;
};

} // namespace Cadastro
