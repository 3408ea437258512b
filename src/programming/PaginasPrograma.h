#pragma once
// What the programming window puts on its thirteen pages: every field of the form with its
// page, kind, caption and spinner, so that the window only builds widgets from this list
// and copies the form state onto them. Plain data over FormaModelo and Vocabulario.
#include "FormaModelo.h"
#include "Programa.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Programacao {

struct CampoJanela {
    enum Tipo { Texto, TextoSo, EdTexto, Lista, Check, Data, Hora };
    Tipo tipo = Texto;
    QString controle;  // "TxBox(3)", "EdBox(7)", "cbModo", "ckRegHor", "DtPick(2)"…
    int indice = -1;   // array index of TxBox/EdBox
    QString spin;      // "Upd1(j)" / "UpDn(i)" paired with the text box; empty for none
    int pagina = 0;
    QString legenda;   // caption in the current language (the control's name when it has none)
    QStringList itens; // list items, fixed ones only
    bool oculto = false;  // typed text shown masked (the MQTT password)
    // Row and column of a field on a page laid out as a table: the hourly limits of page 9
    // (hour; working day, Saturday, Sunday), the inverter slots of page 10 (slot; model,
    // address, power). -1 on the other pages.
    int linha = -1, coluna = -1;
};

// Inverter slots of page 10: rows labelled 1 to 32 (model cbModelo(s), address TxBox(500 + s),
// power TxBox(1000 + s)), shown eight at a time.
constexpr int kSlotsGerador = 32;
constexpr int kSlotsPorGrupo = 8;
constexpr int kGruposGerador = kSlotsGerador / kSlotsPorGrupo;

// The group of slots shown; group 0 at load and at each selection.
struct GrupoGerador {
    int grupo = 0;
    bool temProximo() const { return grupo < kGruposGerador - 1; }
    bool temAnterior() const { return grupo > 0; }
    void proximo()
    {
        if (temProximo())
            ++grupo;
    }
    void anterior()
    {
        if (temAnterior())
            --grupo;
    }
    bool mostra(int slot) const { return slot / kSlotsPorGrupo == grupo; }
};

// Items of the loads grid's "Controle por" column: 0 by demand ("D"), 1 by schedule ("H").
QStringList ItensControleCarga();

// Page captions, pages 0 to 12, in the current language.
QStringList LegendasAbas();
// The day kinds of the hourly limits (page 9): working days, Saturdays, Sundays.
QStringList DiasLimiteHorario();

// Every field on a page, page by page in index order.
const QList<CampoJanela>& CamposJanela();

// The timed-recording check box: its frame and fields follow it.
void AplicaRegistroHorario(EstadoForma& f, bool marcado);
// A holiday's date picker takes a date only while its holiday is checked (k 0 to 14).
void AplicaFeriado(EstadoForma& f, int k, bool marcado);

// The alarm tag beside a field: the label's name for the field's spinner ("lbAlarme(6)" for
// "Upd1(6)", "lbAlm(15)" for "UpDn(15)"), empty for a field without one; and its text
// number, 4935 "Desabilitado" while the value switches the alarm off (100 for the power
// factors, the spinner's minimum for the demand, 0 for the others), else 5260 "Habilitado".
QString RotuloAlarme(const QString& spin);
int TextoAlarme(const QString& spin, qint32 valor, qint32 minimo);

// A typed text committed into the values: the spinner's raw value and the text as the
// field shows it (scaled, clamped into the spinner's limits; times as "hh:mm", dates as
// "dd/MM/yyyy"). False, with the values left as they were, for a text that is no date.
bool ConfirmaTexto(const CampoJanela& c, const QString& texto, const EstadoForma& f, ValoresForma& v);
// A spinner moved to bruto: its text follows.
void ConfirmaSpin(const CampoJanela& c, qint32 bruto, ValoresForma& v);
// A spinner moved from anterior to valor: the value it takes. One with a value list lands
// on a list value, the next one in the direction it moved (a KM7700C's CT ratios: the
// multiple of 5 at or below it within the spinner's range instead); one without a list
// stays where it moved.
qint32 PassoDoSpin(const EstadoForma& f, const DadosModelo& d, const QString& spin, qint32 valor, qint32 anterior);

// The click handling of the lists and of the timed-recording box, run for the values a
// read, a stored copy or a programme file put into them, as an operator's choice runs it:
// each list the model offers (shown and enabled) with its value, the controller's protocol
// and control type, and ckRegHor.
void AplicaListasLidas(const DadosModelo& d, const ValoresForma& v, EstadoForma& f);

// A check box's value: ckTFase(0..2) are the bits of the controller's one polarity value
// (phase k in bit k), every other box its own 0 or 1.
bool ValorCheck(const ValoresForma& v, const QString& controle);
void DefineCheck(ValoresForma& v, const QString& controle, bool marcado);

}  // namespace Programacao
