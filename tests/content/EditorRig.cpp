/*
 * Builds scripted receivers for the editor tests and reads back their staged cells. The general
 * builder turns the id lists into flag words, creates the receiver from them and then fills in
 * current values. The mini PAT variant goes through it with two tables.
 */
#include "tests/content/EditorRig.h"

#include "core/ReceiverModel.h"

namespace testsupport {

std::unique_ptr<ScriptedReceiver> MakeEditorReceiver(std::shared_ptr<ReceiverLog> log, const EditorTables& tables,
                                                     int model)
{
    constexpr uint16_t kReadable = PARAM_SUPPORTED | PARAM_READABLE;
    constexpr uint16_t kSetting = kReadable | PARAM_WRITABLE | PARAM_CONFIGURATION;
    std::map<int, uint16_t> words{{DEVICE_TYPE, kReadable | PARAM_ENUMERATED}, {RECEIVER_IP, kSetting | PARAM_KEY}};
    // Later loops overwrite earlier ones, so an id in both sizes and settings ends up writable.
    for (const auto& [id, size] : tables.sizes) words[id] = kReadable;
    for (int id : tables.tables) words[id] = kSetting | PARAM_TABLE;
    for (int id : tables.settings) words[id] = kSetting;
    for (int id : tables.reports) words[id] = kReadable | PARAM_TABLE;
    auto receiver = std::make_unique<ScriptedReceiver>(std::move(words), std::move(log));
    receiver->SetCurrentParam(DEVICE_TYPE, std::to_string(model));
    receiver->SetCurrentParam(RECEIVER_IP, "10.0.0.1");
    for (const auto& [id, size] : tables.sizes) receiver->SetCurrentParam(id, size);
    return receiver;
}

std::unique_ptr<ScriptedReceiver> MakePatReceiver(std::shared_ptr<ReceiverLog> log, int patRows)
{
    EditorTables tables;
    tables.sizes = {{SIZE_MINI_PAT_LIST, std::to_string(patRows)}};
    tables.tables = {PROGRAM_NUMBER, PMT_PID};
    return MakeEditorReceiver(std::move(log), tables, R_K500);
}

std::string Pending(ReceiverDevice& device, int id, int row)
{
    // The lock is held until the text is built, and the cell must exist because the result is
    // dereferenced unchecked.
    auto lock = device.LockValues();
    return device.GetTableValue(id, row, true)->Text();
}

}  // namespace testsupport
