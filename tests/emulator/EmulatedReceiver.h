#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/CommandAuth.h"
#include "platform/net/UdpSocket.h"
#include "tests/emulator/Personality.h"

namespace emulator {

using Clock = std::chrono::steady_clock;

struct ReceiverConfig {
    uint32_t address = 0;          // 127.x.y.z, host byte order; every socket binds to it
    std::array<uint8_t, 6> mac{};
    std::string password;          // the first 8 characters count, as in the console
    uint16_t typeCode = 0;         // the model code the personality reports
    std::vector<uint16_t> ports;   // empty: the personality's ports
};

// A datagram that goes out just before an answer, in the client's way.
enum class Decoy {
    Runt,         // one byte: the answer's first
    OtherCode,    // the answer with another first word
    OtherLength,  // the answer one byte longer
};

// How the receiver misbehaves when it answers. The knobs combine; the default answers at once.
struct Faults {
    bool silent = false;                  // never answers
    int dropFirst = 0;                    // leaves out the next k answers, then answers
    int lengthDelta = 0;                  // answers shorter (< 0) or longer (> 0, zero filled)
    std::chrono::milliseconds delay{0};   // answers this late
    bool duplicate = false;               // answers twice
    std::vector<Decoy> decoys{};          // sent before every answer, in this order
    std::chrono::milliseconds decoyLead{0};  // how much earlier than the answer (at most its delay)
};

// A datagram received on one of the receiver's ports; accepted is false when its tag failed.
struct LoggedDatagram {
    uint16_t port = 0;
    uint32_t sender = 0;
    uint16_t senderPort = 0;
    Bytes bytes;
    bool accepted = false;
};

// One receiver on its own loopback address: a socket per port bound to that address, a thread
// serving them, its identity (MAC, password, type code), fault knobs and a log of what came in.
// The family's behaviour is its Personality. Every public operation is thread-safe.
class EmulatedReceiver {
public:
    static constexpr std::chrono::milliseconds kTick{20};

    EmulatedReceiver(ReceiverConfig config, std::unique_ptr<Personality> personality);
    ~EmulatedReceiver();
    EmulatedReceiver(const EmulatedReceiver&) = delete;
    EmulatedReceiver& operator=(const EmulatedReceiver&) = delete;

    // Binds every port and starts serving; false (and error filled) when a bind fails.
    bool Start(std::string* error = nullptr);
    void Stop();

    // --- identity --------------------------------------------------------------------------
    uint32_t Address() const { return address_.load(); }
    // Rebinds every port to another loopback address (or the same one), as a receiver does that
    // takes new network settings: the serving thread moves as soon as the datagram it is handling
    // has been answered, before it reads another (answers still delayed are lost). Unless the
    // configuration names the ports, it listens on the personality's ports as they are then. False
    // for an address off loopback.
    bool MoveTo(uint32_t address);
    std::vector<uint16_t> Ports() const;
    std::array<uint8_t, 6> Mac() const;
    void SetMac(const std::array<uint8_t, 6>& mac);
    void SetPassword(const std::string& password);
    uint16_t TypeCode() const;
    void SetTypeCode(uint16_t typeCode);
    // The context a command to this receiver is signed under.
    CommandAuthContext AuthContext() const;

    // Runs f(personality) under the receiver's lock; P is the personality's class.
    template <class P, class F>
    auto WithPersonality(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(dynamic_cast<P&>(*personality_));
    }

    // --- faults ------------------------------------------------------------------------------
    void SetFaults(const Faults& faults);                 // every port without its own
    void SetFaults(uint16_t port, const Faults& faults);  // one port
    void ClearFaults();

    // --- log ---------------------------------------------------------------------------------
    std::vector<LoggedDatagram> Received(uint16_t port) const;
    // What came in on every port, oldest first.
    std::vector<LoggedDatagram> Received() const;
    int ReceivedCount(uint16_t port) const;
    int RepliesSent(uint16_t port) const;
    // Waits until at least count datagrams came in on the port; false on time-out.
    bool WaitForReceived(uint16_t port, int count, std::chrono::milliseconds timeout) const;
    void ClearLog();

    // --- sending unasked ------------------------------------------------------------------------
    // Sends from the receiver's address: from one of its ports, or from a port of its own.
    bool SendFrom(uint16_t localPort, std::span<const uint8_t> bytes, uint32_t address, uint16_t port);
    bool Send(std::span<const uint8_t> bytes, uint32_t address, uint16_t port);
    // Sends the personality's status report, as a receiver broadcasting its status does.
    bool SendStatusReport(uint32_t address, uint16_t port);
    // Puts a stale answer in the way of the next exchange: a datagram of fill bytes, as long as
    // the last one received on the port, sent now to its sender. False when none came yet.
    bool QueueStaleReply(uint16_t port, uint8_t fill = 0xEE);
    // Takes a datagram as though it had come in on one of its ports from sender (a broadcast that
    // a BroadcastHub hands on): logged, handled and answered to the sender like any other.
    // False when the receiver does not listen on the port or is not serving.
    bool Deliver(uint16_t port, std::span<const uint8_t> bytes, uint32_t sender, uint16_t senderPort);

private:
    struct FaultSlot {
        Faults faults;
        int dropped = 0;
    };
    struct Delayed {
        Clock::time_point due;
        size_t socket;
        uint32_t address;
        uint16_t port;
        Bytes bytes;
    };

    // The sockets of a receiver at the address, on the ports.
    struct Place {
        std::vector<uint16_t> ports;
        std::vector<net::UdpSocket> sockets;
        net::UdpSocket own;
        bool bound = false;
    };
    bool Bind(uint32_t address, std::vector<net::UdpSocket>& sockets, net::UdpSocket& own, std::string* error) const;
    bool Bind(uint32_t address, const std::vector<uint16_t>& ports, std::vector<net::UdpSocket>& sockets,
              net::UdpSocket& own, std::string* error) const;
    void Serve();
    bool MovePending() const;
    void Move();
    void ReadSocket(size_t index);
    void Process(size_t index, std::span<const uint8_t> bytes, uint32_t sender, uint16_t senderPort);
    void Answer(size_t index, const Request& request, Bytes reply);
    void SendDue(Clock::time_point now);
    net::UdpSocket* SocketFor(uint16_t port);

    std::atomic<uint32_t> address_;
    mutable std::recursive_mutex mutex_;
    mutable std::condition_variable_any logChanged_;
    std::optional<uint32_t> moveTo_;
    // Where a request that moved the receiver had it listen before its answer left; taken by Move.
    std::optional<Place> prepared_;
    ReceiverConfig config_;
    std::unique_ptr<Personality> personality_;
    std::vector<uint16_t> ports_;           // changed by the serving thread alone, under the lock
    std::vector<net::UdpSocket> sockets_;   // one per port, in the order of ports_
    net::UdpSocket own_;                    // wakes the thread; sends from a port of its own
    std::map<int, FaultSlot> faults_;       // by port; -1 for every port
    std::vector<LoggedDatagram> log_;
    std::map<uint16_t, int> repliesSent_;
    std::vector<Delayed> delayed_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace emulator
