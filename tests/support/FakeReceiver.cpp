/*
 * Keeps a receiver's table cells in memory, so that the handling of staged and reported values can
 * be tested without a device. The attribute words given at construction decide which ids get
 * cells. Each cell has a pending and a current value: a change by the user goes to pending and
 * marks the id dirty, while a value reported by the receiver goes to current. The cell accessors
 * take the value lock before they look up a column.
 */
#include "tests/support/FakeReceiver.h"

namespace testsupport {

// Both calls read words_, which is already set here. Being made from a constructor, they run this
// class's versions even when a derived object is being built.
FakeReceiver::FakeReceiver(std::map<int, uint16_t> words, int rows) : words_(std::move(words)), rows_(rows)
{
    InitParamAttributes();
    CreateTableValues();
}

void FakeReceiver::InitParamAttributes()
{
    ClearAttributes();
    for (const auto& [id, word] : words_) SetAttribute(id, word);
    CreateParamValues();
}

// Only ids with PARAM_TABLE get cells; for others the accessors find no column. With 32 rows an id
// gets 32 flat cells and 1024 two-level ones. Another call replaces the cells, so pointers
// obtained earlier no longer hold.
void FakeReceiver::CreateTableValues()
{
    const auto cells = [](int count) { return std::vector<ParamValue>(static_cast<size_t>(count)); };
    for (const auto& [id, word] : words_)
        if (word & PARAM_TABLE) {
            columns_[id] = Column{cells(rows_), cells(rows_)};
            subColumns_[id] = Column{cells(rows_ * kSubColumns), cells(rows_ * kSubColumns)};
        }
}

// Pending is left alone, so a staged change still wins when a caller asks for the pending value.
bool FakeReceiver::SetCurrentTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    auto column = columns_.find(id);
    if (column == columns_.end() || row < 0 || row >= rows_) return false;
    column->second.current[static_cast<size_t>(row)].Set(value);
    return true;
}

const ParamValue* FakeReceiver::GetSubTableValue(int id, int row, int column, bool pending)
{
    auto lock = LockValues();
    auto cells = subColumns_.find(id);
    if (cells == subColumns_.end() || row < 0 || row >= rows_ || column < 0 || column >= kSubColumns) return EmptyValue();
    // Cells lie row by row: row 2, column 5 is cell 69. Without the column check above, column 32
    // of row 0 would reach column 0 of row 1.
    const auto cell = static_cast<size_t>(row * kSubColumns + column);
    if (pending && cells->second.pending[cell].IsValid()) return &cells->second.pending[cell];
    return &cells->second.current[cell];
}

bool FakeReceiver::SetSubTableValue(int id, int row, int column, const std::string& value)
{
    auto lock = LockValues();
    auto cells = subColumns_.find(id);
    if (cells == subColumns_.end() || row < 0 || row >= rows_ || column < 0 || column >= kSubColumns) return false;
    cells->second.pending[static_cast<size_t>(row * kSubColumns + column)].Set(value);
    MarkDirty(id, true);
    return true;
}

bool FakeReceiver::SetCurrentSubTableValue(int id, int row, int column, const std::string& value)
{
    auto lock = LockValues();
    auto cells = subColumns_.find(id);
    if (cells == subColumns_.end() || row < 0 || row >= rows_ || column < 0 || column >= kSubColumns) return false;
    cells->second.current[static_cast<size_t>(row * kSubColumns + column)].Set(value);
    return true;
}

bool FakeReceiver::SetTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    auto column = columns_.find(id);
    if (column == columns_.end() || row < 0 || row >= rows_) return false;
    column->second.pending[static_cast<size_t>(row)].Set(value);
    MarkDirty(id, true);
    return true;
}

// Both sides get the same text and the id is not marked dirty, since a value just read is not a
// change to send.
bool FakeReceiver::StoreRow(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    auto column = columns_.find(id);
    if (column == columns_.end() || row < 0 || row >= rows_) return false;
    column->second.current[static_cast<size_t>(row)].Set(value);
    column->second.pending[static_cast<size_t>(row)].Set(value);
    return true;
}

// The result points into the store, so it shows later writes to that cell.
const ParamValue* FakeReceiver::GetTableValue(int id, int row, bool pending)
{
    auto lock = LockValues();
    auto column = columns_.find(id);
    if (column == columns_.end() || row < 0 || row >= rows_) return EmptyValue();
    const ParamValue& staged = column->second.pending[static_cast<size_t>(row)];
    if (pending && staged.IsValid()) return &staged;
    return &column->second.current[static_cast<size_t>(row)];
}

void FakeReceiver::DiscardTableChanges()
{
    auto lock = LockValues();
    for (auto* table : {&columns_, &subColumns_})
        for (auto& [id, column] : *table)
            for (size_t row = 0; row < column.pending.size(); ++row) {
                // Pending takes the current text again. Where nothing valid was reported, it is
                // made invalid, so that reads of the pending value fall back to current.
                if (column.current[row].IsValid())
                    column.pending[row].Set(column.current[row].Text());
                else
                    column.pending[row].SetValid(false);
            }
}

// The status bytes are not looked at; the text comes from the maps the test filled. Only
// CA_PROGRAM_STATUS depends on the row, and a missing entry gives an empty text.
std::string FakeReceiver::StatusFieldText(int id, const uint8_t*, int row)
{
    if (id == CA_PROGRAM_STATUS) {
        auto it = caStatusRows.find(row);
        return it == caStatusRows.end() ? std::string() : it->second;
    }
    auto it = statusTexts.find(id);
    return it == statusTexts.end() ? std::string() : it->second;
}

}  // namespace testsupport
