#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ReceiverModel.h"
#include "core/ReceiverDiscovery.h"
#include "core/Sha1.h"
#include "families/SignedFamily.h"
#include "families/SignedFamilyBase.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/K700NPersonality.h"
#include "tests/emulator/SignedFamilyPersonality.h"
#include "tests/families/FamilyReports.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace familytest {

// An emulated receiver of the signed-command lines, on an address of its own, reporting the given
// type code under the report MAC.
struct EmulatedHost {
    EmulatedHost(uint16_t typeCode, std::unique_ptr<emulator::Personality> personality, const std::string& password)
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = familytest::kReportMac;
        config.password = password;
        config.typeCode = typeCode;
        device = std::make_unique<emulator::EmulatedReceiver>(config, std::move(personality));
        started = device->Start();
    }
    virtual ~EmulatedHost() = default;
    EmulatedHost(const EmulatedHost&) = delete;
    EmulatedHost& operator=(const EmulatedHost&) = delete;

    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }

    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
    // How the console's address probe asks it (ReceiverDiscovery::ProbeAddress): the status
    // request, which a K700 does not answer; 2 for the identify request only.
    int probeMode = 1;
};

// A receiver of one of the eighteen models in the emulator.
struct RemoteHost : EmulatedHost {
    explicit RemoteHost(const SignedModelInfo& model, uint8_t firmware = 0x48, const std::string& password = "secret")
        : EmulatedHost(model.typeCode, std::make_unique<emulator::SignedFamilyPersonality>(model.family, [&] {
                           emulator::SignedFamilyState state;
                           state.firmware = firmware;
                           return state;
                       }()),
                       password)
    {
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
    // Runs f on the receiver's configuration tables under its lock.
    template <class F>
    auto WithTables(F&& f)
    {
        return device->WithPersonality<emulator::SignedFamilyPersonality>(
            [&](emulator::SignedFamilyPersonality& p) { return f(p.Tables()); });
    }
    emulator::SignedFamilyTables Tables()
    {
        return WithTables([](emulator::SignedFamilyTables& tables) { return tables; });
    }
};

// A K700N in the emulator.
struct K700NHost : EmulatedHost {
    explicit K700NHost(emulator::K700NState state = {}, const std::string& password = "secret")
        : EmulatedHost(emulator::K700NPersonality::kTypeCode, std::make_unique<emulator::K700NPersonality>(state),
                       password)
    {
    }
    emulator::K700NState State()
    {
        return device->WithPersonality<emulator::K700NPersonality>(
            [](emulator::K700NPersonality& p) { return p.State(); });
    }
    emulator::SignedFamilyTables Tables()
    {
        return device->WithPersonality<emulator::K700NPersonality>(
            [](emulator::K700NPersonality& p) { return p.Tables(); });
    }
    void SetTables(const emulator::SignedFamilyTables& tables)
    {
        device->WithPersonality<emulator::K700NPersonality>([&](emulator::K700NPersonality& p) { p.Tables() = tables; });
    }
};

// An emulated receiver of any model the library has a class for: the eighteen K500 and K40-plus
// models (the K40J plus with its own firmware byte) and the K700N; nullptr for any other model.
inline std::unique_ptr<EmulatedHost> HostOfModel(int model, const std::string& password = "secret")
{
    if (model == R_K700N) return std::make_unique<K700NHost>(emulator::K700NState{}, password);
    const SignedModelInfo* info = FindSignedModel(model);
    if (!info) return nullptr;
    return std::make_unique<RemoteHost>(*info, model == R_K40JPLUS ? 0x5a : 0x48, password);
}

// The console's side: a receiver found by the address probe at the host's address, its sockets
// open on an address of the console's own, logged in with the host's password.
struct Console {
    explicit Console(const EmulatedHost& host, const std::string& password = "secret")
        : Console(host.AddressText(), password, host.probeMode)
    {
    }
    explicit Console(const std::string& hostAddress, const std::string& password = "secret", int probeMode = 1)
    {
        DiscoveryOptions options;
        options.localAddress = address;
        ReceiverDiscovery discovery(options);
        receiver = discovery.ProbeAddress(hostAddress, 200, 2, probeMode);
        if (!receiver) return;
        receiver->SetTiming(testsupport::ShortTiming());
        receiver->SetStatusBindAddress(address);
        int error = 0;
        opened = receiver->OpenDevice(200, error);
        loggedIn = receiver->Login(password);
    }
    ~Console()
    {
        if (receiver) {
            receiver->CloseDevice();
            receiver->ForgetLogin();
        }
        family::ForgetLogin();
    }
    SignedFamilyBase& Family() { return dynamic_cast<SignedFamilyBase&>(*receiver); }
    // The receiver's message of a configuration group as its writer builds it, signed under the
    // login with a fixed nonce.
    std::vector<uint8_t> SignedWriteMessage(int channel, uint16_t nonce)
    {
        std::optional<config::Message> message = Family().BuildWriteMessage(channel);
        if (!message) return {};
        SignCommandMessage(FamilyAuthContext.Get(), message->data(), message->size(), nonce);
        return *message;
    }
    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }

    uint32_t address = testsupport::NextLoopbackAddress();
    std::unique_ptr<ReceiverDevice> receiver;
    bool opened = false;
    bool loggedIn = false;
};

// A ".csk" key file in the test's temporary folder, removed with the object: the key material
// 0, 1, ..., 63, its SHA-1 digest, then `extra` bytes; cut to `length` bytes when that is given,
// and with byte `flip` (when not negative) inverted.
struct KeyFile {
    explicit KeyFile(const std::string& name, std::optional<size_t> length = std::nullopt, int flip = -1,
                     size_t extra = 0)
        : path(::testing::TempDir() + name + "-" + std::to_string(getpid()) + ".csk")
    {
        for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
        Sha1(digest.data(), key.data(), key.size());
        std::vector<uint8_t> contents(key.begin(), key.end());
        contents.insert(contents.end(), digest.begin(), digest.end());
        contents.resize(contents.size() + extra, 0xA5);
        if (length) contents.resize(*length);
        if (flip >= 0) contents[static_cast<size_t>(flip)] ^= 0xFF;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(contents.data(), 1, contents.size(), file);
            std::fclose(file);
        }
    }
    ~KeyFile() { std::remove(path.c_str()); }
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;

    std::string path;
    std::array<uint8_t, 64> key{};
    std::array<uint8_t, 20> digest{};
};

}  // namespace familytest
