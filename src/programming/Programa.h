#pragma once
// The values of the programming window's fields (the form-state model's values) and the
// two copies made of them: the programme text kept in EQUIP.PROGRAMA and the programme
// file (.PRS).
//
// Programme text: items KEY=VALUE joined by "|". Texts written now begin with the item
// FMT=2, escape "%", "|" and "=" in values as %25, %7C and %3D (so a field holding those
// characters comes back whole) and keep each array of fields as one item ("UPD1*",
// "TxBox*", …) whose values are joined by ";" in index order, so the text of a whole form
// fits the column. Texts without the FMT item are read as before: one item per field, a
// value ends at its first "=" and an item at the first "|".
//
// The MQTT password (TxBox(88)) is never part of a copy.
#include "Bancos.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace Programacao {

// Control-array indices of the window.
QList<int> IndicesUpd1();
QList<int> IndicesTxBox();
QList<int> IndicesUpDn();  // also those of EdBox
constexpr int kTxBoxSenha = 88;

struct ValoresForma {
    QString versao;
    QString clock;                  // caption of lbClockA(0)
    QMap<int, qint32> upd1, updn;   // raw spinner values
    QMap<int, QString> txbox, edbox;
    // List positions (-1: nothing chosen) by control name: "cbModo", "cbSeq", "cbTpPont",
    // "cbMed", "cbIdioma", "cbTipoLigacao", "cbBaudRate", "cbTipoCh(k)", "cbUnidadeCh(k)",
    // "Cmb(0)", "cbModelo(k)".
    QMap<QString, int> listas;
    // Check boxes (0/1): "ckColCH(0)", "ckColCH(1)", "ckColCirc", "ckRegHor", "ckFer(k)",
    // "ckTFase", "ckControle", "ckSSL".
    QMap<QString, int> checks;
    // Pickers as "dd/MM/yyyy" (dates) or "hh:mm" (times): "DtPick(k)", "TmPick(k)",
    // "DtPickFer(k)".
    QMap<QString, QString> datas;
    QList<Carga> cargas;

    // Every control present with its empty value.
    static ValoresForma Vazia();
    // What the window starts from before a copy or a read fills it: the empty values, with
    // the hourly kW tables at 300 kW (30000), so that a controller switched to the dynamic
    // control is never sent 0 kW limits the operator did not type.
    static ValoresForma Iniciais();
};

using Itens = QList<QPair<QString, QString>>;

// Items of the programme text (KM7800C: the writing time and its four lists).
Itens ItensPrograma(const ValoresForma& v, bool km7800c, const QDateTime& agora);
QString MontaTextoPrograma(const Itens& itens);
// Reads a text in either format; an item without "=" is skipped.
Itens LeTextoPrograma(const QString& texto);
QString EscapaValor(const QString& v);
QString DesfazEscapaValor(const QString& v);

struct ResultadoCarga {
    bool algum = false;          // the text held items
    bool versaoLida = false;     // VERSAO came (the caller reshapes the form for it)
    bool completo = false;       // a copy holding every field that a send writes
};
// Applies the items to the values; unknown keys and missing controls are passed over.
ResultadoCarga AplicaItensPrograma(const Itens& itens, ValoresForma& v);

// Programme file (.PRS). serie/ref: the equipment's.
bool GravaArquivoPrograma(const QString& caminho, const ValoresForma& v, const QString& serie,
                          const QString& ref, const QDateTime& agora);
struct ArquivoPrograma {
    bool ok = false;
    QString serie, ref, versao, dataProg, clock;
    ValoresForma valores;
    bool completo = false;
};
// Reads a file over the given values; a key the file lacks leaves its field as it is.
ArquivoPrograma LeArquivoPrograma(const QString& caminho, const ValoresForma& atual);

// Default file name: model & serial with "." → "_" and "/" → "-", and ".PRS".
QString NomeArquivoPrograma(const QString& ref, const QString& serie);

}  // namespace Programacao
