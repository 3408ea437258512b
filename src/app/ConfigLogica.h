#pragma once
// What the settings dialog checks, keeps and stores, apart from its widgets.
#include <QString>
#include <optional>

struct ComunicacaoLink;
struct SelecaoLink;

struct DadosConfig {
    QString empresa, endereco, cnpj, inscEst, cidade, uf, cep, fone;
    int linhaLingua = 0;        // 0 Portuguese, 1 Spanish
    QString servidor, caminho, usuario;
    // The password field is never filled with the stored password; a text typed
    // there replaces it, an untouched field keeps it.
    std::optional<QString> senhaDigitada;
    int portaSerial = 0;        // 0 automatic, n COMn, 20 the USB bridge
    QString identidadePorta;    // of the port COMn was chosen as; empty: none, or a number alone
    bool fluxo = false;
    int atrasoRs485 = 1;
    bool tcpDireto = false;
};

namespace ConfigLogica {

// Refusal of a typed password the stored form cannot keep; message when the settings
// file could not be written (followed by the file's path).
constexpr int kSenhaInvalida = 9387;
constexpr int kGravacaoFalhou = 9386;

// Current globals as the dialog shows them.
DadosConfig DosGlobais();
// Text number of the first refusal of OK, or nothing when the values are accepted.
std::optional<int> Valida(const DadosConfig& d, bool soBanco);
// The delay box's value as the spin control keeps it.
int LimitaAtraso(const QString& texto);
// The values into the globals (the company and communication ones only in normal mode).
void Aplica(const DadosConfig& d, bool soBanco);
// Stores what the mode allows: everything in normal mode, only the database keys and
// the language in database-only mode. False when the settings file could not be written
// (or the password cannot be kept): the dialog then stays open.
bool Grava(bool soBanco);
// The default database settings: the embedded database in its default place.
void Padrao(DadosConfig& d);
// The communication settings as loaded, as the device link is told them: the serial port
// and its identity, the framing over TCP, the active server, the bridge ids of the
// settings ("Comunicação"/"PontesUsb").
ComunicacaoLink ComunicacaoDoLink();
// The equipment chosen last and its line speed as loaded ("Select"), the device the link
// starts on.
SelecaoLink SelecaoDoLink();

}  // namespace ConfigLogica
