// The configuration groups of a K700 receiver as a whole: the apply that writes every changed
// group, the read-back of every group and the defaults a configuration file starts from.
#include <algorithm>
#include <new>

#include "core/SecureWipe.h"
#include "k700/K700ConfigGroups.h"
#include "k700/K700ReceiverBase.h"

namespace {

// The settings that hold an address: their default is "0.0.0.0", which the writers can send.
constexpr int kAddressIds[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, STREAM_DESTINATION_IP};

template <class Ids>
bool Contains(const Ids& ids, int id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

bool K700ReceiverBase::WriteGroup(K700Command& message, std::span<const int> ids, std::span<const int> columns)
{
    if (!SendSigned(message)) return false;
    CommitRows(columns);
    CommitStaged(ids);
    return true;
}

bool K700ReceiverBase::ReadGroup(K700Opcode opcode, size_t replyLength,
                                 bool (K700ReceiverBase::*store)(std::span<const uint8_t>), size_t requestSize)
{
    K700Command request(opcode, requestSize);
    std::array<uint8_t, kStatusBufferSize> reply{};
    const bool answered = QuerySigned(request, reply, static_cast<int>(replyLength)) &&
                          (this->*store)(std::span<const uint8_t>(reply).first(replyLength));
    // The fixed keys come back in plain.
    SecureWipe(reply.data(), reply.size());
    return answered;
}

bool K700ReceiverBase::ApplyConfig(int id)
{
    // The family has no single-group write: 0 means every group.
    if (id != 0) return false;
    try {
        if (!WriteContent() || !WriteRfSettings()) return false;
        if (HasParam(SIZE_FIXED_KEY_LIST) && !WriteFixedKeys()) return false;
        if (HasParam(IP_REMAP_GATEWAY)) {
            if (!WriteIpRemapExtended()) return false;
        } else if (HasParam(IP_REMAP_ENABLE) && !WriteIpRemap()) {
            return false;
        }
        // Last: it may move the receiver to another address or port.
        return WriteNetworkSettings();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool K700ReceiverBase::ReadConfiguration()
{
    try {
        bool read = ReadNetworkSettings();
        read = ReadRfSettings() && read;
        if (HasParam(SIZE_FIXED_KEY_LIST)) read = ReadFixedKeys() && read;
        if (HasParam(IP_REMAP_GATEWAY))
            read = ReadIpRemapExtended() && read;
        else if (HasParam(IP_REMAP_ENABLE))
            read = ReadIpRemap() && read;
        return ReadContent() && read;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void K700ReceiverBase::ResetToDefaults(bool withNetwork)
{
    {
        auto lock = LockValues();
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            if (!HasParam(id) || !IsParamWritable(id)) continue;
            if (!withNetwork && Contains(K700NetworkParamIds, id)) continue;
            // Table ids too: their marks send the table groups with the next apply.
            SetParam(id, Contains(kAddressIds, id) ? "0.0.0.0" : "0");
        }
    }
    ResetTablesToDefaults();
}
