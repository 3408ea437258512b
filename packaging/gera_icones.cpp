// Renders the program's icon to the PNG sizes of the desktop's icon theme.
//   quelmar-gera-icones ICON.svg FOLDER NAME SIZE...
// writes FOLDER/<size>x<size>/apps/NAME.png for each size.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ICON.svg FOLDER NAME SIZE...\n", argv[0]);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: not a drawing\n", argv[1]);
        return 1;
    }
    const QDir pasta(QString::fromLocal8Bit(argv[2]));
    const QString nome = QString::fromLocal8Bit(argv[3]);
    for (int a = 4; a < argc; ++a) {
        bool ok = false;
        const int lado = QByteArray(argv[a]).toInt(&ok);
        if (!ok || lado < 8 || lado > 1024) {
            std::fprintf(stderr, "%s: not a size\n", argv[a]);
            return 2;
        }
        QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
        imagem.fill(Qt::transparent);
        {
            QPainter p(&imagem);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            svg.render(&p);
        }
        const QString sub = QStringLiteral("%1x%1/apps").arg(lado);
        const QString arquivo = pasta.filePath(sub + QLatin1Char('/') + nome + QStringLiteral(".png"));
        if (!pasta.mkpath(sub) || !imagem.save(arquivo, "PNG")) {
            std::fprintf(stderr, "%s: not written\n", qPrintable(arquivo));
            return 1;
        }
    }
    return 0;
}
