#pragma once

#include <array>
#include <cstdint>

// The command channels of the signed-command receivers (the two families and the K500V, K500VCA
// and K40J classes, which send their own messages on the same ports): the index of a port in
// the ReceiverPortList, by which every command names its port and its connected socket.
namespace CommandChannel {
enum Id : int {
    MiniPat = 0,
    CaPrograms = 1,
    NetworkSettings = 2,
    Content = 3,
    RfSettings = 4,
    // 5 (port 6532) and 6 (port 8197) carry nothing; their sockets are opened and never used.
    Password = 7,
    Status = 8,
    FixedKeys = 9,
    IpRemap = 10,
    GuardedReset = 11,
    ProgramGuide = 12,
    CamWatchdog = 13,
    Reboot = 14,
    ProgramList = 15,
    ContentV = 16,
    OutputEncryption = 17,
    OutputEncryptionServer = 18,
};
constexpr int kCount = 19;
}  // namespace CommandChannel

// The 19 UDP destination ports of a receiver, indexed by CommandChannel. Filled with the
// standard list; the K40 plus family moves the IP remap channel to 39318.
class ReceiverPortList {
public:
    static constexpr std::array<uint16_t, CommandChannel::kCount> kStandardPorts = {
        6482, 6488, 6517, 6519, 6531, 6532, 8197, 8208, 8209, 8226,
        39316, 39317, 39318, 39319, 39321, 39314, 39315, 39065, 8193};
    static constexpr uint16_t kK40PlusIpRemapPort = 39318;

    ReceiverPortList() : ports_(kStandardPorts) {}
    // The K40 plus list: the standard one with channel 10 on 39318.
    static ReceiverPortList K40Plus()
    {
        ReceiverPortList list;
        list.SetPort(CommandChannel::IpRemap, kK40PlusIpRemapPort);
        return list;
    }

    static constexpr int Count() { return CommandChannel::kCount; }
    // The port of a channel; 0 for a channel outside 0 .. 18 (negative ones included).
    uint16_t Port(int channel) const
    {
        return channel >= 0 && channel < Count() ? ports_[static_cast<size_t>(channel)] : 0;
    }
    void SetPort(int channel, uint16_t port)
    {
        if (channel >= 0 && channel < Count()) ports_[static_cast<size_t>(channel)] = port;
    }

private:
    std::array<uint16_t, CommandChannel::kCount> ports_;
};
