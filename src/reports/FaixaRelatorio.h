#pragma once
// The report dialog's selection apart from its widgets: what the user chose, the range
// text, the range check with the data selection, and the confirmed range as the program
// remembers it.
#include "Tarifas.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantList>
#include <array>
#include <optional>

class Dialogos;

namespace modRelat {

// One data set of a report: a statement with its values bound, never spliced.
struct ConsultaRelatorio {
    QString sql;
    QVariantList valores;
    bool operator==(const ConsultaRelatorio&) const = default;
};

// The record selection of the measurement and demand reports, typed.
struct SelecaoRelatorio {
    qint32 codEquip = 0;
    QDateTime inicio, fim;
    std::optional<QString> cliente;
};

// The equipment a run reports on, as the range check found it (the program's selection
// when the report asks for no equipment). The run and its preparations read this value,
// never the program's selection, so nothing they do changes what the user chose.
struct EscolhaRelatorio {
    qint32 codEquip = 0;
    QString ref, serie;
    qint16 integra = 0;  // its demand integration interval (minutes), from its row as the run loads it
};

// Form-level state of one report dialog.
struct EstadoRelatorio {
    QString vgTitulo, vgNomeRel;
    bool vgPedeData = false, vgPedeHora = false, vgPedeEquip = false, vgPedePeriodo = false,
         vgPedeCliente = false, vgPedeGraf = false, vgPedeInst = false, vgbRecDesc = false;
    bool bTemCliente = false;
    QString vgTextoDataIni, vgTextoDataFim, vgTextoHoraIni, vgTextoHoraFim;
    QDateTime vgDataIni, vgDataFim;
    qint32 vgCodInstala = 0;
    QString vgDescInstala;
    QString vgCliente = QStringLiteral("000");
    QString vgLocalColeta;
    QString vgLigacao = QStringLiteral(" ");
    std::array<QString, 5> vgDescED;
    QString vgLocalizacao;
    int vgRelTP = 1;
    bool vgKM7600 = false, vgKM7600A = false, vgKM8700 = false;
    QString vgFatura, vgMultTap, vgPotInstalada;
    bool tensao = true;  // the harmonic report's option: the voltage's harmonics (false: the current's)
    // The tariff panel as OK confirmed it (cost reports): the record the preparations
    // price with, the unit choices (cbUnidade, cbUnidade1(1..4); 1 is litres, -1 none)
    // and the chosen digital input with its caption.
    RegistroTarifa vgTarifa;
    int vgUnidade = -1;
    std::array<int, 5> vgUnidade1{-1, -1, -1, -1, -1};
    int vgEntradaED = -1;
    QString vgTextoED;
    // Results of the range check.
    QList<ConsultaRelatorio> vgSql;
    std::optional<SelecaoRelatorio> vgSelecao;
    EscolhaRelatorio vgEscolha;
};

// What the selection half of the dialog shows when OK is pressed.
struct EntradaFaixa {
    bool clienteEscolhido = false;
    QString clienteTexto;        // "CCC - name"
    bool coletaEscolhida = false;
    QString coletaTexto;         // vgColetas text of the chosen collection
    QString dataIni, dataFim;    // "dd/MM/yyyy", empty when the picker has none
    QString horaIni, horaFim;    // "hh:mm:ss" as typed
    bool equipEscolhido = false;
    QString ref, serie;
    bool instalaEscolhida = false;
    qint32 codInstala = 0;
    QString descInstala;
};

// Code of an equipment; also fills the digital-input captions and the location, and makes
// the equipment the selected one.
qint32 PegaCodEquip(EstadoRelatorio& r, const QString& ref, const QString& serie);
int PegaRelTP(qint32 codEquip);

// Builds vgTextoFaixa from the choices (and refreshes the equipment code).
void MontaTextoFaixa(EstadoRelatorio& r, const EntradaFaixa& e);

// The range check. Every failed check stops the run with its own message (690 client,
// 691 collection, 692 dates, 693 hours, 694 installation, 5465 equipment); the first
// failure is shown. On success the start/end instants, the report's data sets, the typed
// selection and the equipment of the run (code, model, serial number; its integration
// interval is the run's to set) are set.
bool VerFaixa(EstadoRelatorio& r, const EntradaFaixa& e, Dialogos& dialogos);

// Writes the confirmed choices into a remembered range, at the positions vgFaixa keeps
// them: the dates and times asked, the installation asked, the period, the harmonic
// option, the client, the invoice, the tap multiplier and the installed power.
void GuardaFaixa(const EstadoRelatorio& r, QStringList& faixa);

// The statistics list's ticks (19 positions) become vgVEstat and the equipment row; none
// ticked is told (5670).
void MarcaEstatisticas(const QList<bool>& estat, Dialogos& dialogos);

}  // namespace modRelat
