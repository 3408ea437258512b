#pragma once
// The routines of the device link: connection and search, the ModBus transaction, the
// active-server commands, identification and clock by family, and the day log.
// Device exchanges never throw: they return their outcome with its error code and text.
#include "ContextoLink.h"
#include "MotorModBus.h"
#include "Familias.h"
#include "PortaDispositivo.h"
#include "Quadros.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// How one request goes: quiet when the TCP end point is not reached (no beep, no box), and
// with the value and data bytes masked in the communication log (sensivel).
struct ComoTroca {
    bool silencioso = false;
    bool sensivel = false;
};

// One request to the selected device on the link's engine (ContextoLink::motor(), fixed
// when the link was pointed at the device). The answer carries the error code and text.
RespostaModBus ComandoModBus(ContextoLink& l, JanelaLink* form, const PedidoModBus& p, const ComoTroca& como = {});

// The link's exchanges on the selected device without a window, for the family
// routines: quiet or not, in the link's framing, and stopped by the link's stop request.
class TrocaDoLink : public TrocaDispositivo {
public:
    explicit TrocaDoLink(ContextoLink& link, bool silencioso = false) : link_(link), silencioso_(silencioso) {}
    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override;
    int enderecoDispositivo() const override;
    void defineEndereco(int endereco) override;
    bool parar() const override;
    void defineParar(bool v) override;
    qint64 monotonicoMs() const override;
    void bombeia() override;
    void pausa(std::chrono::milliseconds duracao) override;

private:
    ContextoLink& link_;
    bool silencioso_;
};
// An open socket of the link is closed: the next exchange opens it afresh.
void RenovaSocket(ContextoLink& l);

int ComandoServAtivo(ContextoLink& l, JanelaLink* form, const QString& id, QString& id2, const QString& comando,
                     QString& extra);
// Length of the reply at the front of the buffer (it starts with "@") as its code and
// fields announce it: a fixed reply, the counts of a "W" answer, a download block of
// record count x bytesRegistro. 0 while too few bytes are in to tell; -1 for a reply
// whose length nothing announces (an id or a list).
int TamanhoRespostaServAtivo(const QByteArray& buf, const QString& comando, int bytesRegistro);
// The command frame: "@", the letter, the padded fields and "#".
QByteArray QuadroServAtivo(const QString& id, const QString& id2, const QString& comando,
                           const QString& extra);

// The framing of the active server's commands for one command: the frame, when the reply
// is whole (replies carry no end mark) and what it says.
class QuadrosServAtivo {
public:
    // comando: the letter ("" is "C"); idRede: the network id the reply may repeat;
    // bytesRegistro: the record length of a download block.
    QuadrosServAtivo(const QString& comando, const QString& idRede, int bytesRegistro);
    QByteArray monta(const QString& id, const QString& id2, const QString& extra) const;
    // Anything before the reply mark is dropped from buf. Whole: read to the length its
    // code and fields announce, or, for a reply whose length nothing announces, its
    // shortest form in and the server quiet for a while. tamanho: the announced length
    // (0 when none).
    bool inteira(QByteArray& buf, qint64 quietoMs, int* tamanho) const;

    struct Resposta {
        // 0 network down or device busy (WT), 1 done, 2 not found, 3 no or unknown
        // answer, 4 busy (AX), 5/6 status answers, 7 a download block, 8 area done.
        int resultado = 3;
        QString dados;
        std::optional<int> endereco;  // the device address the server reported
        std::optional<QString> idRede;  // AK: the network id, empty when not printable text
    };
    Resposta interpreta(const QByteArray& resposta) const;

private:
    QString cmd_, idRede_;
    int bytesRegistro_;
};

// The machine's serial ports in COM order, as the link finds them (its port list).
QList<PortaSistema> PortasDoLink(const ContextoLink& l);

bool Conectar(ContextoLink& l, JanelaLink* form, bool mostraMensagens);
void ProcuraPorta(ContextoLink& l, JanelaLink* form);
void ProcuraUsb(ContextoLink& l, JanelaLink* form);
bool AbrePorta(ContextoLink& l);
// What a window says of the serial port the last opening found held: the collector service
// collecting on it, or another program (named) holding it; empty when it was not held.
QString TextoPortaSegura(const ContextoLink& l);
void FechaPorta(ContextoLink& l);
// "FALHA NA LEITURA" on the status bar, with the failed answer's code and text.
void MostraFalha(ContextoLink& l, JanelaLink* form, const RespostaModBus& falha);
void MostraDataHora(JanelaLink* form, QString& dataHora);

// The clock of the selected device's family (vgTipoEquip), read and set; the failure is
// shown.
bool LeRelogio(ContextoLink& l, JanelaLink* form);
bool AcertaRelogio(ContextoLink& l, JanelaLink* form);

// The bridges of the link, on the link's bridge backend: the bridge's own ids and those
// of the settings (never a wildcard), opened at the link's speed.
QList<IdUsb> IdsPontes(ContextoLink& l);
long ListaHid(ContextoLink& l, QStringList& lista);
// Opens the bridge of this serial string (an open handle given is closed first).
bool AbreHid(ContextoLink& l, const QString& serial, long& handle);
// The link's bridge (vgHidSerial) ready for a request: opened unless it is open already
// with the same serial string, speed, ids and backend.
bool PreparaHid(ContextoLink& l);
bool FechaHid(ContextoLink& l, long handle);
// The link's bridge closed and its handle forgotten: the next request opens it afresh.
void FechaPonte(ContextoLink& l);

// One line of the communication log (or of the calibration log).
void GravaMLog(ContextoLink& l, const QString& texto, bool calibracao = false);
// Whether the communication log keeps lines: its folder exists (looked at once a second at
// most, so that an exchange nobody logs costs no look).
bool MLogAtivo(ContextoLink& l);
QString LinhaMLog(const QTime& hora, QChar separador, const QString& texto);
QString ArquivoMLog(ContextoLink& l, const QDate& dia, bool calibracao);

// Pauses and waits of the link: they pump the event loop and end at once on the stop
// request; the wait also ends when pronto() holds. pronto() is polled every intervaloMs
// (zero or less: the normal 10 ms), and at once when the carrier signals input.
void PausaLink(ContextoLink& l, std::chrono::milliseconds duracao);
FimEspera EsperaLink(ContextoLink& l, std::chrono::milliseconds limite, const std::function<bool()>& pronto,
                     Transporte* fonte = nullptr,
                     std::chrono::milliseconds intervalo = std::chrono::milliseconds(10));
