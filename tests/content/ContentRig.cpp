/*
 * Builds receivers for the content tests without a network and fills their tables. A real receiver
 * object is made from a discovery reply, and its attribute words and valid single values are
 * copied into a scripted one, whose tables start unfilled. Rows then go in as pending values,
 * current values or both, which decides whether the pages see a staged change, a reported state or
 * an applied one. Trees are flattened to text so that a test can compare them whole.
 */
#include "tests/content/ContentRig.h"

#include <QTreeWidget>
#include <functional>

#include "core/DiscoveryMessages.h"
#include "core/ReceiverFactory.h"
#include "k700/K700ModelTable.h"

namespace testsupport {

// The model must be in the K700 model table, as the lookup result is used unchecked. The reply is
// turned into bytes first, so the factory parses it like one received.
std::unique_ptr<ReceiverDevice> MakeK700(int model)
{
    IdentifyReply reply;
    reply.typeCode = k700::FindModel(model)->typeCode;
    reply.mac = {0x02, 0x51, 0x73, 0x07, 0x00, 0x01};
    reply.ip = {0x0A000001, 0xFFFFFF00, 0x0A0000FE};  // 10.0.0.1, 255.255.255.0, 10.0.0.254
    reply.commandPort = 40000;
    const auto bytes = reply.Bytes();
    return ReceiverFactory().CreateFromReply(bytes, "", 0, false);
}

std::unique_ptr<ScriptedReceiver> MakeContentReceiver(std::shared_ptr<ReceiverLog> log, int model)
{
    const std::unique_ptr<ReceiverDevice> real = MakeK700(model);
    std::map<int, uint16_t> words;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        if (real->Attributes(id) != 0) words[id] = real->Attributes(id);
    auto receiver = std::make_unique<ScriptedReceiver>(std::move(words), std::move(log));
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        const ParamValue* value = real->GetParam(id, false);
        if (!real->IsTableParam(id) && value->IsValid()) receiver->SetCurrentParam(id, value->Text());
    }
    return receiver;
}

namespace {

// Writes only the cells and PID columns given; a shorter PID list leaves the remaining columns
// untouched.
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

// Collapsed branches are listed too, since the walk ignores expansion; only column 0 is read.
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
