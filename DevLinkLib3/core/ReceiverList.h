#pragma once

#include <memory>
#include <string>
#include <vector>

class ReceiverDevice;

// The receivers found on the network, in the order they were appended. The list never owns
// them: destroying it frees only its own storage.
class ReceiverList {
public:
    ReceiverList() = default;
    ~ReceiverList() = default;

    int GetCount() const;
    // The pointer at index; null for an index outside 0 .. count-1.
    ReceiverDevice* GetAt(int index) const;
    void Append(ReceiverDevice* receiver);
    // The position of the pointer; -1 when it is null or not listed.
    int IndexOf(const ReceiverDevice* receiver) const;
    // The first receiver, in list order, whose current values match. With an empty mac a
    // receiver matches on RECEIVER_IP alone; otherwise RECEIVER_MAC must equal mac and, when
    // ip is not empty, RECEIVER_IP must equal ip. Null when none matches.
    ReceiverDevice* FindByMacAndIp(const std::string& mac, const std::string& ip) const;

private:
    std::vector<ReceiverDevice*> receivers_;
};

// Owns the receivers that discovery and the address probe made, beside the ReceiverList that
// lists them. The receiver selection takes the chosen one out with Take; the receivers still
// held are released with the owner.
class ReceiverOwner {
public:
    ReceiverOwner() = default;
    ~ReceiverOwner();
    ReceiverOwner(const ReceiverOwner&) = delete;
    ReceiverOwner& operator=(const ReceiverOwner&) = delete;
    ReceiverOwner(ReceiverOwner&&) noexcept;
    ReceiverOwner& operator=(ReceiverOwner&&) noexcept;

    // Keeps the receiver and answers its pointer (null for null).
    ReceiverDevice* Adopt(std::unique_ptr<ReceiverDevice> receiver);
    // Hands the receiver over to the caller; null when this owner does not hold it.
    std::unique_ptr<ReceiverDevice> Take(const ReceiverDevice* receiver);
    bool Holds(const ReceiverDevice* receiver) const;
    int Count() const;
    // Releases every receiver still held.
    void Clear();

private:
    std::vector<std::unique_ptr<ReceiverDevice>> receivers_;
};
