#include "EscritorJet4.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace jet4 {
namespace {

constexpr int Pagina = 4096;
constexpr quint32 PaiTabelas = 0x0F000001;     // catalogue folder of the tables
constexpr quint32 TabelaDeSistema = 0x80000002;

void Poe16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Poe32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void Poe64(QByteArray& b, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void Em16(QByteArray& b, int pos, quint16 v)
{
    b[pos] = char(v & 0xFF);
    b[pos + 1] = char(v >> 8);
}
void Em32(QByteArray& b, int pos, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + i] = char((v >> (8 * i)) & 0xFF);
}
void PoeDuplo(QByteArray& b, double d)
{
    quint64 v;
    std::memcpy(&v, &d, 8);
    Poe64(b, v);
}
QByteArray Ucs2(const QString& s)
{
    QByteArray b;
    for (QChar c : s)
        Poe16(b, c.unicode());
    return b;
}

double DiasAccess(const QDateTime& t)
{
    static const QDate base(1899, 12, 30);
    return double(base.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

int TamanhoFixo(Tipo t)
{
    switch (t) {
    case Tipo::Byte: return 1;
    case Tipo::Inteiro: return 2;
    case Tipo::Longo:
    case Tipo::Simples: return 4;
    case Tipo::Moeda:
    case Tipo::Duplo:
    case Tipo::Data: return 8;
    case Tipo::Texto:
    case Tipo::Ole: return 0;
    }
    return 0;
}

// The header page hides 128 bytes under RC4 with the format's fixed key.
void Rc4(QByteArray& dados, int inicio, int n, const quint8* chave, int nChave)
{
    quint8 s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + chave[i % nChave]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        dados[inicio + k] = char(quint8(dados[inicio + k]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

QByteArray Cabecalho(const QString& senha)
{
    QByteArray p(Pagina, '\0');
    p[1] = 0x01;
    std::memcpy(p.data() + 4, "Standard Jet DB", 15);
    Em32(p, 0x14, 1);  // Jet 4
    const double criacao = DiasAccess(QDateTime(QDate(2003, 5, 14), QTime(10, 20, 30)));
    Em16(p, 0x3C, 0x04E4);
    Em32(p, 0x3E, 0);  // database key: the pages are not encrypted
    QByteArray dataCriacao;
    PoeDuplo(dataCriacao, criacao);
    // the password, UCS-2, masked with the bytes of the creation date
    const QByteArray s = Ucs2(senha.left(20));
    for (int i = 0; i < s.size(); ++i)
        p[0x42 + i] = char(quint8(s[i]) ^ quint8(dataCriacao[i % 4]));
    Em32(p, 0x6E, 0x0409);
    std::memcpy(p.data() + 0x72, dataCriacao.constData(), 8);
    static const quint8 chave[] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4(p, 0x18, 128, chave, 4);
    return p;
}

struct Disposicao {
    QList<int> fixo;   // offset of each fixed column in the fixed area, -1 for variable ones
    QList<int> var;    // index in the variable table, -1 for fixed ones
    int tamanhoFixo = 0;
    int nVar = 0;
};

Disposicao Dispoe(const Tabela& t)
{
    Disposicao d;
    for (const Coluna& c : t.colunas) {
        const int n = TamanhoFixo(c.tipo);
        if (n) {
            d.fixo << d.tamanhoFixo;
            d.var << -1;
            d.tamanhoFixo += n;
        } else {
            d.fixo << -1;
            d.var << d.nVar++;
        }
    }
    return d;
}

bool Linha(const Tabela& t, const Disposicao& d, const QVariantList& v, QByteArray& r, QString* erro)
{
    const int n = t.colunas.size();
    if (v.size() != n) {
        if (erro)
            *erro = QStringLiteral("%1: %2 values for %3 columns").arg(t.nome).arg(v.size()).arg(n);
        return false;
    }
    r.clear();
    Poe16(r, quint16(n));
    QByteArray fixo(d.tamanhoFixo, '\0');
    QByteArray mascara((n + 7) / 8, '\0');
    QList<QByteArray> textos(d.nVar);
    for (int i = 0; i < n; ++i) {
        const Coluna& c = t.colunas[i];
        if (v[i].isNull())
            continue;
        mascara[i / 8] = char(quint8(mascara[i / 8]) | (1 << (i % 8)));
        QByteArray b;
        switch (c.tipo) {
        case Tipo::Byte: b.append(char(v[i].toInt())); break;
        case Tipo::Inteiro: Poe16(b, quint16(qint16(v[i].toInt()))); break;
        case Tipo::Longo: Poe32(b, quint32(v[i].toInt())); break;
        case Tipo::Moeda: Poe64(b, quint64(qint64(std::llround(v[i].toDouble() * 10000.0)))); break;
        case Tipo::Simples: {
            const float f = v[i].toFloat();
            quint32 u;
            std::memcpy(&u, &f, 4);
            Poe32(b, u);
            break;
        }
        case Tipo::Duplo: PoeDuplo(b, v[i].toDouble()); break;
        case Tipo::Data: PoeDuplo(b, DiasAccess(v[i].toDateTime())); break;
        case Tipo::Texto: {
            const QString s = v[i].toString();
            if (s.size() > c.tamanho) {
                if (erro)
                    *erro = QStringLiteral("%1.%2: \"%3\" is longer than %4").arg(t.nome, c.nome, s).arg(c.tamanho);
                return false;
            }
            textos[d.var[i]] = Ucs2(s);
            continue;
        }
        case Tipo::Ole:
            if (erro)
                *erro = QStringLiteral("%1.%2: long binary values are not written").arg(t.nome, c.nome);
            return false;
        }
        std::memcpy(fixo.data() + d.fixo[i], b.constData(), size_t(b.size()));
    }
    r += fixo;
    QList<quint16> inicio;
    for (const QByteArray& s : textos) {
        inicio << quint16(r.size());
        r += s;
    }
    if (d.nVar) {
        Poe16(r, quint16(r.size()));  // end of the data
        for (int k = d.nVar - 1; k >= 0; --k)
            Poe16(r, inicio[k]);
        Poe16(r, quint16(d.nVar));
    }
    r += mascara;
    return true;
}

// Rows go from the end of the page down; their offsets follow the 14-byte header.
struct PaginaDados {
    QByteArray bytes = QByteArray(Pagina, '\0');
    int fim = Pagina;
    int n = 0;
    explicit PaginaDados(quint32 definicao)
    {
        bytes[0] = 0x01;
        bytes[1] = 0x01;
        Em32(bytes, 4, definicao);
    }
    bool cabe(int tamanho) const { return 14 + 2 * (n + 1) + tamanho <= fim; }
    int poe(const QByteArray& linha)
    {
        fim -= linha.size();
        std::memcpy(bytes.data() + fim, linha.constData(), size_t(linha.size()));
        Em16(bytes, 14 + 2 * n, quint16(fim));
        ++n;
        Em16(bytes, 12, quint16(n));
        Em16(bytes, 2, quint16(fim - 14 - 2 * n));
        return n - 1;
    }
};

QByteArray Definicao(const Tabela& t, const Disposicao& d, bool sistema, quint32 mapa)
{
    QByteArray b;
    b.append(char(0x02));
    b.append(char(0x01));
    Poe16(b, 0);  // free space, set per page
    Poe32(b, 0);  // next page, set per page
    Poe32(b, 0);  // length, set below
    Poe32(b, 0);
    Poe32(b, quint32(t.linhas.size()));
    Poe32(b, 0);  // autonumber
    b.append(QByteArray(4, '\0'));
    Poe32(b, 0);
    b.append(QByteArray(8, '\0'));
    b.append(char(sistema ? 0x53 : 0x4E));
    const int n = t.colunas.size();
    Poe16(b, quint16(n));
    Poe16(b, quint16(d.nVar));
    Poe16(b, quint16(n));
    Poe32(b, 0);  // logical indexes
    Poe32(b, 0);  // index entries
    Poe32(b, mapa);  // pages used
    Poe32(b, mapa);  // pages with free space
    for (int i = 0; i < n; ++i) {
        const Coluna& c = t.colunas[i];
        const bool fixo = d.fixo[i] >= 0;
        b.append(char(c.tipo));
        Poe32(b, 0);
        Poe16(b, quint16(i));
        Poe16(b, quint16(fixo ? 0 : d.var[i]));
        Poe16(b, quint16(i));
        Poe16(b, c.tipo == Tipo::Texto ? 0x0409 : 0);
        Poe16(b, 0);
        b.append(char(fixo ? 0x03 : 0x02));  // fixed length, may be null
        b.append(char(0));
        Poe32(b, 0);
        Poe16(b, quint16(fixo ? d.fixo[i] : 0));
        Poe16(b, quint16(fixo ? TamanhoFixo(c.tipo) : c.tipo == Tipo::Ole ? 0 : 2 * c.tamanho));
    }
    for (const Coluna& c : t.colunas) {
        const QByteArray nome = Ucs2(c.nome);
        Poe16(b, quint16(nome.size()));
        b += nome;
    }
    Em32(b, 8, quint32(b.size()));
    return b;
}

// A definition longer than a page goes on in the pages its header points to, each with
// its own 8-byte header.
QList<QByteArray> PaginasDefinicao(const QByteArray& def, quint32 primeira)
{
    QList<QByteArray> paginas;
    int pos = 0;
    while (pos < def.size()) {
        QByteArray p(Pagina, '\0');
        int destino = 0;
        if (pos > 0) {
            p[0] = 0x02;
            p[1] = 0x01;
            destino = 8;
        }
        const int n = std::min<int>(Pagina - destino, int(def.size()) - pos);
        std::memcpy(p.data() + destino, def.constData() + pos, size_t(n));
        pos += n;
        Em16(p, 2, quint16(Pagina - destino - n - 8 > 0 ? Pagina - destino - n - 8 : 0));
        paginas << p;
    }
    for (int i = 0; i + 1 < paginas.size(); ++i)
        Em32(paginas[i], 4, primeira + quint32(i) + 1);
    return paginas;
}

struct Objeto {
    Tabela tabela;
    bool sistema = false;
    quint32 definicao = 0;   // first page of the definition
    QList<QByteArray> paginasDef;
    QList<PaginaDados> dados;
    QList<quint32> paginasDados;
};

bool EnchePaginas(Objeto& o, QString* erro)
{
    const Disposicao d = Dispoe(o.tabela);
    QByteArray linha;
    for (const QVariantList& v : o.tabela.linhas) {
        if (!Linha(o.tabela, d, v, linha, erro))
            return false;
        if (o.dados.isEmpty() || !o.dados.last().cabe(linha.size()))
            o.dados << PaginaDados(o.definicao);
        if (!o.dados.last().cabe(linha.size())) {
            if (erro)
                *erro = QStringLiteral("%1: a row of %2 bytes does not fit a page").arg(o.tabela.nome).arg(linha.size());
            return false;
        }
        o.dados.last().poe(linha);
    }
    return true;
}

}  // namespace

bool Escreve(const QString& caminho, const QList<Tabela>& tabelas, const QString& senha, QString* erro)
{
    // Page 0 the header, page 1 the usage maps, page 2 the catalogue's definition (where
    // every reader looks for it) and its rows next, as Access keeps them near the start;
    // then each table's definition and data pages. The catalogue's rows name the pages of
    // the definitions, so they are laid out once to count their pages and written again
    // once every table's page is known (the rows keep their size).
    QList<Objeto> objetos;
    Objeto catalogo;
    catalogo.sistema = true;
    catalogo.tabela = {QStringLiteral("MSysObjects"),
                       {{QStringLiteral("Id"), Tipo::Longo},
                        {QStringLiteral("ParentId"), Tipo::Longo},
                        {QStringLiteral("Name"), Tipo::Texto, 128},
                        {QStringLiteral("Type"), Tipo::Inteiro},
                        {QStringLiteral("Flags"), Tipo::Longo},
                        {QStringLiteral("LvProp"), Tipo::Ole}},
                       {}};
    catalogo.definicao = 2;
    auto linhasDoCatalogo = [&] {
        catalogo.tabela.linhas = {QVariantList{2, PaiTabelas, QStringLiteral("MSysObjects"), 1, TabelaDeSistema, {}}};
        for (int i = 0; i < tabelas.size(); ++i)
            catalogo.tabela.linhas << QVariantList{i < objetos.size() ? objetos[i].definicao : 0u, PaiTabelas,
                                                   tabelas[i].nome, 1, 0, {}};
        catalogo.dados.clear();
        return EnchePaginas(catalogo, erro);
    };
    if (!linhasDoCatalogo())
        return false;
    quint32 proxima = 3;
    for (int i = 0; i < catalogo.dados.size(); ++i)
        catalogo.paginasDados << proxima++;
    for (const Tabela& t : tabelas) {
        Objeto o;
        o.tabela = t;
        o.definicao = proxima;
        const Disposicao d = Dispoe(t);
        o.paginasDef = PaginasDefinicao(Definicao(t, d, false, 0), o.definicao);
        proxima += quint32(o.paginasDef.size());
        if (!EnchePaginas(o, erro))
            return false;
        for (int i = 0; i < o.dados.size(); ++i)
            o.paginasDados << proxima++;
        objetos << o;
    }
    if (!linhasDoCatalogo())
        return false;
    const quint32 total = proxima;

    // usage maps: a row per table on page 1, a bit for every data page it owns
    PaginaDados mapas(0);
    QList<quint32> enderecoMapa;
    objetos.prepend(catalogo);
    for (Objeto& o : objetos) {
        QByteArray m(5 + int((total + 7) / 8), '\0');
        for (quint32 p : o.paginasDados)
            m[5 + int(p / 8)] = char(quint8(m[5 + int(p / 8)]) | (1 << (p % 8)));
        if (!mapas.cabe(m.size())) {
            if (erro)
                *erro = QStringLiteral("too many pages for the usage maps");
            return false;
        }
        enderecoMapa << ((1u << 8) | quint32(mapas.poe(m)));
    }
    for (int i = 0; i < objetos.size(); ++i) {
        Objeto& o = objetos[i];
        o.paginasDef = PaginasDefinicao(Definicao(o.tabela, Dispoe(o.tabela), o.sistema, enderecoMapa[i]), o.definicao);
    }

    QList<QByteArray> paginas;
    paginas.resize(qsizetype(total));
    paginas[0] = Cabecalho(senha);
    paginas[1] = mapas.bytes;
    for (const Objeto& o : objetos) {
        for (int i = 0; i < o.paginasDef.size(); ++i)
            paginas[int(o.definicao) + i] = o.paginasDef[i];
        for (int i = 0; i < o.dados.size(); ++i)
            paginas[int(o.paginasDados[i])] = o.dados[i].bytes;
    }
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    for (const QByteArray& p : paginas)
        if (f.write(p) != Pagina) {
            if (erro)
                *erro = f.errorString();
            return false;
        }
    return true;
}

Tabela TabelaClientes()
{
    return {QStringLiteral("Clientes"),
            {{QStringLiteral("Codigo"), Tipo::Texto, 3},
             {QStringLiteral("nome"), Tipo::Texto, 50},
             {QStringLiteral("CNPJ"), Tipo::Texto, 18},
             {QStringLiteral("endereco"), Tipo::Texto, 50},
             {QStringLiteral("BAIRRO"), Tipo::Texto, 20},
             {QStringLiteral("CEP"), Tipo::Texto, 9},
             {QStringLiteral("CIDADE"), Tipo::Texto, 25},
             {QStringLiteral("FONE"), Tipo::Texto, 18},
             {QStringLiteral("UF"), Tipo::Texto, 2}},
            {}};
}

Tabela TabelaMedidas()
{
    Tabela t{QStringLiteral("Medidas"),
             {{QStringLiteral("Cliente"), Tipo::Texto, 5},
              {QStringLiteral("Data"), Tipo::Data},
              {QStringLiteral("Codigo"), Tipo::Inteiro},
              {QStringLiteral("Tp"), Tipo::Longo}},
             {}};
    for (const char* c : {"Freq", "Vr", "cr"})
        t.colunas << Coluna{QString::fromLatin1(c), Tipo::Duplo};
    t.colunas << Coluna{QStringLiteral("FPr"), Tipo::Simples};
    for (const char* c : {"Vs", "CS"})
        t.colunas << Coluna{QString::fromLatin1(c), Tipo::Duplo};
    t.colunas << Coluna{QStringLiteral("FPs"), Tipo::Simples};
    for (const char* c : {"Vt", "Ct"})
        t.colunas << Coluna{QString::fromLatin1(c), Tipo::Duplo};
    t.colunas << Coluna{QStringLiteral("FPt"), Tipo::Simples} << Coluna{QStringLiteral("Tn"), Tipo::Longo}
              << Coluna{QStringLiteral("Ligacao"), Tipo::Texto, 1} << Coluna{QStringLiteral("Modo"), Tipo::Byte};
    return t;
}

Tabela TabelaColetas()
{
    return {QStringLiteral("Coletas"),
            {{QStringLiteral("Cliente"), Tipo::Texto, 5},
             {QStringLiteral("Local"), Tipo::Texto, 30},
             {QStringLiteral("Data"), Tipo::Data},
             {QStringLiteral("Data2"), Tipo::Data},
             {QStringLiteral("Ligacao"), Tipo::Texto, 1}},
            {}};
}

Tabela TabelaCH()
{
    Tabela t{QStringLiteral("CH"), {{QStringLiteral("Cliente"), Tipo::Texto, 5}, {QStringLiteral("Data"), Tipo::Data}}, {}};
    for (const char* g : {"CHV_T", "CHC_T"})
        for (const char* f : {"R", "S", "T"})
            t.colunas << Coluna{QString::fromLatin1(g) + QString::fromLatin1(f), Tipo::Simples};
    for (int k = 1; k <= 49; k += 2)
        for (const char* g : {"CHV_", "CHC_"})
            for (const char* f : {"R", "S", "T"})
                t.colunas << Coluna{QString::fromLatin1(g) + QString::number(k) + QString::fromLatin1(f), Tipo::Simples};
    return t;
}

}  // namespace jet4
