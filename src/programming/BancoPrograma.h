#pragma once
// What the programming window reads and writes in the database: the probe list of a
// model, the equipment list, the stored programme, the address and season settings.
// Every value goes in bound; texts from the device are checked before they are used.
#include "FormaModelo.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace Programacao {

struct Ponteiras {
    QStringList textos;  // name in 9 characters, rated current right-aligned in 5, "A"
    QList<int> multi;
};
// The newest probe set of the model whose version does not exceed the firmware version
// (the newest of all while the version is unknown). Versions compare as numbers.
Ponteiras CarregaPonteiras(const QSqlDatabase& db, const QString& ref, const QString& versao);

// A model code or serial as the device reports it may be used only when it is plain
// text: letters, digits and ". - / _" and at most 9 characters.
bool IdentificacaoValida(const QString& texto);

struct EntradaEquip {
    int codigo = 0;
    QString ref, serie;
    QString texto;  // the list entry: serial padded to 9, " - ", model right-aligned in 9
};
// The programmable equipment, as the model catalogue of db answers (a model it holds a row
// of, not of protocol family 1), ordered by model and serial, in one query.
QList<EntradaEquip> ListaEquipamentos(const QSqlDatabase& db);

// The chosen equipment: how the link reaches it (EQUIP) and what its model is (its row in
// the catalogue of db). nullopt when the code is unknown.
struct SelecaoEquip {
    QString ref, serie, meio, ip, localizacao;
    int ender = 1, porta = 0, tipoEquip = 0, saidas = 0;
    int velocidade = 0;  // EQUIP.TAXA, or DET_EQUIP.VELOC when that is 0
    bool relogio = false, alarmesp = false, portatil = false;
};
std::optional<SelecaoEquip> LeSelecaoEquip(const QSqlDatabase& db, int codigo);

// What the form needs of the selection (the firmware version comes at identification).
DadosModelo DadosDaSelecao(const SelecaoEquip& s);

// Another equipment on the same bus (same medium and port, or same IP and port) with the
// ModBus protocol and this address.
bool EnderecoEmUso(const QSqlDatabase& db, int codigo, int endereco);

// Stores the new ModBus address once the device accepted it.
bool GravaEndereco(const QSqlDatabase& db, int codigo, int endereco);

// The stored programme.
std::optional<QString> LeProgramaGravado(const QSqlDatabase& db, int codigo);
bool GravaProgramaGravado(const QSqlDatabase& db, int codigo, const QString& texto);

}  // namespace Programacao
