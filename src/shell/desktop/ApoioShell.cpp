#include "ApoioShell.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QSettings>
#include <QTextStream>

namespace apoio {
namespace {

int g_lingua = 0;

QString desfazEscapes(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            r += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

const QHash<int, QString>& tabela()
{
    static const QHash<int, QString> t = [] {
        QHash<int, QString> h;
        QFile f(QStringLiteral(":/textos/periferia.tsv"));
        if (!f.open(QIODevice::ReadOnly))
            return h;
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) {
            const QString linha = in.readLine();
            if (linha.isEmpty() || linha.startsWith(u'#'))
                continue;
            const QStringList p = linha.split(u'\t');
            if (p.size() < 2)
                continue;
            bool ok = false;
            const int n = p[0].toInt(&ok);
            if (!ok)
                continue;
            h.insert(n, desfazEscapes(p[1]));
            if (p.size() > 2)
                h.insert(n + 30000, desfazEscapes(p[2]));
        }
        return h;
    }();
    return t;
}

class MensageiroPadrao : public Mensageiro
{
public:
    void mostra(const QString& texto, const QString& titulo, Icone icone) override
    {
        QMessageBox::Icon i = QMessageBox::Information;
        if (icone == Icone::Exclamacao)
            i = QMessageBox::Warning;
        else if (icone == Icone::Critico)
            i = QMessageBox::Critical;
        QMessageBox box(i, titulo, texto, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }
    bool perguntaSimNao(const QString& texto, const QString& titulo) override
    {
        return QMessageBox::question(QApplication::activeWindow(), titulo, texto,
                                     QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    }
    void bipe() override { QApplication::beep(); }
};

class RegistroPadrao : public Registro
{
public:
    QString le(const QString& secao, const QString& chave, const QString& padrao) override
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                    QStringLiteral("Quelmar"));
        return s.value(secao + u'/' + chave, padrao).toString();
    }
    void grava(const QString& secao, const QString& chave, const QString& valor) override
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                    QStringLiteral("Quelmar"));
        s.setValue(secao + u'/' + chave, valor);
    }
};

MensageiroPadrao g_mensageiroPadrao;
Mensageiro* g_mensageiro = nullptr;
RegistroPadrao g_registroPadrao;
Registro* g_registro = nullptr;

} // namespace

QString Texto(int numero)
{
    const auto& t = tabela();
    auto it = t.constFind(numero + g_lingua);
    if (it == t.constEnd())
        it = t.constFind(numero);
    return it == t.constEnd() ? QString() : *it;
}

void DefineLingua(int base) { g_lingua = base; }
int Lingua() { return g_lingua; }

Mensageiro& Mensageiro::atual() { return g_mensageiro ? *g_mensageiro : g_mensageiroPadrao; }
void Mensageiro::instala(Mensageiro* m) { g_mensageiro = m; }
Registro& Registro::atual() { return g_registro ? *g_registro : g_registroPadrao; }
void Registro::instala(Registro* r) { g_registro = r; }

} // namespace apoio
