/*
 * Cuts the work of a changing value by keeping results and redoing them only when their inputs
 * differ. A new text makes the label post a layout request to its cell, which measures the label
 * again and compares the answer with the hints it gave last; if they match, the change ends in a
 * repaint. That repaint draws the group box from its stored picture and then the label from its
 * stored text layout, the one the measuring has already built.
 */
#include "console/StatusWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <cmath>

void StatusGroupBox::paintEvent(QPaintEvent* event)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Aggregate initialisation goes by position, so these values must keep the order of the fields
    // in Look.
    const Look look{size(),
                    devicePixelRatioF(),
                    style(),
                    option.state,
                    option.direction,
                    option.palette.cacheKey(),
                    font(),
                    option.text,
                    static_cast<int>(option.textAlignment),
                    static_cast<int>(option.features),
                    static_cast<int>(option.subControls),
                    static_cast<int>(option.activeSubControls),
                    option.lineWidth,
                    option.midLineWidth,
                    option.textColor.rgba()};
    if (picture_.isNull() || !(look == look_)) {
        // The picture is held in device pixels: a 200 by 100 box at ratio 1.5 needs 300 by 150.
        picture_ = QPixmap(size() * look.pixelRatio);
        picture_.setDevicePixelRatio(look.pixelRatio);
        // A new pixmap starts with undefined content, and what the style leaves undrawn must let
        // the parent's background through.
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        title_ = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this) |
                 style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, this);
        look_ = look;
    }
    if (event->region().intersects(title_)) {
        QGroupBox::paintEvent(event);
        return;
    }
    // Rectangle by rectangle: a small copy is made at once, where the whole picture clipped to
    // the region would be handed out to the painting threads.
    QPainter painter(this);
    // The target is in widget coordinates but the source in device pixels: at ratio 2, a part at
    // (10, 20) sized 30 by 40 comes from (20, 40) sized 60 by 80.
    for (const QRect& part : event->region())
        painter.drawPixmap(part, picture_,
                           QRectF(QPointF(part.topLeft()) * look_.pixelRatio, QSizeF(part.size()) * look_.pixelRatio));
}

StatusValueLabel::StatusValueLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

const StatusValueLabel::Line& StatusValueLabel::LaidOut() const
{
    // The returned reference lasts only until a call that finds another text or font, which
    // replaces the line.
    if (line_ && line_->text == text() && line_->font == font()) return *line_;
    // As a label lays out a line of text: no wrapping, the line on the leading below the top.
    line_ = std::make_unique<Line>();
    line_->text = text();
    line_->font = font();
    QTextLayout& layout = line_->layout;
    layout.setText(line_->text);
    layout.setFont(line_->font);
    const QFontMetricsF metrics(font());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    // Keeps the shaped glyphs after endLayout, so that drawing need not shape the text again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(2000);
        const qreal top = std::ceil(metrics.leading());
        line.setPosition(QPointF(0, top));
        line_->height = top + line.ascent() + line.descent();  // not rounded up as line.height()
        line_->width = line.naturalTextWidth();
    }
    layout.endLayout();
    return *line_;
}

QSize StatusValueLabel::sizeHint() const
{
    const Line& line = LaidOut();
    // Rounds up to whole pixels: 41.2 by 15.5 asks for 42 by 16, and so does a text 41.9 wide,
    // which spares a new layout.
    return QRectF(0, 0, line.width, line.height).toAlignedRect().size().expandedTo(minimumSize());
}

QSize StatusValueLabel::minimumSizeHint() const
{
    return sizeHint();
}

void StatusValueLabel::paintEvent(QPaintEvent*)
{
    const Line& line = LaidOut();
    if (line.text.isEmpty()) return;
    QPainter painter(this);  // with the label's text colour
    const QRect room = contentsRect();
    if (line.width > room.width() || line.height > room.height()) painter.setClipRect(room);
    // Centred vertically: a height of 15.5 in a room of 20 starts 2.25 down. In a room of 12 it
    // starts 1.75 above, and the clip trims both ends.
    line.layout.draw(&painter, QPointF(room.x(), room.y() + (room.height() - line.height) / 2));
}

StatusValueCell::StatusValueCell(QLabel* label, QWidget* parent) : QWidget(parent), label_(label)
{
    label_->setParent(this);
    setSizePolicy(label_->sizePolicy());
    label_->installEventFilter(this);
}

QSize StatusValueCell::sizeHint() const
{
    // The minimum is applied last, so it wins over a smaller maximum.
    givenHint_ = label_->sizeHint()
                     .expandedTo(label_->minimumSizeHint())
                     .boundedTo(label_->maximumSize())
                     .expandedTo(label_->minimumSize());
    return givenHint_;
}

QSize StatusValueCell::minimumSizeHint() const
{
    givenMinimumHint_ = label_->minimumSizeHint().boundedTo(label_->maximumSize()).expandedTo(label_->minimumSize());
    return givenMinimumHint_;
}

bool StatusValueCell::event(QEvent* event)
{
    if (event->type() != QEvent::LayoutRequest) return QWidget::event(event);
    // The label's text, font or size limits changed.
    const QSize hint = givenHint_;
    const QSize minimumHint = givenMinimumHint_;
    // Both calls overwrite the stored hints, hence the copies above. The request is consumed
    // either way; updateGeometry is what reaches the outer layout.
    if (sizeHint() != hint || minimumSizeHint() != minimumHint) updateGeometry();
    return true;
}

bool StatusValueCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_) {
        // ShowToParent arrives even while the cell is hidden. A plain Show event would not, and
        // the cell could never reappear with its label.
        if (event->type() == QEvent::ShowToParent) show();
        if (event->type() == QEvent::HideToParent) hide();
    }
    return QWidget::eventFilter(watched, event);
}

void StatusValueCell::resizeEvent(QResizeEvent*)
{
    label_->setGeometry(rect());
}
