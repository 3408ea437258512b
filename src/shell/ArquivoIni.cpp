#include "ArquivoIni.h"

#include <QFile>

#include "Dialogos.h"
#include "IniFile.h"
#include "Textos.h"

QString LeIni(const QString& secao, const QString& chave, const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) {
        // The original ended the program here; a file we cannot read is only reported.
        Dialogos::atual().pergunta(TextoRes(9385) + arquivo, Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
        return {};
    }
    f.close();
    return IniFile(arquivo).le(secao, chave).left(127);
}

QString PegaToken(QString& texto, const QString& separador)
{
    const qsizetype p = separador.isEmpty() ? -1 : texto.indexOf(separador, 0, Qt::CaseSensitive);
    if (p < 0) {
        const QString tudo = texto;
        texto.clear();
        return tudo;
    }
    const QString item = texto.left(p);
    texto = texto.mid(p + separador.size());
    return item;
}

QString CompletaTexto(const QString& texto, int largura)
{
    if (largura <= 0) return {};
    return texto.size() < largura ? texto.leftJustified(largura, QLatin1Char(' ')) : texto.left(largura);
}
