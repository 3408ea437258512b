#include "RestauracaoInterno.h"

#include "Cabine.h"
#include "Caminhos.h"
#include "Cp1252.h"
#include "Sistema.h"
#include "Textos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace modArquivo {

namespace restauro {

QStringList TabelasLidas()
{
    return {QStringLiteral("CLIENTES"), QStringLiteral("EQUIP"),     QStringLiteral("TAB_TARIFA"), QStringLiteral("CH"),
            QStringLiteral("COLETAS"),  QStringLiteral("MEDIDAS"),   QStringLiteral("MOV_ED"),     QStringLiteral("MED_CONSUMO"),
            QStringLiteral("CMD_EQUIP"), QStringLiteral("TABOCORRE"), QStringLiteral("DET_EQUIP")};
}

QString TextoValorCopia(const ComandoSQLite& origem, int pos)
{
    if (pos < 0)
        return QString();
    return origem.nulo(pos) ? QStringLiteral("NULL") : origem.texto(pos);
}

std::optional<bool> ExisteTabelaArq(ArquivoSQLite& copia, const QString& tabela)
{
    const std::optional<QString> tipo = copia.tipoObjeto(tabela);
    if (!tipo)
        return std::nullopt;
    return *tipo == QLatin1String("table");
}

bool TemColunaArq(ArquivoSQLite& copia, const QString& tabela, const QString& coluna)
{
    ComandoSQLite c(copia);
    return c.prepara(QStringLiteral("SELECT * FROM ") + tabela + QStringLiteral(" LIMIT 0")) && c.indice(coluna) >= 0;
}

}  // namespace restauro

using namespace restauro;

bool Restauracao::EspacoDaCopia(const QString& cabine, EspacoCopia* espaco)
{
    *espaco = {};
    erro_.clear();
    QList<ItemCabine> itens;
    if (!Cabine::Lista(cabine, &itens, &erro_))
        return false;
    for (const ItemCabine& i : itens)
        espaco->necessario += i.tamanho;
    const QString pasta = amb_.pastaTrabalho.isEmpty() ? Caminhos::trabalho() : amb_.pastaTrabalho;
    QDir().mkpath(pasta);
    espaco->livre = EspacoLivreDisco(pasta);
    espaco->disco = DiscoDoCaminho(pasta);
    return true;
}

QString Restauracao::contexto() const
{
    // the keys and words the archive writes (Arquivamento's TextoComentario), the words in
    // the language of the workstation that wrote them
    static const QList<QPair<QString, int>> chaves = {{QStringLiteral("EQUIP"), 22002},
                                                      {QStringLiteral("COLETAS"), 22003},
                                                      {QStringLiteral("INICIO"), 22004},
                                                      {QStringLiteral("FINAL"), 22005}};
    auto palavra = [](const QString& v) {
        if (v == QString::fromUtf8("Vários") || v == QLatin1String("Varios"))
            return TextoRes(136);
        if (v == QLatin1String("TODAS"))
            return TextoRes(6020);
        if (v == QLatin1String("ALGUMAS"))
            return TextoRes(22006);
        return v;
    };
    QStringList linhas;
    for (const QString& linha : comentario_.split(QStringLiteral("\r\n"))) {
        const QString chave = linha.section(QLatin1Char('='), 0, 0).trimmed();
        QString texto = linha;
        for (const auto& [nome, numero] : chaves)
            if (linha.contains(QLatin1Char('=')) && chave == nome)
                texto = TextoRes(numero) + palavra(linha.section(QLatin1Char('='), 1));
        linhas << texto;
    }
    return linhas.join(QStringLiteral("\r\n"));
}

bool Restauracao::ExtraiCab(const QString& cabine, TipoArquivo tipo)
{
    erro_.clear();
    if (!pasta_.isEmpty())
        QDir(pasta_).removeRecursively();
    pasta_.clear();
    copia_.clear();
    comentario_.clear();
    const QString nome = QFileInfo(cabine).fileName();
    tipo_ = tipo;
    if (tipo == TipoArquivo::Backup || !nome.startsWith(Prefixo(tipo), Qt::CaseInsensitive)
        || !nome.endsWith(Extensao(tipo), Qt::CaseInsensitive)) {
        erro_ = TextoRes(22097).arg(nome);
        return false;
    }
    const QString nomeCopia = nome.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".db");
    Cabine::Extracao ex;
    if (!Cabine::Extrai(cabine, {nomeCopia, ArquivoComentario},
                        amb_.pastaTrabalho.isEmpty() ? Caminhos::trabalho() : amb_.pastaTrabalho, &ex, &erro_))
        return false;
    pasta_ = ex.pasta;
    copia_ = ex.arquivos.value(nomeCopia.toUpper());
    QFile c(ex.arquivos.value(ArquivoComentario.toUpper()));
    if (!c.open(QIODevice::ReadOnly)) {
        erro_ = c.errorString();
        return false;
    }
    comentario_ = DeCp1252(c.readAll());
    // the copy must be a SQLite file holding the tables the merge reads, and every name
    // it reads must be a table: a view could expand a few bytes into any number of rows
    ArquivoSQLite db;
    const bool aberta = db.abre(copia_, true);
    bool ok = aberta && ExisteTabelaArq(db, QStringLiteral("CLIENTES")).value_or(false)
              && ExisteTabelaArq(db, QStringLiteral("EQUIP")).value_or(false);
    QString naoTabela;
    for (const QString& t : TabelasLidas())
        if (aberta && naoTabela.isEmpty()) {
            const std::optional<QString> tipo = db.tipoObjeto(t);
            if (!tipo)
                ok = false;  // a copy that cannot be read is no copy to merge
            else if (!tipo->isEmpty() && *tipo != QLatin1String("table"))
                naoTabela = QStringLiteral("%1 (%2)").arg(t, *tipo);
        }
    db.fecha();
    if (!ok || !naoTabela.isEmpty()) {
        erro_ = naoTabela.isEmpty() ? TextoRes(22098).arg(nome)
                                    : TextoRes(22099).arg(nome, naoTabela);
        QDir(pasta_).removeRecursively();
        pasta_.clear();
        return false;
    }
    return true;
}

}  // namespace modArquivo
