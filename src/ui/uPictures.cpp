/*
 * Draws the dialogs' small icons on transparent pixmaps sized for a given device pixel ratio, and
 * fits images into labels. canvas makes the blank pixmap, and disc paints a coloured circle on it.
 * disc then hands the painter to a lambda that adds a white mark, and the public functions only
 * choose the colour and that mark. Every figure is placed as a fraction of the logical size, so
 * one drawing serves any size and ratio.
 */
#include "uPictures.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
// Device pixels are size times ratio while painting uses logical units: size 16 at ratio 2 gives
// 32 by 32 device pixels drawn in a 16 by 16 space. The fill is needed because a new pixmap's
// contents are undefined.
QPixmap canvas(int size, qreal pixelRatio)
{
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap disc(int size, qreal pixelRatio, const QColor& colour, const std::function<void(QPainter&, qreal)>& mark)
{
    QPixmap pixmap = canvas(size, pixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal s = size;
    // The half-pixel inset keeps the antialiased rim inside the pixmap instead of clipping it at
    // the edges.
    painter.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    mark(painter, s);
    return pixmap;
}
} // namespace

QPixmap Pictures::OkNot(int index, int size, qreal pixelRatio)
{
    // Only 0 gives the tick; any other index, not just 1, gives the cross.
    if (index == 0) {
        return disc(size, pixelRatio, QColor(46, 160, 67), [](QPainter& painter, qreal s) {
            painter.setPen(QPen(Qt::white, s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(s * 0.27, s * 0.52);
            tick.lineTo(s * 0.44, s * 0.69);
            tick.lineTo(s * 0.74, s * 0.33);
            // Without clearing the brush the open tick path would be filled with the disc's green.
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        });
    }
    return disc(size, pixelRatio, QColor(207, 34, 46), [](QPainter& painter, qreal s) {
        painter.setPen(QPen(Qt::white, s / 9, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        painter.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
    });
}

QPixmap Pictures::Error(int size, qreal pixelRatio)
{
    return disc(size, pixelRatio, QColor(207, 34, 46), [](QPainter& painter, qreal s) {
        painter.setPen(QPen(Qt::white, s / 7, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.5, s * 0.25), QPointF(s * 0.5, s * 0.58));
        // With a round cap a point is drawn as a dot as wide as the pen, s / 7, about 2.3 for size
        // 16.
        painter.drawPoint(QPointF(s * 0.5, s * 0.76));
    });
}

QPixmap Pictures::Information(int size, qreal pixelRatio)
{
    return disc(size, pixelRatio, QColor(9, 105, 218), [](QPainter& painter, qreal s) {
        painter.setPen(QPen(Qt::white, s / 7, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(s * 0.5, s * 0.26));
        painter.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.76));
    });
}

QPixmap Pictures::Bullet(int size, qreal pixelRatio)
{
    QPixmap pixmap = canvas(size, pixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(9, 105, 218));
    const qreal s = size;
    painter.drawPolygon(QPolygonF({ QPointF(s * 0.3, s * 0.2), QPointF(s * 0.8, s * 0.5), QPointF(s * 0.3, s * 0.8) }));
    return pixmap;
}

QPixmap Pictures::Key(int size, qreal pixelRatio)
{
    QPixmap pixmap = canvas(size, pixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QColor gold(212, 160, 23);
    painter.setPen(QPen(gold.darker(130), s / 24));
    painter.setBrush(gold);
    // The bow's ring, then the shaft to its right and two teeth of unequal length below it; the
    // white ellipse drawn last is the bow's hole.
    painter.drawEllipse(QRectF(s * 0.08, s * 0.3, s * 0.4, s * 0.4));
    painter.drawRect(QRectF(s * 0.44, s * 0.45, s * 0.5, s * 0.1));
    painter.drawRect(QRectF(s * 0.72, s * 0.55, s * 0.07, s * 0.15));
    painter.drawRect(QRectF(s * 0.84, s * 0.55, s * 0.07, s * 0.12));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(s * 0.18, s * 0.42, s * 0.14, s * 0.16));
    return pixmap;
}

void ShowScaledPicture(QLabel* label, const QImage& image)
{
    if (image.isNull()) {
        label->clear();
        return;
    }
    // The image is scaled to the contents box times the ratio, and the pixmap is then tagged with
    // that ratio. It shows at the box's logical size without blur: a 100 by 50 box at ratio 2 fits
    // the image into 200 by 100 pixels.
    const qreal ratio = label->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(label->contentsRect().size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
}
