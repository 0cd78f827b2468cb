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
    // registry: the model classes to make receivers of (the library's when null); it must
    // outlive the finder.
    explicit NetworkReceiverFinder(DiscoveryOptions options = {}, const ReceiverFactoryRegistry* registry = nullptr)
        : options_(std::move(options)), registry_(registry)
    {
    }
    void DiscoverAll(ReceiverList& list, ReceiverOwner& owner) override;
    std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode) override;

private:
    ReceiverDiscovery MakeDiscovery() const;

    DiscoveryOptions options_;
    const ReceiverFactoryRegistry* registry_;
};
