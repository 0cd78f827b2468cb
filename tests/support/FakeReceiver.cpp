#include "tests/support/FakeReceiver.h"

namespace testsupport {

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

void FakeReceiver::CreateTableValues()
{
    for (const auto& [id, word] : words_)
        if (word & PARAM_TABLE)
            columns_[id] = Column{std::vector<ParamValue>(static_cast<size_t>(rows_)),
                                  std::vector<ParamValue>(static_cast<size_t>(rows_))};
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

bool FakeReceiver::StoreRow(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    auto column = columns_.find(id);
    if (column == columns_.end() || row < 0 || row >= rows_) return false;
    column->second.current[static_cast<size_t>(row)].Set(value);
    column->second.pending[static_cast<size_t>(row)].Set(value);
    return true;
}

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
    for (auto& [id, column] : columns_)
        for (size_t row = 0; row < column.pending.size(); ++row) {
            if (column.current[row].IsValid())
                column.pending[row].Set(column.current[row].Text());
            else
                column.pending[row].SetValid(false);
        }
}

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
