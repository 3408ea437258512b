#pragma once
// The settings store: per-user INI file read and written through QSettings
// (Caminhos::config()/Quelmar.conf, mode 0600), one group per section, every value a text.
// Numbers are written with "." and read back accepting "," or ".".
#include <QByteArray>
#include <QString>
#include <functional>

QString ArquivoConfiguracao();

// One value (missing: the default) and one write. The writers return false when the file
// could not be written (the change is then not kept); the file is replaced atomically.
QString LeConfig(const QString& secao, const QString& chave, const QString& padrao = {});
bool GravaConfig(const QString& secao, const QString& chave, const QString& valor);
// A number stored as text, read whatever decimal separator it was written with; 0 when
// it is not a number.
double LeNumeroConfig(const QString& texto);

// Loads every setting into modGeral (not the database values: LeConfiguracaoBanco).
// Among them the serial port choice, "Comunicação"/"Serial" (-1 search, 1 to 19 COMn, 20
// the USB bridge), and beside it "SerialId": "COMn <identity>", the identity of the port
// COMn was chosen as, into vgPortaSerial and vgIdPortaSerial. An identity counts only with
// the number it was stored with: a "Serial" written alone (by hand, or by an earlier
// version) is a number alone.
void LeConfiguracao();
// vgPortaSerial and vgIdPortaSerial into the settings.
bool GravaPortaSerial();
// A number kept alone whose port answered as the device: its identity is stored beside it,
// so that the port is opened by identity from then on. Only when the settings still hold
// that number alone; true when it was stored.
bool GuardaIdentidadePortaSerial(int numero, const QString& identidade);
// The database settings ("Geral": AC_USER, AC_PASS unscrambled, AC_SERVIDOR, AC_BANCO,
// AC_ESPERA).
void LeConfiguracaoBanco();
namespace modGeral {
// Seconds a statement waits for a row another workstation holds before it gives up
// ("Geral"/"AC_ESPERA", 1 to 60).
extern int vgEsperaBloqueio;
constexpr int kEsperaBloqueioPadrao = 5;
}
// The embedded database file in the per-user data folder: the one default database path.
QString ArquivoBancoPadrao();
// False when the file could not be written, or (GravaConfiguracao) when the database
// password is one the stored form cannot keep (SenhaGuardavel): the stored password then
// stays as it was, the other values are written.
bool GravaConfiguracao();
bool GravaSelecao();
bool GravaDtEnd();
// The company row is read by the database layer; it installs its loader here and
// LeConfiguracao calls it at the company row's place in the loading order.
void DefineCarregaEmpresa(std::function<void()> carrega);

// The reversible scrambler of stored passwords: obfuscation, not protection.
QString CifraTexto(const QString& texto, const QString& chave);
QString CifraSenha(const QString& texto);   // 25 characters
// Whether a password comes back whole from its stored form (CifraSenha of its CifraSenha):
// at most 25 characters, no blanks at either end, and only characters the scrambler gives
// back at their place (cp1252, and not every sign of it wherever it stands).
bool SenhaGuardavel(const QString& senha);
QString CifraLonga(const QString& texto);   // 96 characters
QString ChaveCifra();

// Raw values below the application key. The root key of the original has no meaning here
// (one per-user store); the key path names the group ("\" separates levels).
bool GravaRegistro(int raiz, const QString& caminho, const QString& nome, const QString& texto);
bool LeRegistro(int raiz, const QString& caminho, const QString& nome, QString& texto);
// How the original turned a registry value into text: REG_SZ (1) the text, REG_BINARY (3)
// and REG_DWORD (4) "&h" and the bytes from the last to the first (a last zero byte
// dropped), other types "".
enum TipoRegistro { RegSz = 1, RegBinario = 3, RegDword = 4 };
QString TextoDeValorRegistro(int tipo, const QByteArray& dados);
