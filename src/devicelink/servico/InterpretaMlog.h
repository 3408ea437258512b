#pragma once
// Reading a communication log back: which ModBus address was addressed, the identification
// texts devices returned and the time stamp of every memory record read. The log is read
// line by line and never held whole.
#include <QByteArray>
#include <QString>
#include <functional>

class InterpretadorMlog {
public:
    // Interprets one log line (without its line break) and appends the output lines it
    // produces, each " n " (the input line number) followed by the text and CR LF.
    void linha(const QByteArray& texto, QByteArray& saida);
    void reinicia() { *this = InterpretadorMlog(); }

    int nLinha = 0;           // number of the line being read, from 1
    int iEnderAtual = 0;      // last ModBus address written out
    bool bCabecalho = false;  // frames start with the ModBus TCP header
    bool bRegistros = false;  // the last function-4 request started above register 999
    bool bRegistrosLongos = false;  // ... above register 7999: 248-byte records

private:
    void escreve(QByteArray& saida, const QByteArray& texto) const;
    void atualizaModo(const QByteArray& t, int m);
    QByteArray bytesDoQuadro(const QByteArray& t, int m) const;
    void endereco(const QByteArray& q, QByteArray& saida);
};

// The folder the link writes its communication logs in (empty when it has none).
class ContextoLink;
QString PastaDosLogs(const ContextoLink& link);

// The interpretation file of a log: its name with the last four characters (the
// extension) replaced by "-Inter.TXT", in the same folder.
QString NomeInterpretacao(const QString& entrada);

struct ResultadoInterpretacao {
    enum Estado { Terminado, Cancelado, Erro } estado = Erro;
    QString saida;
    QString erro;
};

// Interprets the whole file into its interpretation file. progresso is called every 16
// lines with the percentage read; returning false cancels the run (the file then holds
// what was interpreted up to there).
ResultadoInterpretacao InterpretaArquivo(const QString& entrada, const std::function<bool(int)>& progresso = {});
