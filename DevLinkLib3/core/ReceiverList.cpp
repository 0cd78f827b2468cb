/*
 * Keeps receivers in two parallel ways: one class is a list of plain pointers that is searched by
 * position or by MAC and address, the other holds the same kind of objects through unique_ptr. A
 * receiver given to Adopt yields a raw pointer that can be appended to the list. Take and Clear do
 * not touch the list, so pointers listed there stay behind and must not be used once the receiver
 * is destroyed.
 */
#include "core/ReceiverList.h"

#include <algorithm>

#include "core/ReceiverDevice.h"

int ReceiverList::GetCount() const
{
    return static_cast<int>(receivers_.size());
}

ReceiverDevice* ReceiverList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return receivers_[static_cast<size_t>(index)];
}

void ReceiverList::Append(ReceiverDevice* receiver)
{
    receivers_.push_back(receiver);
}

int ReceiverList::IndexOf(const ReceiverDevice* receiver) const
{
    if (!receiver) return -1;
    const auto at = std::find(receivers_.begin(), receivers_.end(), receiver);
    // Append does not look for duplicates, so a pointer listed twice answers its first position.
    return at == receivers_.end() ? -1 : static_cast<int>(at - receivers_.begin());
}

ReceiverDevice* ReceiverList::FindByMacAndIp(const std::string& mac, const std::string& ip) const
{
    for (ReceiverDevice* receiver : receivers_) {
        if (!receiver) continue;
        if (mac.empty()) {
            if (receiver->ParamEquals(RECEIVER_IP, ip, false)) return receiver;
            continue;
        }
        if (!receiver->ParamEquals(RECEIVER_MAC, mac, false)) continue;
        // A receiver with the right MAC but another address does not end the search; a later entry
        // with the same MAC may still match both.
        if (ip.empty() || receiver->ParamEquals(RECEIVER_IP, ip, false)) return receiver;
    }
    return nullptr;
}

// Defaulted here rather than in the header, because destroying the unique_ptr elements needs the
// complete ReceiverDevice, which the header only forward-declares.
ReceiverOwner::~ReceiverOwner() = default;
ReceiverOwner::ReceiverOwner(ReceiverOwner&&) noexcept = default;
ReceiverOwner& ReceiverOwner::operator=(ReceiverOwner&&) noexcept = default;

ReceiverDevice* ReceiverOwner::Adopt(std::unique_ptr<ReceiverDevice> receiver)
{
    if (!receiver) return nullptr;
    receivers_.push_back(std::move(receiver));
    return receivers_.back().get();
}

std::unique_ptr<ReceiverDevice> ReceiverOwner::Take(const ReceiverDevice* receiver)
{
    const auto at = std::find_if(receivers_.begin(), receivers_.end(),
                                 [&](const std::unique_ptr<ReceiverDevice>& held) { return held.get() == receiver; });
    if (receiver == nullptr || at == receivers_.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy the receiver together with its
    // slot.
    std::unique_ptr<ReceiverDevice> taken = std::move(*at);
    receivers_.erase(at);
    return taken;
}

bool ReceiverOwner::Holds(const ReceiverDevice* receiver) const
{
    return receiver && std::any_of(receivers_.begin(), receivers_.end(),
                                   [&](const std::unique_ptr<ReceiverDevice>& held) { return held.get() == receiver; });
}

int ReceiverOwner::Count() const
{
    return static_cast<int>(receivers_.size());
}

void ReceiverOwner::Clear()
{
    receivers_.clear();
}
