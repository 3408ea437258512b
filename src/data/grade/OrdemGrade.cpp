#include "OrdemGrade.h"

#include "ComposicaoSQL.h"
#include "Dialogos.h"
#include "RegistroLocal.h"
#include "Textos.h"

#include <QRegularExpression>

namespace {

bool g_dicaMostrada = false;

bool NomeSimples(const QString& nome)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return ident.match(nome).hasMatch();
}

} // namespace

QString TiraSeta(const QString& titulo)
{
    if (titulo.endsWith(SetaAscendente) || titulo.endsWith(SetaDescendente))
        return titulo.left(titulo.size() - 4);
    return titulo;
}

OrdemGrade InterpretaOrdemGravada(const QString& valor, const QString& campoPadrao,
                                  const QStringList& camposGrade)
{
    auto valido = [&](const QString& campo) {
        return NomeSimples(campo) && camposGrade.contains(campo, Qt::CaseInsensitive);
    };
    OrdemGrade o;
    o.campo = valor.mid(1).trimmed().toUpper();
    o.descendente = valor.startsWith(u'D');
    if (!valido(o.campo)) {
        o.campo = campoPadrao.trimmed().toUpper();
        o.descendente = false;
        if (!valido(o.campo))
            o.campo.clear();
    }
    return o;
}

ProximaOrdem CalculaProximaOrdem(const QString& ordemAtual, const QString& campo)
{
    const QString atual = ordemAtual.trimmed().toUpper();
    const QString c = campo.trimmed().toUpper();
    if (c != atual)
        return {{c, false}, QStringLiteral("A") + c};
    return {{c, true}, QStringLiteral("D") + atual};
}

QString OrdemAtual(Recordset& rs)
{
    const QList<Recordset::Ordem> ordem = rs.SortAtual();
    if (ordem.isEmpty())
        return ClausulaSQL(rs.Source(), modSQL::cOrderBy).toUpper().simplified();
    QStringList partes;
    for (const Recordset::Ordem& o : ordem)
        partes << o.campo.toUpper() + (o.descendente ? QStringLiteral(" DESC") : QString());
    return partes.join(QStringLiteral(", "));
}

bool AplicaOrdem(Recordset& rs, const OrdemGrade& ordem)
{
    if (ordem.campo.isEmpty() || !NomeSimples(ordem.campo))
        return false;
    const QString antigo = rs.Source();
    // A query opened with bound values cannot be opened again from its text alone (the
    // values would be lost and the rows with them): such a recordset sorts itself, and a
    // paged one asks the server for the new order.
    const bool soTexto = !rs.Paginado() && !antigo.contains(QLatin1Char('?'));
    if (soTexto && antigo.trimmed().toUpper().startsWith(QStringLiteral("SELECT"))) {
        const QString clausula = ordem.campo + (ordem.descendente ? QStringLiteral(" DESC") : QString());
        if (AbreConsulta(rs, MontaSQL(antigo, modSQL::cOrderBy, clausula)))
            return true;
        // The server refused the order: the unsorted query, sorted here.
        if (!AbreConsulta(rs, MontaSQL(antigo, modSQL::cOrderBy, QString())) && !AbreConsulta(rs, antigo))
            return false;
    }
    return rs.Sort(QList<Recordset::Ordem>{{ordem.campo, ordem.descendente}});
}

QStringList CamposDaGrade(const GradeDados& g)
{
    QStringList campos;
    for (int i = 0; i < g.ContaColunas(); ++i)
        campos << g.Coluna(i).campo.toUpper();
    return campos;
}

QString ChaveOrdem(const QString& nomeJanela) { return QStringLiteral("W_") + nomeJanela; }

namespace {

void MarcaSeta(GradeDados& g, const QString& campo, bool descendente)
{
    bool marcada = false;
    for (int i = 0; i < g.ContaColunas(); ++i) {
        const ColunaGrade c = g.Coluna(i);
        QString titulo = TiraSeta(c.titulo);
        if (!marcada && c.campo.compare(campo, Qt::CaseInsensitive) == 0) {
            titulo += descendente ? SetaDescendente : SetaAscendente;
            marcada = true;
        }
        if (titulo != c.titulo)
            g.DefineTitulo(i, titulo);
    }
}

} // namespace

void OrdenaColuna(GradeDados& g, const QString& nomeJanela)
{
    Recordset* rs = g.Dados();
    if (!rs || !rs->IsOpen() || g.ContaColunas() == 0)
        return;
    const int coluna = std::clamp(g.SelStartCol(), 0, g.ContaColunas() - 1);
    const ProximaOrdem nova = CalculaProximaOrdem(OrdemAtual(*rs), g.Coluna(coluna).campo);
    if (!AplicaOrdem(*rs, nova.ordem))
        return;
    g.Religa();
    MarcaSeta(g, nova.ordem.campo, nova.ordem.descendente);
    if (!rs->Vazio())
        rs->MoveFirst();
    g.MostraAtual();
    RegistroLocal::atual().grava(QStringLiteral("SelReg"), ChaveOrdem(nomeJanela), nova.gravar);
}

void RestauraOrdem(GradeDados& g, const QString& nomeJanela, const QString& campoPadrao)
{
    const QString gravado = RegistroLocal::atual().le(QStringLiteral("SelReg"), ChaveOrdem(nomeJanela),
                                                       QStringLiteral("A") + campoPadrao);
    const OrdemGrade ordem = InterpretaOrdemGravada(gravado, campoPadrao, CamposDaGrade(g));
    if (!ordem.campo.isEmpty()) {
        MarcaSeta(g, ordem.campo, ordem.descendente);
        if (Recordset* rs = g.Dados(); rs && rs->IsOpen() && AplicaOrdem(*rs, ordem)) {
            if (!rs->Vazio())
                rs->MoveFirst();
            g.Religa();
        }
    }
    MostraDicaGrade();
}

void MostraDicaGrade()
{
    if (g_dicaMostrada)
        return;
    RegistroLocal& reg = RegistroLocal::atual();
    if (reg.le(QStringLiteral("Geral"), QStringLiteral("MsgOrdGrd1"), QStringLiteral("0")) == u"1") {
        g_dicaMostrada = true;
        return;
    }
    Dialogos::atual().informa(TextoRes(121), TextoRes(128));
    g_dicaMostrada = true;
    reg.grava(QStringLiteral("Geral"), QStringLiteral("MsgOrdGrd1"), QStringLiteral("1"));
}

