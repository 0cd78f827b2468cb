/*
 * Holds the rows of one table column as separately allocated value objects: a current list and,
 * when the column has a default text, a pending list of the same length. Create fills both lists;
 * until then the accessors return nullptr and the two pending operations loop over nothing.
 */
#include "core/TableColumn.h"

TableColumn::TableColumn(int columnId, int rowCount, bool isEnumerated, const char* defaultText)
    : id(columnId), rows(rowCount), enumerated(isEnumerated), pendingDefault(defaultText)
{
}

void TableColumn::Create()
{
    auto make = [this]() -> std::unique_ptr<ParamValue> {
        if (enumerated) return std::make_unique<EnumParamValue>(static_cast<ReceiverParam>(id));
        return std::make_unique<ParamValue>();
    };
    current.clear();
    pending.clear();
    for (int row = 0; row < rows; ++row) {
        current.push_back(make());
        if (HasPending()) pending.push_back(make());
    }
}

ParamValue* TableColumn::Current(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= current.size()) return nullptr;
    return current[static_cast<size_t>(row)].get();
}

ParamValue* TableColumn::Pending(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= pending.size()) return nullptr;
    return pending[static_cast<size_t>(row)].get();
}

void TableColumn::DiscardPending()
{
    // Create grows both lists together, so pending is either empty or as long as current and a
    // pending row is a valid index into current.
    for (size_t row = 0; row < pending.size(); ++row) {
        const ParamValue& now = *current[row];
        if (now.IsValid())
            pending[row]->Set(now.Text());
        else
            pending[row]->SetValid(false);
    }
}

void TableColumn::ResetPending()
{
    for (auto& row : pending) row->Set(pendingDefault);
}
