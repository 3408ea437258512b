#pragma once
// The filter panel that the chart screens share: the equipment list, the period fields
// (or, for a portable meter, the client and the collection in their place) and the grid
// that holds them with a button at each row's end.
#include "ModelosEquipamento.h"

#include <QVariantMap>
#include <functional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSqlQuery;
class QWidget;

namespace filtroGrafico {

// The equipment list ("series - model", monospaced) and the place of the chosen one.
void criaEquipamento(QWidget* pai, QComboBox*& equip, QLabel*& local);

// Fills the equipment list from the rows of q, an executed query (ok: it ran) whose
// first columns are REF, SERIE and CODIGO: "series - model", with the code, model and
// series as the item's data and what dados adds from the row's other columns. The
// equipment chosen last is selected, or else the first. With modelo, only the equipment
// whose model (the database's catalogue row) answers yes are listed.
void listaEquipamentos(QComboBox* equip, QSqlQuery& q, bool ok,
                      const std::function<void(const QSqlQuery& q, QVariantMap& dados)>& dados = {},
                      const std::function<bool(const Modelos::Modelo&)>& modelo = {});

// Start and end dates with their times (a whole day by default), then the client and
// collection lists, hidden until a portable meter is chosen.
void criaPeriodo(QWidget* pai, QDateEdit* (&datas)[2], QLineEdit*& horaIni, QLineEdit*& horaFim,
                 QComboBox*& cliente, QComboBox*& coleta);

// The panel's first two rows: the equipment with its place under it, the start and the
// end (the client and the collection over them) and a button at each row's end.
struct Linhas {
    QLabel* rotEquip;
    QComboBox* equip;
    QLabel* local;
    QLabel* rotIni;
    QLabel* rotFim;
    QDateEdit* const* datas;
    QLineEdit* horaIni;
    QLineEdit* horaFim;
    QComboBox* cliente;
    QComboBox* coleta;
    QWidget* botaoAcima;
    QWidget* botaoAbaixo;
};
void dispoe(QGridLayout* g, const Linhas& l);

// A read of the screen's selection (q prepared and bound) under the central error report
// with the place text local ("screen, procedure"): Retry runs it again. false when it did
// not run; the procedure then goes on without its rows, whichever other answer was given,
// so that the screen never stays half switched to another equipment.
bool executaRelatando(QSqlQuery& q, const QString& local);

// The clients with collections of a portable equipment, after the prompt (2720), into cb
// (its signals blocked by the caller), read with q under the error report as above: the
// row of the client chosen last (vgFaixa(7)), 0 (the prompt) when it is not among them.
int listaClientes(QComboBox* cb, QSqlQuery& q, qint32 codEquip, const QString& local);

}  // namespace filtroGrafico
