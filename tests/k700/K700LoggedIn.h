/*
 * Starts an emulated receiver, finds it from the console's side, opens it and logs in, all while
 * the object is constructed. A test checks ready first, then stages values, calls the receiver,
 * and compares the console's current values with the datagrams the host logged.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "tests/k700/K700Rig.h"

namespace k700test {

using Texts = std::vector<std::pair<int, const char*>>;

// Big-endian, so 0x80, 0x09 gives 0x8009; the caller makes sure of two bytes.
inline uint16_t FirstWord(const std::vector<uint8_t>& bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// A K700 receiver of one model, found, opened and logged in to.
struct LoggedIn {
    explicit LoggedIn(int model = R_K700VS2CA, emulator::K700State state = {},
                      std::optional<emulator::BootloaderOptions> loader = std::nullopt)
        : host(model, state, loader), console(host)
    {
        // The order matters: opened stays false when the probe found no K700, so the null receiver
        // is not reached.
        ready = host.started && console.opened && console.receiver->Login(k700test::kPassword);
    }

    K700ReceiverBase& receiver() { return *console.receiver; }
    void Stage(const Texts& texts)
    {
        // A failed ASSERT leaves only Stage; the test itself runs on.
        for (const auto& [id, text] : texts) ASSERT_TRUE(receiver().SetParam(id, text)) << ReceiverParamName(id);
    }
    void ExpectCurrent(const Texts& texts)
    {
        for (const auto& [id, text] : texts) EXPECT_EQ(console.Current(id), text) << ReceiverParamName(id);
    }
    // What the receiver got on a port, of one opcode.
    std::vector<emulator::LoggedDatagram> Got(uint16_t opcode, uint16_t port = 0)
    {
        std::vector<emulator::LoggedDatagram> got;
        for (emulator::LoggedDatagram& d : host.device->Received(port == 0 ? host.commandPort : port))
            if (d.bytes.size() >= 2 && FirstWord(d.bytes) == opcode) got.push_back(std::move(d));
        return got;
    }
    void SetRfState(const std::vector<uint8_t>& bytes)
    {
        host.WithState([&](emulator::K700State& s) { std::copy(bytes.begin(), bytes.end(), s.rfSettings.begin()); });
    }

    // Declared before console, so it outlives it.
    k700test::K700Host host;
    k700test::K700Console console;
    bool ready = false;
};

}  // namespace k700test
