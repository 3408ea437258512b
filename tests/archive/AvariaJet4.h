#pragma once
// The bytes of a Jet 4 file the test writer made, and where the parts of its largest
// table lie, for a test to damage them as a disk or a copy would.
#include <QByteArray>
#include <QList>
#include <QMap>

#include <cstring>

constexpr int Pagina = 4096;

// The data file's bytes and where its parts lie, for a case to damage them.
struct Avaria {
    QByteArray b;
    int definicao = 0;      // page of the measurements' definition
    QList<int> paginas;     // their data pages, in the order of the usage map
    int mapa = 0;           // their page usage map: where it starts in the file, its size
    int tamanhoMapa = 0;
    int catalogo = 0;       // the catalogue's data page
    int definicaoCH = 0;    // first page of the harmonic contents' definition (two pages)

    int le16(int pos) const { return int(quint8(b[pos])) | int(quint8(b[pos + 1])) << 8; }
    qint32 le32(int pos) const
    {
        qint32 v;
        std::memcpy(&v, b.constData() + pos, 4);
        return v;
    }
    void poe16(int pos, int v)
    {
        b[pos] = char(v & 0xFF);
        b[pos + 1] = char((v >> 8) & 0xFF);
    }
    void poe32(int pos, qint32 v) { std::memcpy(b.data() + pos, &v, 4); }
    void zera(int pos, int n) { std::memset(b.data() + pos, 0, size_t(n)); }
    void zeraPagina(int p) { zera(p * Pagina, Pagina); }
    // The k-th data page of the measurements (negative from the end) and its parts.
    int pagina(int k) const { return paginas[k < 0 ? paginas.size() + k : k]; }
    int linhasDaPagina(int k) const { return le16(pagina(k) * Pagina + 12); }
    int entrada(int k, int r) const { return pagina(k) * Pagina + 14 + 2 * r; }
    int linha(int k, int r) const { return pagina(k) * Pagina + (le16(entrada(k, r)) & 0x1FFF); }
    int fimDaLinha(int k, int r) const { return r == 0 ? (pagina(k) + 1) * Pagina : linha(k, r - 1); }
    void tiraDoMapa(int p) { b[mapa + 5 + p / 8] = char(quint8(b[mapa + 5 + p / 8]) & ~(1 << (p % 8))); }
    void poeNoMapa(int p) { b[mapa + 5 + p / 8] = char(quint8(b[mapa + 5 + p / 8]) | (1 << (p % 8))); }
    // Jet 4 keeps a table's row count at byte 16 of its definition page.
    int contagem() const { return le32(definicao * Pagina + 16); }
    void poeContagem(int n) { poe32(definicao * Pagina + 16, n); }
    int coluna(int i) const { return definicao * Pagina + 63 + 25 * i; }  // a column's entry

    explicit Avaria(const QByteArray& bytes) : b(bytes)
    {
        // data pages (type 1) by the definition page of their table: the measurements own most
        QMap<qint32, QList<int>> donos;
        for (int p = 1; p * Pagina < b.size(); ++p)
            if (b[p * Pagina] == 0x01 && b[p * Pagina + 1] == 0x01)
                donos[le32(p * Pagina + 4)] << p;
        for (auto it = donos.begin(); it != donos.end(); ++it)
            if (it.value().size() > donos.value(definicao).size())
                definicao = it.key();
        paginas = donos.value(definicao);
        catalogo = donos.value(2).value(0);
        for (int p = 3; p * Pagina < b.size(); ++p)
            if (b[p * Pagina] == 0x02 && le32(p * Pagina + 4) != 0)
                definicaoCH = p;  // the only definition longer than a page
        // the usage map is a row on another page, named by page and row at byte 55
        const qint32 onde = le32(definicao * Pagina + 55);
        const int p = onde >> 8, r = onde & 0xFF;
        const int inicio = le16(p * Pagina + 14 + 2 * r) & 0x1FFF;
        const int fim = r == 0 ? Pagina : le16(p * Pagina + 12 + 2 * r) & 0x1FFF;
        mapa = p * Pagina + inicio;
        tamanhoMapa = fim - inicio;
    }
};
