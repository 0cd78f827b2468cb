#include "console/StatusWidgets.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>

void StatusGroupBox::paintEvent(QPaintEvent* event)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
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
        picture_ = QPixmap(size() * look.pixelRatio);
        picture_.setDevicePixelRatio(look.pixelRatio);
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
    QPainter painter(this);  // clipped to the region asked for
    painter.drawPixmap(0, 0, picture_);
}

StatusValueLabel::StatusValueLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QSize StatusValueLabel::sizeHint() const
{
    if (!measuredOnce_ || text() != measuredText_ || font() != measuredFont_) {
        measuredOnce_ = true;
        measuredText_ = text();
        measuredFont_ = font();
        // As a label measures a line: left-aligned in a wide enough rectangle, tabs expanded.
        measured_ =
            fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs, text()).size();
    }
    return measured_.expandedTo(minimumSize());
}

QSize StatusValueLabel::minimumSizeHint() const
{
    return sizeHint();
}

StatusValueCell::StatusValueCell(QLabel* label, QWidget* parent) : QWidget(parent), label_(label)
{
    label_->setParent(this);
    setSizePolicy(label_->sizePolicy());
    label_->installEventFilter(this);
}

QSize StatusValueCell::sizeHint() const
{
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
    if (sizeHint() != hint || minimumSizeHint() != minimumHint) updateGeometry();
    return true;
}

bool StatusValueCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_) {
        if (event->type() == QEvent::ShowToParent) show();
        if (event->type() == QEvent::HideToParent) hide();
    }
    return QWidget::eventFilter(watched, event);
}

void StatusValueCell::resizeEvent(QResizeEvent*)
{
    label_->setGeometry(rect());
}
