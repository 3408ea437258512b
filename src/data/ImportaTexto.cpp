#include "ImportaTexto.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "Gravacao.h"
#include "TrataErro.h"

#include <QFile>

namespace {

// A data line holds a date, a code and ten numbers: far below this.
constexpr int TamanhoMaximoLinha = 4096;

double LeCampo(QString texto)
{
    texto = texto.trimmed();
    texto.replace(u',', u'.');
    bool ok = false;
    const double v = texto.toDouble(&ok);
    return ok ? v : 0.0;
}

}  // namespace

void ImportaTxtKestrom(const QString& caminho, qint32 codEquip)
{
    const QString local = QStringLiteral("modMain, ImportaTxtKestrom");
    QSqlDatabase db = modData::vgConexao();
    // One entry per data line; a line longer than the limit keeps only its number, so a
    // file of any shape costs no more memory than its acceptable lines.
    struct Linha {
        int numero = 0;  // in the file, the header being line 1
        QString texto;
        bool longa = false;
    };
    QList<Linha> linhas;
    std::unique_ptr<modData::Gravacao> insere;
    bool emTransacao = false;

    std::vector<Passo> passos = {
        [&] {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly))
                throw ErroQuelmar(53, f.errorString());
            linhas.clear();
            int numero = 0;
            while (!f.atEnd()) {
                ++numero;
                // the line with its CR LF, or its first part when longer than that
                QByteArray b = f.readLine(TamanhoMaximoLinha + 3);
                bool longa = false;
                if (!b.endsWith('\n') && !f.atEnd()) {
                    longa = true;
                    while (!f.atEnd() && !f.readLine(64 * 1024).endsWith('\n')) {
                    }
                }
                if (b.endsWith('\n'))
                    b.chop(1);
                if (b.endsWith('\r'))
                    b.chop(1);
                longa = longa || b.size() > TamanhoMaximoLinha;
                if (numero == 1)
                    continue;  // header
                linhas.append(Linha{numero, longa ? QString() : DeCp1252(b), longa});
            }
            if (f.error() != QFileDevice::NoError)
                throw ErroQuelmar(57, f.errorString());
        },
        [&] {
            if (!db.transaction())
                throw ErroBanco(db.lastError());
            emTransacao = true;
            // each number goes in as its column takes it (rounded in decimal at its scale), or
            // the line is refused when past the column's range
            insere = std::make_unique<modData::Gravacao>(db);
            if (!insere->prepare(QStringLiteral(
                    "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,TP,FREQ,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,TN,LIGACAO,MODO)"
                    " VALUES (?,'',?,?,1,?,?,?,?,?,?,?,?,?,?,127,'Y',1)"))) {
                const QSqlError erro = insere->lastError();
                insere.reset();
                db.rollback();
                emTransacao = false;
                throw ErroBanco(erro);
            }
        }};
    // the lines are known only once the file is read: one step each, added by the first
    if (!ExecutaPassos(local, {passos[0]}))
        return;
    // Without its own transaction (no database, or one already open on it) nothing is
    // written, whatever the answer to the report: Ignore ends the import as well.
    if (!ExecutaPassos(local, {passos[1]}) || !insere)
        return;
    for (int i = 0; i < linhas.size(); ++i) {
        passos.push_back([&, i] {
            if (linhas.at(i).longa)
                throw ErroQuelmar(9, QStringLiteral("Line %1 is longer than %2 characters")
                                         .arg(linhas.at(i).numero)
                                         .arg(TamanhoMaximoLinha));
            QString linha = linhas.at(i).texto;
            linha.remove(u'"');
            const QStringList campos = linha.split(u';');
            if (campos.size() < 12)
                throw ErroQuelmar(9, QStringLiteral("Subscript out of range"));
            const QVariant data = TextoParaData(campos.at(0));
            if (EhNulo(data))
                throw ErroQuelmar(13, QStringLiteral("Type mismatch"));
            insere->bindValue(0, codEquip);
            insere->bindValue(1, data.toDateTime());
            insere->bindValue(2, campos.at(1));
            for (int c = 2; c < 12; ++c)
                insere->bindValue(c + 1, Trunca2Ponto(LeCampo(campos.at(c))).toDouble());
            if (!insere->exec())
                throw ErroBanco(insere->lastError());
        });
    }
    passos.push_back([&] {
        insere.reset();
        if (!db.commit())
            throw ErroBanco(db.lastError());
        emTransacao = false;
    });
    passos.erase(passos.begin(), passos.begin() + 2);
    if (!ExecutaPassos(local, passos) && emTransacao) {
        insere.reset();
        db.rollback();
    }
}
