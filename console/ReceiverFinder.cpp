#include "console/ReceiverFinder.h"

void NetworkReceiverFinder::DiscoverAll(ReceiverList& list, ReceiverOwner& owner)
{
    ReceiverDiscovery discovery(options_);
    discovery.DiscoverAll(list, owner);
}

std::unique_ptr<ReceiverDevice> NetworkReceiverFinder::ProbeAddress(const std::string& ip, int timeoutMs, int tries,
                                                                     int mode)
{
    ReceiverDiscovery discovery(options_);
    return discovery.ProbeAddress(ip, timeoutMs, tries, mode);
}
