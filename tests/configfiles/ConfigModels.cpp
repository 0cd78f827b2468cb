/*
 * Builds the receivers that the settings file tests work on, either offline or against an emulated
 * host. An offline loader is made by giving a fabricated discovery reply to the receiver factory,
 * and a loader sample then gets its values written straight in as current settings. An Original
 * instead stages the same sample over a console session, applies it, and reads it back over a
 * second session. The sample filler writes through a SampleWriter, so the choice of writer decides
 * whether values land as current or staged. Two text helpers turn saved files and staged values
 * into strings that can be compared.
 */
#include "tests/configfiles/ConfigModels.h"

#include <algorithm>

#include "core/ReceiverFactory.h"
#include "core/ReceiverModel.h"
#include "families/K500K40PlusModelTable.h"
#include "k700/K700ModelTable.h"
#include "platform/net/UdpSocket.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"
#include "tests/emulator/K700Personality.h"
#include "tests/families/FamilyReports.h"
#include "tests/families/K700NReport.h"
#include "tests/selfcontained/K500VRig.h"

namespace configtest {

TestModel::TestModel(int model, std::map<int, uint16_t> words) : FakeReceiver(std::move(words), 0)
{
    // The model number is stored as a current value, in decimal text, so it doesn't count as a
    // staged change.
    SetCurrentParam(DEVICE_TYPE, std::to_string(model));
}

// Stages "0" for the writable parameters the model has and ignores its argument. Table cells are
// left alone. The lock is held over the whole loop, so another thread that takes it can't see a
// half-finished reset.
void TestModel::ResetToDefaults(bool)
{
    auto lock = LockValues();
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        if (HasParam(id) && IsParamWritable(id)) SetParam(id, "0");
}

namespace {

// The values a file never carries, as a loader holds them: a MAC, the password,
// status, a key file.
void SetNeverCarried(const SampleWriter& writer)
{
    writer.setting(RECEIVER_MAC, kSampleMac);
    writer.setting(PASSWORD, kSamplePassword);
    writer.setting(SIGNAL_LOCK, "1");
    writer.setting(DSP_VERSION, "3");
    writer.setting(CIPHER_SABER_KEY_FILE, kSampleKeyFile);
}

// Current settings as a read from the receiver leaves them; settings the model lacks are left
// out, and so are table cells (a loader's tables stay unread).
SampleWriter CurrentWriter(ReceiverDevice& receiver)
{
    // The three callbacks are, in order, for plain settings, table cells and sub-table cells. They
    // hold the receiver by reference, so the writer must not outlive it.
    return {[&receiver](int id, const std::string& text) {
                if (receiver.HasParam(id)) receiver.SetCurrentParam(id, text);
            },
            [](int, int, const std::string&) {}, [](int, int, const std::string&) {}};
}

// Staged values, as the console's dialogs stage them. The receiver keeps its own address: a new one
// would move the emulated receiver away from its loopback address.
SampleWriter StagingWriter(ReceiverDevice& receiver)
{
    return {[&receiver](int id, const std::string& text) {
                if (id != RECEIVER_IP) receiver.SetParam(id, text);
            },
            [&receiver](int id, int row, const std::string& text) { receiver.SetTableValue(id, row, text); },
            [&receiver](int row, int column, const std::string& text) {
                // The callback gets no parameter id, so the sub-table is fixed here.
                receiver.SetSubTableValue(VPROGRAM_PID, row, column, text);
            }};
}

// The type code of a K500V or K500VCA; 0 for any other model.
uint8_t TwinTypeCode(int model)
{
    return model == R_K500V ? ReceiverK500V::kTraits.typeCode
           : model == R_K500VCA ? ReceiverK500VCA::kTraits.typeCode
                                : 0;
}

}  // namespace

// Returns null for a model that none of the lookups knows. The K700 table is tried first because
// those models need an identify reply rather than a report.
std::unique_ptr<ReceiverDevice> MakeLoader(int model)
{
    if (const k700::ModelInfo* k700 = k700::FindModel(model)) {
        // Discovery makes a K700 from its answer to the identify request.
        IdentifyReply identity;
        identity.typeCode = k700->typeCode;
        identity.mac = familytest::kReportMac;
        identity.ip = {net::ParseIPv4(kSampleAddress).value_or(0), 0xFFFFFF00u, 0u};
        identity.commandPort = emulator::K700State::kDefaultCommandPort;
        const auto reply = identity.Bytes();
        return ReceiverFactory().CreateFromReply(reply, kSampleAddress, 0, false);
    }
    const SignedModelInfo* info = FindSignedModel(model);
    // This check must come before the report is chosen: the last branch below takes whatever is
    // left to be a K500V or K500VCA, and would otherwise build a report with type code 0.
    if (!info && model != R_K700N && TwinTypeCode(model) == 0) return nullptr;
    // The K40J plus shares its type code with the K40 plus; its firmware byte tells them apart.
    const uint8_t firmware = model == R_K40JPLUS ? 0x5a : 0x48;
    const std::vector<uint8_t> report = info                 ? familytest::FamilyReport(*info, firmware)
                                        : model == R_K700N   ? familytest::K700NReport()
                                                             : k500vtest::Report(TwinTypeCode(model));
    return ReceiverFactory().CreateFromReply(report, kSampleAddress, 0, true);
}

std::unique_ptr<familytest::EmulatedHost> HostOf(int model, const std::string& password)
{
    // Zero means "neither twin", so other models fall through to the lookups below.
    if (const uint8_t code = TwinTypeCode(model))
        return std::make_unique<familytest::EmulatedHost>(code, std::make_unique<emulator::K500VPersonality>(),
                                                          password);
    if (const k700::ModelInfo* k700 = k700::FindModel(model)) {
        emulator::K700State state;
        // The models with gateways and ports in their IP remap rules.
        state.extendedRemap = (k700->groups & k700::RemapX) != 0;
        // The stream holds the sample's video and data programs, whose details a read asks for.
        emulator::K700Program video;
        video.number = 10;
        emulator::K700Program data;
        data.number = 20;
        state.programs = {video, data};
        auto host = std::make_unique<familytest::EmulatedHost>(k700->typeCode, emulator::MakeDiscoverableK700(state),
                                                               password);
        host->probeMode = 2;
        return host;
    }
    return familytest::HostOfModel(model, password);
}

std::unique_ptr<ReceiverDevice> MakeLoaderSample(int model)
{
    std::unique_ptr<ReceiverDevice> receiver = MakeLoader(model);
    if (!receiver) return nullptr;
    const SampleWriter writer = CurrentWriter(*receiver);
    FillSample(*receiver, Forwarding::Filtered, writer);
    // Runs after the sample is filled, so these values win where both set the same parameter.
    SetNeverCarried(writer);
    return receiver;
}

// Works in two sessions so that the values come back from the emulated host, not from what was
// staged. The inner block ends the first console before the second one logs in.
Original::Original(int model, Forwarding forwarding, const Adjust& adjust)
{
    host_ = HostOf(model, kSamplePassword);
    if (!host_ || !host_->started) return;
    bool applied = false;
    {
        familytest::Console staging(*host_, kSamplePassword);
        if (staging.loggedIn) {
            const SampleWriter writer = StagingWriter(*staging.receiver);
            FillSample(*staging.receiver, forwarding, writer);
            // Runs after the sample and before the apply, so a test can override sample values; an
            // empty function is skipped.
            if (adjust) adjust(writer);
            applied = staging.receiver->ApplyConfig(0);
        }
    }
    console_ = std::make_unique<familytest::Console>(*host_, kSamplePassword);
    // The read is tried only if the apply succeeded and the second login worked.
    ready_ = applied && console_->loggedIn && console_->receiver->ReadConfiguration();
}

Original::~Original() = default;

// Needs console_, which the constructor doesn't create when the host is null or hasn't started.
ReceiverDevice& Original::Receiver() { return *console_->receiver; }

std::string AsIfAt(const std::string& savedText, ReceiverDevice& original)
{
    const std::string from = "ReceiverIP=\"" + original.GetParam(RECEIVER_IP, false)->Text() + "\"";
    std::string text = savedText;
    // Only the first match is replaced, and text without one comes back unchanged. The closing
    // quote in the pattern keeps an address from matching a longer one that starts with it.
    if (const size_t at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), "ReceiverIP=\"" + std::string(kSampleAddress) + "\"");
    return text;
}

// Writes one line per fact, such as "12=5", "12 dirty", "30[2] invalid" or "pid[1,3]=7", in a
// fixed order, so equal states give equal strings.
std::string PendingState(ReceiverDevice& receiver)
{
    auto lock = receiver.LockValues();
    std::string state;
    // An invalid value is written without its text, so two invalid values compare as equal
    // whatever they hold.
    auto add = [&state](const std::string& where, const ParamValue& value) {
        state += where + (value.IsValid() ? "=" + value.Text() : std::string(" invalid")) + "\n";
    };
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!receiver.HasParam(id) || !receiver.IsParamWritable(id)) continue;
        add(std::to_string(id), *receiver.GetParam(id, true));
        if (receiver.IsDirty(id)) state += std::to_string(id) + " dirty\n";
        if (!receiver.IsTableParam(id)) continue;
        // The row count is fixed, whatever the model's real table size, and the result is
        // dereferenced, so each of the 64 rows must yield a value.
        for (int row = 0; row < 64; ++row)
            add(std::to_string(id) + "[" + std::to_string(row) + "]", *receiver.GetTableValue(id, row, true));
    }
    // These 128 cells are written for every model, without a check that it has the parameter.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 8; ++column)
            add("pid[" + std::to_string(row) + "," + std::to_string(column) + "]",
                *receiver.GetSubTableValue(VPROGRAM_PID, row, column, true));
    return state;
}

std::vector<int> KnownModels()
{
    // K700 models are appended from their table, but a new model of another family must be added
    // to this list by hand.
    std::vector<int> models = {R_K40CA,     R_K40JPLUS,    R_K40FK,        R_K40PLUS,        R_K40CAPRO,
                               R_K40FKPRO,  R_K40PLUSPRO,  R_K40IPREMAP,   R_K500,           R_K500PRO,
                               R_K500CA,    R_K500CAPRO,   R_K500CAPROCS,  R_K500CAPROCS2,   R_K500CAPRORSACS,
                               R_K500FK,    R_K500FKPRO,   R_K500V,        R_K500VCA,        R_K500J,
                               R_K700N};
    for (const k700::ModelInfo& k700 : k700::Models()) models.push_back(k700.model);
    return models;
}

}  // namespace configtest
