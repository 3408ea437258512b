/*
 * Sends one-letter commands about a network to the active server, turns each numeric result into a
 * panel text and a message box, and parses a returned device list into rows that a grid can walk
 * and search. The three commands share one path: the input is checked, comando sends the letter
 * and refills dadosServidor_, and a switch on ultimoResultado picks the messages. The reply text
 * lasts only until the next command, so it has to be used at once. A result other than 0, 1 or 2
 * ends as a server failure.
 */
#include "InstalaRedeAtiva.h"
#include "PortaDispositivo.h"

#include "Conversoes.h"
#include "Dialogos.h"
#include "Textos.h"
#include "TextosServico.h"

#include <QSqlQuery>

namespace {
constexpr int kTxtFalhaConexao = 196, kTxtFaixaInvalida = 299, kTxtInforme = 301, kTxtConectandoServidor = 303,
              kTxtConexaoFalhou = 304, kTxtRedeAtiva = 306, kTxtNaoEncontrada = 307, kTxtIniciada = 311,
              kTxtNaoConectada = 312, kTxtAutomatica = 313, kTxtProblema = 314, kTxtConectada = 317,
              kTxtARede = 318, kTxtEstaConectada = 319, kTxtEquipsEm = 328, kTxtSemEquips = 329;
// The position here is the column number that Valor, TipoCampo and TamanhoCampo switch on and
// ContaCampos counts, so a column is added or moved in all of them together.
const QStringList kCampos{QStringLiteral("Ref"), QStringLiteral("Serie"), QStringLiteral("Ender"),
                          QStringLiteral("DataComm")};
// ComandoServAtivo's result for a reply it could not use.
}  // namespace

// For example "R1|S1|7|#R2|S2" gives two rows: the "#" ends the first, and the second, which has
// no address or date field, is still kept.
QList<ListaRedeAtiva::Linha> ListaRedeAtiva::analisa(const QString& dados)
{
    QList<Linha> r;
    for (const QString& item : dados.split(QLatin1Char('#'))) {
        if (item.trimmed().isEmpty())
            continue;
        const QStringList f = item.split(QLatin1Char('|'));
        Linha l;
        // QStringList::value gives an empty text for a field that is not there, so a short item
        // needs no length check. The cut at 12 keeps the text within the width TamanhoCampo
        // declares.
        l.ref = f.value(0).left(12);
        l.serie = f.value(1).left(12);
        l.ender = NumInt(f.value(2));
        l.data = TextoParaData(f.value(3)).toDateTime();
        r.append(l);
    }
    return r;
}

// Marks count from 1, as bookmark() makes them: with three rows 1 to 3 are accepted and 3 sets
// pos_ to 2. The -1 that bookmark() gives off the rows is refused, and the position stays where it
// was.
bool ListaRedeAtiva::IrPara(Marca m)
{
    if (m < 1 || m > linhas.size())
        return false;
    pos_ = int(m - 1);
    return true;
}

QString ListaRedeAtiva::NomeCampo(int i) const { return kCampos.value(i); }

// An unknown name gives -1, which Valor answers with an empty value.
int ListaRedeAtiva::IndiceCampo(const QString& nome) const
{
    for (int i = 0; i < kCampos.size(); ++i)
        if (kCampos[i].compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QMetaType ListaRedeAtiva::TipoCampo(int i) const
{
    return QMetaType(i < 2 ? QMetaType::QString : i == 2 ? QMetaType::Int : QMetaType::QDateTime);
}

QVariant ListaRedeAtiva::Valor(int i) const
{
    if (!NoRegistro())
        return {};
    const Linha& l = linhas[pos_];
    switch (i) {
    case 0: return l.ref;
    case 1: return l.serie;
    case 2: return l.ender;
    // A date that could not be read goes out as an empty variant, so the grid gets no value
    // instead of an invalid date.
    case 3: return l.data.isValid() ? QVariant(l.data) : QVariant();
    default: return {};
    }
}

// Stops on the first row where all the conditions hold; an empty list of conditions accepts the
// row it starts on. When nothing matches, the position is left past the end or before the start,
// so a caller that wants its old row back must keep a bookmark.
bool ListaRedeAtiva::Procura(const QList<Tarrow::Condicao>& condicoes, bool paraFrente, bool pulaAtual)
{
    if (pulaAtual)
        paraFrente ? MoveNext() : MovePrevious();
    for (; NoRegistro(); paraFrente ? MoveNext() : MovePrevious()) {
        bool ok = true;
        for (const Tarrow::Condicao& c : condicoes) {
            // Values that cannot be ordered against each other leave igual, menor and maior all
            // false, so such a row passes only a Diferente condition.
            const auto o = QVariant::compare(Valor(IndiceCampo(c.campo)), c.valor);
            using Op = Tarrow::Condicao::Operador;
            const bool igual = o == QPartialOrdering::Equivalent;
            const bool menor = o == QPartialOrdering::Less;
            const bool maior = o == QPartialOrdering::Greater;
            switch (c.op) {
            case Op::Igual: ok = ok && igual; break;
            case Op::Diferente: ok = ok && !igual; break;
            case Op::Menor: ok = ok && menor; break;
            case Op::MenorIgual: ok = ok && (menor || igual); break;
            case Op::Maior: ok = ok && maior; break;
            case Op::MaiorIgual: ok = ok && (maior || igual); break;
            }
        }
        if (ok)
            return true;
    }
    return false;
}

// A query that fails gives the same empty list as a table without network numbers.
QStringList InstalaRedeAtiva::redes(QSqlDatabase db)
{
    QStringList r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT DISTINCT E.GPRSID FROM EQUIP E WHERE NOT E.GPRSID IS NULL ORDER BY E.GPRSID")))
        while (q.next())
            r << q.value(0).toString();
    return r;
}

// The padding makes the text comparison agree with the numeric one for 0 to 999: "7" and "12"
// become "007" and "012", while unpadded "7" would sort after "12". Both texts are rewritten for
// the caller even when the result is false.
bool InstalaRedeAtiva::normalizaFaixa(QString& primeiro, QString& ultimo)
{
    primeiro = QString::number(NumInt(primeiro)).rightJustified(3, QLatin1Char('0'));
    ultimo = QString::number(NumInt(ultimo)).rightJustified(3, QLatin1Char('0'));
    return primeiro <= ultimo;
}

InstalaRedeAtiva::InstalaRedeAtiva(PortaDispositivo& porta, ServidorDoLink& servidor, Relogio& relogio,
                                   Dialogos& dialogos)
    : porta_(porta), servidor_(servidor), relogio_(relogio), dialogos_(dialogos)
{
    porta_.defineParar(false);
}

void InstalaRedeAtiva::painel(int t) { porta_.status(TextoRes(t)); }

// A titulo of 0 stands for the plain "Ok" title, not for a text resource.
void InstalaRedeAtiva::caixa(const QString& texto, int icone, int titulo)
{
    dialogos_.pergunta(texto, Dialogos::SoOk, Dialogos::Icone(icone), titulo ? TextoRes(titulo) : QStringLiteral("Ok"));
}

// The old reply is cleared first, so a command answered without data cannot show the list of an
// earlier one. id2 carries the address range for "A" and is empty for the other two letters.
int InstalaRedeAtiva::comando(const QString& rede, QString& id2, const QString& letra)
{
    QString extra;
    dadosServidor_.clear();
    return servidor_.comandoServidor(rede, id2, letra, extra, 0, &dadosServidor_);
}

bool InstalaRedeAtiva::redeInformada(const QString& rede, bool critico)
{
    if (!rede.isEmpty())
        return true;
    caixa(TextoRes(kTxtInforme), critico ? Dialogos::Critico : Dialogos::Exclamacao);
    return false;
}

void InstalaRedeAtiva::falhouConexao(const QString& rede)
{
    painel(kTxtConexaoFalhou);
    caixa(TextoRes(kTxtRedeAtiva) + rede + TextoRes(kTxtNaoEncontrada), Dialogos::Exclamacao);
}

void InstalaRedeAtiva::falhaServidor()
{
    painel(kTxtFalhaConexao);
    caixa(TextoRes(kTxtProblema), Dialogos::Exclamacao);
}

// True means only that the command was sent; how it ended is in ultimoResultado, which keeps its
// former value when the network is not given.
bool InstalaRedeAtiva::verifica(const QString& rede)
{
    if (!redeInformada(rede, false))
        return false;
    painel(kTxtConectandoServidor);
    QString id2;
    ultimoResultado = comando(rede, id2, QStringLiteral("K"));
    switch (ultimoResultado) {
    case 1:
        painel(kTxtConectada);
        caixa(TextoRes(kTxtARede) + rede + TextoRes(kTxtEstaConectada), Dialogos::Informacao, 0);
        break;
    case 0: case 2: falhouConexao(rede); break;
    default: falhaServidor(); break;
    }
    return true;
}

// The range is checked before the network, so the caller's fields come back padded even when no
// command follows.
bool InstalaRedeAtiva::executa(const QString& rede, QString& primeiro, QString& ultimo)
{
    if (!normalizaFaixa(primeiro, ultimo)) {
        caixa(TextoRes(kTxtFaixaInvalida), Dialogos::Critico);
        return false;
    }
    if (!redeInformada(rede, true))
        return false;
    painel(kTxtConectandoServidor);
    // The two numbers are joined without a separator, 5 and 20 as "005020", which can be told
    // apart only because both have three digits. The joined copy also keeps the caller's texts out
    // of reach of the command, which takes its argument by reference.
    QString faixa = primeiro + ultimo;
    ultimoResultado = comando(rede, faixa, QStringLiteral("A"));
    switch (ultimoResultado) {
    case 2: falhouConexao(rede); break;
    case 1:
        painel(kTxtExecutado);
        caixa(TextoRes(kTxtIniciada), Dialogos::Informacao);
        break;
    // Here 0 is no failure: the panel shows the order as executed and the box only informs, while
    // verifica and lista treat 0 like 2.
    case 0:
        painel(kTxtExecutado);
        caixa(TextoRes(kTxtRedeAtiva) + rede + TextoRes(kTxtNaoConectada) + QStringLiteral("\n\n") +
                  TextoRes(kTxtAutomatica),
              Dialogos::Informacao);
        break;
    default: falhaServidor(); break;
    }
    return true;
}

// Rows and title are replaced only on result 1; after another result the previous listing stays in
// the grid.
bool InstalaRedeAtiva::lista(const QString& rede)
{
    if (!redeInformada(rede, true))
        return false;
    painel(kTxtConectandoServidor);
    QString id2;
    ultimoResultado = comando(rede, id2, QStringLiteral("R"));
    switch (ultimoResultado) {
    case 1: {
        painel(kTxtConectada);
        lista_.linhas.clear();
        titulo_ = TextoRes(kTxtEquipsEm) + rede + QLatin1Char(':');
        const QString dados = dadosServidor_;
        // An empty reply is still a success: the new title stands over an empty list and the box
        // says why.
        if (dados.isEmpty())
            caixa(TextoRes(kTxtRedeAtiva) + rede + TextoRes(kTxtSemEquips), Dialogos::Exclamacao);
        else
            lista_.linhas = ListaRedeAtiva::analisa(dados);
        // Replacing the rows does not move pos_, which could point past the end of a shorter list.
        lista_.MoveFirst();
        break;
    }
    case 0: case 2: falhouConexao(rede); break;
    default: falhaServidor(); break;
    }
    return true;
}
