// The status area's widgets: they must look and measure as the plain widgets they stand for,
// while a changed value lays nothing out again unless it needs other room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/StatusWidgets.h"

namespace {

QImage Picture(QWidget& widget, const QRect& part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    return widget.grab(part).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where two pictures differ by more than the given steps of colour: nothing when they are alike.
std::string Difference(const QImage& a, const QImage& b, int steps = 0)
{
    const auto near = [steps](QRgb x, QRgb y) {
        return std::abs(qRed(x) - qRed(y)) <= steps && std::abs(qGreen(x) - qGreen(y)) <= steps &&
               std::abs(qBlue(x) - qBlue(y)) <= steps && std::abs(qAlpha(x) - qAlpha(y)) <= steps;
    };
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    int pixels = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!near(a.pixel(x, y), b.pixel(x, y)) && pixels++ == 0)
                first = " from " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y)) +
                        " against " + std::to_string(b.pixel(x, y));
    return pixels == 0 ? "" : std::to_string(pixels) + " pixels" + first;
}

// Delivers what is posted, and what that posts in turn (a layout request passed on).
void Settle()
{
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
}

TEST(StatusWidgets, ValueLabelMeasuresAndDrawsAsALabel)
{
    // A label that never had a text measures an empty one otherwise; these had "0" first.
    const char* const texts[] = {"0",        "4294967295",    "",       "1234 MHz (0 kHz)", "<-70 dBm",
                                 "0.00e+00", "Not Available", "??? (?)"};
    QFont large = QApplication::font();
    large.setPointSize(large.pointSize() + 5);
    large.setBold(true);
    for (const int minimumWidth : {0, 90}) {
        for (const QFont& font : {QApplication::font(), large}) {
            StatusValueLabel value(nullptr);
            QLabel label;
            for (QLabel* l : {static_cast<QLabel*>(&value), &label}) {
                l->setMinimumWidth(minimumWidth);
                l->setFont(font);
            }
            // One label measures every text in turn: what it measured last must not stick.
            for (const char* text : texts) {
                value.setText(QString::fromUtf8(text));
                label.setText(QString::fromUtf8(text));
                const std::string which = std::string("\"") + text + "\", minimum width " +
                                          std::to_string(minimumWidth) + ", font " + font.toString().toStdString();
                ASSERT_EQ(value.sizeHint(), label.sizeHint()) << which;
                ASSERT_EQ(value.minimumSizeHint(), label.minimumSizeHint()) << which;
                const QSize size = label.sizeHint() + QSize(7, 5);
                value.resize(size);
                label.resize(size);
                EXPECT_EQ(Difference(Picture(value), Picture(label)), "") << which;
            }
        }
    }
}

// Drawn whole or in parts below its title, the box looks as a plain group box, also after its
// size, title or state changed. Where the frame's edge is drawn from the picture, it may differ
// by a step of colour (the picture blends the edge once more); inside, it is the same.
TEST(StatusWidgets, GroupBoxDrawsAsAGroupBox)
{
    StatusGroupBox cached(QStringLiteral("Ethernet Packets"));
    QGroupBox plain(QStringLiteral("Ethernet Packets"));
    const auto same = [&](const std::string& when) {
        const std::pair<QRect, int> parts[] = {{cached.rect(), 0},
                                               {QRect(20, 30, 60, 16), 0},
                                               {QRect(2, 2, 40, 10), 0},
                                               {QRect(0, cached.height() - 12, cached.width(), 12), 1},
                                               {QRect(cached.width() - 10, 30, 10, 20), 1}};
        for (const auto& [part, steps] : parts)
            EXPECT_EQ(Difference(Picture(cached, part), Picture(plain, part), steps), "")
                << when << ": " << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    };
    const auto both = [&](const auto& change) {
        change(static_cast<QGroupBox&>(cached));
        change(plain);
    };
    both([](QGroupBox& box) { box.resize(240, 130); });
    same("first drawn");
    same("drawn again");
    both([](QGroupBox& box) { box.resize(300, 90); });
    same("resized");
    both([](QGroupBox& box) { box.setTitle(QStringLiteral("DVBS Signal Parameters")); });
    same("retitled");
    both([](QGroupBox& box) { box.setEnabled(false); });
    same("disabled");
    both([](QGroupBox& box) {
        box.setEnabled(true);
        box.setCheckable(true);
        box.setChecked(false);
    });
    same("checkable");
}

// Counts the layout requests that reach a window.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget& window) { window.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }
};

TEST(StatusWidgets, ValueCellLaysOutOnlyForOtherRoom)
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* name = new QLabel(QStringLiteral("Sent"), &window);
    auto* value = new StatusValueLabel(&window);
    value->setMinimumWidth(90);
    value->setText(QStringLiteral("250"));
    grid->addWidget(name, 0, 0);
    grid->addWidget(new StatusValueCell(value, &window), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("packets"), &window), 0, 2);
    window.show();
    Settle();
    ASSERT_TRUE(value->isVisible());
    const LayoutRequests requests(window);

    // Numbers that fit the label's least width.
    for (const char* text : {"500", "750", "1000", "0"}) {
        value->setText(QString::fromUtf8(text));
        Settle();
    }
    EXPECT_EQ(requests.count, 0);

    const QString wide = QStringLiteral("a text much wider than ninety pixels");
    value->setText(wide);
    Settle();
    EXPECT_GE(requests.count, 1);
    EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(wide));
    EXPECT_GE(window.minimumSizeHint().width(), value->fontMetrics().horizontalAdvance(wide));

    value->setText(QStringLiteral("1"));
    Settle();
    EXPECT_LT(window.minimumSizeHint().width(), value->fontMetrics().horizontalAdvance(wide)) << "the room given back";

    // The cell goes and comes with the label, so that a hidden label's row takes no room.
    value->hide();
    Settle();
    EXPECT_TRUE(value->parentWidget()->isHidden());
    value->show();
    Settle();
    EXPECT_TRUE(value->isVisible());
    EXPECT_EQ(value->size(), value->parentWidget()->size());
}

}  // namespace
