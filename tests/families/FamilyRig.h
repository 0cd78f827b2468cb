#pragma once

#include <memory>
#include <string>

#include "core/ReceiverDiscovery.h"
#include "families/SignedFamily.h"
#include "families/SignedFamilyBase.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/SignedFamilyPersonality.h"
#include "tests/families/FamilyReports.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace familytest {

// A receiver of one of the eighteen models in the emulator, on an address of its own.
struct RemoteHost {
    explicit RemoteHost(const SignedModelInfo& model, uint8_t firmware = 0x48)
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = familytest::kReportMac;
        config.password = "secret";
        config.typeCode = model.typeCode;
        emulator::SignedFamilyState state;
        state.firmware = firmware;
        device = std::make_unique<emulator::EmulatedReceiver>(
            config, std::make_unique<emulator::SignedFamilyPersonality>(model.family, state));
        started = device->Start();
    }
    emulator::SignedFamilyState State()
    {
        return device->WithPersonality<emulator::SignedFamilyPersonality>(
            [](emulator::SignedFamilyPersonality& p) { return p.State(); });
    }
    void SetMoveOnNetworkChange(bool on)
    {
        device->WithPersonality<emulator::SignedFamilyPersonality>(
            [&](emulator::SignedFamilyPersonality& p) { p.State().moveOnNetworkChange = on; });
    }
    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }

    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
};

// The console's side: a receiver found by the address probe at the host's address, its sockets
// open on an address of the console's own, logged in with the host's password.
struct Console {
    explicit Console(RemoteHost& host)
    {
        DiscoveryOptions options;
        options.localAddress = address;
        ReceiverDiscovery discovery(options);
        receiver = discovery.ProbeAddress(host.AddressText(), 200, 2, 1);
        if (!receiver) return;
        receiver->SetTiming(testsupport::ShortTiming());
        receiver->SetStatusBindAddress(address);
        int error = 0;
        opened = receiver->OpenDevice(200, error);
        loggedIn = receiver->Login("secret");
    }
    ~Console()
    {
        if (receiver) receiver->CloseDevice();
        family::ForgetLogin();
    }
    SignedFamilyBase& Family() { return dynamic_cast<SignedFamilyBase&>(*receiver); }
    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }

    uint32_t address = testsupport::NextLoopbackAddress();
    std::unique_ptr<ReceiverDevice> receiver;
    bool opened = false;
    bool loggedIn = false;
};

}  // namespace familytest
