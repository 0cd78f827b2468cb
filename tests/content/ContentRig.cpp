#include "tests/content/ContentRig.h"

#include <QTreeWidget>
#include <functional>

#include "core/ReceiverModel.h"

namespace testsupport {

std::unique_ptr<ScriptedReceiver> MakeContentReceiver(std::shared_ptr<ReceiverLog> log)
{
    constexpr uint16_t kReadable = PARAM_SUPPORTED | PARAM_READABLE;
    constexpr uint16_t kSetting = kReadable | PARAM_WRITABLE | PARAM_CONFIGURATION;
    constexpr uint16_t kTable = kSetting | PARAM_TABLE;
    constexpr uint16_t kReportTable = kReadable | PARAM_TABLE;
    std::map<int, uint16_t> words{{DEVICE_TYPE, kReadable | PARAM_ENUMERATED},
                                  {RECEIVER_IP, kSetting | PARAM_KEY},
                                  {RECEIVER_MAC, kReadable}};
    for (int id : {SIZE_VPROGRAM_LIST, SIZE_VPROGRAM_PID_LIST, SIZE_AUDIO_PID_LIST, SIZE_PROGRAM_GUIDE})
        words[id] = kReadable;
    for (int id : {FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT})
        words[id] = kSetting;
    for (int id = VPROGRAM_NUMBER; id <= VPROGRAM_PID; ++id) words[id] = kTable;
    for (int id : {PMT_PID, PROGRAM_STREAM_TYPE, DATA_PID, VIDEO_PID, PCR_PID, TELETEXT_PID, TELETEXT_PID_LANGUAGE,
                   AUDIO_PID, AUDIO_PID_LANGUAGE, CA_SYSTEM_ID, CA_PROGRAM_SCRAMBLED_FLAG, PROGRAM_GUIDE_PROGRAM_NUMBER,
                   PROGRAM_GUIDE_PROGRAM_NAME, PROGRAM_GUIDE_PROGRAM_TYPE})
        words[id] = kReportTable;
    auto receiver = std::make_unique<ScriptedReceiver>(std::move(words), std::move(log));
    receiver->SetCurrentParam(DEVICE_TYPE, std::to_string(R_K700V));
    receiver->SetCurrentParam(RECEIVER_IP, "10.0.0.1");
    receiver->SetCurrentParam(SIZE_VPROGRAM_LIST, "16");
    receiver->SetCurrentParam(SIZE_VPROGRAM_PID_LIST, "8");
    receiver->SetCurrentParam(SIZE_AUDIO_PID_LIST, "4");
    receiver->SetCurrentParam(SIZE_PROGRAM_GUIDE, "300");
    return receiver;
}

namespace {

void SetRow(FakeReceiver& receiver, int row, const ProgramRow& values, bool pending)
{
    for (const auto& [id, text] : values.cells)
        pending ? receiver.SetTableValue(id, row, text) : receiver.SetCurrentTableValue(id, row, text);
    for (size_t column = 0; column < values.pids.size(); ++column) {
        const int c = static_cast<int>(column);
        pending ? receiver.SetSubTableValue(VPROGRAM_PID, row, c, values.pids[column])
                : receiver.SetCurrentSubTableValue(VPROGRAM_PID, row, c, values.pids[column]);
    }
}

}  // namespace

void StageRow(FakeReceiver& receiver, int row, const ProgramRow& values) { SetRow(receiver, row, values, true); }
void ReportRow(FakeReceiver& receiver, int row, const ProgramRow& values) { SetRow(receiver, row, values, false); }

void AppliedRow(FakeReceiver& receiver, int row, const ProgramRow& values)
{
    StageRow(receiver, row, values);
    ReportRow(receiver, row, values);
}

void ReportGuideRow(FakeReceiver& receiver, int row, const std::string& number, const std::string& name,
                    const std::string& serviceType)
{
    receiver.SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, row, number);
    receiver.SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_NAME, row, name);
    receiver.SetCurrentTableValue(PROGRAM_GUIDE_PROGRAM_TYPE, row, serviceType);
}

std::vector<std::string> Dump(const QTreeWidget& tree)
{
    std::vector<std::string> lines;
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
        lines.push_back(std::to_string(depth) + " " + item->text(0).toStdString());
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i), 0);
    return lines;
}

}  // namespace testsupport
