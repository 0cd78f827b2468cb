#pragma once

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QTextLayout>
#include <memory>

// Widgets of the main window's status area, whose values change with every report. A changed
// value should cost the window no more than drawing that value again.

// A group box that keeps a picture of itself. A value changing inside the box has the box drawn
// again beneath the value; the style's drawing of a group box measures and shapes its title each
// time, so the box draws such a part from its picture instead. The picture is made again when the
// box's size or anything the style draws it from changes, and a part that takes in the title is
// still drawn by the style.
class StatusGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the picture shows: the box's size and the style's inputs.
    struct Look {
        QSize size;
        qreal pixelRatio = 0;
        const QStyle* style = nullptr;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        QFont font;
        QString title;
        int alignment = 0;
        int features = 0;
        int subControls = 0;
        int activeSubControls = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        QRgb titleColour = 0;
        bool operator==(const Look&) const = default;
    };

    Look look_;
    QPixmap picture_;
    QRect title_;  // the title and its check box, which the style draws itself
};

// A value label: one line of plain text without tabs, left-aligned, without frame or margin.
// It lays each new text out once and both measures and draws it from that layout, where a label
// shapes a new text four times (three measures for its two hints, and the drawing). It asks for
// the room a label would and draws the same pixels.
class StatusValueLabel : public QLabel {
public:
    explicit StatusValueLabel(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text laid out on one line, for the text and font it was laid out for.
    struct Line {
        QString text;
        QFont font;
        QTextLayout layout;
        qreal height = 0;
        qreal width = 0;
    };
    mutable std::unique_ptr<Line> line_;
    const Line& LaidOut() const;
};

// The place of a value label in a layout. A label asks its parent to lay the window out again
// whenever its text changes, although a new number mostly needs the room the old one had; the
// label sits in this cell, which takes those requests and passes one on only when the room the
// label asks for changes. The cell is shown and hidden with its label, and gives it all its room.
// Returns the cell; the label stays what the window's code and a search for it find.
class StatusValueCell : public QWidget {
public:
    explicit StatusValueCell(QLabel* label, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    // The hints the layout had last, to tell whether a request of the label changes any.
    mutable QSize givenHint_;
    mutable QSize givenMinimumHint_;
};
