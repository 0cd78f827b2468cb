#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ReceiverDevice;

// The model code a receiver reports: bytes 2-3 (big-endian) of its IdentifyReply, or the
// unsigned byte 32 of its StatusReport.
using DeviceTypeCode = uint16_t;

// Builds a complete receiver object of one model class from the datagram that identified it
// (an IdentifyReply or a StatusReport; its length travels with it). A constructor answers null
// for a datagram that identifies nothing: one too short for the class's layout, one of another
// model's type code, one of a kind the class reads no identity from.
using ReceiverConstructor = std::function<std::unique_ptr<ReceiverDevice>(std::span<const uint8_t> datagram)>;

// How every model class keeps that promise. Its from-datagram constructor records the answer of
// its FillIdentityFromReply,
//
//     explicit ReceiverK700N(std::span<const uint8_t> reply) : K700NReceiverBase(reply)
//     {
//         InitParamAttributes();
//         identified = FillIdentityFromReply(reply);
//         CreateTableValues();
//     }
//
// and the class is registered with ConstructorOf<Model>(), which drops an object that the
// datagram did not identify:
//
//     registry.Register(ReceiverK700N::kTypeCode, ConstructorOf<ReceiverK700N>());
template <class Model>
ReceiverConstructor ConstructorOf()
{
    return [](std::span<const uint8_t> datagram) -> std::unique_ptr<ReceiverDevice> {
        auto receiver = std::make_unique<Model>(datagram);
        if (!receiver->Identified()) return nullptr;
        return receiver;
    };
}
// Chooses among the classes that share a type code by looking at the datagram.
using DatagramPredicate = std::function<bool(std::span<const uint8_t> datagram)>;

// Type code to model class. Each receiver family adds its classes in its own registration
// function, called from RegisterReceiverModels; tests may fill an instance of their own.
class ReceiverFactoryRegistry {
public:
    // Adds a class for a code. Where several classes share a code, an entry with a predicate
    // that accepts the datagram wins over the entry without one, whatever the order of adding.
    void Register(DeviceTypeCode code, ReceiverConstructor construct, DatagramPredicate accepts = {});
    // The constructor for the code and datagram, or null when the registry holds none.
    const ReceiverConstructor* Find(DeviceTypeCode code, std::span<const uint8_t> datagram) const;
    // Every code held, ascending, each once.
    std::vector<DeviceTypeCode> Codes() const;

    // The registry of the library's model classes, filled once by RegisterReceiverModels.
    static const ReceiverFactoryRegistry& Models();

private:
    struct Entry {
        DeviceTypeCode code;
        ReceiverConstructor construct;
        DatagramPredicate accepts;
    };
    std::vector<Entry> entries_;
};

// Adds every model class of the library to the registry (DevLinkLib3/ModelRegistry.cpp, the one
// file that knows every family).
void RegisterReceiverModels(ReceiverFactoryRegistry& registry);

// Six MAC bytes as the console writes them: "02-51-73-ab-0c-ff".
std::string MacAddressText(std::span<const uint8_t, 6> mac);

// True when byte 33 of the datagram has the high nibble 5: the code 0x069 then names the
// K40J plus rather than the K40 plus.
bool HasK40JPlusMark(std::span<const uint8_t> datagram);

// Turns the datagram that identified a receiver into a receiver object of its model class.
class ReceiverFactory {
public:
    ReceiverFactory();  // the library's model classes
    explicit ReceiverFactory(const ReceiverFactoryRegistry& registry);

    // A new receiver for the datagram, or null for a type code the registry does not hold, a
    // datagram too short for its kind (an IdentifyReply must be whole and echo the opcode; a
    // StatusReport must reach byte 32) or one that its model class reads no identity from. statusFlag: the datagram is a StatusReport. ip: the
    // sender as dotted text, stored as RECEIVER_IP when not empty. port: the legacy status
    // port it came on, stored as BROADCAST_STATUS_PORT; 0 (an answer to a request) makes the
    // receiver one that is asked for its status. The caller owns the result.
    std::unique_ptr<ReceiverDevice> CreateFromReply(std::span<const uint8_t> datagram, const std::string& ip, int port,
                                                    bool statusFlag) const;

    // The type code of the datagram, or -1 when it is too short to hold one.
    static int TypeCode(std::span<const uint8_t> datagram, bool statusFlag);
    // The MAC of an IdentifyReply as "02-51-73-xx-xx-xx", or empty text when the datagram is too
    // short or the MAC lacks the maker prefix.
    static std::string MacFromDiscoveryReply(std::span<const uint8_t> datagram);
    // The MAC of a StatusReport: the first of bytes 48-53, 34-39 and 4-9 that carries the maker
    // prefix (and lies inside the datagram), or empty text.
    static std::string MacFromStatusBroadcast(std::span<const uint8_t> datagram);

private:
    const ReceiverFactoryRegistry& registry_;
};
