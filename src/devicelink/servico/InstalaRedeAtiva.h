#pragma once
// Installing devices on an active network through the active server: check that the
// network is connected, order the search of an address range, list the devices the
// server knows there. Each outcome goes to the status panel and one message box. The
// commands are the window's buttons: each runs at once (no timer).
#include "FonteLinhas.h"
#include "PortaDispositivo.h"
#include "TextosServico.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class Dialogos;
class Relogio;

// The device list of a network, as the grid shows it (Ref, Serie, Ender, DataComm).
class ListaRedeAtiva : public Tarrow::FonteLinhas {
public:
    struct Linha {
        QString ref, serie;
        int ender = 0;
        QDateTime data;  // invalid when the server's text is no date
    };
    QList<Linha> linhas;

    // The server's list: items split by "#", fields by "|"; empty items are skipped.
    static QList<Linha> analisa(const QString& dados);

    bool Vazio() const override { return linhas.isEmpty(); }
    bool Bof() const override { return linhas.isEmpty() || pos_ < 0; }
    bool Eof() const override { return linhas.isEmpty() || pos_ >= linhas.size(); }
    void MoveFirst() override { pos_ = 0; }
    void MoveLast() override { pos_ = int(linhas.size()) - 1; }
    void MoveNext() override { if (pos_ < linhas.size()) ++pos_; }
    void MovePrevious() override { if (pos_ >= 0) --pos_; }
    Marca bookmark() const override { return NoRegistro() ? Marca(pos_) + 1 : -1; }
    bool IrPara(Marca m) override;
    int ContaCampos() const override { return 4; }
    QString NomeCampo(int i) const override;
    int IndiceCampo(const QString& nome) const override;
    QMetaType TipoCampo(int i) const override;
    int TamanhoCampo(int i) const override { return i < 2 ? 12 : 0; }
    QVariant Valor(int i) const override;
    bool Procura(const QList<Tarrow::Condicao>& condicoes, bool paraFrente, bool pulaAtual) override;
    using Tarrow::FonteLinhas::Valor;

private:
    int pos_ = 0;
};

class InstalaRedeAtiva {
public:
    // Clears the stop request: the window starts with the link free. The active server's
    // commands go through the port; a port without a server behind it answers none
    // (every command ends as an unknown answer).
    InstalaRedeAtiva(PortaDispositivo& porta, ServidorDoLink& servidor, Relogio& relogio, Dialogos& dialogos);

    // The network numbers of the registered equipment, in order.
    static QStringList redes(QSqlDatabase db);
    // The range as three-digit texts; false when the first sorts after the last.
    static bool normalizaFaixa(QString& primeiro, QString& ultimo);

    // The three commands; each shows its outcome. False when nothing was sent.
    bool verifica(const QString& rede);
    bool executa(const QString& rede, QString& primeiro, QString& ultimo);
    bool lista(const QString& rede);

    ListaRedeAtiva& listagem() { return lista_; }
    QString tituloGrade() const { return titulo_; }
    int ultimoResultado = -1;

private:
    bool redeInformada(const QString& rede, bool critico);
    void painel(int t);
    void falhouConexao(const QString& rede);
    void falhaServidor();
    int comando(const QString& rede, QString& id2, const QString& letra);
    void caixa(const QString& texto, int icone, int titulo = kTxtAtencao);
    PortaDispositivo& porta_;
    ServidorDoLink& servidor_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    ListaRedeAtiva lista_;
    QString titulo_;
    // The data the last command's answer brought.
    QString dadosServidor_;
};
