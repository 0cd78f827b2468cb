/*
 * Reads table cells for the list editors and runs in-place edits of list items. One edit's state
 * passes through row_ and typed_: createEditor notes the row and drops older text, setModelData
 * keeps the typed text away from the model, and the close consumes both and posts the report. A
 * cancelled edit closes without setModelData, so its report carries no text.
 */
#include "content/EditorTables.h"

#include <QLineEdit>
#include <charconv>
#include <utility>

#include "core/ReceiverDevice.h"
#include "platform/ui/Busy.h"

uint16_t CellNumber(ReceiverDevice& device, int id, int row, bool pending)
{
    auto lock = device.LockValues();
    // The cast keeps the value in 0 to 65535: a -1 would come out as 65535.
    return static_cast<uint16_t>(device.GetTableValue(id, row, pending)->AsShort());
}

std::string CellText(ReceiverDevice& device, int id, int row, bool pending)
{
    auto lock = device.LockValues();
    return device.GetTableValue(id, row, pending)->Text();
}

int FirstPendingRow(ReceiverDevice& device, int id, int rows, uint16_t value)
{
    for (int row = 0; row < rows; ++row)
        if (CellNumber(device, id, row, true) == value) return row;
    return -1;
}

std::optional<uint32_t> LeadingNumber(std::string_view text)
{
    uint32_t value = 0;
    // Parsing stops at the first non-digit, so "12abc" gives 12, while "4294967296" overflows and
    // gives nothing.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || stop == text.data()) return std::nullopt;
    return value;
}

ItemEditEnd::ItemEditEnd(QObject* parent, Ended ended) : QStyledItemDelegate(parent), ended_(std::move(ended))
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) { OnClosed(editor); });
}

QWidget* ItemEditEnd::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    row_ = index.row();
    typed_.reset();
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void ItemEditEnd::setEditorData(QWidget* editor, const QModelIndex&) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->clear();
}

void ItemEditEnd::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) typed_ = line->text().toStdString();
}

void ItemEditEnd::OnClosed(QWidget*)
{
    // Resetting the row makes a second close signal for the same edit report nothing.
    const int row = std::exchange(row_, -1);
    if (row < 0) return;
    std::optional<std::string> typed = std::exchange(typed_, std::nullopt);
    // After the view has closed the editor, so the handler may change the list.
    ui::PostEditReport(this, [this, row, text = std::move(typed)] { return ended_(row, text); });
}
