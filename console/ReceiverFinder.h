#pragma once

#include <memory>
#include <string>

#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"

class ReceiverDevice;

// How the dialogs find receivers: the whole network, or one address. The console uses the
// network; tests hand the dialogs receivers of their own.
class ReceiverFinder {
public:
    virtual ~ReceiverFinder() = default;
    // Appends every receiver found to list and hands each to owner. Runs on a worker thread.
    virtual void DiscoverAll(ReceiverList& list, ReceiverOwner& owner) = 0;
    // The receiver answering at ip, or null. Runs on a worker thread.
    virtual std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode) = 0;
};

class NetworkReceiverFinder : public ReceiverFinder {
public:
    explicit NetworkReceiverFinder(DiscoveryOptions options = {}) : options_(std::move(options)) {}
    void DiscoverAll(ReceiverList& list, ReceiverOwner& owner) override;
    std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode) override;

private:
    DiscoveryOptions options_;
};
