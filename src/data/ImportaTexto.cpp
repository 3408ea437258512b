#include "ImportaTexto.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "TrataErro.h"

#include <QFile>
#include <QSqlQuery>

namespace {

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
    QStringList linhas;
    std::unique_ptr<QSqlQuery> insere;
    bool emTransacao = false;

    std::vector<Passo> passos = {
        [&] {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly))
                throw ErroQuelmar(53, f.errorString());
            linhas = DeCp1252(f.readAll()).split(u'\n');
            for (QString& l : linhas)
                if (l.endsWith(u'\r'))
                    l.chop(1);
            if (!linhas.isEmpty() && linhas.last().isEmpty())
                linhas.removeLast();
            if (!linhas.isEmpty())
                linhas.removeFirst();  // header
        },
        [&] {
            if (!db.transaction())
                throw ErroBanco(db.lastError());
            emTransacao = true;
            insere = std::make_unique<QSqlQuery>(db);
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
            QString linha = linhas.at(i);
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
