// The MMI object parser, the CAM operations' APDUs, and the CAM reads of a model that has MMI_FLAG
// (no shipped model has it) against the emulator.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "k700/CamMmiMessage.h"
#include "k700/K700Model.h"
#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/k700/K700Rig.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using k700test::K700Console;
using k700test::K700Host;

// Writes the tag high byte first, then the length field, then the body. A body of 5 bytes gets the
// single length byte 05.
Bytes Object(uint32_t tag, const Bytes& body)
{
    Bytes bytes = {static_cast<uint8_t>(tag >> 16), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(tag)};
    if (body.size() < 0x80) {
        bytes.push_back(static_cast<uint8_t>(body.size()));
    } else {
        // 0x82 announces two length bytes, high byte first, so a body of 300 bytes is written as
        // 82 01 2C. Two bytes hold lengths up to 65535.
        bytes.push_back(0x82);
        bytes.push_back(static_cast<uint8_t>(body.size() >> 8));
        bytes.push_back(static_cast<uint8_t>(body.size()));
    }
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A text object below 0x80 bytes has a 4-byte header, so "Main" takes 8 bytes with its length at
// index 3.
Bytes Text(const std::string& text) { return Object(CamMmiMessage::kTextLast, Bytes(text.begin(), text.end())); }

// The texts follow the choice byte in the order title, subtitle, bottom text, items. The choice
// count is written as given and not compared with the texts, so a case can make the two disagree.
Bytes Menu(uint32_t tag, uint8_t choices, const std::vector<std::string>& texts)
{
    Bytes body = {choices};
    for (const std::string& text : texts) {
        const Bytes object = Text(text);
        body.insert(body.end(), object.begin(), object.end());
    }
    return Object(tag, body);
}

// The text follows the two fields as plain bytes, not as a text object of its own as in a menu.
Bytes Enquiry(uint8_t blind, uint8_t answerLength, const std::string& text)
{
    Bytes body = {blind, answerLength};
    body.insert(body.end(), text.begin(), text.end());
    return Object(CamMmiMessage::kEnquiry, body);
}

// The body is 1 + 8 + 7 + 10 + 7 + 7 + 9 = 49 bytes, so the whole menu is 53 bytes and its length
// still fits the one byte at index 3.
const Bytes kMenu = Menu(CamMmiMessage::kMenuLast, 0xFF, {"Main", "Sub", "Bottom", "One", "Two", "Three"});

TEST(CamMmiMessage, Parse)
{
    // Starts as a menu with only a title. The subtitle's place is then taken by an object with
    // another tag, and a proper bottom text follows, so the tag is the one thing that can make the
    // parse fail.
    Bytes subtitleNotText = Menu(CamMmiMessage::kMenuLast, 1, {"Main"});
    {
        const Bytes notText = Object(0x9F8804, {'S'});
        subtitleNotText.insert(subtitleNotText.end(), notText.begin(), notText.end());
        const Bytes rest = Text("Bottom");
        subtitleNotText.insert(subtitleNotText.end(), rest.begin(), rest.end());
        // The appended objects lie outside the length written by Menu, so it is set again: 9 + 5 +
        // 10 = 24 bytes of body. This works only while the body stays below 0x80.
        subtitleNotText[3] = static_cast<uint8_t>(subtitleNotText.size() - 4);
    }
    // The length byte is raised to 40 while only the 4 bytes of "Main" follow it.
    Bytes textPastTheData = Text("Main");
    textPastTheData[3] = 40;
    // Long enough to need the two-byte length form, both in the text object and in the menu around
    // it.
    const Bytes longText(300, 'x');
    struct Case {
        const char* name;
        Bytes bytes;
        bool parses;
        // Left empty for the inputs that must be refused; the loop tests it before calling, as
        // calling an empty std::function throws.
        std::function<void(const CamMmiMessage&)> check;
    };
    const Case cases[] = {
        {"menu with choice count 0xFF and three items", kMenu, true,
         [](const CamMmiMessage& m) {
             EXPECT_EQ(m.GetTag(), CamMmiMessage::kMenuLast);
             // The choice byte 0xFF does not come through as 255: the count is that of the items
             // present.
             EXPECT_EQ(m.GetChoiceCount(), 3);
             EXPECT_EQ(m.GetTitle(), "Main");
             EXPECT_EQ(m.GetSubtitle(), "Sub");
             EXPECT_EQ(m.GetBottomText(), "Bottom");
             EXPECT_EQ(m.GetItem(2), "Three");
             EXPECT_EQ(m.GetItem(3), "");
             // Index 256 would become 0 and give "One" if it were cut to a byte on the way.
             EXPECT_EQ(m.GetItem(256), "");
         }},
        {"list with fewer items than its choice count", Menu(CamMmiMessage::kListLast, 2, {"T", "S", "B", "A", "B"}),
         true, [](const CamMmiMessage& m) { EXPECT_EQ(m.GetChoiceCount(), 2); }},
        {"menu without items", Menu(CamMmiMessage::kMenuLast, 0, {"T", "S", "B"}), true,
         [](const CamMmiMessage& m) { EXPECT_EQ(m.GetChoiceCount(), 0); }},
        {"subtitle that is not text_last", subtitleNotText, false, {}},
        {"menu without its bottom text", Menu(CamMmiMessage::kMenuLast, 0, {"T", "S"}), false, {}},
        {"enquiry with blind byte 0x03", Enquiry(0x03, 4, "PIN"), true,
         [](const CamMmiMessage& m) {
             // The blind byte 0x03 comes out as 1, so the value is a yes or no and not the raw
             // byte.
             EXPECT_EQ(m.GetBlindAnswer(), 1);
             EXPECT_EQ(m.GetAnswerLength(), 4);
             EXPECT_EQ(m.GetEnquiryText(), "PIN");
         }},
        {"enquiry text ends at its first zero", Enquiry(0x00, 6, std::string("Code\0xy", 7)), true,
         [](const CamMmiMessage& m) {
             // The string is built with its length of 7, so the zero and the "xy" behind it really
             // are in the object; a plain literal would stop at the zero.
             EXPECT_EQ(m.GetBlindAnswer(), 0);
             EXPECT_EQ(m.GetEnquiryText(), "Code");
         }},
        {"enquiry shorter than its two fields", Object(CamMmiMessage::kEnquiry, {0x01}), false, {}},
        {"text of 300 bytes keeps 254", Menu(CamMmiMessage::kMenuLast, 0, {std::string(longText.begin(), longText.end()), "S", "B"}),
         true, [](const CamMmiMessage& m) { EXPECT_EQ(m.GetTitle(), std::string(254, 'x')); }},
        {"object running past the data", Bytes(kMenu.begin(), kMenu.end() - 1), false, {}},
        {"text_last alone", Text("Main"), false, {}},
        {"text running past the data", textPastTheData, false, {}},
        {"menu_more", Object(0x9F880A, {0}), false, {}},
        {"two bytes", Bytes{0x9F, 0x88}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CamMmiMessage message(c.bytes);
        EXPECT_EQ(message.Parse(), c.parses);
        if (c.check) c.check(message);
    }
}

TEST(CamMmiMessage, LengthField)
{
    // Each case is a bare length field without a tag. The nullopt cases end before the length
    // bytes that their first byte announces, or have no first byte at all.
    const std::pair<Bytes, std::optional<size_t>> cases[] = {
        {{0x7F}, 127},
        {{0x82, 0x01, 0x00}, 256},
        {{0x81, 0x10}, 16},
        {{0x83, 0x05, 0x00, 0x00}, 5},
        {{0x82, 0x01}, std::nullopt},
        {{0x81}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [bytes, length] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        CamMmiMessage message(bytes);
        EXPECT_EQ(message.ReadLength(), length);
    }
}

// Every prefix of a menu or an enquiry either parses or fails, as it is and with its length field
// made to fit the prefix (so that the readers inside meet the end). Each lies in a buffer of its
// own length, so that a read past its end shows under AddressSanitizer.
TEST(CamMmiMessage, EveryPrefixStaysInsideItsData)
{
    const Bytes enquiry = Enquiry(1, 4, "Enter PIN");
    ASSERT_LT(kMenu.size(), 0x80u);  // one length byte, at 3
    for (const Bytes* whole : {&kMenu, &enquiry}) {
        for (size_t length = 0; length <= whole->size(); ++length) {
            for (bool fitted : {false, true}) {
                SCOPED_TRACE(testing::Message() << length << (fitted ? " fitted" : ""));
                auto prefix = std::make_unique<uint8_t[]>(length);
                std::copy_n(whole->begin(), length, prefix.get());
                // Below 4 bytes there is no length byte to fit. A prefix of 10 bytes gets the
                // length 6, so the outer check passes and the cut is met further in.
                if (fitted && length >= 4) prefix[3] = static_cast<uint8_t>(length - 4);
                CamMmiMessage message(std::span<const uint8_t>(prefix.get(), length));
                const bool parsed = message.Parse();
                if (!fitted) {
                    // Unfitted, the length field still claims the whole body, so only the full
                    // object may parse. Fitted prefixes are not held to a result, as some are well
                    // formed: the enquiry cut to 7 bytes is a complete enquiry with the text "E".
                    EXPECT_EQ(parsed, length == whole->size());
                }
                // Checked after a failed parse as well: a text can't be longer than the data it
                // was taken from.
                EXPECT_LE(message.GetTitle().size(), length);
                EXPECT_LE(message.GetEnquiryText().size(), length);
            }
        }
    }
}

// --- the operations against the emulator ------------------------------------------------------

std::vector<Bytes> Apdus(K700Host& host)
{
    // The lambda returns the list by value, so the caller compares a copy that later datagrams
    // don't change.
    return host.WithState([](emulator::K700State& s) { return s.camApdus; });
}

TEST(K700Cam, ApduBytes)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    K700ReceiverBase& r = *console.receiver;
    // The answer carries one choice byte, so 258 goes out as its low byte, 02.
    EXPECT_TRUE(r.AnswerMmiMenu(258));
    EXPECT_TRUE(r.AnswerMmiList(3));
    EXPECT_TRUE(r.CancelMmiMenu());
    // Sends two APDUs, the close 9F 88 00 00 and then 9F 80 22 00, which is why six successful
    // calls give seven entries in the expected list.
    EXPECT_TRUE(r.EnterCamMenu());
    EXPECT_TRUE(r.AnswerMmiEnquiry("1234"));
    // The longest answer that fits: 254 digits and the 01 byte before them make 255, the length
    // byte 0xFF.
    EXPECT_TRUE(r.AnswerMmiEnquiry(std::string(254, '9')));
    EXPECT_FALSE(r.AnswerMmiEnquiry(std::string(255, '9')));  // its length byte cannot hold 256
    Bytes longest = {0x9F, 0x88, 0x08, 0xFF, 0x01};
    longest.insert(longest.end(), 254, '9');
    const std::vector<Bytes> expected = {
        {0x9F, 0x88, 0x0B, 0x01, 0x02},
        {0x9F, 0x88, 0x0B, 0x01, 0x03},
        {0x9F, 0x88, 0x0B, 0x01, 0x00},
        {0x9F, 0x88, 0x00, 0x00},
        {0x9F, 0x80, 0x22, 0x00},
        {0x9F, 0x88, 0x08, 0x05, 0x01, 0x31, 0x32, 0x33, 0x34},
        longest,
    };
    // The list ends with the 254-digit answer, so the refused call before it has sent no APDU.
    EXPECT_EQ(Apdus(host), expected);
    // The frame's length field holds the APDU's length; every frame is signed under the login.
    const std::vector<emulator::LoggedDatagram> sent = host.device->Received(host.commandPort);
    // The extra datagram is the login, at index 0; the APDU at index i of the expected list is
    // therefore in datagram i + 1.
    ASSERT_EQ(sent.size(), 1 + expected.size());
    // Datagram 6 carries the answer "1234". Its APDU is 3 tag bytes, 1 length byte and 5 bytes of
    // body, 9 in all, which the frame holds high byte first at 2 and 3 while keeping its fixed
    // size.
    EXPECT_EQ(sent[6].bytes.size(), CamFrame::kSize);
    EXPECT_EQ(sent[6].bytes[2], 0);
    EXPECT_EQ(sent[6].bytes[3], 9);
    for (const emulator::LoggedDatagram& frame : sent) EXPECT_TRUE(frame.accepted);
}

TEST(K700Cam, EnterMenuSendsNothingAfterAnUnechoedClose)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    // Set only after the login, which needs its reply.
    host.SetFaults({.silent = true});
    EXPECT_FALSE(console.receiver->EnterCamMenu());
    // The unanswered close goes out four times before the call gives up, and the APDU that enters
    // the menu never follows. The emulator records what it receives even while silent.
    const std::vector<Bytes> closes(4, Bytes{0x9F, 0x88, 0x00, 0x00});
    EXPECT_EQ(Apdus(host), closes);
}

// The shipped models have no MMI_FLAG: the reads answer false, after the close for the identity.
TEST(K700Cam, ModelWithoutMmiFlagReadsNothing)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    ASSERT_TRUE(console.receiver->Login(k700test::kPassword));
    EXPECT_FALSE(console.receiver->HasParam(MMI_FLAG));
    EXPECT_FALSE(console.receiver->ReadCamInfo());
    EXPECT_FALSE(console.receiver->ReadMmiObject());
    // There is one close for the two reads: ReadMmiObject sends nothing on this model.
    EXPECT_EQ(Apdus(host), std::vector<Bytes>{Bytes({0x9F, 0x88, 0x00, 0x00})});
    EXPECT_EQ(host.Received(), 2);  // the login and the close
    EXPECT_FALSE(console.receiver->GetParam(CAM_MANUFACTURER, false)->IsValid());
}

// A K700VS2CA given MMI_FLAG and the MMI values, which the CAM operations write.
class MmiModel final : public K700Model<R_K700VS2CA> {
public:
    // A virtual call made while the base constructor runs does not reach this class's override.
    // Calling BuildFromReply from this constructor lets it see the InitParamAttributes below.
    explicit MmiModel(std::span<const uint8_t> reply) : K700Model(reply) { BuildFromReply(reply); }

    void InitParamAttributes() override
    {
        // The base goes first, so that the MMI ids are added to the attributes of the shipped
        // model.
        K700Model::InitParamAttributes();
        SetAttribute(MMI_FLAG, 0x2283);
        SetAttribute(MMI_MESSAGE_TYPE, 0x2213);
        for (int id : {MMI_NUMBER_OF_OPTIONS, MMI_ANSWER_LENGTH}) SetAttribute(id, 0x2013);
        for (int id : {MMI_MENU_TITLE_TEXT, MMI_MENU_SUBTITLE_TEXT, MMI_MENU_BOTTOM_TEXT, MMI_ENQUIRY_TEXT})
            SetAttribute(id, 0x200b);
        SetAttribute(MMI_MENU_OPTION, 0x040b);
        SetAttribute(MMI_ANSWER_BLIND, 0x2283);
        // Comes after the last SetAttribute, so that the ids added here are known when the values
        // are created.
        CreateParamValues();
    }
};

// A logged-in MmiModel connected to the emulator. Tests must assert ready before using the
// receiver, as the constructor does not stop on a failed open or login.
struct MmiConsole {
    explicit MmiConsole(K700Host& host)
    {
        // The model is built from the identify reply that the emulator's discovery personality
        // makes for this device, taken by a direct call, so no discovery exchange is needed first.
        const auto reply = host.device->WithPersonality<emulator::DiscoveryPersonality>(
            [&](emulator::DiscoveryPersonality& p) { return p.IdentifyReplyOf(*host.device); });
        receiver = std::make_unique<MmiModel>(reply);
        receiver->SetCurrentParam(RECEIVER_IP, host.AddressText());
        receiver->SetRequestsStatus();
        receiver->SetTiming(testsupport::ShortTiming());
        int error = 0;
        // The login is tried only on an opened device. The outcome is kept in a field because
        // gtest's ASSERT macros can't be used in a constructor.
        ready = receiver->OpenDevice(200, error) && receiver->Login(k700test::kPassword);
    }
    ~MmiConsole()
    {
        // Runs for a console that did not get ready too, and before the receiver itself is
        // destroyed.
        receiver->CloseDevice();
        receiver->ForgetLogin();
    }
    MmiConsole(const MmiConsole&) = delete;
    MmiConsole& operator=(const MmiConsole&) = delete;

    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }

    std::unique_ptr<MmiModel> receiver;
    bool ready = false;
};

TEST(K700Cam, IdentityAndMmiObjectsLandInTheValues)
{
    K700Host host;
    MmiConsole console(host);
    ASSERT_TRUE(console.ready);
    ASSERT_TRUE(console.receiver->ReadCamInfo());
    EXPECT_EQ(console.Current(CAM_MANUFACTURER), "Test CAM Maker");
    EXPECT_EQ(console.Current(CAM_PRODUCT_NAME), "Slot Module 2");

    // Three objects for three reads, handed out in this order: a menu, an enquiry and one cut off
    // inside its tag.
    host.WithState([](emulator::K700State& s) {
        s.mmiObjects = {kMenu, Enquiry(0x03, 4, "Enter PIN"), Bytes{0x9F, 0x88}};
    });
    ASSERT_TRUE(console.receiver->ReadMmiObject());
    const std::pair<int, const char*> menu[] = {
        {MMI_MESSAGE_TYPE, "1"},      {MMI_NUMBER_OF_OPTIONS, "3"}, {MMI_MENU_TITLE_TEXT, "Main"},
        {MMI_MENU_SUBTITLE_TEXT, "Sub"}, {MMI_MENU_BOTTOM_TEXT, "Bottom"},
    };
    for (const auto& [id, text] : menu) EXPECT_EQ(console.Current(id), text) << ReceiverParamName(id);
    EXPECT_EQ(console.receiver->GetTableValue(MMI_MENU_OPTION, 0, false)->Text(), "One");
    EXPECT_EQ(console.receiver->GetTableValue(MMI_MENU_OPTION, 2, false)->Text(), "Three");
    // Row 3 lies just behind the three items and holds no valid value. Row 254 gives the very
    // object that GetParam gives for the id -1, so a caller gets something to call even for a row
    // that does not exist.
    EXPECT_FALSE(console.receiver->GetTableValue(MMI_MENU_OPTION, 3, false)->IsValid());
    EXPECT_EQ(console.receiver->GetTableValue(MMI_MENU_OPTION, 254, false), console.receiver->GetParam(-1, false));

    ASSERT_TRUE(console.receiver->ReadMmiObject());
    EXPECT_EQ(console.Current(MMI_MESSAGE_TYPE), "3");
    EXPECT_EQ(console.Current(MMI_ANSWER_BLIND), "1");
    EXPECT_EQ(console.Current(MMI_ANSWER_LENGTH), "4");
    EXPECT_EQ(console.Current(MMI_ENQUIRY_TEXT), "Enter PIN");

    // Data shorter than 4 bytes, then no object at all: nothing changes.
    EXPECT_FALSE(console.receiver->ReadMmiObject());
    EXPECT_FALSE(console.receiver->ReadMmiObject());
    EXPECT_EQ(console.Current(MMI_ENQUIRY_TEXT), "Enter PIN");
    // The menu's title outlives both the enquiry and the failed reads: storing an enquiry does not
    // clear the menu's texts.
    EXPECT_EQ(console.Current(MMI_MENU_TITLE_TEXT), "Main");
}

// The store steps read only the reply they are given: one shorter than its five header bytes
// (opcode echo, data length, a byte not read) stores nothing, whatever its data length claims.
TEST(K700Cam, StoreStepsRefuseRepliesShorterThanTheirHeader)
{
    K700Host host;
    MmiConsole console(host);
    ASSERT_TRUE(console.ready);
    // Fills the names first, so that the check after the loop can show that no refused reply has
    // changed them.
    ASSERT_TRUE(console.receiver->ReadCamInfo());
    // Bytes 2 and 3 claim 16 bytes of data, though none follow the header. From length 4 on, the
    // prefixes contain that whole claim and must still be refused.
    const Bytes full = {0x00, 0x05, 0x00, 0x10, 0x00};
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        const std::span<const uint8_t> reply(full.data(), length);
        EXPECT_FALSE(console.receiver->StoreCamIdentity(reply));
        EXPECT_FALSE(console.receiver->StoreMmiObject(reply));
    }
    EXPECT_EQ(console.Current(CAM_MANUFACTURER), "Test CAM Maker");
    // The header alone: a module that gave no names, and no MMI object.
    EXPECT_TRUE(console.receiver->StoreCamIdentity(full));
    // Accepting the bare header replaces the earlier name with an empty one; it does not leave the
    // old text standing.
    EXPECT_EQ(console.Current(CAM_MANUFACTURER), "");
    EXPECT_FALSE(console.receiver->StoreMmiObject(full));
}

// Counts the datagrams of a CAM frame's size that start with 00 07. The size is tested first, so
// the two bytes are read only from a full frame. A repeated send would count again.
int IdentityReads(K700Host& host)
{
    int reads = 0;
    for (const emulator::LoggedDatagram& sent : host.device->Received(host.commandPort))
        reads += sent.bytes.size() == CamFrame::kSize && sent.bytes[0] == 0 && sent.bytes[1] == 7 ? 1 : 0;
    return reads;
}

// The status decoding asks the module for its names once it is ready (state 3 and up), once, and
// forgets them when the module is gone.
TEST(K700Cam, StatusDecodingReadsTheIdentityOnce)
{
    K700Host host;
    MmiConsole console(host);
    ASSERT_TRUE(console.ready);
    // Sets the module's state in the emulator, then has the console fetch and decode a status. A
    // failed poll skips the decoding and makes the step fail.
    auto pollAt = [&](uint8_t camState) {
        host.WithState([&](emulator::K700State& s) { s.camState = camState; });
        return console.receiver->PollStatus() && console.receiver->DecodeStatus();
    };
    ASSERT_TRUE(pollAt(1));
    EXPECT_EQ(IdentityReads(host), 0);
    ASSERT_TRUE(pollAt(3));
    EXPECT_EQ(IdentityReads(host), 1);
    EXPECT_EQ(console.Current(CAM_MANUFACTURER), "Test CAM Maker");
    // Still ready, in another state: the names are already held, so the count stays at 1.
    ASSERT_TRUE(pollAt(7));
    EXPECT_EQ(IdentityReads(host), 1);
    ASSERT_TRUE(pollAt(0));
    EXPECT_FALSE(console.receiver->GetParam(CAM_MANUFACTURER, false)->IsValid());
    EXPECT_FALSE(console.receiver->GetParam(CAM_PRODUCT_NAME, false)->IsValid());
    // State 0 has dropped the names, so reaching state 3 again asks for them a second time.
    ASSERT_TRUE(pollAt(3));
    EXPECT_EQ(IdentityReads(host), 2);
}

}  // namespace
