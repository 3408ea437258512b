#pragma once
// A row source over another one that counts what the grid does with it: every move (the
// grid went to the source rather than to what it keeps), and the rows stepped over without
// their bookmark being taken (the grid walking from a bookmark it kept to the row it wants).
#include "FonteLinhas.h"
#include "ModeloGrade.h"

#include <algorithm>
#include <gtest/gtest.h>

class FonteContada : public Tarrow::FonteLinhas {
public:
    explicit FonteContada(Tarrow::FonteLinhas& fonte) : m_fonte(fonte) {}
    qint64 movimentos = 0;
    qint64 pulados = 0;

    bool Vazio() const override { return m_fonte.Vazio(); }
    bool Bof() const override { return m_fonte.Bof(); }
    bool Eof() const override { return m_fonte.Eof(); }
    void MoveFirst() override { anda(); m_fonte.MoveFirst(); }
    void MoveLast() override { anda(); m_fonte.MoveLast(); }
    void MoveNext() override { passo(); m_fonte.MoveNext(); }
    void MovePrevious() override { passo(); m_fonte.MovePrevious(); }
    Marca bookmark() const override
    {
        m_marcada = true;
        return m_fonte.bookmark();
    }
    bool IrPara(Marca marca) override
    {
        anda();
        return m_fonte.IrPara(marca);
    }
    int ContaCampos() const override { return m_fonte.ContaCampos(); }
    QString NomeCampo(int i) const override { return m_fonte.NomeCampo(i); }
    int IndiceCampo(const QString& nome) const override { return m_fonte.IndiceCampo(nome); }
    QMetaType TipoCampo(int i) const override { return m_fonte.TipoCampo(i); }
    int TamanhoCampo(int i) const override { return m_fonte.TamanhoCampo(i); }
    QVariant Valor(int i) const override { return m_fonte.Valor(i); }
    bool Procura(const QList<Tarrow::Condicao>& condicoes, bool paraFrente, bool pulaAtual) override
    {
        anda();
        return m_fonte.Procura(condicoes, paraFrente, pulaAtual);
    }

private:
    void anda()
    {
        ++movimentos;
        m_marcada = false;
    }
    void passo()
    {
        if (!m_marcada)
            ++pulados;
        anda();
    }
    Tarrow::FonteLinhas& m_fonte;
    mutable bool m_marcada = false;
};

// The grid's memory stays bounded whatever the row count, as its source meets it, for a
// table of `linhas` rows all found, shown from page `primeira` on:
// - it keeps at most MaxPaginas pages: once one page more was shown, showing them all
//   again goes back to the source; the page shown last is still kept;
// - it keeps at most MaxAncoras bookmarks, so they lie linhas / MaxAncoras rows apart or
//   more: some page is reached by walking about that far from the bookmark before it, and
//   none from further than twice that.
inline void ConfereMemoriaLimitada(Tarrow::ModeloGrade& modelo, const FonteContada& fonte, int linhas, int primeira)
{
    using Tarrow::ModeloGrade;
    auto mostra = [&](int pagina) { return modelo.celula(pagina * ModeloGrade::LinhasPagina, 0); };
    const int alem = primeira + ModeloGrade::MaxPaginas + 1;
    for (int p = primeira; p < alem; ++p)
        EXPECT_TRUE(mostra(p).isValid()) << "page " << p;
    const qint64 antes = fonte.movimentos;
    mostra(alem - 1);
    EXPECT_EQ(fonte.movimentos, antes) << "the page shown last is kept";
    for (int p = primeira; p < alem; ++p)
        mostra(p);
    EXPECT_GT(fonte.movimentos, antes) << "no more than " << ModeloGrade::MaxPaginas << " pages are kept";

    const double espaco = double(linhas) / ModeloGrade::MaxAncoras;
    const int seguidas = int(2 * espaco / ModeloGrade::LinhasPagina) + 2;
    ASSERT_LE(qint64(alem + seguidas) * ModeloGrade::LinhasPagina, linhas);
    qint64 maior = 0;
    for (int p = alem; p < alem + seguidas; ++p) {
        const qint64 pulados = fonte.pulados;
        EXPECT_TRUE(mostra(p).isValid()) << "page " << p;
        maior = std::max(maior, fonte.pulados - pulados);
    }
    EXPECT_GE(maior, espaco - ModeloGrade::LinhasPagina) << "bookmarks kept closer than one every " << espaco << " rows";
    EXPECT_LE(maior, 2 * espaco) << "a page far from every kept bookmark";
}
