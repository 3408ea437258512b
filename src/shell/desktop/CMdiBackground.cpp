#include "CMdiBackground.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPainter>
#include <QPalette>

QColor ResolveCor(quint32 cor)
{
    if (cor & 0x80000000u) {
        // System colour indices of the old display settings, taken from the palette.
        QPalette::ColorRole papel = QPalette::Window;
        switch (cor & 0x7FFFFFFFu) {
        case 5: papel = QPalette::Base; break;
        case 8: papel = QPalette::Text; break;
        case 9: case 14: papel = QPalette::HighlightedText; break;
        case 12: case 16: papel = QPalette::Dark; break;
        case 13: papel = QPalette::Highlight; break;
        case 15: papel = QPalette::Button; break;
        case 17: papel = QPalette::PlaceholderText; break;
        case 18: papel = QPalette::ButtonText; break;
        case 20: papel = QPalette::Light; break;
        case 21: papel = QPalette::Shadow; break;
        case 22: papel = QPalette::Midlight; break;
        case 23: papel = QPalette::ToolTipText; break;
        case 24: papel = QPalette::ToolTipBase; break;
        default: break;
        }
        return QGuiApplication::palette().color(QPalette::Active, papel);
    }
    return QColor(int(cor & 0xFF), int((cor >> 8) & 0xFF), int((cor >> 16) & 0xFF));
}

QList<QColor> BandasGradiente(const QColor& c0, const QColor& c1)
{
    const int passoR = (c0.red() - c1.red()) / 64;
    const int passoG = (c0.green() - c1.green()) / 64;
    const int passoB = (c0.blue() - c1.blue()) / 64;
    QList<QColor> bandas;
    bandas.reserve(64);
    for (int k = 1; k <= 64; ++k)
        bandas.append(QColor(c0.red() - (k - 1) * passoR, c0.green() - (k - 1) * passoG,
                             c0.blue() - (k - 1) * passoB));
    return bandas;
}

QPair<int, int> LimitesBanda(int k, int altura)
{
    return {int(qRound64(qint64(k - 1) * altura / 64.0)), int(qRound64(qint64(k) * altura / 64.0))};
}

QPoint PosicaoCentralizada(const QSize& area, const QSize& fig)
{
    return {(area.width() - fig.width()) / 2, (area.height() - fig.height()) / 2};
}

QList<QPoint> PosicoesLadrilho(const QSize& area, const QSize& fig)
{
    QList<QPoint> pos;
    // A picture that scales to nothing cannot be tiled; the old division error is not kept.
    if (fig.width() <= 0 || fig.height() <= 0 || area.isEmpty())
        return pos;
    const int colunas = area.width() / fig.width();
    const int linhas = area.height() / fig.height();
    pos.reserve((colunas + 1) * (linhas + 1));
    for (int i = 0; i <= colunas; ++i)
        for (int j = 0; j <= linhas; ++j)
            pos.append({fig.width() * i, fig.height() * j});
    return pos;
}

QImage PintaFundo(const QSize& area, int estilo, quint32 cor0, quint32 cor1, const QImage& grafico,
                  int posicao)
{
    QImage img(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const QColor c0 = ResolveCor(cor0);
    if (estilo == 0) {
        img.fill(c0);
    } else {
        QPainter p(&img);
        const QList<QColor> bandas = BandasGradiente(c0, ResolveCor(cor1));
        for (int k = 1; k <= 64; ++k) {
            const auto [topo, base] = LimitesBanda(k, img.height());
            p.fillRect(0, topo, img.width(), base - topo, bandas[k - 1]);
        }
    }
    if (!grafico.isNull()) {
        QPainter p(&img);
        const QSize fig = grafico.deviceIndependentSize().toSize();
        switch (posicao) {
        case 1:
            p.drawImage(QRect(PosicaoCentralizada(img.size(), fig), fig), grafico);
            break;
        case 2:
            for (const QPoint& pt : PosicoesLadrilho(img.size(), fig))
                p.drawImage(QRect(pt, fig), grafico);
            break;
        case 3:
            p.drawImage(img.rect(), grafico);
            break;
        default:
            break;
        }
    }
    return img;
}

CMdiBackground::CMdiBackground(QObject* parent) : QObject(parent) {}

CMdiBackground::~CMdiBackground()
{
    graphic_ = QImage();
    desliga();
}

void CMdiBackground::setAutoRefresh(bool v)
{
    autoRefresh_ = v;
    if (v)
        Refresh();
}

void CMdiBackground::setBackStyle(int v)
{
    backStyle_ = v;
    mudou();
}

void CMdiBackground::setColor(int indice, quint32 cor)
{
    if (indice == 0 || indice == 1)
        cores_[indice] = cor;
    mudou();
}

void CMdiBackground::setGraphic(const QImage& figura)
{
    graphic_ = figura;
    mudou();
}

void CMdiBackground::setGraphicPosition(int v)
{
    graphicPosition_ = v;
    mudou();
}

void CMdiBackground::mudou()
{
    if (autoRefresh_)
        Refresh();
}

void CMdiBackground::setClient(QMdiArea* area)
{
    desliga();
    if (!area)
        return;
    client_ = area;
    fundoOriginal_ = area->background();
    area->viewport()->installEventFilter(this);
    Refresh();  // attaching paints even while AutoRefresh is off
}

void CMdiBackground::desliga()
{
    if (client_) {
        client_->viewport()->removeEventFilter(this);
        client_->setBackground(fundoOriginal_);
    }
    client_ = nullptr;
}

void CMdiBackground::Refresh()
{
    if (!client_)
        return;
    client_->setBackground(QBrush(PintaFundo(client_->viewport()->size(), backStyle_, cores_[0], cores_[1],
                                             graphic_, graphicPosition_)));
}

bool CMdiBackground::eventFilter(QObject* obj, QEvent* ev)
{
    // The type first: while the area is being destroyed its viewport still sends events
    // here, and the area must not be looked at then.
    if (ev->type() == QEvent::Resize && client_ && obj == client_->viewport()) {
        const QWidget* janela = client_->window();
        if (!(janela && janela->isMinimized()))
            Refresh();
    }
    return QObject::eventFilter(obj, ev);
}
