#include "content/VProgramGuide.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "content/TypedNumbers.h"
#include "content/VProgramTree.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Busy.h"

namespace {

constexpr int kServiceTypeColumn = 2;

// The columns' widths: 70, 190 and 125 pixels, the number column at least as wide as the
// largest number it can show, whatever the font.
std::array<int, 3> ColumnWidths(const QTreeWidget& list)
{
    constexpr int kCellMargins = 16;
    const int widestNumber = list.fontMetrics().horizontalAdvance(QStringLiteral("65535 (0xffff)")) + kCellMargins;
    return {std::max(70, widestNumber), 190, 125};
}

}  // namespace

VProgramGuide::VProgramGuide(QTreeWidget* listControl, bool* loaded) : list(listControl), loadedFlag(loaded)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::HighlightedText, Qt::black);
    list->setPalette(palette);
    const std::array<int, 3> widths = ColumnWidths(*list);
    list->setMinimumWidth(widths[0] + widths[1] + widths[2] + 2 * list->frameWidth());
}

VProgramGuide::~VProgramGuide() = default;

bool VProgramGuide::Fill(ReceiverDevice& device)
{
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("Prog ID"), QStringLiteral("Program Name"), QStringLiteral("Program Type")});
    const std::array<int, 3> widths = ColumnWidths(*list);
    for (int column = 0; column < 3; ++column) list->setColumnWidth(column, widths[static_cast<size_t>(column)]);

    bool forwardAll = false;
    {
        auto lock = device.LockValues();
        forwardAll = device.GetParam(FORWARD_ALL_FLAG, false)->AsBool();
    }
    if (forwardAll) {
        *loadedFlag = false;
    } else if (!*loadedFlag) {
        *loadedFlag = ui::RunBeside(&device, [&device] { return device.RefreshProgramGuide(); });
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
