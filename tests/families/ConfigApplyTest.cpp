// ApplyConfig and ReadConfiguration of the K500 and K40-plus families against the emulated
// receiver: the order of the groups, what a silent group leaves behind, and every group of every
// model written, read back into a fresh receiver object and compared. And for every family: what
// the console holds of a group after a write is what the receiver holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ReceiverModel.h"
#include "families/K500ReceiverBase.h"
#include "k700/K700ModelTable.h"
#include "selfcontained/ReceiverK500V.h"
#include "tests/emulator/K40JPersonality.h"
#include "tests/emulator/K500VPersonality.h"
#include "tests/emulator/K700Personality.h"
#include "tests/families/ConfigStaging.h"
#include "tests/families/FamilyRig.h"

namespace {

using familytest::Console;
using familytest::KeyFile;
using familytest::RemoteHost;

constexpr uint16_t Port(int channel) { return ReceiverPortList::kStandardPorts[static_cast<size_t>(channel)]; }

// The settings a round trip compares: those of the configuration messages, then the RF and
// network settings, which a fresh receiver object takes from the status report.
const int kComparedSettings[] = {
    FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT, CAM_WATCHDOG_INTERVAL,
    IP_REMAP_ENABLE, CIPHER_SABER_KEY_FILE, CIPHER_SABER_VERSION, CIPHER_SABER_ITERATIONS, CS_SERVER_IP,
    CS_SERVER_PORT, SYMBOL_RATE, LBAND_FREQUENCY, DVB_SIGNAL_TYPE_CONTROL, POLARITY, BAND, LNB_POWER, LO_FREQUENCY,
    CARRIER_OVER_LO, RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP, UNICAST_STATUS_PORT,
    BROADCAST_STATUS_PORT, IGMP_ENABLE};

const int kColumns[] = {PID,
                        RAW_FORWARD_FLAG,
                        DESTINATION_MASK,
                        PID_DESTINATION_IP,
                        PID_DESTINATION_PORT,
                        PROGRAM_NUMBER,
                        PMT_PID,
                        CA_PROGRAM_NUMBER,
                        CA_PROGRAM_STATUS,
                        FIXED_KEY_PID,
                        FIXED_KEY_SIGN,
                        FIXED_KEY,
                        ORIGINAL_IP,
                        NEW_IP,
                        IP_REMAP_MASK,
                        IP_REMAP_TTL,
                        IP_REMAP_ACTION};

int Rows(int column)
{
    if (column == PID || column == RAW_FORWARD_FLAG || column == DESTINATION_MASK) return 32;
    if (column == FIXED_KEY_PID || column == FIXED_KEY_SIGN || column == FIXED_KEY) return 64;
    return 16;
}

// The strongest test: every group staged on one object, applied, read into a fresh object of the
// same model and compared value by value, for every model of the two families.
TEST(ConfigApply, EveryGroupOfEveryModelRoundTrips)
{
    const KeyFile keyFile("round-trip");
    for (const SignedModelInfo& model : SignedFamilyModels()) {
        SCOPED_TRACE(model.className);
        RemoteHost host(model, model.model == R_K40JPLUS ? 0x5a : 0x48);
        host.WithTables([](emulator::SignedFamilyTables& tables) {
            for (size_t i = 0; i < tables.caStates.size(); ++i) tables.caStates[i] = static_cast<uint16_t>(1 + i % 4);
        });
        Console staged(host);
        ASSERT_TRUE(staged.loggedIn);
        familytest::StageEverything(*staged.receiver, keyFile.path);

        ASSERT_TRUE(staged.receiver->ApplyConfig(0));
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
            EXPECT_FALSE(staged.receiver->HasParam(id) && staged.receiver->IsDirty(id)) << ReceiverParamName(id);
        if (staged.receiver->HasParam(CIPHER_SABER_KEY_FILE)) {
            std::array<uint8_t, 20> digest{};
            const emulator::SignedFamilyTables tables = host.Tables();
            Sha1(digest.data(), tables.cipherKey.data(), tables.cipherKey.size());
            EXPECT_EQ(digest, keyFile.digest);
        }

        Console fresh(host);
        ASSERT_TRUE(fresh.loggedIn);
        ASSERT_TRUE(fresh.receiver->ReadConfiguration());
        int compared = 0;
        for (int column : kColumns) {
            if (!fresh.receiver->HasParam(column)) continue;
            for (int row = 0; row < Rows(column); ++row, ++compared) {
                SCOPED_TRACE(std::string(ReceiverParamName(column)) + " row " + std::to_string(row));
                const ParamValue* read = fresh.receiver->GetTableValue(column, row, false);
                ASSERT_TRUE(read->IsValid());
                EXPECT_EQ(read->Text(), fresh.receiver->GetTableValue(column, row, true)->Text());
                // The CA states are the receiver's own, never written.
                const std::string expected = column == CA_PROGRAM_STATUS
                                                 ? std::to_string(1 + row % 4)
                                                 : staged.receiver->GetTableValue(column, row, false)->Text();
                EXPECT_EQ(read->Text(), expected);
            }
        }
        for (int id : kComparedSettings) {
            if (!fresh.receiver->HasParam(id)) continue;
            SCOPED_TRACE(ReceiverParamName(id));
            ++compared;
            EXPECT_TRUE(fresh.receiver->GetParam(id, false)->IsValid());
            EXPECT_EQ(fresh.Current(id), staged.Current(id));
        }
        EXPECT_GT(compared, 32);
    }
}

// The groups of a K500 CA pro in the order ApplyConfig sends them, each with an id that stages it.
struct GroupProbe {
    const char* name;
    uint16_t port;
    int id;
};
const GroupProbe kCaProGroups[] = {
    {"PID table", Port(CommandChannel::Content), PID},
    {"CA programs", Port(CommandChannel::CaPrograms), CA_PROGRAM_NUMBER},
    {"mini PAT", Port(CommandChannel::MiniPat), PROGRAM_NUMBER},
    {"RF", Port(CommandChannel::RfSettings), SYMBOL_RATE},
    {"CAM watchdog", Port(CommandChannel::CamWatchdog), CAM_WATCHDOG_INTERVAL},
    {"IP remap", Port(CommandChannel::IpRemap), IP_REMAP_ENABLE},
    {"network", Port(CommandChannel::NetworkSettings), SUBNET_MASK},
};

// A group the receiver never echoes ends the apply: the groups before it are committed and not
// sent again, it and the later ones keep their marks until a later apply sends them.
TEST(ConfigApply, SilentGroupStopsTheApply)
{
    const int tries = testsupport::ShortTiming().tries;
    for (size_t silent = 0; silent < std::size(kCaProGroups); ++silent) {
        SCOPED_TRACE(kCaProGroups[silent].name);
        RemoteHost host(*FindSignedModel(R_K500CAPRO));
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        familytest::StageEverything(*console.receiver, "");
        host.device->SetFaults(kCaProGroups[silent].port, {.silent = true});
        host.device->ClearLog();  // the login went to the PID table's port

        EXPECT_FALSE(console.receiver->ApplyConfig(0));
        for (size_t g = 0; g < std::size(kCaProGroups); ++g) {
            SCOPED_TRACE(kCaProGroups[g].name);
            EXPECT_EQ(host.Received(kCaProGroups[g].port), g < silent ? 1 : g == silent ? tries : 0);
            EXPECT_EQ(console.receiver->IsDirty(kCaProGroups[g].id), g >= silent);
        }

        host.device->ClearFaults();
        EXPECT_TRUE(console.receiver->ApplyConfig(0));
        for (size_t g = 0; g < std::size(kCaProGroups); ++g) {
            SCOPED_TRACE(kCaProGroups[g].name);
            EXPECT_EQ(host.Received(kCaProGroups[g].port), g < silent ? 1 : g == silent ? tries + 1 : 1);
            EXPECT_FALSE(console.receiver->IsDirty(kCaProGroups[g].id));
        }
    }
}

int ConfigDatagrams(RemoteHost& host)
{
    int count = 0;
    for (const GroupProbe& group : kCaProGroups) count += host.Received(group.port);
    for (int channel : {CommandChannel::FixedKeys, CommandChannel::OutputEncryption, CommandChannel::OutputEncryptionServer})
        count += host.Received(Port(channel));
    return count;
}

TEST(ConfigApply, WhatEachArgumentSends)
{
    struct Case {
        const char* what;
        int model;
        bool stage;
        int argument;
        bool result;
        std::vector<uint16_t> sent;  // the ports that got one datagram each
    };
    const Case cases[] = {
        {"nothing dirty sends nothing", R_K500CAPRO, false, 0, true, {}},
        {"the CAM watchdog alone", R_K500CAPRO, true, CAM_WATCHDOG_INTERVAL, true, {Port(CommandChannel::CamWatchdog)}},
        {"the CAM watchdog on a model without it", R_K500, true, CAM_WATCHDOG_INTERVAL, true, {}},
        {"any other argument", R_K500CAPRO, true, PID, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteHost host(*FindSignedModel(c.model));
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        if (c.stage) familytest::StageEverything(*console.receiver, "");
        host.device->ClearLog();

        EXPECT_EQ(console.receiver->ApplyConfig(c.argument), c.result);
        EXPECT_EQ(ConfigDatagrams(host), static_cast<int>(c.sent.size()));
        for (uint16_t port : c.sent) EXPECT_EQ(host.Received(port), 1) << port;
    }
}

// The key server's port goes as a 16-bit word; what the console then holds is that word, as the
// receiver reads it back, not the text that was staged.
TEST(ConfigApply, KeyServerPortIsCommittedAsTheWordSent)
{
    RemoteHost host(*FindSignedModel(R_K500CAPRORSACS));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->SetParam(CS_SERVER_IP, "127.0.0.9"));
    ASSERT_TRUE(console.receiver->SetParam(CS_SERVER_PORT, "70000"));
    ASSERT_TRUE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(console.Current(CS_SERVER_PORT), "4464");
    EXPECT_EQ(console.receiver->GetParam(CS_SERVER_PORT, true)->Text(), "4464");

    Console fresh(host);
    ASSERT_TRUE(fresh.loggedIn);
    ASSERT_TRUE(fresh.receiver->ReadConfiguration());
    EXPECT_EQ(fresh.Current(CS_SERVER_PORT), "4464");
}

// The output encryption carries the version staged now, else the one the console holds (a version
// staged by an earlier write and read back otherwise since does not go again); what the console
// then holds is still what the receiver holds.
TEST(ConfigApply, OutputEncryptionKeepsTheVersionItDidNotStage)
{
    RemoteHost host(*FindSignedModel(R_K500CAPROCS2));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->SetParam(CIPHER_SABER_VERSION, "1"));
    ASSERT_TRUE(console.receiver->ApplyConfig(0));
    host.WithTables([](emulator::SignedFamilyTables& tables) { tables.cipherVersion = 0; });
    ASSERT_TRUE(console.receiver->ReadConfiguration());
    ASSERT_EQ(console.Current(CIPHER_SABER_VERSION), "0");

    ASSERT_TRUE(console.receiver->SetParam(CIPHER_SABER_ITERATIONS, "9"));
    ASSERT_TRUE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(host.Tables().cipherVersion, 0);
    EXPECT_EQ(host.Tables().cipherIterations, 9);
    EXPECT_EQ(console.Current(CIPHER_SABER_VERSION), "0");
    EXPECT_EQ(console.Current(CIPHER_SABER_ITERATIONS), "9");
}

// A write sends every setting of its group, the staged value where one is held, also when it was
// staged by an earlier write and read back otherwise since. The console then holds what the
// receiver holds: LNB power staged "1", set to "0" by another console and read back; a write that
// changes only the symbol rate sends LNB power 1 again, and "1" is current.
TEST(ConfigApply, EveryFamilyHoldsWhatItsWriteSent)
{
    using familytest::EmulatedHost;
    struct Case {
        const char* family;
        std::function<std::unique_ptr<EmulatedHost>()> host;
    };
    const Case cases[] = {
        {"K500", [] { return std::make_unique<RemoteHost>(*FindSignedModel(R_K500)); }},
        {"K700N", [] { return std::make_unique<familytest::K700NHost>(); }},
        {"K700S2",
         [] {
             auto host = std::make_unique<EmulatedHost>(k700::FindModel(R_K700S2)->typeCode,
                                                        emulator::MakeDiscoverableK700(), "secret");
             host->probeMode = 2;
             return host;
         }},
        {"K500V",
         [] {
             return std::make_unique<EmulatedHost>(ReceiverK500V::kTraits.typeCode,
                                                   std::make_unique<emulator::K500VPersonality>(), "secret");
         }},
        {"K40J",
         [] {
             return std::make_unique<EmulatedHost>(emulator::K40JPersonality::kTypeCode,
                                                   std::make_unique<emulator::K40JPersonality>(), "secret");
         }},
    };
    // What a console reads of the receiver: its configuration and a status report.
    auto readBack = [](ReceiverDevice& receiver) {
        receiver.ReadConfiguration();
        return receiver.PollStatus() && receiver.DecodeStatus();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const std::unique_ptr<EmulatedHost> host = c.host();
        ASSERT_TRUE(host->started);
        Console console(*host);
        ASSERT_TRUE(console.loggedIn);
        ASSERT_TRUE(console.receiver->SetParam(LNB_POWER, "1"));
        ASSERT_TRUE(console.receiver->ApplyConfig(0));
        {
            Console other(*host);
            ASSERT_TRUE(other.loggedIn);
            ASSERT_TRUE(other.receiver->SetParam(LNB_POWER, "0"));
            ASSERT_TRUE(other.receiver->ApplyConfig(0));
        }
        // The other console's leaving wiped the login that both signed under.
        ASSERT_TRUE(console.receiver->Login("secret"));
        ASSERT_TRUE(readBack(*console.receiver));
        ASSERT_EQ(console.Current(LNB_POWER), "0");
        ASSERT_EQ(console.receiver->GetParam(LNB_POWER, true)->Text(), "1");

        ASSERT_TRUE(console.receiver->SetParam(SYMBOL_RATE, "20000"));
        ASSERT_TRUE(console.receiver->ApplyConfig(0));
        EXPECT_EQ(console.Current(SYMBOL_RATE), "20000");
        EXPECT_EQ(console.Current(LNB_POWER), "1");
        EXPECT_FALSE(console.receiver->IsDirty(SYMBOL_RATE));

        Console fresh(*host);
        ASSERT_TRUE(fresh.loggedIn);
        ASSERT_TRUE(readBack(*fresh.receiver));
        EXPECT_EQ(fresh.Current(LNB_POWER), "1");
    }
}

// A read that gets no reply of its exact length changes nothing of its group; the others are read.
TEST(ConfigRead, FailedGroupKeepsItsValuesAndTheRestIsRead)
{
    RemoteHost host(*FindSignedModel(R_K500CAPRO));
    // The CA program reply comes with the request's length, 56 bytes instead of 66.
    host.device->SetFaults(Port(CommandChannel::CaPrograms), {.lengthDelta = -10});
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    host.WithTables([](emulator::SignedFamilyTables& tables) {
        tables.caPrograms[0] = 77;
        tables.miniPat[0].program = 5;
        tables.camWatchdog = 9;
    });

    EXPECT_FALSE(console.receiver->ReadConfiguration());
    EXPECT_FALSE(console.receiver->GetTableValue(CA_PROGRAM_NUMBER, 0, false)->IsValid());
    EXPECT_EQ(console.receiver->GetTableValue(PROGRAM_NUMBER, 0, false)->Text(), "5");
    EXPECT_EQ(console.Current(CAM_WATCHDOG_INTERVAL), "9");
}

// A model with none of the optional groups reads its PID table and nothing else.
TEST(ConfigRead, PlainModelAsksOnlyForItsPidTable)
{
    RemoteHost host(*FindSignedModel(R_K40PLUS));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    host.device->ClearLog();

    EXPECT_TRUE(console.receiver->ReadConfiguration());
    EXPECT_EQ(host.Received(Port(CommandChannel::Content)), 1);
    EXPECT_EQ(ConfigDatagrams(host), 1);
    EXPECT_EQ(console.receiver->GetTableValue(PID, 0, true)->Text(), "8191");
}

}  // namespace
