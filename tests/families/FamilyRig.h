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
#include "core/ReceiverDiscovery.h"
#include "core/Sha1.h"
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
    explicit RemoteHost(const SignedModelInfo& model, uint8_t firmware = 0x48, const std::string& password = "secret")
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = familytest::kReportMac;
        config.password = password;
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
    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }

    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
};

// The console's side: a receiver found by the address probe at the host's address, its sockets
// open on an address of the console's own, logged in with the host's password.
struct Console {
    explicit Console(RemoteHost& host, const std::string& password = "secret") : Console(host.AddressText(), password) {}
    explicit Console(const std::string& hostAddress, const std::string& password = "secret")
    {
        DiscoveryOptions options;
        options.localAddress = address;
        ReceiverDiscovery discovery(options);
        receiver = discovery.ProbeAddress(hostAddress, 200, 2, 1);
        if (!receiver) return;
        receiver->SetTiming(testsupport::ShortTiming());
        receiver->SetStatusBindAddress(address);
        int error = 0;
        opened = receiver->OpenDevice(200, error);
        loggedIn = receiver->Login(password);
    }
    ~Console()
    {
        if (receiver) receiver->CloseDevice();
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
