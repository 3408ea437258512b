#include "RestauracaoInterno.h"

#include "ModelosEquipamento.h"
#include "Periodos.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QDir>
#include <algorithm>
#include <limits>
#include <ibase.h>

namespace modArquivo {

namespace restauro {

Desfecho DesfechoInsercao(const nativo::Diagnostico& d, const QStringList& nomesChave, MotivoRecusa* motivo)
{
    // the SQL layer wraps the engine's own code in its general ones
    long codigo = 0;
    for (long c : d.codigos)
        if (c != isc_dsql_error && c != isc_sqlerr) {
            codigo = c;
            break;
        }
    switch (codigo) {
    case isc_unique_key_violation:
    case isc_no_dup:
        // the constraint's (or the index's) name comes first
        if (!d.nomes.isEmpty() && nomesChave.contains(d.nomes.front().trimmed(), Qt::CaseInsensitive))
            return Desfecho::ChaveTomada;
        *motivo = MotivoRecusa::Restricao;
        return Desfecho::Recusada;
    case isc_not_valid:
    case isc_not_valid_for:
    case isc_not_valid_for_var:
    case isc_check_constraint:
    case isc_foreign_key: *motivo = MotivoRecusa::Restricao; return Desfecho::Recusada;
    case isc_convert_error:
    case isc_invalid_date_val:
    case isc_transliteration_failed:
    case isc_malformed_string: *motivo = MotivoRecusa::Conversao; return Desfecho::Recusada;
    case isc_arith_except:
        // a text the column's character set has no letter for comes under it too
        *motivo = d.tem(isc_transliteration_failed) || d.tem(isc_malformed_string) ? MotivoRecusa::Conversao
                                                                                     : MotivoRecusa::Faixa;
        return Desfecho::Recusada;
    case isc_string_truncation:
    case isc_numeric_out_of_range:
    case isc_date_range_exceeded:
    case isc_datetime_range_exceeded:
    case isc_exception_integer_overflow: *motivo = MotivoRecusa::Faixa; return Desfecho::Recusada;
    default: return Desfecho::Falha;
    }
}

}  // namespace restauro

using namespace restauro;

// One copy table's rows going into the database in batches of their own transactions, as
// the reading thread hands them over: the batch and its insert, the rows present already,
// the counts, the refused rows named.
struct Restauracao::MesclaTabela {
    MesclaTabela(Restauracao& res, const QString& tabela, const QString& equipamento, ContagemTabela& cont,
                 const PlanoRestauro& plano, const QMap<QString, QVariant>& fixos, const QStringList& nomesChave,
                 const QStringList& colunasChave, const QList<QPair<QString, int>>& chaveNaCopia)
        : res(res), tabela(tabela), equipamento(equipamento), cont(cont), plano(plano), fixos(fixos),
          nomesChave(nomesChave), chaveNaCopia(chaveNaCopia), lote(*res.lote_), ncols(int(plano.colunas.size())),
          insere(lote), chaves(lote, tabela, plano, colunasChave, fixos)
    {
        for (int k = 0; k < ncols; ++k)
            if (plano.colunas[size_t(k)].coluna.nome == QLatin1String("DATA"))
                kData = k;
        const QVariant equip = fixos.value(QStringLiteral("COD_EQUIP"));
        escritos.tabela = tabela;
        escritos.equip = equip.toInt();
        escritos.todas = !equip.isValid() || kData < 0;
    }

    // Every block the reader hands over; false when the merge stops.
    bool corre(LeitorCopia& leitor, const ComandoSQLite& origem);
    // Row r of b: refused, present or inserted, in the open batch (begun when none is),
    // which is committed every LinhasPorLote rows. False when the merge stops.
    bool linha(LeitorCopia& leitor, const BlocoLido& b, int r);
    bool abreLote();
    // The row bound into the insert goes in, or is present, refused or the database
    // failed (its text in *falha). A key taken is present only when the open batch or a
    // committed row has it; else another transaction held it past the lock wait: tried
    // once more, then refused.
    Insercao insereLinha(const BlocoLido& b, int r, MotivoRecusa* motivo, QString* falha);
    void nomeia(const LeitorCopia& leitor, const BlocoLido& b, int r, MotivoRecusa motivo);
    // A failure that is not the refusal of one row stops the merge: the open batch is
    // undone, what was committed before stays whole.
    bool para(const QString& texto);

    Restauracao& res;
    const QString& tabela;
    const QString& equipamento;
    ContagemTabela& cont;
    const PlanoRestauro& plano;
    const QMap<QString, QVariant>& fixos;
    const QStringList& nomesChave;
    const QList<QPair<QString, int>>& chaveNaCopia;
    nativo::AnexoProprio& lote;
    const int ncols;
    // each row goes into the batch's transaction (the only one its statement runs in)
    nativo::Escrita insere;
    ChavesNoBanco chaves;
    std::vector<unsigned char> presentes;  // of the block in hand
    // Once a row bound with its values went in, the reader puts the next rows' values
    // into copies of the insert's message; taken again when a bound row described it anew
    // (a longer text), a few times at most. Blocks in hand may still use the ones before.
    void tomaMensagem(LeitorCopia& leitor);
    std::vector<std::unique_ptr<nativo::MensagemDireta>> mensagens;
    bool semMensagem = false;
    // The instants of the rows inserted (the equipment's, fixed): the repairs' ranges.
    void anota(const BlocoLido& b, int r);
    int kData = -1;
    qint64 inseridas = 0;
    RegistrosEscritos escritos;
    bool preparada = false;
    bool aberta = false;
    qint64 n = 0;
    qint64 pendentes = 0;  // added in the open transaction
};

bool Restauracao::MesclaTabela::corre(LeitorCopia& leitor, const ComandoSQLite& origem)
{
    while (BlocoLido* b = leitor.proximo()) {
        chaves.marca(*b, ncols, &presentes);
        for (int r = 0; r < b->linhas; ++r)
            if (!linha(leitor, *b, r))
                return false;
        leitor.devolve(b);
    }
    leitor.para();
    if (origem.falhou())
        return para(origem.erro());
    if (aberta && !lote.confirma())
        return para(lote.erro().text());
    return true;
}

bool Restauracao::MesclaTabela::linha(LeitorCopia& leitor, const BlocoLido& b, int r)
{
    if (!aberta && !abreLote())
        return false;
    ++n;
    MotivoRecusa motivo = MotivoRecusa::Conversao;
    if (const auto& m = b.info[size_t(r)].motivo) {
        ++cont.recusadas;
        nomeia(leitor, b, r, *m);
    } else if (presentes[size_t(r)]) {
        ++cont.presentes;
    } else {
        const bool direta = b.info[size_t(r)].direta;
        if (!direta)
            LigaLinha(insere, ncols, b, r);
        QString falha;
        switch (insereLinha(b, r, &motivo, &falha)) {
        case Insercao::Inserida:
            ++cont.adicionadas;
            ++pendentes;
            anota(b, r);
            if (!direta)
                tomaMensagem(leitor);
            break;
        case Insercao::Presente: ++cont.presentes; break;
        case Insercao::Recusada:
            ++cont.recusadas;
            nomeia(leitor, b, r, motivo);
            break;
        case Insercao::Falha: return para(falha);
        }
    }
    if (n % LinhasPorLote == 0) {
        if (!lote.confirma())
            return para(lote.erro().text());
        aberta = false;
        pendentes = 0;
        if (res.cancelado())
            return false;
    }
    return true;
}

void Restauracao::MesclaTabela::anota(const BlocoLido& b, int r)
{
    if (inseridas++ == 0)
        escritos.de = escritos.ate = std::numeric_limits<qint64>::min();
    if (escritos.todas)
        return;
    const ValorLido& v = b.valores[size_t(r) * size_t(ncols) + size_t(kData)];
    qint64 t = 0;
    if (v.forma == ValorLido::Forma::Instante) {
        t = v.numero;
    } else if (v.forma == ValorLido::Forma::Variante
               && b.variantes[size_t(v.numero)].typeId() == QMetaType::QDateTime) {
        const QDateTime d = b.variantes[size_t(v.numero)].toDateTime();
        t = QDateTime(d.date(), d.time(), Qt::UTC).toMSecsSinceEpoch() * 10;
    } else {
        escritos.todas = true;  // an instant not told here: every row of the table is due
        return;
    }
    if (escritos.ate == std::numeric_limits<qint64>::min()) {
        escritos.de = escritos.ate = t;
    } else {
        escritos.de = std::min(escritos.de, t);
        escritos.ate = std::max(escritos.ate, t);
    }
}

void Restauracao::MesclaTabela::tomaMensagem(LeitorCopia& leitor)
{
    constexpr size_t MensagensPorTabela = 16;
    if (semMensagem || (!mensagens.empty() && insere.mensagemAtual(*mensagens.back())))
        return;
    auto m = std::make_unique<nativo::MensagemDireta>();
    if (mensagens.size() >= MensagensPorTabela || !insere.mensagemDireta(m.get())) {
        semMensagem = true;
        return;
    }
    leitor.usaMensagem(m.get());
    mensagens.push_back(std::move(m));
}

bool Restauracao::MesclaTabela::abreLote()
{
    if (!lote.inicia())
        return para(lote.erro().text());
    aberta = true;
    if (!preparada) {
        if (!insere.prepara(plano.sql))
            return para(insere.erro().text());
        preparada = true;
        for (int k = 0; k < ncols; ++k)
            if (plano.colunas[size_t(k)].modo == ModoRestauroArq::Fixo)
                insere.liga(k, fixos.value(plano.colunas[size_t(k)].coluna.nome));
    }
    return true;
}

Insercao Restauracao::MesclaTabela::insereLinha(const BlocoLido& b, int r, MotivoRecusa* motivo, QString* falha)
{
    const bool direta = b.info[size_t(r)].direta;
    for (int tentativa = 0;; ++tentativa) {
        if (direta ? insere.executaMensagem(*b.mensagem, b.mensagemDe(r)) : insere.executa())
            return Insercao::Inserida;
        switch (DesfechoInsercao(insere.diagnostico(), nomesChave, motivo)) {
        case Desfecho::Recusada: return Insercao::Recusada;
        case Desfecho::Falha: *falha = insere.erro().text(); return Insercao::Falha;
        case Desfecho::ChaveTomada: break;
        }
        switch (chaves.procura(b, ncols, r)) {
        case ChavesNoBanco::Visto::Sim: return Insercao::Presente;
        case ChavesNoBanco::Visto::Falha: *falha = chaves.erro(); return Insercao::Falha;
        case ChavesNoBanco::Visto::Nao: break;
        }
        if (!chaves.consulta()) {
            // a key column the insert does not bind: the rule of the database refuses it
            *motivo = MotivoRecusa::Restricao;
            return Insercao::Recusada;
        }
        if (tentativa > 0) {
            *motivo = MotivoRecusa::Pendente;
            return Insercao::Recusada;
        }
    }
}

void Restauracao::MesclaTabela::nomeia(const LeitorCopia& leitor, const BlocoLido& b, int r, MotivoRecusa motivo)
{
    if (res.nomeadas_.value(tabela) >= LinhasNomeadasPorTabela)
        return;
    QStringList l;
    const QStringList valores = leitor.chave(b, r);
    for (int i = 0; i < valores.size(); ++i)
        l << chaveNaCopia[i].first + QLatin1Char('=') + valores[i];
    res.recusa(tabela, equipamento, n, l.join(QStringLiteral(", ")), motivo);
}

bool Restauracao::MesclaTabela::para(const QString& texto)
{
    res.erro_ = QStringLiteral("%1: %2").arg(tabela, texto);
    if (aberta)
        lote.desfaz();
    cont.adicionadas -= pendentes;
    return false;
}

bool Restauracao::copiaLinhas(ArquivoSQLite& copia, const QString& tabela, const QString& equipamento,
                              const QString& filtro, const QVariantList& valores, const QMap<QString, QVariant>& fixos,
                              bool mapeiaCliente, std::optional<MotivoRecusa> recusaTodas)
{
    ContagemTabela& cont = resultado_[tabela];
    const std::optional<bool> existe = ExisteTabelaArq(copia, tabela);
    if (!existe) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, copia.erro());
        return false;
    }
    if (!*existe)
        return true;
    const TabelaBanco* t = tabelaBanco(tabela);
    if (!t)
        return false;
    const QList<ColunaBanco> colunasBanco = t->colunas;
    const QStringList colunasChave = t->chave;
    QStringList nomesChave;
    if (!t->restricaoChave.isEmpty())
        nomesChave << t->restricaoChave << t->indiceChave;
    ComandoSQLite origem(copia);
    if (!origem.prepara(QStringLiteral("SELECT * FROM ") + tabela + filtro)) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, origem.erro());
        return false;
    }
    for (int i = 0; i < valores.size(); ++i)
        origem.liga(i, valores[i]);
    // a refused row is named by the copy's values of its key (the fixed ones name the
    // equipment already)
    QList<QPair<QString, int>> chaveNaCopia;
    for (const QString& c : colunasChave)
        if (!fixos.contains(c) && origem.indice(c) >= 0)
            chaveNaCopia.append({c, origem.indice(c)});
    if (recusaTodas)
        return recusaLinhas(origem, tabela, equipamento, chaveNaCopia, *recusaTodas);
    const PlanoRestauro plano = PlanejaRestauro(origem, tabela, colunasBanco, fixos, mapeiaCliente);
    ConversaoRestauro conversao(plano.colunas, mapaCliente_, clientesRecusados_, tipo_ == TipoArquivo::Morto);
    std::vector<int> posChave;
    for (const auto& [nome, pos] : chaveNaCopia)
        posChave.push_back(pos);
    if (!lote_)
        lote_ = std::make_unique<nativo::AnexoProprio>(banco_);
    MesclaTabela mescla(*this, tabela, equipamento, cont, plano, fixos, nomesChave, colunasChave, chaveNaCopia);
    // The copy is read and converted on a thread of its own from here until the reader
    // is stopped, which every way out of this function does.
    LeitorCopia leitor(origem, conversao, mescla.ncols, posChave);
    const bool ok = mescla.corre(leitor, origem);
    // what went in (committed batches stay after a failure too)
    if (mescla.inseridas > 0)
        escritos_ << mescla.escritos;
    return ok;
}

bool Restauracao::recusaLinhas(ComandoSQLite& origem, const QString& tabela, const QString& equipamento,
                               const QList<QPair<QString, int>>& chaveNaCopia, MotivoRecusa motivo)
{
    ContagemTabela& cont = resultado_[tabela];
    auto textoChave = [&] {
        QStringList l;
        for (const auto& [nome, pos] : chaveNaCopia)
            l << nome + QLatin1Char('=') + TextoValorCopia(origem, pos);
        return l.join(QStringLiteral(", "));
    };
    // rows the database cannot take whatever their values: each counted and named
    qint64 n = 0;
    while (origem.proxima()) {
        ++n;
        ++cont.recusadas;
        recusa(tabela, equipamento, n, textoChave(), motivo);
        if (n % LinhasPorLote == 0 && cancelado())
            return false;
    }
    if (origem.falhou()) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, origem.erro());
        return false;
    }
    return true;
}

// The merge of the unpacked copy into the database: clients, each equipment with its rows,
// the rows of no equipment; then the repairs the copy's rows may need and the periods.
bool Restauracao::Descompacta()
{
    erro_.clear();
    resultado_.clear();
    escritos_.clear();
    mapaCliente_.clear();
    clientesRecusados_.clear();
    equipRecusados_.clear();
    linhasRecusadas_.clear();
    nomeadas_.clear();
    tabelasBanco_.clear();
    if (copia_.isEmpty()) {
        erro_ = TextoRes(22100);
        return false;
    }
    // every table the merge may write, described at once
    QString e;
    if (!LeTabelasBanco(banco_, TabelasLidas(), &tabelasBanco_, &e)) {
        erro_ = e;
        return false;
    }
    // the copy is read only through this handle, for the whole merge
    ArquivoSQLite copia;
    if (!copia.abre(copia_, true)) {
        copia.fecha();
        erro_ = TextoRes(22101);
        return false;
    }
    // The repairs' marks are off while rows go in, committed before the first: a merge
    // stopped at any moment (a kill, a lost server) leaves the repairs due, never a mark
    // over rows it wrote unrepaired. They stand again with the repairs of those rows.
    QList<QPair<QString, QString>> marcas;
    bool ok = true;
    try {
        marcas = TiraMarcasReparo(banco_);
    } catch (const ErroQuelmar& e) {
        erro_ = e.descricao;
        ok = false;
    }
    ultimoRef_.clear();
    ultimaSerie_.clear();
    if (ok)
        status(TextoRes(578));
    ok = ok && clientes(copia) && !cancelado();
    QSet<qint32> tocados;
    // The copy's equipment codes whose rows were read (restored, or refused with their
    // equipment): a row naming none of them is refused afterwards, so each row of a table
    // of equipment rows is read exactly once.
    QSet<qint64> codigosLidos;
    // the tables of the copy that name their equipment (a table without COD_EQUIP names none)
    QStringList tabelasEquip;
    for (const QString& t : TabelasDoEquipamento()) {
        const std::optional<bool> existe = ExisteTabelaArq(copia, t);
        if (!existe) {
            erro_ = QStringLiteral("%1: %2").arg(t, copia.erro());
            ok = false;
        } else if (*existe && TemColunaArq(copia, t, QStringLiteral("COD_EQUIP"))) {
            tabelasEquip << t;
        }
    }
    if (ok) {
        status(TextoRes(596));
        ok = equipamentos(copia, tabelasEquip, &codigosLidos, &tocados);
    }
    ok = ok && semEquipamento(copia, tabelasEquip, codigosLidos);
    lote_.reset();
    // the copy may have brought model rows the database lacked
    Modelos::Releia(banco_);
    copia.fecha();
    if (ok && cancelado())
        ok = false;
    try {
        // rows of an older copy may need the repairs the database had already had: those
        // the merge wrote are repaired now
        ReparaEscritos(banco_, escritos_, marcas);
        for (qint32 cod : tocados)
            MarcaRecalculo(cod);
        RecalcPeriodos(banco_);
    } catch (const ErroQuelmar& e) {
        if (ok)
            erro_ = e.descricao;
        ok = false;
    }
    QDir(pasta_).removeRecursively();
    pasta_.clear();
    copia_.clear();
    return ok;
}

}  // namespace modArquivo
