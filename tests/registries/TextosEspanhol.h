#pragma once
// What a user reads in a window, and which of it is Portuguese where the program speaks
// Spanish: a text the table gives in both languages, shown in Portuguese, or a text with a
// letter or a word Spanish has not (a caption left in code, outside the table).
#include "shell/Textos.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTableWidget>
#include <QWidget>

// Portuguese texts of the table whose Spanish differs, each with its Spanish; a text that
// is also some entry's Spanish is left out (it is Spanish as well).
inline QHash<QString, QString> PortuguesComEspanhol()
{
    QList<LinhaTexto> linhas;
    for (const QString& arquivo : ArquivosDeTexto()) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (const auto t = AnalisaLinhaTexto(l); t && t->numero > 0)
                linhas.append(*t);
    }
    const auto chave = [](QString s) { return s.remove(QLatin1Char('&')).trimmed(); };
    QSet<QString> espanhol;
    for (const LinhaTexto& t : linhas)
        espanhol.insert(chave(t.espanhol));
    QHash<QString, QString> r;
    for (const LinhaTexto& t : linhas) {
        const QString pt = chave(t.portugues);
        if (!t.espanhol.isEmpty() && pt != chave(t.espanhol) && !espanhol.contains(pt) && !pt.isEmpty())
            r.insert(pt, t.espanhol);
    }
    return r;
}

// The Spanish texts of the table, as a window shows them (mnemonics off, trimmed).
inline QSet<QString> TextosEspanhoisDaTabela()
{
    QSet<QString> r;
    for (const QString& arquivo : ArquivosDeTexto()) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (const auto t = AnalisaLinhaTexto(l); t && t->numero > 0)
                r.insert(QString(t->espanhol).remove(QLatin1Char('&')).trimmed());
    }
    return r;
}

// The headings of a view, and its rows where the view is a list (a list's rows are what
// the window offers to choose; a table's rows are data).
inline void TextosDaVista(const QAbstractItemView* v, QStringList& r)
{
    const QAbstractItemModel* m = v->model();
    if (!m)
        return;
    for (int i = 0; i < m->columnCount(); ++i)
        r << m->headerData(i, Qt::Horizontal).toString() << m->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString();
    if (auto* t = qobject_cast<const QTableView*>(v); t && t->verticalHeader()->isVisible())
        for (int i = 0; i < std::min(m->rowCount(), 200); ++i)
            r << m->headerData(i, Qt::Vertical).toString();
    if (qobject_cast<const QListView*>(v))
        for (int i = 0; i < std::min(m->rowCount(), 200); ++i)
            r << m->index(i, 0).data().toString() << m->index(i, 0).data(Qt::ToolTipRole).toString();
    // A table the window fills with its own captions.
    if (auto* t = qobject_cast<const QTableWidget*>(v))
        for (int i = 0; i < std::min(t->rowCount(), 200); ++i)
            for (int c = 0; c < t->columnCount(); ++c)
                if (const QTableWidgetItem* it = t->item(i, c))
                    r << it->text() << it->toolTip();
}

// Every text a user reads in a window: its caption, labels, buttons, frames, tabs, list
// items, column headings, hints and tool tips, and its menus' and actions' items.
inline QStringList TextosVisiveis(QWidget* raiz)
{
    QStringList r{raiz->windowTitle()};
    QList<QWidget*> todos = raiz->findChildren<QWidget*>();
    todos.prepend(raiz);
    for (QWidget* w : todos) {
        r << w->toolTip() << w->statusTip() << w->whatsThis();
        if (w->isWindow() && w != raiz)
            r << w->windowTitle();
        if (auto* l = qobject_cast<QLabel*>(w))
            r << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            r << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            r << g->title();
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                r << t->tabText(i) << t->tabToolTip(i);
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                r << c->itemText(i) << c->itemData(i, Qt::ToolTipRole).toString();
            r << c->placeholderText();
        } else if (auto* e = qobject_cast<QLineEdit*>(w))
            r << e->placeholderText();
        else if (auto* m = qobject_cast<QMenu*>(w))
            r << m->title();
        else if (auto* v = qobject_cast<QAbstractItemView*>(w))
            TextosDaVista(v, r);
        for (QAction* a : w->actions())
            r << a->text() << a->toolTip() << a->statusTip();
    }
    r.removeAll(QString());
    r.removeDuplicates();
    return r;
}

// Tells whether a text a user reads in the Spanish program is Portuguese.
class DetectorPortugues {
public:
    inline static const QStringList kNomesProprios{QStringLiteral("Kestrom Sistemas Eletrônicos")};

    // Why t is Portuguese; empty when it is not (or when it reads the same in Spanish).
    QString motivo(const QString& t) const
    {
        QString k = QString(t).remove(QLatin1Char('&')).trimmed();
        if (k.isEmpty() || espanhol_.contains(k))
            return {};
        // Names of the program's own (the maker's company, a window's default company name)
        // are the same in both languages.
        for (const QString& nome : kNomesProprios)
            k.remove(nome);
        if (k.trimmed().isEmpty())
            return {};
        if (const auto i = comEspanhol_.constFind(k); i != comEspanhol_.cend())
            return QStringLiteral("the table's Spanish is \"%1\"").arg(i.value());
        // Letters of Portuguese that Spanish writes otherwise.
        static const QString kLetras = QStringLiteral("ãõâêôçàÃÕÂÊÔÇÀ");
        for (const QChar c : k)
            if (kLetras.contains(c))
                return QStringLiteral("letter \"%1\"").arg(c);
        // Words of Portuguese, written alike in no Spanish text.
        static const QSet<QString> kPalavras{
            QStringLiteral("do"),         QStringLiteral("da"),          QStringLiteral("dos"),
            QStringLiteral("das"),        QStringLiteral("ao"),          QStringLiteral("aos"),
            QStringLiteral("ou"),         QStringLiteral("em"),          QStringLiteral("um"),
            QStringLiteral("uma"),        QStringLiteral("na"),          QStringLiteral("nas"),
            QStringLiteral("com"),        QStringLiteral("sem"),         QStringLiteral("pelo"),
            QStringLiteral("pela"),       QStringLiteral("é"),           QStringLiteral("foi"),
            QStringLiteral("sim"),        QStringLiteral("nenhum"),      QStringLiteral("nenhuma"),
            QStringLiteral("equipamento"), QStringLiteral("equipamentos"), QStringLiteral("relatório"),
            QStringLiteral("relatórios"), QStringLiteral("coleta"),      QStringLiteral("coletas"),
            QStringLiteral("arquivo"),    QStringLiteral("arquivos"),    QStringLiteral("excluir"),
            QStringLiteral("fechar"),     QStringLiteral("gravar"),      QStringLiteral("selecione"),
            QStringLiteral("seleciona"),  QStringLiteral("selecionar"),  QStringLiteral("selecionado"),
            QStringLiteral("selecionados"), QStringLiteral("linha"),     QStringLiteral("linhas"),
            QStringLiteral("pesquisa"),   QStringLiteral("pesquisar"),   QStringLiteral("atual"),
            QStringLiteral("ajuda"),      QStringLiteral("janela"),      QStringLiteral("sair"),
            QStringLiteral("limpar"),     QStringLiteral("erro"),        QStringLiteral("aguarde"),
            QStringLiteral("cadastro"),   QStringLiteral("corrente"),    QStringLiteral("saída"),
            QStringLiteral("digitais"),   QStringLiteral("elétrica"),    QStringLiteral("elétricas"),
            QStringLiteral("conteúdo"),   QStringLiteral("conteúdos"),   QStringLiteral("energia"),
            QStringLiteral("rede"),       QStringLiteral("painel"),      QStringLiteral("faixa"),
            QStringLiteral("faixas"),     QStringLiteral("horário"),     QStringLiteral("ponta"),
            QStringLiteral("fora"),       QStringLiteral("nome"),        QStringLiteral("série"),
            QStringLiteral("comutar"),    QStringLiteral("calendário"),  QStringLiteral("inserir"),
            QStringLiteral("maior"),      QStringLiteral("contém"),      QStringLiteral("amarelo"),
            QStringLiteral("vermelho"),   QStringLiteral("volume"),      QStringLiteral("deseja"),
            QStringLiteral("possível"),   QStringLiteral("início"),      QStringLiteral("dia"),
            QStringLiteral("também"),     QStringLiteral("até"),         QStringLiteral("após"),
            QStringLiteral("progresso"),  QStringLiteral("ligar"),       QStringLiteral("desligar"),
            QStringLiteral("processar"),  QStringLiteral("processando"), QStringLiteral("processo"),
        };
        static const QRegularExpression kPalavra(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
        for (auto it = kPalavra.globalMatch(k); it.hasNext();) {
            const QString p = it.next().captured().toLower();
            if (kPalavras.contains(p))
                return QStringLiteral("word \"%1\"").arg(p);
        }
        return {};
    }

    // The texts of a list that are Portuguese, each with its reason.
    QStringList achados(const QStringList& textos) const
    {
        QStringList r;
        for (const QString& t : textos)
            if (const QString m = motivo(t); !m.isEmpty())
                r << QStringLiteral("\"%1\" (%2)").arg(t, m);
        r.removeDuplicates();
        return r;
    }
    QStringList achados(QWidget* janela) const { return achados(TextosVisiveis(janela)); }

    int textosDaTabela() const { return int(comEspanhol_.size()); }

private:
    QHash<QString, QString> comEspanhol_ = PortuguesComEspanhol();
    QSet<QString> espanhol_ = TextosEspanhoisDaTabela();
};
