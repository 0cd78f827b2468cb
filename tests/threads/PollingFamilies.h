#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/ReceiverModel.h"
#include "k700/K700Command.h"
#include "tests/families/FamilyRig.h"
#include "tests/k700/K700Rig.h"
#include "tests/selfcontained/K40JRig.h"
#include "tests/selfcontained/K500VRig.h"

namespace polltest {

// A receiver of a family that the console asks for its status, emulated on loopback, found by the
// console's address probe, opened and logged in to; the emulator then answers nothing on any port
// (a bound socket that never answers) and keeps a log of what comes in.
struct SilentReceiver {
    virtual ~SilentReceiver() = default;

    ReceiverDevice* receiver = nullptr;
    emulator::EmulatedReceiver* host = nullptr;
    bool ready = false;
    // Whether a datagram the receiver got is a status request (anything else is a command).
    std::function<bool(const emulator::LoggedDatagram&)> isStatusRequest;

    // What came in since the receiver fell silent, oldest first.
    std::vector<emulator::LoggedDatagram> Log() const { return host->Received(); }
    int StatusRequests() const
    {
        int count = 0;
        for (const emulator::LoggedDatagram& datagram : Log()) count += isStatusRequest(datagram) ? 1 : 0;
        return count;
    }
    // How many status requests came before the first command; -1 while no command came.
    int StatusRequestsBeforeCommand() const
    {
        int before = 0;
        for (const emulator::LoggedDatagram& datagram : Log()) {
            if (!isStatusRequest(datagram)) return before;
            ++before;
        }
        return -1;
    }
};

template <class Host, class Console>
struct SilencedSession : SilentReceiver {
    SilencedSession(std::unique_ptr<Host> emulated, std::function<bool(Console&)> logIn)
        : hostHeld(std::move(emulated)), console(*hostHeld)
    {
        host = hostHeld->device.get();
        receiver = console.receiver.get();
        ready = hostHeld->started && receiver && logIn(console);
        if (!ready) return;
        host->SetFaults(emulator::Faults{.silent = true});
        host->ClearLog();
    }

    std::unique_ptr<Host> hostHeld;
    Console console;
};

inline bool OnStatusPort(const emulator::LoggedDatagram& datagram)
{
    return datagram.port == emulator::kStatusRequestPort;
}

inline bool K700StatusRequest(const emulator::LoggedDatagram& datagram)
{
    return datagram.bytes.size() >= 2 &&
           (datagram.bytes[0] << 8 | datagram.bytes[1]) == static_cast<int>(K700Opcode::GetStatus);
}

struct PollingFamily {
    std::string name;
    std::function<std::unique_ptr<SilentReceiver>()> make;
};
inline void PrintTo(const PollingFamily& family, std::ostream* out) { *out << family.name; }

// Every family that the console asks for its status: the signed-command families (K500, K40 plus,
// K700N), the K700, the K500V and K500VCA, and the K40J.
inline std::vector<PollingFamily> PollingFamilies()
{
    auto signedModel = [](int model) {
        return [model]() -> std::unique_ptr<SilentReceiver> {
            auto session = std::make_unique<SilencedSession<familytest::RemoteHost, familytest::Console>>(
                std::make_unique<familytest::RemoteHost>(*FindSignedModel(model)),
                [](familytest::Console& console) { return console.loggedIn; });
            session->isStatusRequest = OnStatusPort;
            return session;
        };
    };
    auto k500v = [](uint8_t typeCode) {
        return [typeCode]() -> std::unique_ptr<SilentReceiver> {
            auto session = std::make_unique<SilencedSession<k500vtest::Host, k500vtest::Console>>(
                std::make_unique<k500vtest::Host>(typeCode), [](k500vtest::Console& console) { return console.loggedIn; });
            session->isStatusRequest = OnStatusPort;
            return session;
        };
    };
    return {
        {"K500", signedModel(R_K500)},
        {"K40-plus", signedModel(R_K40PLUS)},
        {"K700N",
         [] {
             auto session = std::make_unique<SilencedSession<familytest::K700NHost, familytest::Console>>(
                 std::make_unique<familytest::K700NHost>(), [](familytest::Console& console) { return console.loggedIn; });
             session->isStatusRequest = OnStatusPort;
             return std::unique_ptr<SilentReceiver>(std::move(session));
         }},
        {"K700",
         [] {
             auto session = std::make_unique<SilencedSession<k700test::K700Host, k700test::K700Console>>(
                 std::make_unique<k700test::K700Host>(R_K700V), [](k700test::K700Console& console) {
                     return console.opened && console.receiver->Login(k700test::kPassword);
                 });
             session->isStatusRequest = K700StatusRequest;
             return std::unique_ptr<SilentReceiver>(std::move(session));
         }},
        {"K500V", k500v(k500vtest::kK500VCode)},
        {"K500VCA", k500v(k500vtest::kK500VCACode)},
        {"K40J",
         [] {
             auto session = std::make_unique<SilencedSession<k40jtest::Host, k40jtest::Console>>(
                 std::make_unique<k40jtest::Host>(), [](k40jtest::Console& console) { return console.loggedIn; });
             session->isStatusRequest = OnStatusPort;
             return std::unique_ptr<SilentReceiver>(std::move(session));
         }},
    };
}

}  // namespace polltest
