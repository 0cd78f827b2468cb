#include "core/ReceiverDiscovery.h"

#include "core/ReceiverDevice.h"

int LegacyStatusPortCount() { return static_cast<int>(LegacyStatusPorts.size()); }

uint16_t LegacyStatusPortAt(int index)
{
    if (index < 0 || index >= LegacyStatusPortCount()) return 0;
    return LegacyStatusPorts[static_cast<size_t>(index)];
}

int LegacyStatusPortIndex(int port)
{
    for (int i = 0; i < LegacyStatusPortCount(); ++i)
        if (LegacyStatusPorts[static_cast<size_t>(i)] == port) return i;
    return -1;
}

ReceiverDiscovery::ReceiverDiscovery() : ReceiverDiscovery(DiscoveryOptions{}) {}

ReceiverDiscovery::ReceiverDiscovery(DiscoveryOptions options) : options_(std::move(options)) {}

ReceiverDiscovery::ReceiverDiscovery(DiscoveryOptions options, const ReceiverFactoryRegistry& registry)
    : options_(std::move(options)), factory_(registry)
{
}

ReceiverDiscovery::~ReceiverDiscovery() = default;

bool ReceiverDiscovery::DiscoverAll(ReceiverList& list, ReceiverOwner& owner)
{
    DiscoverReplies(list, owner);
    DiscoverBroadcasts(list, owner);
    return true;
}

void ReceiverDiscovery::DiscoverReplies(ReceiverList&, ReceiverOwner&) {}
void ReceiverDiscovery::DiscoverBroadcasts(ReceiverList&, ReceiverOwner&) {}

std::unique_ptr<ReceiverDevice> ReceiverDiscovery::ProbeAddress(const std::string&, int, int, int) { return nullptr; }

int ReceiverDiscovery::FindFreeStatusPort(uint16_t&) { return -1; }
