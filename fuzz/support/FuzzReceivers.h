#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ReceiverDevice.h"
#include "core/ReceiverFactory.h"

// Receiver objects for the fuzz targets, made as discovery makes them: by the library's factory
// from a datagram that identifies the model (no socket is opened).
namespace fuzz {

inline constexpr std::array<uint8_t, 6> kMac = {0x02, 0x51, 0x73, 0x00, 0x00, 0x01};
inline constexpr const char* kMacText = "02-51-73-00-00-01";
inline constexpr const char* kSenderIp = "10.0.0.2";

// One model class of the library: the datagram that makes it and what a status datagram of it needs.
struct ModelDatagram {
    DeviceTypeCode code = 0;
    bool fromStatus = false;       // the datagram is a status report (else an IdentifyReply)
    std::vector<uint8_t> datagram;
    int model = 0;                 // DEVICE_TYPE of the object made
    int macOffset = -1;            // where its status datagrams carry the MAC; -1: it takes none
    std::string className;
};

// Every model class the factory holds, one entry each, in the order of their type codes.
const std::vector<ModelDatagram>& EveryModel();

// A new object of the model, with RECEIVER_IP kSenderIp and RECEIVER_MAC kMacText.
std::unique_ptr<ReceiverDevice> Make(const ModelDatagram& model);
// The first model whose DEVICE_TYPE is model; null when there is none.
const ModelDatagram* FindModel(int model);

// Reads the input from the front, as a target takes its choices from it before the payload.
class InputReader {
public:
    explicit InputReader(std::span<const uint8_t> input) : input_(input) {}
    // The next byte, or 0 when none is left.
    uint8_t Byte();
    // What is left.
    std::span<const uint8_t> Rest() const { return input_; }

private:
    std::span<const uint8_t> input_;
};

}  // namespace fuzz
