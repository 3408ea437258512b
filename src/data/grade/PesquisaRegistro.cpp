#include "PesquisaRegistro.h"

#include "Conversoes.h"
#include "Textos.h"

QStringList OperadoresDoCampo(TipoCampo tipo)
{
    QStringList ops;
    for (int n = 21603; n <= 21608; ++n)
        ops << TextoRes(n);
    if (tipo == TipoCampo::Texto)
        ops << TextoRes(21609);
    return ops;
}

int TamanhoMaximoValor(TipoCampo tipo, int tamanho)
{
    if (CampoNumerico(tipo) || tipo == TipoCampo::Binario)
        return 0;
    switch (tipo) {
    case TipoCampo::Data: return 10;
    case TipoCampo::Hora:
    case TipoCampo::DataHora: return 19;
    default: return std::max(tamanho, 0);
    }
}

namespace {

constexpr Recordset::Operador kComparacoes[] = {
    Recordset::Operador::Igual,      Recordset::Operador::Maior,      Recordset::Operador::Menor,
    Recordset::Operador::MaiorIgual, Recordset::Operador::MenorIgual, Recordset::Operador::Diferente,
    Recordset::Operador::Contem,
};

QString SemBrancosFinais(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    s.truncate(n);
    return s;
}

} // namespace

Recordset::Predicado CriterioPesquisa::predicado() const
{
    if (!textoFixo || !valor.isValid() || valor.isNull())
        return Recordset::Criterio(campo, comparacao, valor);
    const QString alvo = SemBrancosFinais(valor.toString());
    const QString nome = campo;
    const Recordset::Operador op = comparacao;
    return [nome, op, alvo](const Recordset::Registro& r) {
        const QVariant v = r.valor(nome);
        if (!v.isValid() || v.isNull())
            return op == Recordset::Operador::Diferente;
        const int c = QString::compare(SemBrancosFinais(v.toString()), alvo, Qt::CaseInsensitive);
        switch (op) {
        case Recordset::Operador::Igual: return c == 0;
        case Recordset::Operador::Diferente: return c != 0;
        case Recordset::Operador::Menor: return c < 0;
        case Recordset::Operador::MenorIgual: return c <= 0;
        case Recordset::Operador::Maior: return c > 0;
        case Recordset::Operador::MaiorIgual: return c >= 0;
        default: return false;
        }
    };
}

std::optional<CriterioPesquisa> MontaCriterio(const QString& campo, TipoCampo tipo, int operador,
                                              const QString& valor)
{
    const QStringList ops = OperadoresDoCampo(tipo);
    if (campo.isEmpty() || operador < 0 || operador >= ops.size())
        return std::nullopt;
    CriterioPesquisa c;
    c.campo = campo;
    c.operador = operador;
    c.comparacao = kComparacoes[operador];
    const bool vazio = valor.trimmed().isEmpty();
    if (CampoNumerico(tipo)) {
        QString t = valor;
        t.replace(u',', u'.');
        c.valor = vazio ? 0.0 : Val(t);
    } else if (tipo == TipoCampo::Data || tipo == TipoCampo::Hora || tipo == TipoCampo::DataHora) {
        if (vazio) {
            c.valor = QVariant();
        } else {
            const QVariant d = TextoParaData(valor);
            if (d.isNull() || !d.toDateTime().isValid())
                return std::nullopt;
            c.valor = tipo == TipoCampo::Data ? QVariant(d.toDateTime().date()) : QVariant(d.toDateTime());
        }
    } else if (tipo == TipoCampo::TextoFixo) {
        c.valor = valor;
        c.textoFixo = true;
    } else if (CampoTexto(tipo)) {
        c.valor = valor;
    } else if (tipo == TipoCampo::Booleano) {
        const QString t = valor.trimmed().toLower();
        c.valor = !(vazio || t == u"0" || t == u"false" || t == u"falso" || t == u"não" || t == u"nao"
                    || t == u"n" || t == TextoRes(9645).toLower());
    } else {
        c.valor = vazio ? QStringLiteral("0") : valor;
    }
    // "= Null" finds the empty fields, "<> Null" the filled ones.
    if (!c.valor.isValid() && c.comparacao == Recordset::Operador::Igual)
        c.comparacao = Recordset::Operador::Nulo;
    return c;
}

bool Pesquisa(Recordset& rs, const CriterioPesquisa& criterio, BotaoPesquisa botao)
{
    if (!rs.IsOpen() || rs.Vazio())
        return false;
    if (rs.Bof() || rs.Eof())
        rs.MoveFirst();
    const Recordset::Bookmark marca = rs.bookmark();
    const Recordset::Predicado p = criterio.predicado();
    bool achou = false;
    switch (botao) {
    case BotaoPesquisa::Primeiro:
        rs.MoveFirst();
        achou = rs.Find(p, true, false);
        break;
    case BotaoPesquisa::Ultimo:
        rs.MoveLast();
        achou = rs.Find(p, false, false);
        break;
    case BotaoPesquisa::Proximo:
        achou = rs.Find(p, true, true);
        break;
    case BotaoPesquisa::Anterior:
        achou = rs.Find(p, false, true);
        break;
    }
    if (!achou || rs.Bof() || rs.Eof()) {
        rs.IrPara(marca);
        return false;
    }
    return true;
}

PesquisaGravada InterpretaPesquisaGravada(const QString& texto)
{
    PesquisaGravada p;
    p.campo = NumInt(texto.mid(0, 2));
    p.operador = NumInt(texto.mid(2, 1));
    p.valor = texto.mid(3);
    return p;
}

QString TextoPesquisaGravada(int campo, int operador, const QString& valor)
{
    return QStringLiteral("%1%2").arg(campo, 2, 10, QLatin1Char('0')).arg(operador) + valor.trimmed();
}

QString SecaoPesquisa() { return TextoRes(4825); }
QString ChavePesquisa(const QString& nomeJanela) { return QStringLiteral("P_") + nomeJanela; }
