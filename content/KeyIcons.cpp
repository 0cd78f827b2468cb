/*
 * Paints small key pictures into transparent pixmaps with QPainter and hands them out by numeric
 * id. KeyBitmap chooses a builder by id; the builder makes its canvas and has DrawKey paint keys
 * into boxes on it, so one routine gives the key shape at the sizes used here. Nothing is cached:
 * a call paints its picture anew.
 */
#include "content/KeyIcons.h"

#include <QPainter>

namespace {

const QColor kOddColour(200, 60, 40);
const QColor kEvenColour(40, 90, 200);
const QColor kUnusedColour(150, 150, 150);

// A key lying left to right in the rectangle: a ring, a shaft and two teeth.
void DrawKey(QPainter& painter, const QRectF& box, const QColor& colour)
{
    // The measures follow from the height of the box: a height of 8 gives a ring of 4.4 and teeth
    // 1.76 long. The width of the box only sets where the shaft ends.
    const qreal ring = box.height() * 0.55;
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(colour);
    const QRectF bow(box.left(), box.center().y() - ring / 2, ring, ring);
    painter.drawEllipse(bow);
    painter.setBrush(Qt::white);
    painter.drawEllipse(bow.adjusted(ring * 0.3, ring * 0.3, -ring * 0.3, -ring * 0.3));
    painter.setBrush(colour);
    // The floor keeps the shaft visible in low boxes: a height of 8 would give 1.12 and is raised
    // to 1.5, while a height of 12 gives 1.68 and stands.
    const qreal shaft = qMax<qreal>(1.5, box.height() * 0.14);
    painter.drawRect(QRectF(bow.right() - 0.5, box.center().y() - shaft / 2, box.right() - bow.right(), shaft));
    const qreal tooth = box.height() * 0.22;
    painter.drawRect(QRectF(box.right() - shaft * 1.2, box.center().y(), shaft, tooth));
    painter.drawRect(QRectF(box.right() - shaft * 3.2, box.center().y(), shaft, tooth * 0.7));
}

QPixmap Canvas(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined contents, so it must be filled before anything is painted on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A PID's state: one key per key it has, the odd key above the even one; an empty frame for none.
QPixmap State(bool odd, bool even)
{
    QPixmap pixmap = Canvas(24, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!odd && !even) {
        painter.setPen(QPen(kUnusedColour, 1, Qt::DotLine));
        painter.drawRoundedRect(QRectF(2.5, 3.5, 19, 9), 2, 2);
        return pixmap;
    }
    // Two keys share the 16 rows, odd at 0 to 8 and even at 8 to 16; a lone key starts at 4 and so
    // sits in the middle.
    if (odd) DrawKey(painter, QRectF(1, even ? 0 : 4, 22, 8), kOddColour);
    if (even) DrawKey(painter, QRectF(1, odd ? 8 : 4, 22, 8), kEvenColour);
    return pixmap;
}

// A key of the key table: the sign's colour when its PID is used, grey with a coloured ring when not.
QPixmap TableKey(bool odd, bool used)
{
    QPixmap pixmap = Canvas(12, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor sign = odd ? kOddColour : kEvenColour;
    // The key is drawn lying in a 16 x 12 space and turned about its centre. The last translation
    // applies first: the ring's left end at (0, 6) moves to (-8, 0), turns to (0, -8) and lands at
    // (6, 0), the top of the pixmap.
    painter.translate(6, 8);
    painter.rotate(90);
    painter.translate(-8, -6);
    DrawKey(painter, QRectF(0, 1, 16, 10), used ? sign : kUnusedColour);
    if (!used) {
        // The coloured circle is given in upright coordinates, so the rotation has to go first; it
        // then lies over the top end, where the turned key has its ring.
        painter.resetTransform();
        painter.setPen(QPen(sign, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(2, 0.5, 8, 8));
    }
    return pixmap;
}

QPixmap Button()
{
    QPixmap pixmap = Canvas(32, 32);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawKey(painter, QRectF(2, 4, 28, 12), QColor(190, 150, 30));
    DrawKey(painter, QRectF(2, 16, 28, 12), QColor(120, 120, 130));
    return pixmap;
}

}  // namespace

QPixmap KeyBitmap(int id)
{
    switch (id) {
        case keyicons::KeyButton: return Button();
        case keyicons::EvenKeyOnly: return State(false, true);
        case keyicons::OddKeyOnly: return State(true, false);
        case keyicons::BothKeys: return State(true, true);
        case keyicons::NoKey: return State(false, false);
        case keyicons::EvenKeyUsed: return TableKey(false, true);
        case keyicons::OddKeyUsed: return TableKey(true, true);
        case keyicons::EvenKeyUnused: return TableKey(false, false);
        case keyicons::OddKeyUnused: return TableKey(true, false);
        // An unknown id gives a null pixmap, from which KeyIcon makes a null icon.
        default: return {};
    }
}

QIcon KeyIcon(int id) { return QIcon(KeyBitmap(id)); }
