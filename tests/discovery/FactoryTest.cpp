/*
 * Checks how a received datagram becomes a receiver object of the right class. Tables pair
 * datagrams with an expected class or none, and RunFactoryCases passes each to CreateFromReply and
 * compares the exact type of the result. ModelCases serves two tests: one runs its rows on the
 * library's own classes, the other demands a row for each registered code, so registering a model
 * means adding a row there. The selection rules are then tested on small registries of fake
 * classes, followed by the stored address, the reading of the MAC, the timestamp text and the port
 * table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <typeindex>

#include "core/ReceiverDiscovery.h"
#include "core/ReceiverFactory.h"
#include "core/Timestamp.h"
#include "families/ReceiverK40CA.h"
#include "families/ReceiverK40CAPRO.h"
#include "families/ReceiverK40FK.h"
#include "families/ReceiverK40FKPRO.h"
#include "families/ReceiverK40IPREMAP.h"
#include "families/ReceiverK40JPLUS.h"
#include "families/ReceiverK40PLUS.h"
#include "families/ReceiverK40PLUSPRO.h"
#include "families/ReceiverK500.h"
#include "families/ReceiverK500CA.h"
#include "families/ReceiverK500CAPRO.h"
#include "families/ReceiverK500CAPROCS.h"
#include "families/ReceiverK500CAPROCS2.h"
#include "families/ReceiverK500CAPRORSACS.h"
#include "families/ReceiverK500FK.h"
#include "families/ReceiverK500FKPRO.h"
#include "families/ReceiverK500J.h"
#include "families/ReceiverK500PRO.h"
#include "families/ReceiverK700N.h"
#include "k700/ReceiverK700.h"
#include "k700/ReceiverK700CA.h"
#include "k700/ReceiverK700D.h"
#include "k700/ReceiverK700DFK.h"
#include "k700/ReceiverK700E.h"
#include "k700/ReceiverK700J.h"
#include "k700/ReceiverK700M.h"
#include "k700/ReceiverK700MCA.h"
#include "k700/ReceiverK700R.h"
#include "k700/ReceiverK700S2.h"
#include "k700/ReceiverK700S2CA.h"
#include "k700/ReceiverK700V.h"
#include "k700/ReceiverK700VCA.h"
#include "k700/ReceiverK700VS2.h"
#include "k700/ReceiverK700VS2CA.h"
#include "selfcontained/LegacyReceiver.h"
#include "selfcontained/ReceiverK40J.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"
#include "tests/support/DiscoveryRig.h"

namespace {

using testsupport::IdentifyDatagram;
using testsupport::StatusDatagram;
using testsupport::TestMac;
using Bytes = std::vector<uint8_t>;

// The serial fills the last three bytes of the MAC after the prefix, which gives
// 02-51-73-ab-0c-ff.
const auto kMac = TestMac(0xab0cff);

struct FactoryCase {
    const char* name;
    // True for a status broadcast, which has its type code in the single byte 32; false for an
    // IdentifyReply, whose codes can be wider, such as 0x812. The same bytes read with the wrong
    // flag would give another code.
    bool statusFlag;
    Bytes datagram;
    std::optional<std::type_index> expected;  // the model class, or none
};

void RunFactoryCases(const ReceiverFactory& factory, const std::vector<FactoryCase>& cases)
{
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sender and port are the same for each row, so the result depends on the datagram and the
        // flag alone.
        const std::unique_ptr<ReceiverDevice> receiver =
            factory.CreateFromReply(c.datagram, "10.0.0.1", 0, c.statusFlag);
        if (!c.expected) {
            EXPECT_EQ(receiver, nullptr);
            continue;
        }
        // Fatal, since the next line dereferences the pointer. A missing object therefore ends the
        // run, and the rows after it are not checked.
        ASSERT_NE(receiver, nullptr);
        // The type is that of the object itself, not of the base pointer, so a related model class
        // does not pass for the expected one.
        EXPECT_EQ(std::type_index(typeid(*receiver)), *c.expected);
    }
}

// Codes that no model class has, in both kinds of datagram.
std::vector<FactoryCase> UnknownCodeCases()
{
    // These rows run against the library's registry and also against the test's own in
    // RegistryPicksTheClassFromTheDatagram, so neither may register one of these codes.
    return {
        {"status 0x00", true, StatusDatagram(0x00, kMac), std::nullopt},
        {"status 0x81", true, StatusDatagram(0x81, kMac), std::nullopt},
        {"status 0xff", true, StatusDatagram(0xff, kMac), std::nullopt},
        {"identify 0x000", false, IdentifyDatagram(0x000, kMac), std::nullopt},
        {"identify 0x081", false, IdentifyDatagram(0x081, kMac), std::nullopt},
        {"identify 0xfff", false, IdentifyDatagram(0xfff, kMac), std::nullopt},
    };
}

// The library's own model classes. Each family adds the rows of the codes it registers (what
// each makes, or null); the test below fails for a registered code without a row.
std::vector<FactoryCase> ModelCases()
{
    // After the code and the MAC, StatusDatagram takes the length, the offset of the MAC and the
    // value of byte 33. Rows that give no length still get a full K500 report. The rows cut short
    // are one byte under the layout, 423 for 424 and 425 for 426, and so pin the exact minimum.
    std::vector<FactoryCase> cases = UnknownCodeCases();
    // The K500 and K40-plus families: status reports of 424 and 426 bytes.
    const std::vector<FactoryCase> signedFamilies = {
        {"K40CA Pro 0x66", true, StatusDatagram(0x66, kMac, 426), typeid(ReceiverK40CAPRO)},
        // The class is made for 0x76 too but answers 0x66: a report of 0x76 fills no identity, so
        // it identifies nothing.
        {"K40CA Pro 0x76", true, StatusDatagram(0x76, kMac, 426), std::nullopt},
        {"K40CA", true, StatusDatagram(0x67, kMac, 426), typeid(ReceiverK40CA)},
        {"K40 plus Pro", true, StatusDatagram(0x68, kMac, 426), typeid(ReceiverK40PLUSPRO)},
        {"K40J plus", true, StatusDatagram(0x69, kMac, 426, 34, 0x5a), typeid(ReceiverK40JPLUS)},
        {"K40 plus", true, StatusDatagram(0x69, kMac, 426, 34, 0x4a), typeid(ReceiverK40PLUS)},
        {"K40FK Pro", true, StatusDatagram(0x6a, kMac, 426), typeid(ReceiverK40FKPRO)},
        {"K40FK", true, StatusDatagram(0x6b, kMac, 426), typeid(ReceiverK40FK)},
        {"K40 IP remap", true, StatusDatagram(0x6c, kMac, 426), typeid(ReceiverK40IPREMAP)},
        {"K500", true, StatusDatagram(0x70, kMac), typeid(ReceiverK500)},
        // The family reads its identity only from its status report: anything else identifies
        // nothing, and no object is made of it.
        {"K500 identify", false, IdentifyDatagram(0x070, kMac), std::nullopt},
        {"K500 report cut short of its layout", true, StatusDatagram(0x70, kMac, 423), std::nullopt},
        {"K40 plus report cut short of its layout", true, StatusDatagram(0x69, kMac, 425), std::nullopt},
        {"K500 Pro", true, StatusDatagram(0x71, kMac), typeid(ReceiverK500PRO)},
        {"K500CA", true, StatusDatagram(0x72, kMac), typeid(ReceiverK500CA)},
        {"K500CA Pro", true, StatusDatagram(0x73, kMac), typeid(ReceiverK500CAPRO)},
        {"K500FK", true, StatusDatagram(0x74, kMac), typeid(ReceiverK500FK)},
        {"K500FK Pro", true, StatusDatagram(0x75, kMac), typeid(ReceiverK500FKPRO)},
        {"K500J", true, StatusDatagram(0x77, kMac), typeid(ReceiverK500J)},
        {"K500CA Pro CS", true, StatusDatagram(0x78, kMac), typeid(ReceiverK500CAPROCS)},
        {"K500CA Pro CS2", true, StatusDatagram(0x79, kMac), typeid(ReceiverK500CAPROCS2)},
        {"K500CA Pro RSA CS", true, StatusDatagram(0x7a, kMac), typeid(ReceiverK500CAPRORSACS)},
    };
    // Two rows share code 0x69 and differ only in byte 33: 0x5a makes ReceiverK40JPLUS, 0x4a makes
    // ReceiverK40PLUS.
    cases.insert(cases.end(), signedFamilies.begin(), signedFamilies.end());
    // The K700N: 130-byte status reports with the MAC at 4.
    const std::vector<FactoryCase> k700n = {
        {"K700N", true, StatusDatagram(0x90, kMac, 130, 4, 0x2a), typeid(ReceiverK700N)},
        {"K700N identify", false, IdentifyDatagram(0x090, kMac), std::nullopt},
        {"K700N report cut short of its layout", true, StatusDatagram(0x90, kMac, 129, 4, 0x2a), std::nullopt},
    };
    // In the report of 129 bytes the code and the MAC at 4 to 9 are still whole, so it is the
    // length alone that makes it identify nothing.
    cases.insert(cases.end(), k700n.begin(), k700n.end());
    // The K700 family: discovery replies only; a status report whose byte 32 holds one of its
    // codes below 0x100 identifies none of its models.
    const std::vector<FactoryCase> k700 = {
        {"K700", false, IdentifyDatagram(0x001, kMac), typeid(ReceiverK700)},
        {"K700CA", false, IdentifyDatagram(0x101, kMac), typeid(ReceiverK700CA)},
        {"K700S2", false, IdentifyDatagram(0x002, kMac), typeid(ReceiverK700S2)},
        {"K700D", false, IdentifyDatagram(0x202, kMac), typeid(ReceiverK700D)},
        {"K700DFK", false, IdentifyDatagram(0xa00, kMac), typeid(ReceiverK700DFK)},
        {"K700J", false, IdentifyDatagram(0x802, kMac), typeid(ReceiverK700J)},
        {"K700E", false, IdentifyDatagram(0x402, kMac), typeid(ReceiverK700E)},
        {"K700R", false, IdentifyDatagram(0x602, kMac), typeid(ReceiverK700R)},
        {"K700M", false, IdentifyDatagram(0x812, kMac), typeid(ReceiverK700M)},
        {"K700MCA", false, IdentifyDatagram(0x912, kMac), typeid(ReceiverK700MCA)},
        {"K700S2CA", false, IdentifyDatagram(0x102, kMac), typeid(ReceiverK700S2CA)},
        {"K700V", false, IdentifyDatagram(0x011, kMac), typeid(ReceiverK700V)},
        {"K700VCA", false, IdentifyDatagram(0x111, kMac), typeid(ReceiverK700VCA)},
        {"K700VS2", false, IdentifyDatagram(0x012, kMac), typeid(ReceiverK700VS2)},
        {"K700VS2CA", false, IdentifyDatagram(0x112, kMac), typeid(ReceiverK700VS2CA)},
        {"status 0x12", true, StatusDatagram(0x12, kMac), std::nullopt},
    };
    // Code 0x012 makes ReceiverK700VS2 from an IdentifyReply, yet the status report with 0x12
    // makes nothing. A registered code is not enough by itself; the kind of datagram has to suit
    // the family too.
    cases.insert(cases.end(), k700.begin(), k700.end());
    // The K40J (180-byte reports, MAC at 34) and the older models' status broadcasts (MAC at 48):
    // a datagram that does not hold the whole report or the MAC identifies nothing.
    const std::vector<FactoryCase> selfContained = {
        {"K40J", true, StatusDatagram(0x55, kMac, 180), typeid(ReceiverK40J)},
        {"K40J cut short", true, StatusDatagram(0x55, kMac, 179), std::nullopt},
        {"K40J identify", false, IdentifyDatagram(0x055, kMac), std::nullopt},
        {"K40 V2.1", true, StatusDatagram(0x32, kMac, 64, 48), typeid(ReceiverK40_V2_1)},
        {"K40 V3", true, StatusDatagram(0x33, kMac, 64, 48), typeid(ReceiverK40_V3)},
        {"K40V", true, StatusDatagram(0x34, kMac, 64, 48), typeid(ReceiverK40V)},
        {"M40", true, StatusDatagram(0x43, kMac, 54, 48), typeid(ReceiverM40)},
        {"M40V", true, StatusDatagram(0x44, kMac, 64, 48), typeid(ReceiverM40V)},
        {"M40V without its MAC", true, StatusDatagram(0x44, kMac, 53, 48), std::nullopt},
    };
    // A MAC at offset 48 fills bytes 48 to 53, so the M40 row with 54 bytes is the shortest that
    // holds it, and the M40V row with 53 lacks its last byte.
    cases.insert(cases.end(), selfContained.begin(), selfContained.end());
    // The K500V and K500VCA: 136-byte status reports; an IdentifyReply or a report cut short does
    // not identify them.
    const std::vector<FactoryCase> k500v = {
        {"K500V", true, StatusDatagram(0x80, kMac, 136), typeid(ReceiverK500V)},
        {"K500VCA", true, StatusDatagram(0x82, kMac, 136), typeid(ReceiverK500VCA)},
        {"K500V identify", false, IdentifyDatagram(0x080, kMac), std::nullopt},
        {"K500VCA cut short", true, StatusDatagram(0x82, kMac, 135), std::nullopt},
    };
    // The two codes here are 0x80 and 0x82. The 0x81 between them belongs to no class and is among
    // the unknown codes above.
    cases.insert(cases.end(), k500v.begin(), k500v.end());
    return cases;
}

TEST(ReceiverFactory, ModelClassesByTypeCode)
{
    RunFactoryCases(ReceiverFactory(), ModelCases());
}

// Guards the table and not the factory: a code registered without a row would otherwise go
// untested unnoticed. The code is read from each row's datagram by TypeCode, so a row that expects
// no object also counts, as the one for 0x76 does.
TEST(ReceiverFactory, EveryRegisteredCodeHasACase)
{
    const auto cases = ModelCases();
    for (DeviceTypeCode code : ReceiverFactoryRegistry::Models().Codes()) {
        const bool covered = std::any_of(cases.begin(), cases.end(), [&](const FactoryCase& c) {
            return ReceiverFactory::TypeCode(c.datagram, c.statusFlag) == code;
        });
        EXPECT_TRUE(covered) << "no case for type code 0x" << std::hex << code;
    }
}

// Each Tag value makes a separate type, which lets typeid tell apart fakes that otherwise behave
// alike.
template <int Tag>
struct Model : testsupport::FakeReceiver {
    // Declares the two parameters that the factory fills from the sender's address and port;
    // AddressAndStatusPath reads them back.
    Model() : FakeReceiver({{RECEIVER_IP, 0x480f}, {BROADCAST_STATUS_PORT, 0x0007}}) {}
};
using ModelCaPro = Model<1>;
using ModelPlus = Model<2>;
using ModelJPlus = Model<3>;
using ModelK500 = Model<4>;
using ModelNew = Model<5>;

// The constructor it returns ignores the datagram and always makes an object. Lengths and layouts
// that a real model would refuse therefore pass, and the tests see only the registry's choice and
// the factory's own checks.
template <class M>
ReceiverConstructor Make()
{
    return [](std::span<const uint8_t>) { return std::make_unique<M>(); };
}

// The registry's mechanics on classes of the test's own: which bytes carry the code, shared
// codes, the byte-33 split of 0x069 (whatever the order of registering), short datagrams.
TEST(ReceiverFactory, RegistryPicksTheClassFromTheDatagram)
{
    ReceiverFactoryRegistry registry;
    registry.Register(0x066, Make<ModelCaPro>());
    // One class may stand under several codes. Here both codes give an object, since the fake does
    // not check its report as ReceiverK40CAPRO does.
    registry.Register(0x076, Make<ModelCaPro>());
    registry.Register(0x069, Make<ModelPlus>());
    // A second entry for the same code, taken only if the condition holds; otherwise the entry
    // without one is used. The rows below show 0x5a and 0x50 meeting it, and 0x4a and 0xa5 not.
    registry.Register(0x069, Make<ModelJPlus>(), HasK40JPlusMark);
    registry.Register(0x070, Make<ModelK500>());
    registry.Register(0x812, Make<ModelNew>());
    const std::type_index caPro = typeid(ModelCaPro), plus = typeid(ModelPlus), jPlus = typeid(ModelJPlus),
                          k500 = typeid(ModelK500), newer = typeid(ModelNew);
    Bytes wrongOpcode = IdentifyDatagram(0x070, kMac);
    // Spoils the echoed opcode and leaves the code and MAC intact, so the reply has to be rejected
    // for the opcode alone.
    wrongOpcode[1] = 0x0d;
    Bytes shortReply = IdentifyDatagram(0x070, kMac);
    // The MAC ends at byte 25, well before the byte removed here, so this reply fails on its total
    // length.
    shortReply.pop_back();
    Bytes identifyJPlusMask = IdentifyDatagram(0x069, kMac);
    // The condition looks at byte 33 in both kinds of datagram, so this IdentifyReply selects
    // ModelJPlus although the byte belongs to the mask.
    identifyJPlusMask[33] = 0x50;  // last byte of the subnet mask

    // A status report of 33 bytes ends with its code at byte 32 and has no byte 33, so the
    // condition fails and the plain class is made. With 32 bytes the code itself is gone and
    // nothing is made. Codes are compared whole: neither status 0x12 nor identify 0x970 may match
    // 0x812 or 0x070 by its low byte.
    std::vector<FactoryCase> cases = {
        {"status 0x66", true, StatusDatagram(0x66, kMac), caPro},
        {"status 0x76", true, StatusDatagram(0x76, kMac), caPro},
        {"status 0x69 byte 33 0x5a", true, StatusDatagram(0x69, kMac, 424, 34, 0x5a), jPlus},
        {"status 0x69 byte 33 0x50", true, StatusDatagram(0x69, kMac, 424, 34, 0x50), jPlus},
        {"status 0x69 byte 33 0x4a", true, StatusDatagram(0x69, kMac, 424, 34, 0x4a), plus},
        {"status 0x69 byte 33 0xa5", true, StatusDatagram(0x69, kMac, 424, 34, 0xa5), plus},
        {"status 0x69 ending before byte 33", true, StatusDatagram(0x69, kMac, 33), plus},
        {"identify 0x069 mask ending in 0x50", false, identifyJPlusMask, jPlus},
        {"identify 0x069", false, IdentifyDatagram(0x069, kMac), plus},
        {"status 0x70", true, StatusDatagram(0x70, kMac), k500},
        {"identify 0x0070", false, IdentifyDatagram(0x070, kMac), k500},
        {"identify 0x0812", false, IdentifyDatagram(0x812, kMac), newer},
        {"status 0x12 is not 0x812", true, StatusDatagram(0x12, kMac), std::nullopt},
        {"identify 0x0970", false, IdentifyDatagram(0x970, kMac), std::nullopt},
        {"status ending before byte 32", true, StatusDatagram(0x70, kMac, 32), std::nullopt},
        {"identify one byte short", false, shortReply, std::nullopt},
        {"identify without the echoed opcode", false, wrongOpcode, std::nullopt},
        {"empty", true, Bytes{}, std::nullopt},
    };
    for (FactoryCase& c : UnknownCodeCases()) cases.push_back(c);
    RunFactoryCases(ReceiverFactory(registry), cases);
}

TEST(ReceiverFactory, ConstructorThatRefusesGivesNull)
{
    ReceiverFactoryRegistry registry;
    // The code is registered and the datagram is a full report, so the null comes from the
    // constructor. The factory has to hand it on and must not try to store an address in it.
    registry.Register(0x070, [](std::span<const uint8_t>) { return std::unique_ptr<ReceiverDevice>(); });
    EXPECT_EQ(ReceiverFactory(registry).CreateFromReply(StatusDatagram(0x70, kMac), "10.0.0.1", 0, true), nullptr);
}

// How the status of the receiver will be had: asked for (an answer to a request) or heard on
// the legacy port it came on.
TEST(ReceiverFactory, AddressAndStatusPath)
{
    ReceiverFactoryRegistry registry;
    registry.Register(0x070, Make<ModelK500>());
    const ReceiverFactory factory(registry);
    struct Case {
        const char* name;
        std::string ip;
        int port;
        bool requestsStatus;
        std::string storedIp;
        std::string storedPort;
    };
    // All three cases pass the same status datagram with the flag set, so the path follows from
    // the port alone: 8309 means heard there, 0 means asked for and leaves the stored port blank.
    const Case cases[] = {
        {"legacy broadcast", "10.1.2.3", 8309, false, "10.1.2.3", "8309"},
        {"answer to a request", "10.1.2.3", 0, true, "10.1.2.3", ""},
        {"no sender", "", 0, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto receiver = factory.CreateFromReply(StatusDatagram(0x70, kMac), c.ip, c.port, true);
        ASSERT_NE(receiver, nullptr);
        EXPECT_EQ(receiver->RequestsStatus(), c.requestsStatus);
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), c.storedIp);
        // Without a sender the parameter has to read as not valid, beyond having no text.
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->IsValid(), !c.storedIp.empty());
        EXPECT_EQ(receiver->GetParam(BROADCAST_STATUS_PORT, false)->Text(), c.storedPort);
    }
}

TEST(ReceiverFactory, MacExtraction)
{
    // Differs from the accepted prefix 02-51-73 in its first byte only, so a check that skipped
    // that byte would let it through.
    const auto other = std::array<uint8_t, 6>{0x00, 0x51, 0x73, 1, 2, 3};
    // The letters and the 0x0C are there for the text form: the expected strings have lower-case
    // digits and keep the leading zero.
    const auto upper = std::array<uint8_t, 6>{0x02, 0x51, 0x73, 0xAB, 0x0C, 0xFF};
    // Holds two good MACs, serial 010203 at 34 and the other at 48, so the result tells which
    // position was read.
    Bytes both = StatusDatagram(0x70, TestMac(0x010203), 424, 34);
    std::copy(upper.begin(), upper.end(), both.begin() + 48);
    Bytes prefixAt4 = StatusDatagram(0x90, upper, 130, 4);
    // Has a MAC with a foreign prefix at 48 and a good one at 34. The first position must be
    // passed over without giving up on the datagram.
    Bytes foreignAt48 = StatusDatagram(0x70, TestMac(0x010203), 424, 34);
    std::copy(other.begin(), other.end(), foreignAt48.begin() + 48);
    Bytes identify = IdentifyDatagram(0x070, upper);

    // length: how much of the datagram is handed over (0: all); the bytes after it are stale
    // ones of a reused buffer and must not count.
    struct Case {
        const char* name;
        bool status;
        Bytes datagram;
        size_t length;
        std::string mac;
    };
    // The MAC of a reply fills bytes 20 to 25, so 26 bytes are enough and 25 are not. In a status
    // report cut to 53 bytes the last byte at 48 to 53 is missing and the MAC at 34 is used
    // instead; cut to 39 bytes, that one is incomplete too and the text is empty.
    const Case cases[] = {
        {"reply", false, identify, 0, "02-51-73-ab-0c-ff"},
        {"reply without the prefix", false, IdentifyDatagram(0x070, other), 0, ""},
        {"reply ending inside the MAC", false, identify, 25, ""},
        {"reply ending after the MAC", false, identify, 26, "02-51-73-ab-0c-ff"},
        {"status, bytes 48-53 win over 34-39", true, both, 0, "02-51-73-ab-0c-ff"},
        {"status, bytes 34-39", true, StatusDatagram(0x70, upper, 424, 34), 0, "02-51-73-ab-0c-ff"},
        {"status, foreign 48-53 then 34-39", true, foreignAt48, 0, "02-51-73-01-02-03"},
        {"status, bytes 4-9", true, prefixAt4, 0, "02-51-73-ab-0c-ff"},
        {"status ending inside 48-53", true, both, 53, "02-51-73-01-02-03"},
        {"status ending inside 34-39", true, StatusDatagram(0x70, upper, 424, 34), 39, ""},
        {"status without the prefix", true, StatusDatagram(0x70, other, 424, 34), 0, ""},
        {"empty status", true, Bytes{}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shortens only the view. The vector keeps its remaining bytes, so code that read past the
        // end of the span would find a complete MAC and fail the case.
        const std::span<const uint8_t> datagram =
            std::span<const uint8_t>(c.datagram).first(c.length ? c.length : c.datagram.size());
        EXPECT_EQ(c.status ? ReceiverFactory::MacFromStatusBroadcast(datagram)
                           : ReceiverFactory::MacFromDiscoveryReply(datagram),
                  c.mac);
    }
}

TEST(Timestamp, FormatsUtcWithMilliseconds)
{
    using namespace std::chrono;
    struct Case {
        system_clock::time_point when;
        const char* text;
    };
    // The hour is the one field without a leading zero: 7:08:09.045, and 0:00:00.000 at the epoch.
    // Month, day, minutes and seconds are padded to two digits and milliseconds to three, as 45
    // becomes 045.
    const Case cases[] = {
        {sys_days{year{2021} / March / 5} + hours(7) + minutes(8) + seconds(9) + milliseconds(45),
         "2021/03/05 7:08:09.045"},
        {sys_days{year{1999} / December / 31} + hours(23) + minutes(59) + seconds(59) + milliseconds(999),
         "1999/12/31 23:59:59.999"},
        {sys_days{year{1970} / January / 1}, "1970/01/01 0:00:00.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimestamp(c.when), c.text);
}

TEST(LegacyStatusPorts, TableLookups)
{
    // Ten entries make 0 to 9 the valid indexes. A lookup by index gives 0 on either side of that
    // range, while a lookup by port gives -1 for a port not in the table, because 0 is a valid
    // index there. Changing the first two entries also changes the ports that DiscoveryTest.cpp
    // binds.
    EXPECT_EQ(LegacyStatusPortCount(), 10);
    EXPECT_EQ(LegacyStatusPortAt(0), 6516);
    EXPECT_EQ(LegacyStatusPortAt(9), 18037);
    EXPECT_EQ(LegacyStatusPortAt(10), 0);
    EXPECT_EQ(LegacyStatusPortAt(-1), 0);
    EXPECT_EQ(LegacyStatusPortIndex(8309), 1);
    EXPECT_EQ(LegacyStatusPortIndex(18037), 9);
    EXPECT_EQ(LegacyStatusPortIndex(2048), -1);
}

}  // namespace
