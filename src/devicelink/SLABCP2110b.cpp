/*
 * Reaches CP2110 USB-to-UART bridges through hidapi and gives callers a serial byte stream behind
 * the BackendHid interface. AbrePonte finds a bridge by its serial string, opens it and sets up
 * its UART; the handle it yields is then passed to le, escreve and limpaRecepcao until fecha.
 * Bridges are addressed by index only until they are open, and each indexed call enumerates again.
 * Bytes that a report brings beyond what a read asked for stay with the handle for the next read.
 */
#include "SLABCP2110b.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <hidapi.h>

#include <mutex>

BackendHid::~BackendHid() = default;

// Code 4 has no case of its own and, like any unknown code, gives 19200.
int BaudDaVelocidade(int codigo)
{
    switch (codigo) {
    case 1: return 2400;
    case 2: return 4800;
    case 3: return 9600;
    case 5: return 38400;
    case 6: return 57600;
    case 7: return 115200;
    case 8: return 1200;
    default: return 19200;
    }
}

namespace {

constexpr int kLeituraMs = 150;
// Handed to defineTempos by AbrePonte; the hidapi backend ignores its write time.
constexpr int kEscritaMs = 25;

// Report ids of the bridge (public HID interface of the CP2110).
constexpr unsigned char kRelHabilitaUart = 0x41;
constexpr unsigned char kRelLimpaFifos = 0x43;
constexpr unsigned char kRelConfigUart = 0x50;
// A report is 64 bytes, the first of them the count of data bytes, which leaves 63.
constexpr int kMaxDadosRelatorio = 63;

// hidapi's state is the process's: it is set up with the first backend and freed with the
// last, so that a link that ends never pulls it from under another link's open bridge.
std::mutex mutexHidapi;
int backendsHidapi = 0;

// Owns the bridges it opens, keyed by handle. The mutex covers only the process-wide count of
// backends, not abertos_ or the leftovers, so calls on one backend must not overlap.
class BackendHidapi : public BackendHid {
public:
    explicit BackendHidapi(EnumeracaoHid enumera) : enumera_(std::move(enumera))
    {
        {
            const std::lock_guard<std::mutex> trava(mutexHidapi);
            if (backendsHidapi++ == 0)
                hid_init();
        }
        if (!enumera_)
            enumera_ = enumeraHidapi;
    }
    ~BackendHidapi() override
    {
        // Bridges still open are closed before the count drops, since hid_exit may follow and a
        // device cannot outlive it.
        for (auto* d : abertos_)
            hid_close(d->dev);
        qDeleteAll(abertos_);
        const std::lock_guard<std::mutex> trava(mutexHidapi);
        if (--backendsHidapi == 0)
            hid_exit();
    }

    int conta(const QList<IdUsb>& ids) override { return int(lista(ids).size()); }

    bool serial(int indice, const QList<IdUsb>& ids, QString* s) override
    {
        const auto l = lista(ids);
        if (indice < 0 || indice >= l.size())
            return false;
        *s = l[indice].second;
        return true;
    }

    long abre(int indice, const QList<IdUsb>& ids) override
    {
        const auto l = lista(ids);
        if (indice < 0 || indice >= l.size())
            return 0;
        hid_device* d = hid_open_path(l[indice].first.constData());
        if (!d)
            return 0;
        auto* a = new Aberto{d, kLeituraMs, {}};
        // Handles start at 1 and are not reused by this backend: 0 can mean failure, and a handle
        // already closed finds nothing.
        const long h = ++ultimo_;
        abertos_.insert(h, a);
        return h;
    }

    bool fecha(long h) override
    {
        // Taking the entry out of the table makes a second fecha of the same handle return false
        // instead of closing the device twice.
        Aberto* a = abertos_.take(h);
        if (!a)
            return false;
        hid_close(a->dev);
        delete a;
        return true;
    }

    bool configuraUart(long h, int baud) override
    {
        Aberto* a = abertos_.value(h);
        if (!a)
            return false;
        // The UART is enabled before it is configured; if either report fails the result is false
        // and the bridge stays open.
        const unsigned char habilita[2] = {kRelHabilitaUart, 0x01};
        if (hid_send_feature_report(a->dev, habilita, sizeof habilita) < 0)
            return false;
        // Baud rate big-endian, parity none, flow none, 8 data bits (3), 1 stop bit (0).
        const unsigned char cfg[9] = {kRelConfigUart,
                                      (unsigned char)(baud >> 24), (unsigned char)(baud >> 16),
                                      (unsigned char)(baud >> 8), (unsigned char)baud,
                                      0x00, 0x00, 0x03, 0x00};
        return hid_send_feature_report(a->dev, cfg, sizeof cfg) >= 0;
    }

    bool defineTempos(long h, int leituraMs, int) override
    {
        Aberto* a = abertos_.value(h);
        if (!a)
            return false;
        a->leituraMs = leituraMs;
        return true;
    }

    // Returns at most maximo bytes. Silence is an empty result with ok true; ok false means an
    // unknown handle or a failed read, and bytes gathered before the failure stay in sobra. A
    // negative esperaMs uses the handle's own read time.
    QByteArray le(long h, int maximo, int esperaMs, bool* ok) override
    {
        *ok = false;
        Aberto* a = abertos_.value(h);
        if (!a)
            return {};
        if (esperaMs < 0)
            esperaMs = a->leituraMs;
        QElapsedTimer t;
        t.start();
        unsigned char rel[64];
        while (a->sobra.size() < maximo) {
            // Only the wait for the first byte takes time; once something is in, the reads just
            // drain reports already queued. With maximo 100 and two full reports waiting, 126
            // bytes are gathered, 100 returned and 26 kept. The clamp to 0 matters because hidapi
            // takes -1 as wait for ever.
            const int resta = a->sobra.isEmpty() ? int(esperaMs - t.elapsed()) : 0;
            const int n = hid_read_timeout(a->dev, rel, sizeof rel, std::max(resta, 0));
            if (n < 0)
                return {};
            if (n == 0)
                break;
            // The first byte is the report's data count; bounding it by what was really read keeps
            // stale bytes of rel out.
            const int tam = std::min<int>(rel[0], n - 1);
            a->sobra.append(reinterpret_cast<const char*>(rel + 1), tam);
        }
        *ok = true;
        QByteArray r = a->sobra.left(maximo);
        a->sobra.remove(0, r.size());
        return r;
    }

    bool escreve(long h, const QByteArray& bytes) override
    {
        Aberto* a = abertos_.value(h);
        if (!a)
            return false;
        // 150 bytes go out as reports of 63, 63 and 24. A failure midway returns false with the
        // earlier reports already sent, and an empty array sends nothing and returns true.
        for (int i = 0; i < bytes.size(); i += kMaxDadosRelatorio) {
            const QByteArray parte = bytes.mid(i, kMaxDadosRelatorio);
            unsigned char rel[64] = {};
            rel[0] = (unsigned char)parte.size();
            memcpy(rel + 1, parte.constData(), size_t(parte.size()));
            if (hid_write(a->dev, rel, size_t(parte.size() + 1)) < 0)
                return false;
        }
        return true;
    }

    bool limpaRecepcao(long h) override
    {
        Aberto* a = abertos_.value(h);
        if (!a)
            return false;
        // le serves this leftover before it asks the device, so old bytes would otherwise head the
        // next answer.
        a->sobra.clear();
        const unsigned char purga[2] = {kRelLimpaFifos, 0x02};
        return hid_send_feature_report(a->dev, purga, sizeof purga) >= 0;
    }

private:
    struct Aberto {
        hid_device* dev;
        int leituraMs;
        QByteArray sobra;
    };

    // Paths and serial strings of the attached bridges, in a stable order.
    QList<QPair<QByteArray, QString>> lista(const QList<IdUsb>& ids)
    {
        QList<QPair<QByteArray, QString>> l;
        for (const IdUsb& id : ids) {
            if (id.vendor == 0 || id.produto == 0)
                continue;  // never enumerate every HID device
            l += enumera_(id.vendor, id.produto);
        }
        // Sorting makes an index mean the same bridge from one call to the next while the same
        // bridges stay attached.
        std::sort(l.begin(), l.end());
        return l;
    }

    static QList<QPair<QByteArray, QString>> enumeraHidapi(quint16 vendor, quint16 produto)
    {
        QList<QPair<QByteArray, QString>> l;
        hid_device_info* info = hid_enumerate(vendor, produto);
        for (hid_device_info* i = info; i; i = i->next) {
            // The path and serial belong to the hidapi list, so both are copied before it is
            // freed; a bridge without a serial gets an empty string.
            const QString s = i->serial_number ? QString::fromWCharArray(i->serial_number) : QString();
            l.append({QByteArray(i->path), s});
        }
        hid_free_enumeration(info);
        return l;
    }

    EnumeracaoHid enumera_;

    QHash<long, Aberto*> abertos_;
    long ultimo_ = 0;
};

// QString counts NULs as content, so a serial padded with them would not equal the same text
// without padding.
QString ateNul(const QString& s)
{
    const int i = s.indexOf(QChar(0));
    return i < 0 ? s : s.left(i);
}

} // namespace

std::shared_ptr<BackendHid> CriaBackendHidapi(EnumeracaoHid enumera)
{
    return std::make_shared<BackendHidapi>(std::move(enumera));
}

// Pairs are hexadecimal vendor:product, so "1234:00AB; 1234" gives one id, 0x1234 and 0x00AB, and
// drops the part without a colon. Zero is refused, as lista would skip it.
QList<IdUsb> IdsUsbDoTexto(const QString& texto)
{
    QList<IdUsb> r;
    static const QRegularExpression separadores(QStringLiteral("[;,\\s]+"));
    for (const QString& par : texto.split(separadores, Qt::SkipEmptyParts)) {
        const QStringList v = par.split(QLatin1Char(':'));
        if (v.size() != 2)
            continue;
        bool okV = false, okP = false;
        const uint vendor = v[0].toUInt(&okV, 16), produto = v[1].toUInt(&okP, 16);
        if (okV && okP && vendor > 0 && vendor <= 0xFFFF && produto > 0 && produto <= 0xFFFF)
            r.append(IdUsb{quint16(vendor), quint16(produto)});
    }
    return r;
}

QStringList ListaPontes(BackendHid& b, const QList<IdUsb>& ids)
{
    QStringList lista;
    const int n = b.conta(ids);
    for (int i = 0; i < n; ++i) {
        QString s;
        if (!b.serial(i, ids, &s))
            continue;
        // Opening is the test of use: a bridge that cannot be opened now is left out of the list.
        const long h = b.abre(i, ids);
        if (h > 0) {
            lista.append(ateNul(s));
            b.fecha(h);
        }
    }
    return lista;
}

// Any bridge in handle is closed first, even if the new one is not found, and handle is then 0.
// False with a positive handle means the bridge opened but its UART was not configured; it stays
// open until the caller closes it or calls again with that handle.
bool AbrePonte(BackendHid& b, const QList<IdUsb>& ids, const QString& serial, int baud, long& handle)
{
    const int n = b.conta(ids);
    if (handle > 0) {
        b.fecha(handle);
        handle = 0;
    }
    bool aberto = false;
    // A bridge that matches but does not open does not end the search; a later one with the same
    // serial is still tried.
    for (int i = 0; i < n && !aberto; ++i) {
        QString s;
        if (!b.serial(i, ids, &s) || ateNul(s) != serial)
            continue;
        const long h = b.abre(i, ids);
        if (h > 0) {
            handle = h;
            aberto = true;
        }
    }
    if (!aberto)
        return false;
    if (!b.configuraUart(handle, baud))
        return false;
    b.defineTempos(handle, kLeituraMs, kEscritaMs);
    return true;
}
