#include "RestauracaoInterno.h"

#include "Dialogos.h"
#include "ModelosEquipamento.h"
#include "Periodos.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QDir>
#include <sqlite3.h>

namespace modArquivo {

using namespace restauro;

namespace {

// A row inserted on its own (a client, an equipment): it lands, or the engine refuses it
// (its reason in motivo), or the database failed (its text in erro).
enum class LinhaSo { Inserida, Recusada, Falha };
LinhaSo InsereLinhaSo(QSqlDatabase banco, const QString& tabela, const QStringList& nomes, const QStringList& marcas,
                      const QVariantList& valores, MotivoRecusa* motivo, QString* erro)
{
    nativo::Escrita insere(banco);
    bool inserido = insere.prepara(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
    for (int i = 0; inserido && i < valores.size(); ++i)
        insere.liga(i, valores[i]);
    if (inserido && insere.executa())
        return LinhaSo::Inserida;
    MotivoRecusa m = MotivoRecusa::Restricao;
    if (insere.preparado() && DesfechoInsercao(insere.diagnostico(), {}, &m) != Desfecho::Falha) {
        *motivo = m;
        return LinhaSo::Recusada;
    }
    *erro = insere.erro().text();
    return LinhaSo::Falha;
}

// What a lookup made with values of the copy gave.
enum class Consulta { Feita, Recusada, Falha };

// The first column of each row the lookup gives, as trimmed texts, into achados. A value
// of the copy the database cannot compare (a text past its parameter, a letter its
// character set lacks) refuses the row it came from, as that row's insert would (the
// reason in motivo); any other failure is the database's (its text in erro).
Consulta Procura(QSqlDatabase banco, const QString& sql, const QVariantList& valores, QStringList* achados,
                  MotivoRecusa* motivo, QString* erro)
{
    achados->clear();
    nativo::Leitura q(banco);
    if (!q.prepara(sql)) {
        *erro = q.erro().text();
        return Consulta::Falha;
    }
    for (int i = 0; i < valores.size(); ++i)
        q.liga(i, valores[i]);
    // the engine compares the values as it runs the statement or as it fetches its rows
    if (q.executa()) {
        while (q.proxima())
            *achados << q.texto(0).trimmed();
        if (!q.erro().isValid())
            return Consulta::Feita;
    }
    MotivoRecusa m = MotivoRecusa::Restricao;
    if (DesfechoInsercao(q.diagnostico(), {}, &m) == Desfecho::Recusada) {
        achados->clear();
        *motivo = m;
        return Consulta::Recusada;
    }
    *erro = q.erro().text();
    return Consulta::Falha;
}

// The client's values as the database would store them (its code trimmed); why the
// database cannot hold one (a code longer than the column) refuses the client and the rows
// that name it.
std::optional<MotivoRecusa> ValoresCliente(const ComandoSQLite& origem, const QList<ColunaBanco>& colunasBanco,
                                           const QString& codigo, QStringList* nomes, QStringList* marcas,
                                           QVariantList* valores)
{
    std::optional<MotivoRecusa> motivo;
    for (const ColunaBanco& c : colunasBanco) {
        const int i = origem.indice(c.nome);
        if (i < 0)
            continue;
        bool ok = true;
        const QVariant v = c.nome == QLatin1String("CODIGO") ? QVariant(codigo) : ConverteValor(c, origem.valor(i), &ok);
        if (!motivo && !ok)
            motivo = MotivoRecusa::Conversao;
        else if (!motivo && !CabeNaColuna(c, v))
            motivo = v.isNull() ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
        *nomes << c.nome;
        *marcas << MarcaRestauro(c);
        *valores << v;
    }
    return motivo;
}

// The database's client an archived one goes to, into *destino (empty for none): by code
// and name, else the first by name that no other archived client took. A name the database
// cannot compare refuses the client as its insert would.
Consulta DestinoCliente(QSqlDatabase banco, const QString& codigo, const QString& nome, const QSet<QString>& tomados,
                        QString* destino, MotivoRecusa* recusado, QString* erro)
{
    QStringList achados;
    Consulta c = Procura(banco,
                          QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CODIGO=? AND UPPER(TRIM(NOME))=UPPER(TRIM(?))"),
                          {codigo, nome}, &achados, recusado, erro);
    if (c == Consulta::Feita && !achados.isEmpty() && !tomados.contains(codigo))
        *destino = codigo;
    if (c == Consulta::Feita && destino->isEmpty()) {
        c = Procura(banco, QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE UPPER(TRIM(NOME))=UPPER(TRIM(?)) ORDER BY CODIGO"),
                     {nome}, &achados, recusado, erro);
        for (const QString& a : achados)
            if (destino->isEmpty() && !tomados.contains(a))
                *destino = a;
    }
    return c;
}

}  // namespace

Restauracao::Restauracao(QSqlDatabase banco, const AmbienteArquivo& ambiente) : banco_(banco), amb_(ambiente) {}

Restauracao::~Restauracao()
{
    if (!pasta_.isEmpty())
        QDir(pasta_).removeRecursively();
}

bool Restauracao::cancelado() const
{
    // an ending program stops the merge as a cancel does, at the same points
    return (amb_.cancelado && amb_.cancelado()) || Dialogos::encerramentoPedido();
}

void Restauracao::status(const QString& t) const
{
    if (amb_.status)
        amb_.status(t);
}

void Restauracao::statusTabela(int passo) const
{
    status(QStringLiteral("(%1-%2) ").arg(ultimoRef_, ultimaSerie_) + TextoRes(22950).arg(passo));
}

void Restauracao::recusa(const QString& tabela, const QString& equipamento, qint64 posicao, const QString& chave,
                         MotivoRecusa motivo)
{
    int& n = nomeadas_[tabela];
    if (n >= LinhasNomeadasPorTabela)
        return;
    ++n;
    linhasRecusadas_.append({tabela, equipamento, posicao, chave, motivo});
}

QStringList Restauracao::descricaoRecusadas() const
{
    QStringList l;
    if (linhasRecusadas_.isEmpty())
        return l;
    l << TextoRes(20625);
    for (const LinhaRecusada& r : linhasRecusadas_) {
        const QString onde = r.equipamento.isEmpty() ? r.tabela : QStringLiteral("%1 (%2)").arg(r.tabela, r.equipamento);
        int texto = 20623;
        switch (r.motivo) {
        case MotivoRecusa::Conversao: texto = 20621; break;
        case MotivoRecusa::Faixa: texto = 20622; break;
        case MotivoRecusa::Restricao: texto = 20623; break;
        case MotivoRecusa::Cliente: texto = 20624; break;
        case MotivoRecusa::Equipamento: texto = 21520; break;
        case MotivoRecusa::SemEquipamento: texto = 21521; break;
        case MotivoRecusa::Pendente: texto = 22000; break;
        }
        l << TextoRes(20620).arg(onde).arg(r.posicao).arg(r.chave, TextoRes(texto));
    }
    for (auto it = resultado_.cbegin(); it != resultado_.cend(); ++it) {
        const qint64 resto = it.value().recusadas - nomeadas_.value(it.key());
        if (resto > 0)
            l << TextoRes(20626).arg(it.key()).arg(resto);
    }
    return l;
}

bool Restauracao::clientes(ArquivoSQLite& copia)
{
    resultado_[QStringLiteral("CLIENTES")];  // counted even when the copy has none
    const TabelaBanco* t = tabelaBanco(QStringLiteral("CLIENTES"));
    if (!t)
        return false;
    const QList<ColunaBanco> colunasBanco = t->colunas;
    ComandoSQLite origem(copia);
    if (!origem.prepara(QStringLiteral("SELECT * FROM CLIENTES ORDER BY CODIGO"))) {
        erro_ = origem.erro();
        return false;
    }
    QSet<QString> tomados;  // database clients already given to an archived client
    qint64 n = 0;
    while (origem.proxima())
        if (!umCliente(origem, colunasBanco, ++n, &tomados))
            return false;
    if (origem.falhou()) {
        erro_ = QStringLiteral("CLIENTES: %1").arg(origem.erro());
        return false;
    }
    return true;
}

bool Restauracao::umCliente(const ComandoSQLite& origem, const QList<ColunaBanco>& colunasBanco, qint64 n,
                            QSet<QString>* tomados)
{
    const QString tabela = QStringLiteral("CLIENTES");
    ContagemTabela& cont = resultado_[tabela];
    const int posCodigo = origem.indice(QStringLiteral("CODIGO"));
    const QString chave = QStringLiteral("CODIGO=") + TextoValorCopia(origem, posCodigo);
    if (posCodigo < 0 || origem.nulo(posCodigo)) {
        // a client without a code cannot be named by any row: refused, never stored as ""
        ++cont.recusadas;
        recusa(tabela, {}, n, chave, MotivoRecusa::Restricao);
        return true;
    }
    const QString codigo = origem.valor(posCodigo).toString().trimmed();
    const QString nome = origem.valor(origem.indice(QStringLiteral("NOME"))).toString();
    QStringList nomes, marcas;
    QVariantList valores;
    if (const std::optional<MotivoRecusa> motivo = ValoresCliente(origem, colunasBanco, codigo, &nomes, &marcas, &valores)) {
        ++cont.recusadas;
        recusa(tabela, {}, n, chave, *motivo);
        clientesRecusados_.insert(codigo);
        return true;
    }
    QString destino;
    MotivoRecusa recusado = MotivoRecusa::Restricao;
    QString erro;
    const Consulta c = DestinoCliente(banco_, codigo, nome, *tomados, &destino, &recusado, &erro);
    if (c == Consulta::Falha) {
        erro_ = QStringLiteral("CLIENTES: %1").arg(erro);
        return false;
    }
    if (c == Consulta::Recusada) {
        ++cont.recusadas;
        recusa(tabela, {}, n, chave, recusado);
        clientesRecusados_.insert(codigo);
        return true;
    }
    if (!destino.isEmpty()) {
        ++cont.presentes;
    } else {
        try {
            destino = NovoCodigoCliente(codigo);
        } catch (const ErroQuelmar& e) {
            erro_ = QStringLiteral("CLIENTES: %1").arg(e.descricao);
            return false;
        }
        valores[nomes.indexOf(QStringLiteral("CODIGO"))] = destino;
        MotivoRecusa m = MotivoRecusa::Restricao;
        switch (InsereLinhaSo(banco_, tabela, nomes, marcas, valores, &m, &erro)) {
        case LinhaSo::Inserida: ++cont.adicionadas; break;
        case LinhaSo::Recusada:
            // the code was free a moment ago: taken meanwhile, the client is refused
            ++cont.recusadas;
            recusa(tabela, {}, n, chave, m);
            clientesRecusados_.insert(codigo);
            return true;
        case LinhaSo::Falha: erro_ = QStringLiteral("CLIENTES: %1").arg(erro); return false;
        }
    }
    tomados->insert(destino);
    mapaCliente_.insert(codigo, destino);
    return true;
}

bool Restauracao::equipamentos(ArquivoSQLite& copia, const QStringList& tabelasEquip, QSet<qint64>* codigosLidos,
                               QSet<qint32>* tocados)
{
    const TabelaBanco* t = tabelaBanco(QStringLiteral("EQUIP"));
    const QList<ColunaBanco> colunasEquip = t ? t->colunas : QList<ColunaBanco>();
    bool ok = t != nullptr;
    ComandoSQLite equip(copia);
    const bool lida = ok && equip.prepara(QStringLiteral("SELECT * FROM EQUIP ORDER BY CODIGO"));
    if (ok && !lida)
        erro_ = equip.erro();
    ok = ok && lida;
    const int posCodigo = lida ? equip.indice(QStringLiteral("CODIGO")) : -1;
    qint64 lidos = 0;
    while (ok && equip.proxima()) {
        ++lidos;
        ok = equipamento(copia, equip, colunasEquip, posCodigo, lidos, tabelasEquip, codigosLidos, tocados);
    }
    if (ok && equip.falhou()) {
        erro_ = QStringLiteral("EQUIP: %1").arg(equip.erro());
        ok = false;
    }
    return ok;
}

bool Restauracao::equipamento(ArquivoSQLite& copia, const ComandoSQLite& equip, const QList<ColunaBanco>& colunasEquip,
                              int posCodigo, qint64 lidos, const QStringList& tabelasEquip, QSet<qint64>* codigosLidos,
                              QSet<qint32>* tocados)
{
    const QString ref = equip.valor(equip.indice(QStringLiteral("REF"))).toString();
    const QString serie = equip.valor(equip.indice(QStringLiteral("SERIE"))).toString();
    const QString equipamento = ref + QLatin1Char('-') + serie;
    ultimoRef_ = ref;
    ultimaSerie_ = serie;
    ContagemTabela& cont = resultado_[QStringLiteral("EQUIP")];
    auto recusaEquip = [&](MotivoRecusa motivo) {
        ++cont.recusadas;
        recusa(QStringLiteral("EQUIP"), {}, lidos,
               QStringLiteral("REF=%1, SERIE=%2")
                   .arg(TextoValorCopia(equip, equip.indice(QStringLiteral("REF"))),
                        TextoValorCopia(equip, equip.indice(QStringLiteral("SERIE")))),
               motivo);
        equipRecusados_ << equipamento;
    };
    // a code that is no whole number names no row; a code seen before had its rows
    // read with the first equipment of that code
    if (posCodigo < 0 || equip.tipo(posCodigo) != SQLITE_INTEGER) {
        recusaEquip(posCodigo < 0 || equip.nulo(posCodigo) ? MotivoRecusa::Restricao : MotivoRecusa::Conversao);
        return true;
    }
    const qint64 antigo = equip.inteiro(posCodigo);
    if (codigosLidos->contains(antigo)) {
        recusaEquip(MotivoRecusa::Restricao);
        return true;
    }
    codigosLidos->insert(antigo);
    qint32 codigo = 0;
    std::optional<MotivoRecusa> motivo;
    if (!casaEquipamento(equip, colunasEquip, cont, &codigo, &motivo))
        return false;
    // a code matches a whole number alone, never a text or a real that SQLite would
    // compare as equal
    const QString filtroEquip = QStringLiteral(" WHERE typeof(COD_EQUIP)='integer' AND COD_EQUIP=?");
    const QVariantList valorFiltro{antigo};
    bool ok = true;
    if (motivo) {
        // its rows have no equipment to go to: each is refused with it
        recusaEquip(*motivo);
        for (const QString& t : tabelasEquip) {
            if (!ok || cancelado())
                break;
            ok = copiaLinhas(copia, t, equipamento, filtroEquip, valorFiltro, {{QStringLiteral("COD_EQUIP"), antigo}},
                             false, MotivoRecusa::Equipamento);
        }
        return ok && !cancelado();
    }
    tocados->insert(codigo);
    const QMap<QString, QVariant> fixos{{QStringLiteral("COD_EQUIP"), codigo}};
    for (const QString& t : tabelasEquip) {
        if (!ok || cancelado())
            break;
        // the tariffs are the merge's third step of ten, the registers the next ones
        statusTabela(3 + int(TabelasDoEquipamento().indexOf(t)));
        ok = copiaLinhas(copia, t, equipamento, filtroEquip, valorFiltro, fixos, t != QLatin1String("TAB_TARIFA"));
    }
    return ok && !cancelado();
}

bool Restauracao::casaEquipamento(const ComandoSQLite& equip, const QList<ColunaBanco>& colunasEquip,
                                  ContagemTabela& cont, qint32* codigo, std::optional<MotivoRecusa>* motivo)
{
    // a model or serial the database cannot compare refuses the equipment as its insert
    // would
    QStringList achados;
    MotivoRecusa recusado = MotivoRecusa::Restricao;
    QString erro;
    const Consulta c = Procura(banco_, QStringLiteral("SELECT CODIGO FROM EQUIP WHERE REF=? AND SERIE=?"),
                                {equip.valor(equip.indice(QStringLiteral("REF"))),
                                 equip.valor(equip.indice(QStringLiteral("SERIE")))},
                                &achados, &recusado, &erro);
    if (c == Consulta::Falha) {
        erro_ = QStringLiteral("EQUIP: %1").arg(erro);
        return false;
    }
    if (c == Consulta::Recusada) {
        *motivo = recusado;
        return true;
    }
    if (!achados.isEmpty()) {
        *codigo = achados.first().toInt();
        ++cont.presentes;
        return true;
    }
    try {
        *codigo = ProximoCodigoEquip();
    } catch (const ErroQuelmar& e) {
        erro_ = e.descricao;
        return false;
    }
    QStringList nomes, marcas;
    QVariantList valores;
    for (const ColunaBanco& coluna : colunasEquip) {
        const int i = equip.indice(coluna.nome);
        if (coluna.nome == QLatin1String("CODIGO")) {
            valores << *codigo;
        } else if (i >= 0) {
            bool b = true;
            valores << ConverteValor(coluna, equip.valor(i), &b);
            if (!*motivo && !b)
                *motivo = MotivoRecusa::Conversao;
            else if (!*motivo && !CabeNaColuna(coluna, valores.last()))
                *motivo = valores.last().isNull() ? MotivoRecusa::Restricao : MotivoRecusa::Faixa;
        } else {
            continue;
        }
        nomes << coluna.nome;
        marcas << MarcaRestauro(coluna);
    }
    if (*motivo)
        return true;
    MotivoRecusa m = MotivoRecusa::Restricao;
    switch (InsereLinhaSo(banco_, QStringLiteral("EQUIP"), nomes, marcas, valores, &m, &erro)) {
    case LinhaSo::Inserida: ++cont.adicionadas; return true;
    case LinhaSo::Recusada: *motivo = m; return true;
    case LinhaSo::Falha: break;
    }
    // the database failed, not this row
    erro_ = QStringLiteral("EQUIP: %1").arg(erro);
    return false;
}

bool Restauracao::semEquipamento(ArquivoSQLite& copia, const QStringList& tabelasEquip, const QSet<qint64>& codigosLidos)
{
    bool ok = true;
    // the rows that name no equipment of the copy
    for (const QString& t : TabelasDoEquipamento()) {
        if (!ok || cancelado())
            break;
        const std::optional<bool> existe = ExisteTabelaArq(copia, t);
        if (!existe) {
            erro_ = QStringLiteral("%1: %2").arg(t, copia.erro());
            ok = false;
            break;
        }
        if (!*existe)
            continue;
        QString filtro;
        if (tabelasEquip.contains(t) && !codigosLidos.isEmpty()) {
            // each row of an equipment was read once with it: when they are all the table's
            // rows, none is left to look for
            const ContagemTabela lidas = resultado_.value(t);
            if (copia.numero(QStringLiteral("SELECT COUNT(*) FROM ") + t)
                == lidas.adicionadas + lidas.presentes + lidas.recusadas)
                continue;
            filtro = QStringLiteral(" WHERE typeof(COD_EQUIP)<>'integer'"
                                    " OR COD_EQUIP NOT IN (SELECT CODIGO FROM EQUIP WHERE typeof(CODIGO)='integer')");
        }
        ok = copiaLinhas(copia, t, {}, filtro, {}, {}, false, MotivoRecusa::SemEquipamento);
    }
    int passo = 8;
    for (const QString& t : {QStringLiteral("CMD_EQUIP"), QStringLiteral("TABOCORRE"), QStringLiteral("DET_EQUIP")}) {
        if (!ok || cancelado())
            break;
        statusTabela(passo++);
        ok = copiaLinhas(copia, t, {}, {}, {}, {}, false);
    }
    return ok;
}

}  // namespace modArquivo
