#pragma once
// The collector service's settings: a system file (by default /etc/quelmar/coletor.conf)
// naming the Firebird server, the database on it, the user, the consumption-only choices
// and the communication log switch. The password is never in that file: it comes from the
// service's credential (systemd's LoadCredential=, read from $CREDENTIALS_DIRECTORY) or
// from a file of its own that nobody but its owner may read.
#include <QString>
#include <QStringList>

namespace Coletor {

// Exit statuses of the program; the unit's RestartPreventExitStatus lists the last two, so
// that a fault no restart can mend stops it instead of a loop.
enum Saida : int {
    kSaidaOk = 0,
    kSaidaFalha = 1,          // anything else (systemd may restart it)
    kSaidaSenhaRecusada = 77, // the server refused the user or the password
    kSaidaConfiguracao = 78,  // the settings are missing, unreadable or wrong
};

struct ConfigColetor {
    QString servidor;   // "host" or "host/port"
    QString banco;      // the database as the server names it (path or alias)
    QString usuario;
    QString senha;      // never written anywhere
    bool somenteConsumo = false;
    bool somenteConsED = false;
    bool log = false;   // the communication log in the state folder
    bool modoTeste = false;
    // The serial port of the meters on a serial line: its device path or its
    // /dev/serial/by-id link; empty: searched for among the USB adapters.
    QString portaSerial;
    // The active server that relays to the meters of the remote networks (as the program's
    // own settings have it: this machine, port 31000, unless told).
    QString servAtivo = QStringLiteral("localhost");
    int portaAtivo = 31000;
    // RTU frames over TCP instead of ModBus TCP to the TCP meters and gateways.
    bool tcpDireto = false;
};

// What reading the settings gave: the settings, or why they cannot be used (each fault a
// line of its own, naming the file and the key).
struct LeituraConfig {
    ConfigColetor config;
    QStringList erros;
    bool ok() const { return erros.isEmpty(); }
};

// The file's keys, section [Banco]: Servidor, Banco, Usuario, ArquivoSenha; section
// [Coleta]: SomenteConsumo, SomenteConsED, Log, ModoTeste (0 or 1); section [Comunicacao]:
// PortaSerial, ServAtivo, PortaAtivo, TCPDireto (0 or 1). The password is read
// from credencial (the file systemd handed over; empty: none) when it exists, else from
// ArquivoSenha, which must belong to the user running the service and be unreadable to
// group and others.
LeituraConfig LeConfigColetor(const QString& arquivo, const QString& credencial);

// The default settings file, and the credential systemd hands over ("senha" in
// $CREDENTIALS_DIRECTORY; empty outside a unit that loads it).
QString ArquivoConfigPadrao();
QString CredencialSenha();

}  // namespace Coletor
