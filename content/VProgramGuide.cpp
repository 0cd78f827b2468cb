#include "content/VProgramGuide.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>

#include "content/TypedNumbers.h"
#include "content/VProgramTree.h"
#include "core/ReceiverDevice.h"
#include "core/ValueNames.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kServiceTypeColumn = 2;

// The widest character of the set in the list's font.
QChar WidestOf(const QFontMetrics& metrics, QStringView characters)
{
    QChar widest = characters.front();
    for (QChar character : characters)
        if (metrics.horizontalAdvance(character) > metrics.horizontalAdvance(widest)) widest = character;
    return widest;
}

// The columns' least widths, whatever the font: the number column as wide as the widest number it
// can show, the name column 190 pixels, the type column 125 pixels or the longest service type
// name. The columns grow to what they hold.
std::array<int, 3> ColumnWidths(const QTreeWidget& list)
{
    list.ensurePolished();  // the item views' font
    const QFontMetrics metrics = list.fontMetrics();
    const QChar digit = WidestOf(metrics, u"0123456789");
    const QChar hexDigit = WidestOf(metrics, u"0123456789abcdef");
    const QString widestNumber = QString(5, digit) + QStringLiteral(" (0x") + QString(4, hexDigit) + QLatin1Char(')');
    std::set<std::string> typeNames;  // a service type is one byte
    for (int type = 0; type <= 0xff; ++type)
        if (std::optional<std::string> name =
                ValueNames::Lookup(PROGRAM_GUIDE_PROGRAM_TYPE, type, ValueNames::Flavour::Value, false))
            typeNames.insert(std::move(*name));
    int widestType = 0;
    for (const std::string& name : typeNames)
        widestType = std::max(widestType, ui::CellWidth(list, QString::fromStdString(name)));
    return {std::max(70, ui::CellWidth(list, widestNumber)), 190, std::max(125, widestType)};
}

void ShowColumnTitles(QTreeWidget& list)
{
    list.setColumnCount(3);
    list.setHeaderLabels({QStringLiteral("Prog ID"), QStringLiteral("Program Name"), QStringLiteral("Program Type")});
}

}  // namespace

VProgramGuide::VProgramGuide(QTreeWidget* listControl, bool* loaded) : list(listControl), loadedFlag(loaded)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::HighlightedText, Qt::black);
    list->setPalette(palette);
    // Wide enough for the columns at their least widths: the page's minimum shows them whole.
    ShowColumnTitles(*list);
    leastWidths_ = ColumnWidths(*list);
    list->setMinimumWidth(ui::FitColumns(*list, leastWidths_));
}

VProgramGuide::~VProgramGuide() = default;

bool VProgramGuide::Fill(ReceiverDevice& device)
{
    bool forwardAll = false;
    {
        auto lock = device.LockValues();
        forwardAll = device.GetParam(FORWARD_ALL_FLAG, false)->AsBool();
    }
    if (forwardAll) {
        *loadedFlag = false;
    } else if (!*loadedFlag) {
        *loadedFlag = ui::RunBeside(&device, [&device] { return device.RefreshProgramGuide(); }).value_or(false);
    }

    list->clear();
    if (*loadedFlag) {
        auto lock = device.LockValues();
        const int rows = device.GetParam(SIZE_PROGRAM_GUIDE, false)->AsShort();
        QList<QTreeWidgetItem*> items;
        for (int row = 0; row < rows; ++row) {
            const auto number = static_cast<uint16_t>(device.GetTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, row, false)->AsShort());
            if (number == 0) continue;
            const std::string name = device.GetTableValue(PROGRAM_GUIDE_PROGRAM_NAME, row, false)->ToString();
            const std::string type = device.GetTableValue(PROGRAM_GUIDE_PROGRAM_TYPE, row, false)->ToString();
            auto* item = new QTreeWidgetItem(QStringList{QString::fromLatin1(NumberWithHex(number).c_str()),
                                                         QString::fromLatin1(name.c_str()), QString::fromLatin1(type.c_str())});
            item->setData(0, kGuideRowRole, row);
            // Black on the service's colour (white, as the guide once drew it, cannot be read on the
            // light colours); a selected row black on the highlight.
            const QColor colour = StatusColour(name.find("(CA)") != std::string::npos ? ProgramStatus::Scrambled
                                                                                        : ProgramStatus::Clear);
            for (int column = 0; column <= kServiceTypeColumn; ++column) {
                item->setBackground(column, colour);
                item->setForeground(column, Qt::black);
            }
            items.append(item);
        }
        list->addTopLevelItems(items);
    }
    // A name longer than its column widens the column; the list scrolls.
    ui::FitColumns(*list, leastWidths_);
    list->viewport()->repaint();
    return *loadedFlag;
}

bool VProgramGuide::Refresh(ReceiverDevice& device)
{
    *loadedFlag = false;
    return Fill(device);
}

int VProgramGuide::GuideRowOf(const QTreeWidgetItem* item)
{
    if (!item) return -1;
    bool ok = false;
    const int row = item->data(0, kGuideRowRole).toInt(&ok);
    return ok ? row : -1;
}
