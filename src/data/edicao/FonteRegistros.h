#pragma once
// The record set of a data window (its rData) as the framework uses it: a current
// row with BOF/EOF, moves, a pending-row buffer (new or changed), and the
// transaction of the connection it lives on.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

// A failure of a record-set operation. Numbers follow the ones the framework
// reacts to: 3021 no current row, 3022 duplicate key, 3167 row deleted by another
// user, 3197 row changed by another user, 3200 row referenced by another table,
// 3260 locked.
class ErroRegistro : public std::runtime_error {
public:
    ErroRegistro(int numero, const QString& descricao)
        : std::runtime_error(descricao.toStdString()), numero(numero), descricao(descricao) {}
    int numero;
    QString descricao;
};

namespace ErrosRegistro {
constexpr int SemRegistroAtual = 3021;
constexpr int ChaveDuplicada = 3022;
constexpr int MarcadorInvalido = 3159;
constexpr int ExcluidoPorOutro = 3167;
constexpr int AlteradoPorOutro = 3197;
constexpr int Referenciado = 3200;
constexpr int Bloqueado = 3260;
bool EhBloqueio(int numero);
}

class FonteRegistros {
public:
    virtual ~FonteRegistros() = default;

    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
    virtual int RecordCount() const = 0;
    // The rows as far as they are known without reading more of them: exata false while
    // a paged source's count is still being taken, linhas then the rows read in order so
    // far (a full first page: whether there are rows, and more than one, holds).
    struct Contagem {
        int linhas = 0;
        bool exata = true;
    };
    virtual Contagem ContagemConhecida() const { return {RecordCount(), true}; }
    // 1-based position of the current row; -1 when there is none.
    virtual int AbsolutePosition() const = 0;

    virtual void MoveFirst() = 0;
    virtual void MovePrevious() = 0;
    virtual void MoveNext() = 0;
    virtual void MoveLast() = 0;
    // Re-reads the current row (Move 0).
    virtual void Move0() = 0;

    virtual QStringList campos() const = 0;
    virtual QVariant valor(const QString& campo) const = 0;
    // Changes the pending row (a new row after AddNew, else the current row).
    virtual void defineValor(const QString& campo, const QVariant& v) = 0;

    virtual void AddNew() = 0;
    virtual void Update() = 0;
    virtual void CancelBatch() = 0;
    virtual void Delete() = 0;
    virtual bool editandoNovo() const = 0;

    virtual QString filtro() const { return {}; }

    // One transaction on the record set's connection; a rollback also restores
    // the rows as they were when it began.
    virtual void iniciaTransacao() = 0;
    virtual void confirmaTransacao() = 0;
    virtual void desfazTransacao() = 0;
    virtual bool emTransacao() const = 0;
};
