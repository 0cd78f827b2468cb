/*
 * Finds receivers on the network by building a new ReceiverDiscovery from the stored options for
 * each search or probe, so calls share no discovery object.
 */
#include "console/ReceiverFinder.h"

ReceiverDiscovery NetworkReceiverFinder::MakeDiscovery() const
{
    return registry_ ? ReceiverDiscovery(options_, *registry_) : ReceiverDiscovery(options_);
}

void NetworkReceiverFinder::DiscoverAll(ReceiverList& list, ReceiverOwner& owner)
{
    MakeDiscovery().DiscoverAll(list, owner);
}

std::unique_ptr<ReceiverDevice> NetworkReceiverFinder::ProbeAddress(const std::string& ip, int timeoutMs, int tries,
                                                                     int mode)
{
    return MakeDiscovery().ProbeAddress(ip, timeoutMs, tries, mode);
}
