#include "tests/configfiles/ConfigModels.h"

#include <algorithm>
#include <initializer_list>

#include "core/ReceiverFactory.h"
#include "core/ReceiverModel.h"
#include "families/K500K40PlusModelTable.h"
#include "families/SignedFamilyBase.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"
#include "tests/families/FamilyReports.h"
#include "tests/families/K700NReport.h"
#include "tests/selfcontained/K500VRig.h"

namespace configtest {

TestModel::TestModel(int model, std::map<int, uint16_t> words, std::vector<ModelColumn> columns,
                     std::vector<int> networkIds, int programRows, int programPidColumns)
    : FakeReceiver(std::move(words), 0),
      columns_(std::move(columns)),
      networkIds_(std::move(networkIds)),
      programRows_(programRows),
      programPidColumns_(programPidColumns)
{
    CreateTableValues();
    SetCurrentParam(DEVICE_TYPE, std::to_string(model));
}

void TestModel::CreateTableValues()
{
    for (const ModelColumn& column : columns_) {
        const auto rows = static_cast<size_t>(column.rows);
        cells_[column.id] = Cells{std::vector<ParamValue>(rows), std::vector<ParamValue>(rows), column.defaultText};
    }
    const auto count = static_cast<size_t>(programRows_ * programPidColumns_);
    subPending_.assign(count, ParamValue());
    subCurrent_.assign(count, ParamValue());
}

ParamValue* TestModel::Cell(int id, int row, bool pending)
{
    auto cells = cells_.find(id);
    if (cells == cells_.end() || row < 0 || row >= static_cast<int>(cells->second.current.size())) return nullptr;
    return &(pending ? cells->second.pending : cells->second.current)[static_cast<size_t>(row)];
}

bool TestModel::SetTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    ParamValue* cell = Cell(id, row, true);
    if (!cell) return false;
    cell->Set(value);
    MarkDirty(id, true);
    return true;
}

const ParamValue* TestModel::GetTableValue(int id, int row, bool pending)
{
    auto lock = LockValues();
    ParamValue* staged = Cell(id, row, true);
    if (!staged) return EmptyValue();
    return pending && staged->IsValid() ? staged : Cell(id, row, false);
}

void TestModel::SetCurrentCell(int id, int row, const std::string& value)
{
    if (ParamValue* cell = Cell(id, row, false)) cell->Set(value);
}

const ParamValue* TestModel::GetSubTableValue(int id, int row, int column, bool pending)
{
    auto lock = LockValues();
    if (id != VPROGRAM_PID || row < 0 || row >= programRows_ || column < 0 || column >= programPidColumns_)
        return EmptyValue();
    const auto index = static_cast<size_t>(row * programPidColumns_ + column);
    return pending && subPending_[index].IsValid() ? &subPending_[index] : &subCurrent_[index];
}

bool TestModel::SetSubTableValue(int id, int row, int column, const std::string& value)
{
    auto lock = LockValues();
    if (id != VPROGRAM_PID || row < 0 || row >= programRows_ || column < 0 || column >= programPidColumns_)
        return false;
    subPending_[static_cast<size_t>(row * programPidColumns_ + column)].Set(value);
    MarkDirty(id, true);
    return true;
}

void TestModel::SetCurrentSubCell(int row, int column, const std::string& value)
{
    if (row < 0 || row >= programRows_ || column < 0 || column >= programPidColumns_) return;
    subCurrent_[static_cast<size_t>(row * programPidColumns_ + column)].Set(value);
}

void TestModel::ResetToDefaults(bool withNetwork)
{
    auto lock = LockValues();
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!HasParam(id) || !IsParamWritable(id)) continue;
        if (!withNetwork && std::find(networkIds_.begin(), networkIds_.end(), id) != networkIds_.end()) continue;
        SetParam(id, "0");
    }
    ResetTablesToDefaults();
}

void TestModel::ResetTablesToDefaults()
{
    auto lock = LockValues();
    for (auto& [id, cells] : cells_)
        for (ParamValue& cell : cells.pending) cell.Set(cells.defaultText);
    for (ParamValue& cell : subPending_) cell.Set("8191");
}

void TestModel::DiscardTableChanges()
{
    auto lock = LockValues();
    auto discard = [](std::vector<ParamValue>& pending, const std::vector<ParamValue>& current) {
        for (size_t row = 0; row < pending.size(); ++row) {
            if (current[row].IsValid())
                pending[row].Set(current[row].Text());
            else
                pending[row].SetValid(false);
        }
    };
    for (auto& [id, cells] : cells_) discard(cells.pending, cells.current);
    discard(subPending_, subCurrent_);
}

namespace {

using Words = std::map<int, uint16_t>;

void Put(Words& words, uint16_t word, std::initializer_list<int> ids)
{
    for (int id : ids) words[id] = word;
}

// The network settings a reset keeps when loading without them.
const std::vector<int> kSignedNetworkIds(SignedFamilyBase::kNetworkIds.begin(), SignedFamilyBase::kNetworkIds.end());
const std::vector<int> kK700NetworkIds = {RECEIVER_IP,  SUBNET_MASK, DEFAULT_GATEWAY_IP,
                                          COMMAND_PORT, IGMP_ENABLE, DHCP_ENABLE};

// What the console relies on of a K700VS2CA: the K700 network settings (command port, DHCP),
// DVB-S2 tuning, 16 video programs of 8 PIDs each, whole-stream forwarding, the long IP remap
// rules and fixed keys.
std::unique_ptr<TestModel> MakeK700VS2CA()
{
    Words words;
    auto put = [&words](uint16_t word, std::initializer_list<int> ids) { Put(words, word, ids); };
    put(0x1a13, {DEVICE_TYPE});
    put(0x080b, {RECEIVER_MAC});
    put(0x1013, {DSP_VERSION, DSP_REVISION, SIZE_VPROGRAM_LIST, SIZE_VPROGRAM_PID_LIST, SIZE_IP_REMAP_LIST,
                 SIZE_FIXED_KEY_LIST});
    put(0x1083, {CODE_DOWNLOAD, NETWORK_CODE_DOWNLOAD_2, CAM_CODE_DOWNLOAD, REBOOT});
    put(0x2283, {SIGNAL_LOCK, DATA_LOCK});
    put(0x480f, {RECEIVER_IP});
    put(0x400f, {SUBNET_MASK, DEFAULT_GATEWAY_IP});
    put(0x4017, {COMMAND_PORT, INPUT_STREAM_IDENTIFIER, INPUT_STREAM_IDENTIFIER_MASK, STREAM_DESTINATION_IP,
                 STREAM_DESTINATION_PORT});
    put(0x4027, {GOLD_CODE});
    put(0x4047, {LBAND_FREQUENCY, LO_FREQUENCY, SYMBOL_RATE});
    put(0x4087, {AUTO_SYMBOL_RATE});
    put(0x4217, {TARGET_MODCOD, DVB_SIGNAL_TYPE_CONTROL});
    put(0x4287, {IGMP_ENABLE, DHCP_ENABLE, CARRIER_OVER_LO, ISI_ENABLE, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
                 LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY,
                 FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, IP_REMAP_ENABLE, MCAST_SOURCE_REMAP});
    put(0x4417, {VPROGRAM_NUMBER, VPROGRAM_DESTINATION_PORT, VPROGRAM_DESTINATION_TTL, VPROGRAM_PID, ORIGINAL_PORT,
                 NEW_PORT, IP_REMAP_TTL, FIXED_KEY_PID});
    put(0x4617, {VPROGRAM_TYPE});
    put(0x4687, {VPROGRAM_ALL_AUDIO_FLAG, VPROGRAM_TELETEXT_FLAG, VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG,
                 VPROGRAM_PMT_FLAG, VPROGRAM_SDT_FLAG, VPROGRAM_NIT_FLAG, VPROGRAM_CAT_FLAG, VPROGRAM_TDT_FLAG,
                 SOURCE_SOURCE_REMAP, FIXED_KEY_SIGN});
    put(0x440f, {VPROGRAM_DESTINATION_IP, ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_GATEWAY});
    put(0x460f, {IP_REMAP_ACTION});
    put(0x000d, {PASSWORD});
    put(0x040d, {FIXED_KEY});
    std::vector<ModelColumn> columns = {{VPROGRAM_NUMBER, 16, "0"},
                                        {VPROGRAM_TYPE, 16, "0"},
                                        {VPROGRAM_DESTINATION_IP, 16, "0.0.0.0"},
                                        {VPROGRAM_DESTINATION_PORT, 16, "0"},
                                        {VPROGRAM_DESTINATION_TTL, 16, "0"},
                                        {VPROGRAM_ALL_AUDIO_FLAG, 16, "0"},
                                        {VPROGRAM_TELETEXT_FLAG, 16, "0"},
                                        {VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, 16, "0"},
                                        {VPROGRAM_PMT_FLAG, 16, "0"},
                                        {VPROGRAM_SDT_FLAG, 16, "0"},
                                        {VPROGRAM_NIT_FLAG, 16, "0"},
                                        {VPROGRAM_CAT_FLAG, 16, "0"},
                                        {VPROGRAM_TDT_FLAG, 16, "0"},
                                        {ORIGINAL_IP, 16, "0.0.0.0"},
                                        {ORIGINAL_PORT, 16, "0"},
                                        {NEW_IP, 16, "0.0.0.0"},
                                        {NEW_PORT, 16, "0"},
                                        {IP_REMAP_MASK, 16, "0.0.0.0"},
                                        {IP_REMAP_TTL, 16, "0"},
                                        {IP_REMAP_ACTION, 16, "No Action"},
                                        {SOURCE_SOURCE_REMAP, 16, "0"},
                                        {IP_REMAP_GATEWAY, 16, "0.0.0.0"},
                                        {FIXED_KEY_PID, 64, "8191"},
                                        {FIXED_KEY_SIGN, 64, "0"},
                                        {FIXED_KEY, 64, "0000000000000000"}};
    auto receiver = std::make_unique<TestModel>(R_K700VS2CA, words, columns, kK700NetworkIds, 16, 8);
    receiver->SetCurrentParam(SIZE_VPROGRAM_LIST, "16");
    receiver->SetCurrentParam(SIZE_VPROGRAM_PID_LIST, "8");
    receiver->SetCurrentParam(SIZE_IP_REMAP_LIST, "16");
    receiver->SetCurrentParam(SIZE_FIXED_KEY_LIST, "64");
    return receiver;
}

// The values a file never carries, as a test model or a loader holds them: a MAC, the password,
// status, a key file.
void SetNeverCarried(const SampleWriter& writer)
{
    writer.setting(RECEIVER_MAC, kSampleMac);
    writer.setting(PASSWORD, kSamplePassword);
    writer.setting(SIGNAL_LOCK, "1");
    writer.setting(DSP_VERSION, "3");
    writer.setting(CIPHER_SABER_KEY_FILE, kSampleKeyFile);
}

// Current values as a read from the receiver leaves them; settings the model lacks are left out.
SampleWriter CurrentWriter(ReceiverDevice& receiver, TestModel* model)
{
    return {[&receiver](int id, const std::string& text) {
                if (receiver.HasParam(id)) receiver.SetCurrentParam(id, text);
            },
            [model](int id, int row, const std::string& text) {
                if (model) model->SetCurrentCell(id, row, text);
            },
            [model](int row, int column, const std::string& text) {
                if (model) model->SetCurrentSubCell(row, column, text);
            }};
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
                receiver.SetSubTableValue(VPROGRAM_PID, row, column, text);
            }};
}

}  // namespace

std::unique_ptr<TestModel> MakeTestModel(int model)
{
    switch (model) {
        case R_K700VS2CA:
            return MakeK700VS2CA();
        default:
            return nullptr;
    }
}

std::unique_ptr<TestModel> MakeSample(int model, Forwarding forwarding)
{
    std::unique_ptr<TestModel> receiver = MakeTestModel(model);
    if (!receiver) return nullptr;
    const SampleWriter writer = CurrentWriter(*receiver, receiver.get());
    FillSample(*receiver, forwarding, writer);
    SetNeverCarried(writer);
    return receiver;
}

namespace {

// The type code of a K500V or K500VCA; 0 for any other model.
uint8_t TwinTypeCode(int model)
{
    return model == R_K500V ? ReceiverK500V::kTraits.typeCode
           : model == R_K500VCA ? ReceiverK500VCA::kTraits.typeCode
                                : 0;
}

}  // namespace

bool IsRealModel(int model)
{
    return FindSignedModel(model) != nullptr || model == R_K700N || TwinTypeCode(model) != 0;
}

std::unique_ptr<ReceiverDevice> MakeLoader(int model)
{
    if (!IsRealModel(model)) return MakeTestModel(model);
    const SignedModelInfo* info = FindSignedModel(model);
    // The K40J plus shares its type code with the K40 plus; its firmware byte tells them apart.
    const uint8_t firmware = model == R_K40JPLUS ? 0x5a : 0x48;
    const std::vector<uint8_t> report = info                 ? familytest::FamilyReport(*info, firmware)
                                        : model == R_K700N   ? familytest::K700NReport()
                                                             : k500vtest::Report(TwinTypeCode(model));
    return ReceiverFactory().CreateFromReply(report, kSampleAddress, 0, true);
}

std::unique_ptr<familytest::EmulatedHost> HostOf(int model, const std::string& password)
{
    if (const uint8_t code = TwinTypeCode(model))
        return std::make_unique<familytest::EmulatedHost>(code, std::make_unique<emulator::K500VPersonality>(),
                                                          password);
    return familytest::HostOfModel(model, password);
}

std::unique_ptr<ReceiverDevice> MakeLoaderSample(int model)
{
    if (!IsRealModel(model)) return MakeSample(model, Forwarding::Filtered);
    std::unique_ptr<ReceiverDevice> receiver = MakeLoader(model);
    const SampleWriter writer = CurrentWriter(*receiver, nullptr);
    FillSample(*receiver, Forwarding::Filtered, writer);
    SetNeverCarried(writer);
    return receiver;
}

Original::Original(int model, Forwarding forwarding, const Adjust& adjust)
{
    if (!IsRealModel(model)) {
        testModel_ = MakeSample(model, forwarding);
        if (testModel_ && adjust) adjust(CurrentWriter(*testModel_, testModel_.get()));
        ready_ = testModel_ != nullptr;
        return;
    }
    host_ = HostOf(model, kSamplePassword);
    if (!host_->started) return;
    bool applied = false;
    {
        familytest::Console staging(*host_, kSamplePassword);
        if (staging.loggedIn) {
            const SampleWriter writer = StagingWriter(*staging.receiver);
            FillSample(*staging.receiver, forwarding, writer);
            if (adjust) adjust(writer);
            applied = staging.receiver->ApplyConfig(0);
        }
    }
    console_ = std::make_unique<familytest::Console>(*host_, kSamplePassword);
    ready_ = applied && console_->loggedIn && console_->receiver->ReadConfiguration();
}

Original::~Original() = default;

ReceiverDevice& Original::Receiver()
{
    return testModel_ ? static_cast<ReceiverDevice&>(*testModel_) : *console_->receiver;
}

std::string AsIfAt(const std::string& savedText, ReceiverDevice& original)
{
    const std::string from = "ReceiverIP=\"" + original.GetParam(RECEIVER_IP, false)->Text() + "\"";
    std::string text = savedText;
    if (const size_t at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), "ReceiverIP=\"" + std::string(kSampleAddress) + "\"");
    return text;
}

std::string PendingState(ReceiverDevice& receiver)
{
    auto lock = receiver.LockValues();
    std::string state;
    auto add = [&state](const std::string& where, const ParamValue& value) {
        state += where + (value.IsValid() ? "=" + value.Text() : std::string(" invalid")) + "\n";
    };
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!receiver.HasParam(id) || !receiver.IsParamWritable(id)) continue;
        add(std::to_string(id), *receiver.GetParam(id, true));
        if (receiver.IsDirty(id)) state += std::to_string(id) + " dirty\n";
        if (!receiver.IsTableParam(id)) continue;
        for (int row = 0; row < 64; ++row)
            add(std::to_string(id) + "[" + std::to_string(row) + "]", *receiver.GetTableValue(id, row, true));
    }
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 8; ++column)
            add("pid[" + std::to_string(row) + "," + std::to_string(column) + "]",
                *receiver.GetSubTableValue(VPROGRAM_PID, row, column, true));
    return state;
}

std::vector<int> KnownModels()
{
    return {R_K40CA,          R_K40JPLUS, R_K40FK,     R_K40PLUS, R_K40CAPRO,  R_K40FKPRO,    R_K40PLUSPRO,
            R_K40IPREMAP,     R_K500,     R_K500PRO,   R_K500CA,  R_K500CAPRO, R_K500CAPROCS, R_K500CAPROCS2,
            R_K500CAPRORSACS, R_K500FK,   R_K500FKPRO, R_K500V,   R_K500VCA,   R_K500J,       R_K700N,
            R_K700VS2CA};
}

}  // namespace configtest
