#pragma once
// Pauses, keys, processes, windows, files and disks.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>
#include <chrono>
#include <functional>

class QComboBox;
class QDialog;
class QSqlDatabase;
class QWidget;

// Start-up: with TZ unset the C library reads the zone file again for every local-time
// conversion; TZ=":<file>" makes it read the file once, and Qt still finds the system zone
// from it. Sets TZ that way when TZ is not set at all (an empty TZ means UTC and is kept)
// and the file exists; true when it did. Call first in main(), before any thread starts.
bool DefineFusoHorario(const QString& arquivoZona = QStringLiteral("/etc/localtime"));

// Pauses. The duration carries its unit: seconds and milliseconds both convert, a bare
// number does not.
// The steps Aguarda sleeps for a duration (at most three; unused steps are 0).
QList<std::chrono::milliseconds> PassosAguarda(std::chrono::milliseconds duracao);
// Sleeps the steps; between steps, when the pause is above 500 ms, window events run and
// the rest is skipped once vgAbortar is set.
void Aguarda(std::chrono::milliseconds duracao);
// Waits on the monotonic clock; EsperaEventos lets window events run meanwhile.
void Espera(std::chrono::milliseconds duracao);
void EsperaEventos(std::chrono::milliseconds duracao);

// Keyboard. Windows virtual-key codes: 9 Tab, 13 Enter, 27 Escape, 16 Shift, ...
void PressionaTecla(int codigoVirtual);
// Shift+Tab: the focus moves to the previous control.
void PressionaTabReverso();
void EnterParaTab(int& tecla);
// Enter/Escape of the data-entry windows; the record-editing framework installs the
// handler (without one keys pass unchanged).
using TratadorTeclaFormulario = std::function<void(int& tecla, QWidget* controle)>;
void DefineTeclaFormulario(TratadorTeclaFormulario tratador);
void TeclaFormulario(int& tecla, QWidget* controle);
// Moves the focus from the control to the next one of its window as Tab would; from a date
// or time picker too, where a Tab would only step between the picker's own fields.
void ProximoControle(QWidget* controle);
// A key pressed in a field of a window with buttons of its own (a dialog): Enter and Escape
// go through TeclaFormulario; an Enter it leaves moves on all the same, so that it never
// clicks a button the user did not press. True when the key was used up.
bool TeclaCampo(int teclaQt, Qt::KeyboardModifiers mods, QWidget* controle);
// A dialog without a default button: Enter presses only the button that has the focus, and
// never one the dialog picked by itself. For the push buttons the dialog holds when called.
void DialogoSemBotaoPadrao(QDialog* dialogo);
// Enter and Escape in the text boxes the window holds when called go through TeclaCampo.
void EnterNasCaixas(QWidget* janela);

// Programs: started from a program path and an argument list (never through a shell).
// The result is the process id, 0 when it cannot be started. The program keeps track of
// what it started; only those processes are ever ended.
qint64 ExecutaPrograma(const QString& programa, const QStringList& argumentos = {}, bool oculto = false);
// Starts and waits; a time-out below 1 waits without limit. True when the process ended
// within the time-out (it is left running otherwise).
bool ExecutaEspera(const QString& programa, const QStringList& argumentos = {}, qint32 tempoLimite = 0,
                   bool oculto = false);
// Ends a process this program started; false for any other id. The exit code cannot be
// imposed on Linux: the process is killed.
bool TerminaProcesso(qint64 pid, qint32 codigoSaida = 0);
// Ends every process this program started whose executable name (no folder, any case)
// is the given one; true when at least one matched.
bool EncerraProcesso(const QString& executavel);
// True when any running process of the system has that executable name (no folder, any
// case; a trailing ".exe" on either side is ignored).
bool ProcessoAtivo(const QString& executavel);
// Brings up the calculator: the one installed with DefineCalculadora, else a desktop
// calculator program; a message when none can be started.
void DefineCalculadora(std::function<bool()> abre);
void AbreCalculadora();

// Windows.
bool FormCarregado(const QString& nome);
int ContaJanelasFilhas(const QString& texto, QWidget* janela);
QWidget* ProcuraJanela(const QString& titulo);
// Makes dona the owner of janela (kept above it); returns the previous owner.
QWidget* DefineJanelaDona(QWidget* janela, QWidget* dona);
int AdicionaItemLista(QComboBox* combo, const QString& texto, const QVariant& numero = {});

// Files and disks.
enum OperacaoDeArquivo { OpMover = 1, OpCopiar = 2, OpApagar = 3, OpRenomear = 4 };
// Copy, move, delete or rename; lists pair up source and target. With a window, a progress
// dialog that can be cancelled. 0 success, 117 cancelled, another number a failure.
int OperacaoArquivo(QWidget* dona, int operacao, const QStringList& origem, const QStringList& destino,
                    const QString& titulo = {});
bool CopiaArquivo(QWidget* janela, const QString& origem, const QString& destino);
// No Linux equivalent of the Windows format dialog: nothing happens, the result is false.
bool FormataDisco(QWidget* janela, const QString& caminho);
// Free bytes for the user on the disk of the path (which must exist); 0 when it cannot be
// read. Asked of the file system itself, so it holds where the mount table does not say
// which disk the path is on (a chroot, a container).
qint64 EspacoLivreDisco(const QString& caminho);
// The disk of the path as shown to the user: where its file system is mounted, or the
// path itself when the mount table does not tell.
QString DiscoDoCaminho(const QString& caminho);
// The private working folder, ending in "/".
QString PastaTemporaria();
// The working folder is shared by every running instance of the user, and a working file
// is named with its process's mark ("q<pid>-" and a random part, e.g. "WD_q4711-a8Zk2P.db").
// ApagaArquivosTrabalho removes the files this instance made (only those whose name
// matches the wildcard filter, when one is given) and nothing else; it returns how many
// of them are still there (in use).
int ApagaArquivosTrabalho(const QString& filtro = {});
// Whether a process of that id runs (one of another user's too).
bool ProcessoVivo(qint64 pid);
// Start-up: removes the working files matching the filter that an instance no longer
// running made (left over by a crash). Files of running instances and files without a
// process mark stay.
void ApagaSobrasTrabalho(const QString& filtro);
// Long INI values in pieces of 122 characters under base1..base10.
QString LeIniLongo(const QString& secao, const QString& base, const QString& arquivo);
// Writes the pieces and removes the keys an earlier, longer value left behind (an empty
// value removes them all). False when the file cannot be written, and false with nothing
// written when the value would not be read back whole: longer than 1220 characters, a line
// break, a character outside cp1252, or a blank at either end of a piece (values are read
// trimmed).
bool GravaIniLongo(const QString& secao, const QString& base, const QString& valor, const QString& arquivo);
// True when the Firebird database holds a user table of exactly that name.
bool ExisteTabela(QSqlDatabase& banco, const QString& tabela);
