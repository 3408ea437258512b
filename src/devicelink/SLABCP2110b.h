#pragma once
// The CP2110 USB-HID serial bridge: a small layer of our own over hidapi, behind an
// interface so that tests run against a fake bridge. Bridges are known by their serial
// string, because the attached devices are numbered afresh on every enumeration.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct IdUsb {
    quint16 vendor = 0;
    quint16 produto = 0;
};

// The bridge's own ids; other ids come only from the settings, never a wildcard, so
// that nothing is ever written to a keyboard or any other HID device.
constexpr IdUsb kIdCp2110{0x10C4, 0xEA80};

// Further bridge ids from a setting text: "VVVV:PPPP" pairs in hexadecimal, separated by
// ";", "," or blanks. Malformed pairs and a zero vendor or product are dropped.
QList<IdUsb> IdsUsbDoTexto(const QString& texto);

class BackendHid {
public:
    virtual ~BackendHid();
    virtual int conta(const QList<IdUsb>& ids) = 0;
    virtual bool serial(int indice, const QList<IdUsb>& ids, QString* serial) = 0;
    // 0 when it cannot be opened.
    virtual long abre(int indice, const QList<IdUsb>& ids) = 0;
    virtual bool fecha(long handle) = 0;
    // 8 data bits, no parity, 1 stop bit, no flow control.
    virtual bool configuraUart(long handle, int baud) = 0;
    virtual bool defineTempos(long handle, int leituraMs, int escritaMs) = 0;
    // What arrives within esperaMs (a negative wait uses the handle's read time-out).
    virtual QByteArray le(long handle, int maximo, int esperaMs, bool* ok) = 0;
    virtual bool escreve(long handle, const QByteArray& bytes) = 0;
    virtual bool limpaRecepcao(long handle) = 0;
};

// The HID devices of one vendor and product id, as hidapi enumerates them: path and
// serial string of each.
using EnumeracaoHid = std::function<QList<QPair<QByteArray, QString>>(quint16 vendor, quint16 produto)>;

// The real bridge through hidapi: UART enable, configuration and purge as feature
// reports, data as interrupt reports whose id is the number of data bytes (1-63).
// enumera stands in for hidapi's enumeration (empty: hidapi's own).
std::shared_ptr<BackendHid> CriaBackendHidapi(EnumeracaoHid enumera = {});

int BaudDaVelocidade(int codigoVelocidade);

// The bridges of these ids on a backend by their serial strings: those that open.
QStringList ListaPontes(BackendHid& b, const QList<IdUsb>& ids);
// Opens the bridge of this serial string at baud into handle (an open handle given is
// closed first). False when none opens or it cannot be configured; a handle opened but not
// configured is left in handle for the caller to close.
bool AbrePonte(BackendHid& b, const QList<IdUsb>& ids, const QString& serial, int baud, long& handle);
