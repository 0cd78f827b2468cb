/*
 * Paints the console's pictures in code, so that no image files are needed. An id goes through one
 * switch, which picks a shape and a colour; the shape's function paints a new pixmap, and the icon
 * form wraps that same pixmap. Nothing is cached, so each request paints again. As these are
 * QPixmaps, the application object must exist before the first request.
 */
#include "console/ConsoleIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Light(const QColor& color)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before painting; otherwise the
    // corners around the lamp could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre (6, 6) lies up and left of the lamp's centre (8, 8), which makes the
    // lamp look lit from that side.
    QRadialGradient shine(6, 6, 9);
    shine.setColorAt(0, color.lighter(170));
    shine.setColorAt(1, color);
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(shine);
    // The circle runs from 1.5 to 14.5. The pen, 1 wide, adds half a pixel on each side, so the
    // outline spans 1 to 15 and is not clipped by the 16 pixel image.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pixmap;
}

QPixmap Strip(const QColor& color)
{
    QPixmap pixmap(24, 12);
    pixmap.fill(color);
    return pixmap;
}

// A CA program state: a lamp at the left of a 32 x 16 image.
QPixmap ProgramState(const QColor& color)
{
    QPixmap pixmap(32, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, Light(color));
    return pixmap;
}

// A dish aerial with a lamp in the lower right corner.
QPixmap Dish(const QColor& lamp, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are on a 32 x 32 grid whatever the size. At size 64 the factor is 2,
    // so the lamp's square from 20 to 30 lands on pixels 40 to 60.
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(QColor(40, 40, 60), 2));
    painter.setBrush(QColor(200, 205, 215));
    QPainterPath bowl;
    bowl.moveTo(4, 6);
    bowl.quadTo(6, 24, 24, 26);
    bowl.closeSubpath();
    painter.drawPath(bowl);
    painter.drawLine(QPointF(9, 19), QPointF(20, 10));
    painter.drawLine(QPointF(12, 24), QPointF(10, 30));
    // An invalid colour, as QColor() makes it, means a dish without a lamp; the application icon
    // uses this.
    if (lamp.isValid()) {
        painter.setBrush(lamp);
        painter.drawEllipse(QRectF(20, 20, 10, 10));
    }
    return pixmap;
}

// A raised tile with a short caption, for the buttons.
QPixmap Tile(const QColor& color, const QString& glyph)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(170), 1.5));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    // Captions of three characters, such as "PAT", take the smaller font to fit the 28 pixel tile;
    // "IP" takes 13 pixels.
    font.setPixelSize(glyph.size() > 2 ? 9 : 13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, glyph);
    return pixmap;
}

QPixmap Draw(int id)
{
    switch (id) {
        case icons::Application: return Dish(QColor(), 32);
        case icons::TrayNotResponding: return Dish(QColor(150, 150, 150), 32);
        case icons::TrayNoLock: return Dish(QColor(220, 40, 40), 32);
        case icons::TraySignalLock: return Dish(QColor(235, 200, 30), 32);
        case icons::TrayDataLock: return Dish(QColor(40, 180, 60), 32);
        case icons::SearchPicture:
        case icons::AboutPicture: return Dish(QColor(40, 120, 220), 64);
        case icons::RedLight: return Light(QColor(220, 40, 40));
        case icons::GreenLight: return Light(QColor(40, 180, 60));
        case icons::GreyLight: return Light(QColor(150, 150, 150));
        case icons::YellowLight: return Light(QColor(235, 200, 30));
        case icons::CamProgramAdded: return ProgramState(QColor(50, 110, 220));
        case icons::CamProgramNotFound: return ProgramState(QColor(220, 40, 40));
        case icons::CamProgramSearching: return ProgramState(QColor(235, 200, 30));
        case icons::CamProgramFound: return ProgramState(QColor(40, 180, 60));
        case icons::RedStrip: return Strip(QColor(220, 40, 40));
        case icons::CyanStrip: return Strip(QColor(40, 200, 220));
        case icons::Network: return Tile(QColor(50, 110, 190), QStringLiteral("IP"));
        case icons::Satellite: return Tile(QColor(90, 70, 160), QStringLiteral("RF"));
        case icons::Cam: return Tile(QColor(160, 90, 40), QStringLiteral("CA"));
        case icons::IpDataContent: return Tile(QColor(40, 140, 120), QStringLiteral("IP"));
        case icons::AvContent: return Tile(QColor(40, 140, 120), QStringLiteral("A/V"));
        case icons::Pat: return Tile(QColor(110, 110, 40), QStringLiteral("PAT"));
        case icons::IpRemap: return Tile(QColor(60, 130, 60), QStringLiteral("MAP"));
        case icons::Reboot: return Tile(QColor(180, 50, 50), QStringLiteral("RST"));
        // An unknown id gives a null pixmap, and from that ConsoleIcon makes a null icon, so a
        // missing case shows as an absent picture and not as an error.
        default: return {};
    }
}

}  // namespace

QPixmap ConsoleBitmap(int id) { return Draw(id); }

QIcon ConsoleIcon(int id) { return QIcon(ConsoleBitmap(id)); }
