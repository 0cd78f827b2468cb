#pragma once

#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class ReceiverDevice;

// What the table editors (the PAT editor, the program table editor and the video wizard) share:
// reads of table cells as the unsigned 16-bit numbers the tables hold, the search for a row, the
// number an item of their lists shows, and the in-place editing of list items.

// A cell as an unsigned 16-bit number (0 for a cell that holds none), read under the values lock.
uint16_t CellNumber(ReceiverDevice& device, int id, int row, bool pending);
// A cell's text, read under the values lock.
std::string CellText(ReceiverDevice& device, int id, int row, bool pending);
// The first of the rows 0 .. rows-1 whose pending cell holds value; -1 for none.
int FirstPendingRow(ReceiverDevice& device, int id, int rows, uint16_t value);

// What the program table editor and the IP data dialog say of a destination address typed into
// some but not all of its fields.
inline constexpr const char* kIncompleteDestination = "The destination IP address is incomplete.";

// The leading decimal number of a list item's text ("40000 (0x9c40)" is 40000); nothing when the
// text does not start with a digit or the number does not fit 32 bits.
std::optional<uint32_t> LeadingNumber(std::string_view text);

// In-place editing of the items of a list: the editor starts empty, and the list never takes the
// typed text itself. When an edit ends, ended gets the item's row and the typed text, or nothing
// for an edit the operator cancelled (Escape), and answers false when it refused the text. It is
// the edit's report (ui::PostEditReport): it runs once the editor is closed, so it may change the
// list, and at the latest when a command settles the reports before it exchanges.
class ItemEditEnd : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Ended = std::function<bool(int row, std::optional<std::string> text)>;
    ItemEditEnd(QObject* parent, Ended ended);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    void OnClosed(QWidget* editor);

    Ended ended_;
    mutable int row_ = -1;
    mutable std::optional<std::string> typed_;
};
