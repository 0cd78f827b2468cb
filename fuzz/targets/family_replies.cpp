// Answers to the signed-command families' configuration reads, as each group's reader stores them:
// the first input byte chooses the group, the rest is the answer (of any length; the exchange
// itself lets only the group's own length through).
#include <array>

#include "core/ReceiverModel.h"
#include "families/ConfigMessages.h"
#include "families/ReceiverBaseV2.h"
#include "families/ReceiverTables.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"

namespace {

ReceiverDevice& Device(int model)
{
    static std::array<std::unique_ptr<ReceiverDevice>, 2> devices;
    auto& device = devices[model == R_K500CAPRO ? 0 : 1];
    if (!device) device = fuzz::Make(*fuzz::FindModel(model));
    return *device;
}

}  // namespace

FUZZ_TARGET(family_replies)
{
    fuzz::InputReader reader(input);
    const uint8_t group = reader.Byte();
    const std::span<const uint8_t> reply = reader.Rest();
    ReceiverDevice& device = Device(R_K500CAPRO);
    ReceiverTables tables(32);
    tables.Create();
    auto lock = device.LockValues();
    switch (group % 9) {
    case 0: config::StorePidTable(device, tables, reply); break;
    case 1: config::StoreMiniPat(tables, reply); break;
    case 2: config::StoreCaPrograms(tables, reply); break;
    case 3: config::StoreCamWatchdog(device, reply); break;
    case 4: config::StoreFixedKeys(tables, reply); break;
    case 5: config::StoreIpRemapRules(tables, reply); break;
    case 6: config::StoreOutputEncryption(device, reply); break;
    case 7: config::StoreOutputEncryptionServer(device, reply); break;
    default: dynamic_cast<ReceiverBaseV2&>(Device(R_K700N)).StorePidTable(reply); break;
    }
}
