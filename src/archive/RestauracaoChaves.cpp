#include "RestauracaoInterno.h"

namespace modArquivo::restauro {

namespace {

// A key value as compared: a number's 8 bytes, a text's bytes without the blanks at
// its end (which the engine does not compare) after their count. Two values alike here
// are equal to the engine; two it takes as equal may differ here (a collation that
// ignores case): such a row goes in, meets its key and is looked up alone.
void NumeroChave(std::string* k, qint64 v)
{
    k->append(reinterpret_cast<const char*>(&v), sizeof v);
}

void TextoChave(std::string* k, const char* p, qsizetype n)
{
    while (n > 0 && p[n - 1] == ' ')
        --n;
    const qint32 tam = qint32(n);
    k->append(reinterpret_cast<const char*>(&tam), sizeof tam);
    k->append(p, size_t(n));
}

// Each key column must be read as the rows' values are compared, else nothing is marked.
bool LidaComoComparada(ModoRestauroArq m, nativo::Tipo t)
{
    return !((m == ModoRestauroArq::Texto && t != nativo::Tipo::Texto)
             || (m == ModoRestauroArq::Instante && t != nativo::Tipo::DataHora)
             || (m == ModoRestauroArq::Inteiro && t != nativo::Tipo::Inteiro));
}

}  // namespace

ChavesNoBanco::ChavesNoBanco(nativo::AnexoProprio& anexo, const QString& tabela, const PlanoRestauro& plano,
                             const QStringList& colunasChave, const QMap<QString, QVariant>& fixos)
    : anexo_(anexo), tabela_(tabela), fixos_(fixos)
{
    for (const QString& nome : colunasChave) {
        int k = -1;
        for (size_t i = 0; i < plano.colunas.size(); ++i)
            if (plano.colunas[i].coluna.nome == nome)
                k = int(i);
        if (k < 0) {
            // a key column the insert does not bind: no row can be told by its key
            chave_.clear();
            return;
        }
        const ModoRestauroArq modo = plano.colunas[size_t(k)].modo;
        chave_.push_back({nome, k, modo == ModoRestauroArq::Cliente ? ModoRestauroArq::Texto : modo});
    }
    // the fixed columns lead the key (the equipment's code), each read one compares
    // exactly: the block's range can be read
    bool aFrente = true;
    marcavel_ = !chave_.empty();
    for (const Coluna& c : chave_) {
        if (c.modo == ModoRestauroArq::Fixo) {
            marcavel_ = marcavel_ && aFrente;
            ++nFixos_;
        } else {
            aFrente = false;
            marcavel_ = marcavel_
                        && (c.modo == ModoRestauroArq::Inteiro || c.modo == ModoRestauroArq::Instante
                            || c.modo == ModoRestauroArq::Texto);
        }
    }
    // a copy's rows come in the key's order: the keys ahead of a block, read at once, tell
    // the blocks after it, and a restore into a database without them reads them once
    janelavel_ = marcavel_ && nFixos_ < int(chave_.size())
                 && (chave_[size_t(nFixos_)].modo == ModoRestauroArq::Inteiro
                     || chave_[size_t(nFixos_)].modo == ModoRestauroArq::Instante);
}

void ChavesNoBanco::marca(const BlocoLido& b, int ncols, std::vector<unsigned char>* presentes)
{
    presentes->assign(size_t(b.linhas), 0);
    if (!marcavel_)
        return;
    std::vector<int> linhas;
    for (int r = 0; r < b.linhas; ++r)
        if (!b.info[size_t(r)].motivo && simples(b, ncols, r))
            linhas.push_back(r);
    if (linhas.empty())
        return;
    // rows the keys read ahead do not cover (a copy out of order) are read for the block
    if (janelavel_ && !marcaPelaJanela(b, ncols, &linhas, presentes))
        return;
    const Faixa f = faixaDe(b, ncols, linhas);
    nativo::Leitura* q = leituraDaFaixa(f.iguais, f.faixa);
    if (!q)
        return;
    std::vector<ValorLido> params;
    for (int i = 0; i < f.iguais; ++i)
        params.push_back(chave_[size_t(i)].modo == ModoRestauroArq::Fixo ? ValorLido{ValorLido::Forma::Mantem}
                                                                          : valor(b, ncols, linhas.front(), chave_[size_t(i)]));
    if (f.faixa) {
        params.push_back(valor(b, ncols, f.menor, chave_[size_t(f.iguais)]));
        params.push_back(valor(b, ncols, f.maior, chave_[size_t(f.iguais)]));
    }
    q->ligaLinha(params.data(), int(params.size()), b.bytes.data(), b.variantes.data());
    if (!q->executa())
        return;
    std::unordered_set<std::string> noBanco;
    // a block's range holds about its own rows; one spread far (a copy out of order, a
    // table of models whose key's text is not narrowed) is read only so far, and its
    // rows past that go in as they would
    for (int lidas = 0; lidas < 16 * BlocoLido::Linhas && q->proxima(); ++lidas)
        noBanco.insert(NormalLido(*q));
    if (q->erro().isValid())
        return;
    q->fecha();
    for (int r : linhas) {
        std::string k;
        for (size_t i = size_t(nFixos_); i < chave_.size(); ++i)
            k += Normal(b, valor(b, ncols, r, chave_[i]));
        (*presentes)[size_t(r)] = noBanco.count(k) != 0;
    }
}

bool ChavesNoBanco::marcaPelaJanela(const BlocoLido& b, int ncols, std::vector<int>* linhasNaoLidas,
                                    std::vector<unsigned char>* presentes)
{
    const std::vector<int> linhas = std::move(*linhasNaoLidas);
    linhasNaoLidas->clear();
    const Coluna& c = chave_[size_t(nFixos_)];
    int menor = linhas.front(), maior = linhas.front();
    for (int r : linhas) {
        if (valor(b, ncols, r, c).numero < valor(b, ncols, menor, c).numero)
            menor = r;
        if (valor(b, ncols, r, c).numero > valor(b, ncols, maior, c).numero)
            maior = r;
    }
    if ((!janela_.cobre(valor(b, ncols, menor, c).numero) || !janela_.cobre(valor(b, ncols, maior, c).numero))
        && !leJanela(b, ncols, menor))
        return false;
    if (janela_.aberta && janela_.chaves.empty())
        return false;  // nothing committed from the block on
    std::string k;
    for (int r : linhas) {
        if (!janela_.cobre(valor(b, ncols, r, c).numero)) {
            linhasNaoLidas->push_back(r);
            continue;
        }
        k.clear();
        for (size_t i = size_t(nFixos_); i < chave_.size(); ++i)
            k += Normal(b, valor(b, ncols, r, chave_[i]));
        (*presentes)[size_t(r)] = janela_.chaves.count(k) != 0;
    }
    return !linhasNaoLidas->empty();
}

bool ChavesNoBanco::leJanela(const BlocoLido& b, int ncols, int r)
{
    janela_ = Janela();
    if (!leituraJanela_) {
        QStringList colunas, onde, ordem;
        for (const Coluna& c : chave_) {
            ordem << c.nome;
            if (c.modo == ModoRestauroArq::Fixo)
                onde << c.nome + QStringLiteral("=?");
            else
                colunas << c.nome;
        }
        onde << chave_[size_t(nFixos_)].nome + QStringLiteral(">=?");
        // in the key's own order, so the engine walks its index from the value on and stops
        auto nova = std::make_unique<nativo::Leitura>(anexo_, nativo::Visao::Confirmadas);
        const QString sql = QStringLiteral("SELECT FIRST %1 %2 FROM %3 WHERE %4 ORDER BY %5")
                                .arg(QString::number(ChavesPorJanela), colunas.join(QLatin1Char(',')), tabela_,
                                     onde.join(QStringLiteral(" AND ")), ordem.join(QLatin1Char(',')));
        if (!prepara(*nova, sql, nFixos_))
            return false;
        for (size_t i = size_t(nFixos_); i < chave_.size(); ++i)
            if (!LidaComoComparada(chave_[i].modo, nova->tipo(int(i) - nFixos_))) {
                janelavel_ = marcavel_ = false;
                return false;
            }
        leituraJanela_ = std::move(nova);
    }
    nativo::Leitura& q = *leituraJanela_;
    std::vector<ValorLido> params(size_t(nFixos_), ValorLido{ValorLido::Forma::Mantem});
    params.push_back(valor(b, ncols, r, chave_[size_t(nFixos_)]));
    q.ligaLinha(params.data(), int(params.size()), b.bytes.data(), b.variantes.data());
    if (!q.executa())
        return false;
    const bool instante = chave_[size_t(nFixos_)].modo == ModoRestauroArq::Instante;
    int lidas = 0;
    qint64 ultimo = 0;
    for (; lidas < ChavesPorJanela && q.proxima(); ++lidas) {
        janela_.chaves.insert(NormalLido(q));
        ultimo = instante ? q.dezMilesimos(0) : q.escalado(0);
    }
    if (q.erro().isValid()) {
        janela_ = Janela();
        return false;
    }
    q.fecha();
    janela_.lida = true;
    janela_.inicio = params.back().numero;
    // a full window may have left out rows of its last value
    janela_.aberta = lidas < ChavesPorJanela;
    janela_.fim = ultimo;
    return true;
}

// Equal in every row: compared with =; the first column that differs: its range, when its
// values are numbers; the columns after it are not narrowed.
ChavesNoBanco::Faixa ChavesNoBanco::faixaDe(const BlocoLido& b, int ncols, const std::vector<int>& linhas) const
{
    Faixa f;
    f.iguais = nFixos_;
    f.menor = f.maior = linhas.front();
    for (; f.iguais < int(chave_.size()); ++f.iguais) {
        const Coluna& c = chave_[size_t(f.iguais)];
        const std::string primeiro = Normal(b, valor(b, ncols, linhas.front(), c));
        bool todos = true;
        for (int r : linhas)
            todos = todos && Normal(b, valor(b, ncols, r, c)) == primeiro;
        if (todos)
            continue;
        if (c.modo != ModoRestauroArq::Texto) {
            f.faixa = true;
            for (int r : linhas) {
                if (valor(b, ncols, r, c).numero < valor(b, ncols, f.menor, c).numero)
                    f.menor = r;
                if (valor(b, ncols, r, c).numero > valor(b, ncols, f.maior, c).numero)
                    f.maior = r;
            }
        }
        break;
    }
    return f;
}

ChavesNoBanco::Visto ChavesNoBanco::procura(const BlocoLido& b, int ncols, int r)
{
    if (chave_.empty())
        return Visto::Nao;
    std::vector<ValorLido> params;
    for (const Coluna& c : chave_)
        params.push_back(c.modo == ModoRestauroArq::Fixo ? ValorLido{ValorLido::Forma::Mantem}
                                                        : b.valores[size_t(r) * size_t(ncols) + size_t(c.k)]);
    for (int v = 0; v < 2; ++v) {
        std::unique_ptr<nativo::Leitura>& q = procura_[v];
        if (!q) {
            q = std::make_unique<nativo::Leitura>(anexo_, v == 0 ? nativo::Visao::Transacao : nativo::Visao::Confirmadas);
            QStringList onde;
            for (const Coluna& c : chave_)
                onde << c.nome + QStringLiteral("=?");
            if (!prepara(*q, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(tabela_, onde.join(QStringLiteral(" AND "))),
                         int(chave_.size()))) {
                q.reset();
                return Visto::Falha;
            }
        }
        q->ligaLinha(params.data(), int(params.size()), b.bytes.data(), b.variantes.data());
        if (!q->executa()) {
            erro_ = q->erro().text();
            return Visto::Falha;
        }
        const bool achou = q->proxima();
        if (q->erro().isValid()) {
            erro_ = q->erro().text();
            return Visto::Falha;
        }
        q->fecha();
        if (achou)
            return Visto::Sim;
    }
    return Visto::Nao;
}

bool ChavesNoBanco::simples(const BlocoLido& b, int ncols, int r) const
{
    using F = ValorLido::Forma;
    for (size_t i = size_t(nFixos_); i < chave_.size(); ++i) {
        const F f = b.valores[size_t(r) * size_t(ncols) + size_t(chave_[i].k)].forma;
        const ModoRestauroArq m = chave_[i].modo;
        if (!(m == ModoRestauroArq::Inteiro && f == F::Inteiro) && !(m == ModoRestauroArq::Instante && f == F::Instante)
            && !(m == ModoRestauroArq::Texto && f == F::Texto))
            return false;
    }
    return true;
}

std::string ChavesNoBanco::Normal(const BlocoLido& b, const ValorLido& v)
{
    std::string k;
    if (v.forma == ValorLido::Forma::Texto)
        TextoChave(&k, b.bytes.data() + v.numero, v.tamanho);
    else
        NumeroChave(&k, v.numero);
    return k;
}

std::string ChavesNoBanco::NormalLido(const nativo::Leitura& q) const
{
    std::string k;
    for (size_t i = size_t(nFixos_); i < chave_.size(); ++i) {
        const int col = int(i) - nFixos_;
        switch (chave_[i].modo) {
        case ModoRestauroArq::Texto: {
            const QByteArrayView t = q.textoBruto(col);
            TextoChave(&k, t.data(), t.size());
            break;
        }
        case ModoRestauroArq::Instante: NumeroChave(&k, q.dezMilesimos(col)); break;
        default: NumeroChave(&k, q.escalado(col)); break;
        }
    }
    return k;
}

bool ChavesNoBanco::prepara(nativo::Leitura& q, const QString& sql, int colunas)
{
    if (!q.prepara(sql)) {
        erro_ = q.erro().text();
        return false;
    }
    for (int i = 0; i < colunas; ++i)
        if (chave_[size_t(i)].modo == ModoRestauroArq::Fixo)
            q.liga(i, fixos_.value(chave_[size_t(i)].nome));
    return true;
}

nativo::Leitura* ChavesNoBanco::leituraDaFaixa(int iguais, bool faixa)
{
    std::unique_ptr<nativo::Leitura>& q = faixas_[iguais * 2 + (faixa ? 1 : 0)];
    if (q)
        return q.get();
    QStringList colunas, onde;
    for (size_t i = size_t(nFixos_); i < chave_.size(); ++i)
        colunas << chave_[i].nome;
    for (int i = 0; i < iguais; ++i)
        onde << chave_[size_t(i)].nome + QStringLiteral("=?");
    if (faixa)
        onde << chave_[size_t(iguais)].nome + QStringLiteral(" BETWEEN ? AND ?");
    auto nova = std::make_unique<nativo::Leitura>(anexo_, nativo::Visao::Confirmadas);
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(colunas.join(QLatin1Char(',')), tabela_)
                        + (onde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + onde.join(QStringLiteral(" AND ")));
    if (!prepara(*nova, sql, iguais))
        return nullptr;
    for (size_t i = size_t(nFixos_); i < chave_.size(); ++i)
        if (!LidaComoComparada(chave_[i].modo, nova->tipo(int(i) - nFixos_))) {
            marcavel_ = false;
            return nullptr;
        }
    q = std::move(nova);
    return q.get();
}

}  // namespace modArquivo::restauro
