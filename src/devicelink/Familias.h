#pragma once
// Identification and clock by protocol family (the device type: 0 the maker's own, 1 and
// 2 older lines, 3 the third-party meters). The routines ask through a port's exchange at
// its device's address; what they find is theirs to give back, and the port shows it.
#include "PortaDispositivo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The identification request of a family.
RespostaModBus PedidoIdentificacao(TrocaDispositivo& porta, long familia);
// Up to `tentativas` identification requests: an answer ends them. aCada sees every
// answer; renova runs after each failed one (a socket that brought nothing is opened
// afresh by the next try). nullopt on the stop request, looked at after each try.
std::optional<RespostaModBus> TentaIdentificacao(TrocaDispositivo& porta, long familia, int tentativas,
                                                 const std::function<void(const RespostaModBus&)>& aCada = {},
                                                 const std::function<void()>& renova = {});
// The answer is a family's identification, of the selected device when one is selected
// (ref and serie both given).
bool ConfereIdentidade(long familia, const RespostaModBus& r, const QString& ref, const QString& serie);
QString VersaoDaResposta(long familia, const QByteArray& dados);
// The serial number in an identification answer of the family.
QString SerieDaResposta(long familia, const QByteArray& dados);
// The labels of a device's model and serial number where identifications are shown
// ("REF: ", "SÉRIE: ").
constexpr int kTxtRotuloRef = 21640;
constexpr int kTxtRotuloSerie = 21641;
// The box of a device that answered as another one: text 1500, then the model and the
// serial number it answered under their labels, every text by texto (the language's).
QString TextoOutroEquipamento(const std::function<QString(int)>& texto, const QString& ref, const QString& serie);

// The clock read: the answer, and the clock's text when it had the clock.
struct LeituraRelogio {
    bool parado = false;  // the stop request came (families 0 and 1 look after the read)
    RespostaModBus resposta;
    QString texto;
    bool lido() const { return !texto.isEmpty(); }
};
LeituraRelogio LeRelogioFamilia(TrocaDispositivo& porta, long familia);

// The clock set to `hora`: ok, or the answer that failed. Family 0 reads the clock back
// (texto, when the read had the clock); a read-back that differs fails with
// releituraDiferente set.
struct AcertoRelogio {
    bool ok = false;
    RespostaModBus falha;
    bool releituraDiferente = false;
    QString texto;
};
AcertoRelogio AcertaRelogioFamilia(TrocaDispositivo& porta, long familia, const QDateTime& hora);

// The clock text of a family from the clock registers read.
QString TextoRelogio(long familia, const QByteArray& dados);
// The register values that set a family's clock to t.
QList<long> ValoresRelogio(long familia, const QDateTime& t);
// A device clock text as a date and time (invalid when it is none); two-digit years are
// read as 20yy.
QDateTime DataHoraDoEquipamento(const QString& texto);
// A device clock as a window's status bar shows it: "dd/MM/yyyy hh:mm", or dashes when it
// is no date after 1990.
QString TextoPainelRelogio(const QDateTime& t);
