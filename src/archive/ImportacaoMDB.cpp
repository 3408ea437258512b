/*
 * Imports an old Access database pair, the main file with the clients and a data file with the
 * tables Medidas, Coletas and CH, into the program's database for one equipment. importa drives
 * it: it reads both files whole as a check, then adds the clients, then the three tables. The
 * clients come first because they fill mapa_, from old client code to database code, which the
 * table rows are translated through. Failures travel as false with the reason left in erro_, while
 * a cancel travels as success and is told apart by asking cancelado() again. Rows go in one by
 * one, and those added before a stop remain.
 */
#include "ImportacaoMDB.h"

#include "LeitorMDB.h"

#include "Dialeto.h"
#include "Gravacao.h"
#include "ModelosEquipamento.h"
#include "Periodos.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace modArquivo {

// Lists the equipment whose model has a line and collects records, in the order of REF and SERIE.
// A failed query gives the same empty list as a database with no such equipment, so the caller
// can't tell them apart.
QList<EquipImportavel> EquipamentosImportaveis(const QSqlDatabase& db)
{
    QList<EquipImportavel> r;
    const std::shared_ptr<const Modelos::CatalogoModelos> catalogo = Modelos::DoBanco(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT E.CODIGO,E.REF,E.SERIE FROM EQUIP E ORDER BY E.REF,E.SERIE")))
        return r;
    // a site's meters share a few models: each model's answer is asked once
    QHash<QString, bool> guardam;
    while (q.next()) {
        const QString ref = q.value(1).toString();
        // The cache is keyed on REF exactly as stored, since that is what the catalogue is asked
        // for; the trimming is only for the list handed back.
        auto g = guardam.constFind(ref);
        if (g == guardam.cend()) {
            const Modelos::Modelo m = catalogo->exato(ref);
            g = guardam.insert(ref, m.linha() && m.coletaRegistros());
        }
        if (*g)
            r.append({q.value(0).toInt(), ref.trimmed(), q.value(2).toString().trimmed()});
    }
    return r;
}

namespace {

// How a value of the old file becomes the value bound for the database column.
enum class Conversao {
    Cliente,   // the old client code, through the client map
    Igual,     // as stored
    Texto,     // text as stored
    Codigo,    // two digits ("01")
    Decimal2,  // cut (not rounded) to 2 decimals
    Decimal3,  // cut to 3 decimals
};

// One column to copy: its name in the old file, its name in the database, and how the value is
// converted on the way. The position in the list matters as well, because the SELECTed columns,
// the INSERT's placeholders and the bound values all follow it.
struct Campo {
    QString mdb;
    QString banco;
    Conversao conv;
};

struct TabelaImportada {
    QString mdb, banco;
    int textoFalha, textoStatus;
    QList<Campo> campos;
};

// Field list for MEDIDAS, 17 in all. The ten readings in the loop share their name with the
// database but for case; those starting with "FP" keep three decimals and the others two, so Freq
// is cut to two.
QList<Campo> CamposMedidas()
{
    QList<Campo> c{{QStringLiteral("Cliente"), QStringLiteral("CLIENTE"), Conversao::Cliente},
                   {QStringLiteral("Data"), QStringLiteral("DATA"), Conversao::Igual},
                   {QStringLiteral("Codigo"), QStringLiteral("CODIGO"), Conversao::Codigo},
                   {QStringLiteral("Tp"), QStringLiteral("TP"), Conversao::Igual}};
    for (const char* n : {"Freq", "Vr", "cr", "FPr", "Vs", "CS", "FPs", "Vt", "Ct", "FPt"}) {
        const QString nome = QString::fromLatin1(n);
        c << Campo{nome, nome.toUpper(), nome.startsWith(QLatin1String("FP")) ? Conversao::Decimal3 : Conversao::Decimal2};
    }
    c << Campo{QStringLiteral("Tn"), QStringLiteral("TN"), Conversao::Igual}
      << Campo{QStringLiteral("Ligacao"), QStringLiteral("LIGACAO"), Conversao::Texto}
      << Campo{QStringLiteral("Modo"), QStringLiteral("MODO"), Conversao::Igual};
    return c;
}

QList<Campo> CamposColetas()
{
    return {{QStringLiteral("Cliente"), QStringLiteral("CLIENTE"), Conversao::Cliente},
            {QStringLiteral("Local"), QStringLiteral("LOCAL"), Conversao::Texto},
            {QStringLiteral("Data"), QStringLiteral("DATA"), Conversao::Igual},
            {QStringLiteral("Data2"), QStringLiteral("DATA2"), Conversao::Igual},
            {QStringLiteral("Ligacao"), QStringLiteral("LIGACAO"), Conversao::Texto}};
}

// Builds the 158 fields of CH: client and date, 6 names with T in place of the number (CHV_TR to
// CHC_TT), then 6 for each odd number from 1 to 49, 25 x 6 = 150, such as CHV_1R or CHC_49T.
QList<Campo> CamposCH()
{
    QList<Campo> c{{QStringLiteral("Cliente"), QStringLiteral("CLIENTE"), Conversao::Cliente},
                   {QStringLiteral("Data"), QStringLiteral("DATA"), Conversao::Igual}};
    QStringList nomes;
    for (const char* g : {"CHV_T", "CHC_T"})
        for (const char* f : {"R", "S", "T"})
            nomes << QString::fromLatin1(g) + QString::fromLatin1(f);
    for (int k = 1; k <= 49; k += 2)
        for (const char* g : {"CHV_", "CHC_"})
            for (const char* f : {"R", "S", "T"})
                nomes << QString::fromLatin1(g) + QString::number(k) + QString::fromLatin1(f);
    for (const QString& n : nomes)
        c << Campo{n, n, Conversao::Decimal2};
    return c;
}

// The order is shared with clientes: its INSERT names the same nine columns in this order, and it
// reads the code at position 0 and the name at 1.
QStringList ColunasClientes()
{
    return {QStringLiteral("Codigo"), QStringLiteral("nome"), QStringLiteral("CNPJ"), QStringLiteral("endereco"),
            QStringLiteral("BAIRRO"), QStringLiteral("CEP"), QStringLiteral("CIDADE"), QStringLiteral("FONE"),
            QStringLiteral("UF")};
}

// Cut to the decimals after rounding away the binary noise at the fifth (12.339999… is
// 12.34), written as text so that the exact decimal reaches the NUMERIC column (the
// engine converts the text itself).
QVariant Corta(const QVariant& v, int decimais)
{
    if (v.isNull())
        return {};
    // Five decimals are printed, then the surplus characters dropped. With decimais 2, 12.3456789
    // prints as "12.34568" and loses three characters, giving "12.34"; 12.339999999 prints as
    // "12.34000" and also gives "12.34", where a plain cut would give 12.33.
    return QString::number(v.toDouble(), 'f', 5).chopped(5 - decimais);
}

// The one form of an old client code used both to fill mapa_ and to look it up. Without the same
// trimming on both sides, "12 " in a table row would miss the client "12".
QString ChaveCliente(const QVariant& v)
{
    return v.toString().trimmed();
}

}  // namespace

ImportacaoMDB::ImportacaoMDB(QSqlDatabase banco, const AmbienteImportacao& ambiente) : banco_(banco), amb_(ambiente) {}
ImportacaoMDB::~ImportacaoMDB() = default;

// Judges the file name by its length alone, without the folder: 0 accepts it, any other value is
// the number of the text that says why not. The accepted length is 17, for instance 13 characters
// followed by ".mdb".
int ImportacaoMDB::VerificaArquivo(const QString& arquivoDados)
{
    const QString nome = QFileInfo(arquivoDados).fileName();
    if (nome.size() <= 3)
        return 259;
    if (nome.size() != 17)
        return 264;
    return 0;
}

// Looks for the main file beside the data file. The folder is listed and compared without regard
// to case, because on a case-sensitive file system opening a fixed spelling would miss
// "Kestrom.mdb". Empty when there is none.
QString ImportacaoMDB::ArquivoPrincipal(const QString& arquivoDados)
{
    const QDir pasta = QFileInfo(arquivoDados).absoluteDir();
    for (const QString& n : pasta.entryList(QDir::Files))
        if (n.compare(QLatin1String("KESTROM.MDB"), Qt::CaseInsensitive) == 0)
            return pasta.filePath(n);
    return {};
}

// With no callback the import can't be cancelled. The callback has to go on answering true once it
// has: the loops stop on one call and their callers ask again to tell a cancel from a finished or
// short read.
bool ImportacaoMDB::cancelado() const
{
    return amb_.cancelado && amb_.cancelado();
}

// A count of 0 announces the start with a fixed text, whatever texto is. After that the percentage
// is whole and capped at 100, so 50 of 200 gives 25; a total of 0 shows 100 rather than dividing
// by zero.
void ImportacaoMDB::progresso(int texto, qint64 contador, qint64 total) const
{
    if (!amb_.progresso)
        return;
    if (contador == 0) {
        amb_.progresso(TextoRes(286), 0);
        return;
    }
    const int p = total > 0 ? int(std::min<qint64>(100, contador * 100 / total)) : 100;
    amb_.progresso(TextoRes(texto) + QString::number(contador) + TextoRes(292), p);
}

// Runs the prepared INSERT for one row. True means the import may go on, not that the row went in:
// a duplicate or a skipped row also returns true. Only rows really inserted are counted in
// adicionadas_, which later decides whether the periods are recalculated.
bool ImportacaoMDB::insere(modData::Gravacao& q, const QVariantList& valores, const QString& tabela)
{
    for (;;) {
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        if (q.exec()) {
            ++adicionadas_[tabela];
            return true;
        }
        if (ClassificaErro(q.lastError()) == TipoErroBanco::Duplicado)
            return true;  // there already: never imported again, never updated
        const QString msg = q.lastError().text();
        // The answer picks the way on: 4 tries the same row again, binding its values anew, 5
        // leaves the row out, and anything else stops the import with the database's message. With
        // nobody to ask, 3 stops it.
        const int resposta = amb_.falha ? amb_.falha(msg) : 3;
        if (resposta == 4)
            continue;
        if (resposta == 5)
            return true;
        erro_ = msg;
        return false;
    }
}

bool ImportacaoMDB::prepara(modData::Gravacao& q, const QString& sql)
{
    if (q.prepare(sql))
        return true;
    erro_ = q.lastError().text();
    return false;
}

// Matches each old client to one in the database, or adds it, and records the pair in mapa_. The
// search also sees clients added earlier in the same run, so two old codes with one name end up on
// one database code.
bool ImportacaoMDB::clientes(LeitorMDB& principal)
{
    if (!principal.tabela(QStringLiteral("Clientes"), ColunasClientes())) {
        erro_ = TextoRes(284) + QStringLiteral("\n\n") + principal.erro();
        return false;
    }
    modData::Gravacao insert(banco_);
    if (!prepara(insert, QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME,CNPJ,ENDERECO,BAIRRO,CEP,CIDADE,FONE,UF)"
                                        " VALUES (?,?,?,?,?,?,?,?,?)")))
        return false;
    const qint64 total = principal.linhas();
    progresso(288, 0, total);
    qint64 contador = 0;
    QVariantList v;
    while (!cancelado() && principal.proxima(v)) {
        if (++contador % 10 == 0)
            progresso(288, contador, total);
        const QString antigo = ChaveCliente(v[0]);
        const QString nome = v[1].toString();
        // A nameless client can only be told by its code.
        QSqlQuery q(banco_);
        if (nome.trimmed().isEmpty()) {
            q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CODIGO=? AND COALESCE(TRIM(NOME),'')=''"));
            q.addBindValue(antigo);
        } else {
            q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE UPPER(NOME)=UPPER(?)"));
            q.addBindValue(nome);
        }
        if (!q.exec()) {
            erro_ = q.lastError().text();
            return false;
        }
        // A client already there is only mapped; its stored address and other details are not
        // touched.
        if (q.next()) {
            mapa_[antigo] = q.value(0).toString();
            continue;
        }
        QString codigo;
        try {
            codigo = NovoCodigoCliente(antigo);
        } catch (const ErroQuelmar& e) {
            erro_ = e.descricao;
            return false;
        }
        // The code found for the database takes the place of the old one, and the remaining
        // columns go in as text, with Null kept as Null.
        QVariantList valores{codigo};
        for (int i = 1; i < v.size(); ++i)
            valores << (v[i].isNull() ? QVariant() : QVariant(v[i].toString()));
        if (!insere(insert, valores, QStringLiteral("CLIENTES")))
            return false;
        mapa_[antigo] = codigo;
    }
    return cancelado() || leituraInteira(principal, QStringLiteral("Clientes"));
}

// Tells a finished read from one that merely stopped, since proxima gives false in both cases. The
// count is compared first: 480 rows read of 500 is reported with both numbers. A full count with
// damage flagged gives the reader's own message.
bool ImportacaoMDB::leituraInteira(const LeitorMDB& leitor, const QString& tabela)
{
    if (leitor.lidas() == leitor.linhas() && !leitor.danificada())
        return true;
    if (leitor.lidas() != leitor.linhas())
        erro_ = TextoRes(20612).arg(leitor.lidas()).arg(leitor.linhas()).arg(tabela);
    else
        erro_ = TextoRes(20614).arg(tabela, leitor.erro());
    return false;
}

// Reads the given tables to their end without writing anything, so that damage shows up before the
// first INSERT. A missing table or column, a short read or an invalid key date fails it.
bool ImportacaoMDB::confere(const QString& arquivo, const QList<Conferida>& tabelas)
{
    const QString nome = QFileInfo(arquivo).fileName();
    LeitorMDB leitor;
    if (!leitor.abre(arquivo)) {
        erro_ = TextoRes(282) + nome + QStringLiteral(".\n\n") + leitor.erro();
        return false;
    }
    for (const Conferida& t : tabelas) {
        if (!leitor.tabela(t.tabela, t.colunas)) {
            erro_ = TextoRes(t.textoFalha) + QStringLiteral("\n\n") + nome + QStringLiteral(": ") + leitor.erro();
            return false;
        }
        const QString onde = nome + QStringLiteral(" - ") + t.tabela;
        QVariantList v;
        qint64 linha = 0;
        while (leitor.proxima(v)) {
            // True on a cancel too, so the caller must ask cancelado() before taking the file as
            // checked.
            if (cancelado())
                return true;
            ++linha;
            // The database keys the row on its date; a Null in its place would reach
            // the column as the driver's zero date.
            if (t.data >= 0 && !(v[t.data].userType() == QMetaType::QDateTime && v[t.data].toDateTime().isValid())) {
                erro_ = TextoRes(20660).arg(linha).arg(onde, t.colunas[t.data]);
                return false;
            }
        }
        if (!leituraInteira(leitor, onde))
            return false;
    }
    return true;
}

// Copies one table of the data file. The field list is chosen by the database table's name, with
// CH as the choice for any name other than MEDIDAS and COLETAS. clientes must have run before, or
// the old client codes would go in untranslated.
bool ImportacaoMDB::tabela(LeitorMDB& dados, const QString& nomeMdb, const QString& tabelaBanco, int textoFalha,
                           int textoStatus, qint32 codEquip)
{
    QList<Campo> campos = tabelaBanco == QLatin1String("MEDIDAS")   ? CamposMedidas()
                          : tabelaBanco == QLatin1String("COLETAS") ? CamposColetas()
                                                                    : CamposCH();
    QStringList colunasMdb, colunasBanco;
    for (const Campo& c : campos) {
        colunasMdb << c.mdb;
        colunasBanco << c.banco;
    }
    if (!dados.tabela(nomeMdb, colunasMdb)) {
        erro_ = TextoRes(textoFalha) + QStringLiteral("\n\n") + dados.erro();
        return false;
    }
    // COD_EQUIP has the first placeholder and the fields follow, so MEDIDAS with its 17 fields has
    // 18. The values list below is built in the same order, and a field added to a list needs no
    // change here.
    const QString sql = QStringLiteral("INSERT INTO %1 (COD_EQUIP,%2) VALUES (?%3)")
                            .arg(tabelaBanco, colunasBanco.join(QLatin1Char(',')), QStringLiteral(",?").repeated(campos.size()));
    // each value goes in as its column takes it: the cut decimal text exactly, a number
    // past the column's range refused (and asked about) rather than wrapped
    modData::Gravacao insert(banco_);
    if (!prepara(insert, sql))
        return false;
    const qint64 total = dados.linhas();
    progresso(textoStatus, 0, total);
    qint64 contador = 0;
    QVariantList v;
    while (!cancelado() && dados.proxima(v)) {
        if (++contador % 10 == 0)
            progresso(textoStatus, contador, total);
        QVariantList valores{codEquip};
        for (int i = 0; i < campos.size(); ++i) {
            const QVariant& x = v[i];
            switch (campos[i].conv) {
            case Conversao::Cliente: {
                const QString antigo = ChaveCliente(x);
                // A code that Clientes doesn't have is kept as it is, so the row isn't lost for
                // want of a client.
                valores << mapa_.value(antigo, antigo);
                break;
            }
            case Conversao::Igual: valores << x; break;
            case Conversao::Texto: valores << (x.isNull() ? QVariant() : QVariant(x.toString())); break;
            case Conversao::Codigo: {
                bool numero = false;
                const qint64 n = x.toString().trimmed().toLongLong(&numero);
                // Pads to at least two digits and never shortens: 7 becomes "07", 12 stays "12",
                // 115 stays "115". Text that isn't a number goes in trimmed.
                valores << (numero ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : x.toString().trimmed());
                break;
            }
            case Conversao::Decimal2: valores << Corta(x, 2); break;
            case Conversao::Decimal3: valores << Corta(x, 3); break;
            }
        }
        if (!insere(insert, valores, tabelaBanco))
            return false;
    }
    return cancelado() || leituraInteira(dados, nomeMdb);
}

// Recusada means the file name or the missing main file ruled the import out before anything was
// read; Falha means something went wrong later. Both leave the reason in erro_. The object can be
// used again, as the state of the last run is cleared first.
ImportacaoMDB::Resultado ImportacaoMDB::importa(qint32 codEquip, const QString& arquivoDados)
{
    erro_.clear();
    mapa_.clear();
    adicionadas_.clear();
    if (const int t = VerificaArquivo(arquivoDados)) {
        erro_ = TextoRes(t);
        return Resultado::Recusada;
    }
    const QString principal = ArquivoPrincipal(arquivoDados);
    if (principal.isEmpty()) {
        erro_ = TextoRes(266) + QFileInfo(arquivoDados).absoluteDir().filePath(QStringLiteral("KESTROM.MDB")) + TextoRes(272);
        return Resultado::Recusada;
    }
    // A damaged file reads short or wrong without a word from libmdb: both files are
    // read whole first, and one that shows damage is refused before anything is imported.
    {
        // Derives the check from the same field list the import uses, so the two can't drift
        // apart. The position is taken before the name is appended: DATA is at 1 in Medidas and
        // CH, at 2 in Coletas. DATA2 isn't checked, and -1 stands for no date column.
        auto conferida = [](const QString& tabela, const QList<Campo>& campos, int textoFalha) {
            Conferida c{tabela, {}, textoFalha, -1};
            for (const Campo& k : campos) {
                if (k.banco == QLatin1String("DATA"))
                    c.data = int(c.colunas.size());
                c.colunas << k.mdb;
            }
            return c;
        };
        if (!confere(principal, {{QStringLiteral("Clientes"), ColunasClientes(), 284, -1}})
            || !confere(arquivoDados, {conferida(QStringLiteral("Medidas"), CamposMedidas(), 308),
                                       conferida(QStringLiteral("Coletas"), CamposColetas(), 335),
                                       conferida(QStringLiteral("CH"), CamposCH(), 342)}))
            return Resultado::Falha;
        if (cancelado())
            return Resultado::Cancelada;
    }
    bool ok = true;
    {
        LeitorMDB leitor;
        if (!leitor.abre(principal)) {
            erro_ = TextoRes(282) + principal + QStringLiteral(".\n\n") + leitor.erro();
            return Resultado::Falha;
        }
        ok = clientes(leitor);
    }
    if (ok && !cancelado()) {
        LeitorMDB leitor;
        if (!leitor.abre(arquivoDados)) {
            erro_ = TextoRes(282) + QFileInfo(arquivoDados).fileName() + QStringLiteral(".\n\n") + leitor.erro();
            return Resultado::Falha;
        }
        ok = tabela(leitor, QStringLiteral("Medidas"), QStringLiteral("MEDIDAS"), 308, 309, codEquip);
        if (ok && !cancelado())
            ok = tabela(leitor, QStringLiteral("Coletas"), QStringLiteral("COLETAS"), 335, 336, codEquip);
        if (ok && !cancelado())
            ok = tabela(leitor, QStringLiteral("CH"), QStringLiteral("CH"), 342, 343, codEquip);
    }
    // Rows added before a failure or a cancel stay, so their periods are brought up to date too.
    if (adicionadas_.value(QStringLiteral("MEDIDAS")) + adicionadas_.value(QStringLiteral("COLETAS"))
            + adicionadas_.value(QStringLiteral("CH")) > 0) {
        // Only new rows in the three data tables lead here; clients alone, or a file whose rows
        // were all there already, change no period. The equipment is marked before the
        // recalculation runs.
        try {
            MarcaRecalculo(codEquip);
            RecalcPeriodos(banco_);
        } catch (const ErroQuelmar& e) {
            // An earlier failure keeps its message, since it is the cause the user needs to see;
            // the recalculation's error is reported only when all went well until here.
            if (ok)
                erro_ = e.descricao;
            ok = false;
        }
    }
    if (!ok)
        return Resultado::Falha;
    return cancelado() ? Resultado::Cancelada : Resultado::Terminada;
}

}  // namespace modArquivo
