#pragma once
// The central error report. A failing procedure makes its failure the current error
// (DefineErro, or by throwing ErroQuelmar inside ExecutaPassos) and calls TrataErro, which
// writes the report to the clipboard and to the error log, asks Abort/Retry/Ignore through
// Dialogos and returns the answer (Dialogos::Resposta values: 3, 4, 5; 0 when not asked).
#include <QString>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

struct ErroInfo {
    qint32 numero = 0;
    QString descricao;
    QString origem;    // the component that raised it (the program, the database, a routine)
    qint32 linha = 0;  // number of the failing step inside its procedure; 0 when none
    qint32 erroDll = 0;  // operating-system error code; 0 when none
};

// A failure raised by a step of ExecutaPassos (or any routine whose caller reports it).
class ErroQuelmar : public std::runtime_error {
public:
    ErroQuelmar(qint32 numero, const QString& descricao, const QString& origem = {});
    qint32 numero;
    QString descricao;
    QString origem;  // empty: the application title
};

void DefineErro(qint32 numero, const QString& descricao, const QString& origem, qint32 linha = 0, qint32 erroDll = 0);
void LimpaErro();

// local: "module, procedure". silencioso: no question, the answer is 5 (Ignore).
int TrataErro(const QString& local, const QString& extra = {}, bool silencioso = false);

// Full path of the error log: vgAplicativo + "-Erro.txt" in the per-user data folder.
QString ArquivoErro();

using Passo = std::function<void()>;
// Runs the steps in order. A step that throws becomes the current error (its step number,
// from 1, as the line) and is reported: Retry runs it again, Ignore goes on with the next
// step, Abort (or no answer) stops. Returns false when stopped. The current error is
// cleared after each report.
bool ExecutaPassos(const QString& local, const std::vector<Passo>& passos, bool silencioso = false);
