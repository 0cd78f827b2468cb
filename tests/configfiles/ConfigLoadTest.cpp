/*
 * Checks which code LoadConfigXml answers for a configuration file and what it leaves pending in
 * the receiver. Two small documents serve as the base: a table row lists text replacements,
 * Prepare writes the altered document to a path and makes a sample receiver, and the test loads
 * the one into the other. CodeCases pairs such documents with result codes, StagedCases with
 * pending values. Refused loads are held against a PendingState snapshot taken beforehand. The
 * last test compares loading from bytes with loading from a file, on stored golden files and
 * altered forms of them.
 */
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ConfigFile.h"
#include "core/ReceiverModel.h"
#include "tests/configfiles/ConfigModels.h"

namespace {

using namespace configtest;

// A small file of the first model group: every section, one row of each table.
const char* const kK500Document = R"(<K500CAPRO_CONFIG>
 <NETWORK ReceiverIP="192.168.10.20" SubnetMask="255.255.255.0" DefaultGateway="192.168.10.1" StatusDestinationIP="192.168.10.5" StatusDestinationPort="6516" IGMPFilter="ON" />
 <SATELLITE>
  <SIGNAL RF="1550" SymbolRate="27500" SearchType="DVBS2" />
  <LNB><LNBSpec LOFrequency="10750" /><LNBControl Power="ON" Polarization="Vertical/Right" Band="Low" /></LNB>
 </SATELLITE>
 <CONTENT>
  <TRANSPORT_STREAM PIDS="Selected">
   <PID Number="100" Processing="RAW"><DESTINATION IPAddress="239.1.1.1" Port="5000" /></PID>
  </TRANSPORT_STREAM>
  <PATS><PAT ProgramNumber="1" PMTPID="256" /></PATS>
  <CAM WatchdogTimeout="30"><Program Number="1" /></CAM>
  <IP_REMAP_TABLE Enabled="true"><IP_Remap_Rule Original_IP="239.2.2.2" New_IP="239.3.3.3" Mask="255.255.255.255" TTL="16" Action="Normal" /></IP_REMAP_TABLE>
 </CONTENT>
</K500CAPRO_CONFIG>
)";

// A small file of the second model group: a video program and a long remap rule.
const char* const kK700Document = R"(<K700VS2CA_CONFIG>
 <NETWORK ReceiverIP="192.168.10.20" SubnetMask="255.255.255.0" DefaultGateway="192.168.10.1" CommandPort="4000" IGMPFilter="ON" DHCP="OFF" />
 <SATELLITE>
  <SIGNAL RF="1550" SymbolRate="27500" SearchType="DVBS2" MODCOD="2/3 8PSK" />
  <LNB><LNBSpec /><LNBControl Power="ON" Polarization="Vertical/Right" Band="Low" /></LNB>
 </SATELLITE>
 <CONTENT>
  <TRANSPORT_STREAM PIDS="By VProgram">
   <PROGRAM Type="Video Stream"><PROGRAM_NUMBER>10</PROGRAM_NUMBER><DESTINATION IPAddress="239.8.8.8" Port="8000" TTL="4" />
    <FLAGS><TELETEXT>Teletext Off</TELETEXT><AUDIO>Forwarding All Audio</AUDIO><CA_DESCRIPTORS>CA Descriptors Intact</CA_DESCRIPTORS><PMT>Forwarding PMT</PMT><SDT>Forwarding SDT</SDT><NIT>Forwarding NIT</NIT><CAT>Forwarding CAT</CAT><TDT>Forwarding TDT</TDT></FLAGS>
    <AUDIO_PID>101</AUDIO_PID></PROGRAM>
  </TRANSPORT_STREAM>
  <IP_REMAP_TABLE Enabled="true"><IP_Remap_Rule Original_IP="239.2.2.2" New_IP="239.3.3.3" Mask="255.255.255.255" TTL="16" Action="Normal" Source_Remap="Enabled" /></IP_REMAP_TABLE>
 </CONTENT>
</K700VS2CA_CONFIG>
)";

// One plain text replacement, applied wherever `from` occurs. It needs enough context to single
// out its target: Number="1" alone would hit both ProgramNumber="1" of the PAT and Number="1" of
// the CAM's Program.
struct Edit {
    std::string from;
    std::string to;
};

// The document with every occurrence of each edit's text replaced; an edit that finds nothing
// is a mistake in the case.
std::string Edited(std::string document, const std::vector<Edit>& edits)
{
    for (const Edit& edit : edits) {
        size_t at = document.find(edit.from);
        EXPECT_NE(at, std::string::npos) << edit.from;
        // The search resumes behind the inserted text. Some edits insert what they look for, such
        // as an XML declaration put before the root tag; searching again from the same place would
        // find that tag without end.
        for (; at != std::string::npos; at = document.find(edit.from, at + edit.to.size()))
            document.replace(at, edit.from.size(), edit.to);
    }
    return document;
}

// Renames an element wherever it opens or closes, so that the reader does not find it.
std::vector<Edit> Drop(const std::string& element)
{
    // The character after the name is part of the match, so that dropping LNB leaves LNBSpec and
    // LNBControl alone. Opening and closing tags get the same X, which keeps the document
    // well-formed: the load then fails for the missing element, not as unreadable.
    return {{"<" + element + " ", "<X" + element + " "},
            {"<" + element + ">", "<X" + element + ">"},
            {"</" + element + ">", "</X" + element + ">"}};
}

// Drop() without the forms the document does not hold.
std::vector<Edit> DropIn(const std::string& document, const std::string& element)
{
    // Edited() fails a case whose edit finds nothing, and an element need not have all three
    // forms. SIGNAL occurs only as an opening tag with attributes and keeps the first edit; LNB
    // has no attributes and keeps the last two.
    std::vector<Edit> edits;
    for (Edit& edit : Drop(element))
        if (document.find(edit.from) != std::string::npos) edits.push_back(std::move(edit));
    return edits;
}

// Writes the edited document of a case to path; a sample receiver of the case's model to load it.
std::unique_ptr<ReceiverDevice> Prepare(const std::string& path, int model, bool k700Document,
                                        const std::vector<Edit>& edits)
{
    // Document and model are chosen separately, so a row can load a file into a receiver of
    // another model, such as the unedited first document into R_K500CAPRORSACS.
    WriteFile(path, Edited(k700Document ? kK700Document : kK500Document, edits));
    return MakeLoaderSample(model);
}

struct CodeCase {
    const char* name;
    int model;
    bool k700Document;
    std::vector<Edit> edits;
    // Passed to LoadConfigXml. When false, the NETWORK section may be missing or hold a bad
    // address and the load still succeeds.
    bool withNetwork;
    // The rows write a successful load as CONFIG_LOADED or as 0.
    int code;
};

// The refusals fall into groups. A root that is not accepted gives 3 and a file of the other model
// group 14; a missing section has a code of its own, 4 to 9, 12 or 13. A missing item gives 15, a
// bad address or mask 16, a bad port 17, a bad PID 18, an unknown word 19, and a number that is
// malformed or too large 20. An empty AUDIO_PID counts as missing, but an empty rule address or
// program TTL counts as a bad value.
std::vector<CodeCase> CodeCases()
{
    const int k500 = R_K500CAPRO;
    const int k700 = R_K700VS2CA;
    auto k500Drop = [](const char* element) { return DropIn(kK500Document, element); };
    auto k700Drop = [](const char* element) { return DropIn(kK700Document, element); };
    // Joins two lists into a row with two faults. Only one code can come back, so such a row pins
    // down which check runs first: with CONTENT and SATELLITE both missing the answer is 4, the
    // code for CONTENT, and not 5.
    auto both = [](std::vector<Edit> a, const std::vector<Edit>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Without brackets in the text, one edit renames both the opening and the closing tag. Two
    // rows add a second fault to it: a bad PMTPID still answers 18, but a bad remap Action answers
    // 12, which places the stream between the two in reading order.
    const Edit noStream = {"TRANSPORT_STREAM", "XTRANSPORT_STREAM"};
    // Several limits are tried one step past what fits: PID 8192 needs more than 13 bits, port
    // 65536 more than 16, and gold code 262144 is 2 to the 18th, while 262143 still loads. A small
    // symbol rate is taken as Msps and multiplied by a thousand, so 27.5 becomes 27500, while 66
    // would become 66000, more than 16 bits hold. An RF of 6553.6 is 65536 tenths.
    return {
        {"sound file", k500, false, {}, true, CONFIG_LOADED},
        {"sound file without network", k500, false, {}, false, CONFIG_LOADED},
        {"sound second-group file", k700, true, {}, true, CONFIG_LOADED},
        {"declaration first",
         k500,
         false,
         {{"<K500CAPRO_CONFIG>", "<?xml version=\"1.0\" ?>\n<K500CAPRO_CONFIG>"}},
         true,
         3},
        {"comment first", k500, false, {{"<K500CAPRO_CONFIG>", "<!-- K500_CONFIG -->\n<K500CAPRO_CONFIG>"}}, true, 3},
        {"root without _CONFIG", k500, false, {{"K500CAPRO_CONFIG", "K500CAPRO"}}, true, 3},
        {"same group, other model", k500, false, {{"K500CAPRO_CONFIG", "K500CA_CONFIG"}}, true, 0},
        {"unknown model counts as first group", k500, false, {{"K500CAPRO_CONFIG", "K999_CONFIG"}}, true, 0},
        {"second-group file into first group", k500, false, {{"K500CAPRO_CONFIG", "K700_CONFIG"}}, true, 14},
        {"first-group file into second group", k700, true, {{"K700VS2CA_CONFIG", "K700N_CONFIG"}}, true, 14},
        {"unknown model into second group", k700, true, {{"K700VS2CA_CONFIG", "K999_CONFIG"}}, true, 14},
        {"other model of the second group", k700, true, {{"K700VS2CA_CONFIG", "K700_CONFIG"}}, true, 0},
        {"other group is checked before the sections", k500, false,
         both({{"K500CAPRO_CONFIG", "K700_CONFIG"}}, k500Drop("CONTENT")), true, 14},
        {"no CONTENT", k500, false, k500Drop("CONTENT"), true, 4},
        {"no SATELLITE", k500, false, k500Drop("SATELLITE"), true, 5},
        {"no CONTENT nor SATELLITE", k500, false, both(k500Drop("CONTENT"), k500Drop("SATELLITE")), true, 4},
        {"no LNB", k500, false, k500Drop("LNB"), true, 6},
        {"no LNBSpec", k500, false, k500Drop("LNBSpec"), true, 7},
        {"no LNBControl", k500, false, k500Drop("LNBControl"), true, 8},
        {"no SIGNAL", k500, false, k500Drop("SIGNAL"), true, 9},
        {"no NETWORK, with network", k500, false, k500Drop("NETWORK"), true, 13},
        {"no NETWORK, without network", k500, false, k500Drop("NETWORK"), false, 0},
        {"no SIGNAL is found before no NETWORK", k500, false, both(k500Drop("NETWORK"), k500Drop("SIGNAL")), true, 9},
        {"no TRANSPORT_STREAM", k500, false, {noStream}, true, 12},
        {"PAT rows are read before the stream",
         k500,
         false,
         {noStream, {"PMTPID=\"256\"", "PMTPID=\"9000\""}},
         true,
         18},
        {"remap rules are read after the stream",
         k500,
         false,
         {noStream, {"Action=\"Normal\"", "Action=\"Drop\""}},
         true,
         12},
        {"bad network is found before bad content",
         k500,
         false,
         {{"ReceiverIP=\"192.168.10.20\"", "ReceiverIP=\"1.2.3\""}, {"Number=\"100\"", "Number=\"x\""}},
         true,
         16},
        // Items every model writes.
        {"no Power", k500, false, {{"Power=\"ON\" ", ""}}, true, 15},
        {"no RF", k500, false, {{"RF=\"1550\" ", ""}}, true, 15},
        {"no ReceiverIP, with network", k500, false, {{"ReceiverIP=\"192.168.10.20\" ", ""}}, true, 15},
        {"no ReceiverIP, without network", k500, false, {{"ReceiverIP=\"192.168.10.20\" ", ""}}, false, 0},
        {"no StatusDestinationPort", k500, false, {{"StatusDestinationPort=\"6516\" ", ""}}, true, 15},
        {"no PID Number", k500, false, {{"Number=\"100\" ", ""}}, true, 15},
        {"no destination Port", k500, false, {{"Port=\"5000\" ", ""}}, true, 15},
        {"no PMTPID", k500, false, {{"PMTPID=\"256\" ", ""}}, true, 15},
        {"no WatchdogTimeout", k500, false, {{"WatchdogTimeout=\"30\"", ""}}, true, 15},
        {"no rule Mask", k500, false, {{"Mask=\"255.255.255.255\" ", ""}}, true, 15},
        {"no remap Enabled", k500, false, {{"Enabled=\"true\"", ""}}, true, 15},
        {"no CommandPort", k700, true, {{"CommandPort=\"4000\" ", ""}}, true, 15},
        {"no DHCP", k700, true, {{"DHCP=\"OFF\" ", ""}}, true, 15},
        {"no FLAGS", k700, true, k700Drop("FLAGS"), true, 15},
        {"no TDT flag", k700, true, k700Drop("TDT"), true, 15},
        {"no PROGRAM_NUMBER", k700, true, k700Drop("PROGRAM_NUMBER"), true, 15},
        {"empty AUDIO_PID", k700, true, {{"<AUDIO_PID>101</AUDIO_PID>", "<AUDIO_PID />"}}, true, 15},
        {"no program Type", k700, true, {{"Type=\"Video Stream\"", ""}}, true, 15},
        // Items only some models write keep their defaults.
        {"no TTL", k700, true, {{"TTL=\"4\" ", ""}}, true, 0},
        {"no MODCOD", k700, true, {{"MODCOD=\"2/3 8PSK\" ", ""}}, true, 0},
        {"no key server into the key-server model", R_K500CAPRORSACS, false, {}, true, 0},
        // Values a hand-edited file may get wrong.
        {"receiver address of three numbers", k500, false, {{"\"192.168.10.20\"", "\"192.168.10\""}}, true, 16},
        {"receiver address 0.x", k500, false, {{"\"192.168.10.20\"", "\"0.168.10.20\""}}, true, 16},
        {"receiver address loopback", k500, false, {{"\"192.168.10.20\"", "\"127.0.0.1\""}}, true, 16},
        {"receiver address multicast", k500, false, {{"\"192.168.10.20\"", "\"224.0.0.1\""}}, true, 16},
        {"mask with a hole", k500, false, {{"\"255.255.255.0\"", "\"255.0.255.0\""}}, true, 16},
        {"mask of nothing", k500, false, {{"\"255.255.255.0\"", "\"0.0.0.0\""}}, true, 16},
        {"gateway number above 255", k500, false, {{"\"192.168.10.1\"", "\"192.168.10.256\""}}, true, 16},
        {"status port above 65535", k500, false, {{"\"6516\"", "\"65536\""}}, true, 17},
        {"negative status port", k500, false, {{"\"6516\"", "\"-1\""}}, true, 17},
        {"hexadecimal status port", k500, false, {{"\"6516\"", "\"0x1974\""}}, true, 17},
        {"status port with a space", k500, false, {{"\"6516\"", "\" 6516\""}}, true, 17},
        {"PID above 8191", k500, false, {{"Number=\"100\"", "Number=\"8192\""}}, true, 18},
        {"PID that is no number", k500, false, {{"Number=\"100\"", "Number=\"abc\""}}, true, 18},
        {"NULL PID of MPE processing",
         k500,
         false,
         {{"Number=\"100\" Processing=\"RAW\"", "Number=\"NULL\" Processing=\"MPE\""}},
         true,
         18},
        {"negative PMT PID", k500, false, {{"\"256\"", "\"-5\""}}, true, 18},
        {"destination of three numbers", k500, false, {{"\"239.1.1.1\"", "\"239.1.1\""}}, true, 16},
        {"empty rule address", k500, false, {{"\"239.2.2.2\"", "\"\""}}, true, 16},
        {"unknown action", k500, false, {{"\"Normal\"", "\"Drop\""}}, true, 19},
        {"unknown MODCOD", k700, true, {{"\"2/3 8PSK\"", "\"2/3 8PSX\""}}, true, 19},
        {"unknown source remap", R_K700MCA, true, {{"\"Enabled\"", "\"On\""}}, true, 19},
        {"command port 0", k700, true, {{"\"4000\"", "\"0\""}}, true, 17},
        {"audio PID above 8191", k700, true, {{">101<", ">9000<"}}, true, 18},
        {"bad values of a skipped section are not read", k700, true, {{"\"192.168.10.20\"", "\"nowhere\""}}, false, 0},
        // Numbers: each must be a decimal number that its field carries.
        {"RF that is no number", k500, false, {{"RF=\"1550\"", "RF=\"twelve\""}}, true, 20},
        {"RF with a sign", k500, false, {{"RF=\"1550\"", "RF=\"+1550\""}}, true, 20},
        {"RF in tenths", k500, false, {{"RF=\"1550\"", "RF=\"1550.5\""}}, true, 0},
        {"RF past its field", k500, false, {{"RF=\"1550\"", "RF=\"6553.6\""}}, true, 20},
        {"symbol rate in Msps", k500, false, {{"\"27500\"", "\"27.5\""}}, true, 0},
        {"symbol rate past its field", k500, false, {{"\"27500\"", "\"65536\""}}, true, 20},
        {"symbol rate in Msps past its field", k500, false, {{"\"27500\"", "\"66\""}}, true, 20},
        {"symbol rate with an exponent", k500, false, {{"\"27500\"", "\"2.75e4\""}}, true, 20},
        {"LO frequency past its field", k500, false, {{"\"10750\"", "\"32769\""}}, true, 20},
        {"watchdog that is no number", k500, false, {{"WatchdogTimeout=\"30\"", "WatchdogTimeout=\"30s\""}}, true, 20},
        {"PAT program past 16 bits", k500, false, {{"ProgramNumber=\"1\"", "ProgramNumber=\"65536\""}}, true, 20},
        {"CA program that is no number", k500, false, {{"<Program Number=\"1\"", "<Program Number=\"one\""}}, true, 20},
        {"remap TTL past 16 bits", k500, false, {{"TTL=\"16\"", "TTL=\"65536\""}}, true, 20},
        {"program number that is no number", k700, true, {{">10<", ">ten<"}}, true, 20},
        {"program TTL that is no number", k700, true, {{"TTL=\"4\"", "TTL=\"\""}}, true, 20},
        {"gold code past 18 bits", k700, true, {{"SearchType=", "GoldCode=\"262144\" SearchType="}}, true, 20},
        {"gold code", k700, true, {{"SearchType=", "GoldCode=\"262143\" SearchType="}}, true, 0},
        {"stream identifier past 8 bits", k700, true, {{"SearchType=", "ISI=\"256\" SearchType="}}, true, 20},
    };
}

TEST(ConfigLoad, ResultCodesOfSmallDocuments)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    for (const CodeCase& c : CodeCases()) {
        // Opened before Prepare, so that a failure inside Edited() is reported with the row's name
        // too.
        SCOPED_TRACE(c.name);
        std::unique_ptr<ReceiverDevice> receiver = Prepare(path, c.model, c.k700Document, c.edits);
        // Taken before the load, so that values staged ahead of the fault show up as a difference
        // even when the code is right.
        const std::string before = PendingState(*receiver);
        EXPECT_EQ(receiver->LoadConfigXml(path, c.withNetwork), c.code);
        // A refused file leaves the receiver as it was: not even the reset has run.
        if (c.code != CONFIG_LOADED) {
            EXPECT_EQ(PendingState(*receiver), before);
        }
    }
}

// The status destination is one pair: its port is read when the model has the address, and
// staged where the model has the port too.
TEST(ConfigLoad, StatusDestinationPortGoesWithItsAddress)
{
    // TestModel is built from a map of parameter ids to these bits, which lets a row grant the
    // address, the port or both.
    constexpr uint16_t kWritable = PARAM_SUPPORTED | PARAM_READABLE | PARAM_WRITABLE;
    struct Case {
        const char* name;
        std::map<int, uint16_t> words;
        std::vector<Edit> edits;
        int code;
        std::string port;  // pending afterwards
    };
    // The bad port "x" shows when the port is read: with the address present it answers 17, while
    // with the port alone the load succeeds and the reset leaves "0". The last row has only the
    // address, and a missing port attribute is then no fault, although CodeCases expects 15 for it
    // on the sample receiver.
    const Case cases[] = {
        {"address and port", {{UNICAST_STATUS_IP, kWritable}, {UNICAST_STATUS_PORT, kWritable}}, {}, 0, "6516"},
        {"address and a bad port", {{UNICAST_STATUS_IP, kWritable}, {UNICAST_STATUS_PORT, kWritable}},
         {{"\"6516\"", "\"x\""}}, 17, ""},
        {"port without the address: not read, reset", {{UNICAST_STATUS_PORT, kWritable}}, {{"\"6516\"", "\"x\""}}, 0,
         "0"},
        {"address without the port, none in the file", {{UNICAST_STATUS_IP, kWritable}},
         {{"StatusDestinationPort=\"6516\" ", ""}}, 0, ""},
    };
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, uint16_t> words = c.words;
        words[DEVICE_TYPE] = PARAM_SUPPORTED | PARAM_READABLE;
        TestModel receiver(R_K500CAPRO, words);
        WriteFile(path, Edited(kK500Document, c.edits));
        EXPECT_EQ(receiver.LoadConfigXml(path, true), c.code);
        // Checked after the refused load as well: the bad text must not have become the pending
        // port.
        EXPECT_EQ(receiver.GetParam(UNICAST_STATUS_PORT, true)->Text(), c.port);
    }
}

TEST(ConfigLoad, FilesThatCannotBeReadAreCode2)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    // The large row is well-formed, a matched root around 2,097,152 spaces, so its size alone is
    // what makes it unreadable. The text-only row has the right root name but no element.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not closed", "<K500CAPRO_CONFIG><NETWORK />"},
        {"text only", "K500CAPRO_CONFIG"},
        {"larger than any configuration", "<K500CAPRO_CONFIG>" + std::string(2 << 20, ' ') + "</K500CAPRO_CONFIG>"},
        {"nested deeper than any configuration",
         [] {
             // These tags balance too, and 35,000 bytes are far fewer than in the row above, so
             // the refusal is for the depth of 5000 elements. It also has to come before any look
             // at the root's name, which would answer 3.
             std::string text;
             for (int i = 0; i < 5000; ++i) text += "<a>";
             for (int i = 0; i < 5000; ++i) text += "</a>";
             return text;
         }()},
    };
    // One receiver takes all the loads. None of them may change it, so a single comparison at the
    // end covers them.
    auto receiver = MakeLoaderSample(R_K500CAPRO);
    const std::string before = PendingState(*receiver);
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        WriteFile(path, text);
        EXPECT_EQ(receiver->LoadConfigXml(path, true), CONFIG_UNREADABLE);
    }
    // A path without a file, then the folder's own path: failing to read at all gets the same code
    // as unreadable contents.
    EXPECT_EQ(receiver->LoadConfigXml(folder.File("missing.xml"), true), CONFIG_UNREADABLE);
    EXPECT_EQ(receiver->LoadConfigXml(folder.Path(), true), CONFIG_UNREADABLE);
    EXPECT_EQ(PendingState(*receiver), before);
}

// What a load stages, where the file leaves the reader a choice.
struct StagedCase {
    const char* name;
    int model;
    bool k700Document;
    std::vector<Edit> edits;
    std::vector<std::tuple<int, int, const char*>> expected;  // id, row (-1: not a table), pending text
};

// A row lists only the values its edit is about; nothing else that is pending gets looked at.
// Values are compared as text, so their format counts: a symbol rate of 200 is expected as
// "200.000000".
std::vector<StagedCase> StagedCases()
{
    // The long remap rule row loads the second document into R_K700MCA instead of k700, and
    // expects its Source_Remap="Enabled" to be staged as 1.
    const int k500 = R_K500CAPRO;
    const int k700 = R_K700VS2CA;
    // In the shared-destination row, the highest of 16 mask bits stands for destination row 0. PID
    // 100 uses that row and gets 32768; PID 200 shares it, adds row 1 and gets 32768 + 16384 =
    // 49152. The NULL PID is staged as 8191 with mask 0, yet its address still takes row 2. PID
    // 300 has no destination, so row 3 stays at 0.0.0.0.
    return {
        {"symbol rate in MS/s",
         k500,
         false,
         {{"SymbolRate=\"27500\"", "SymbolRate=\"27.5\""}},
         {{SYMBOL_RATE, -1, "27500.000000"}}},
        {"symbol rate of 200 stays",
         k500,
         false,
         {{"SymbolRate=\"27500\"", "SymbolRate=\"200\""}},
         {{SYMBOL_RATE, -1, "200.000000"}}},
        {"symbol rate 0", k500, false, {{"SymbolRate=\"27500\"", "SymbolRate=\"0\""}}, {{SYMBOL_RATE, -1, "0.000000"}}},
        {"ALL Minus NULL",
         k500,
         false,
         {{"PIDS=\"Selected\"", "PIDS=\"ALL Minus NULL\""}},
         {{FORWARD_ALL_FLAG, -1, "1"}, {FORWARD_NULLS_FLAG, -1, "0"}}},
        {"any text beginning with ALL",
         k500,
         false,
         {{"PIDS=\"Selected\"", "PIDS=\"ALLES\""}},
         {{FORWARD_ALL_FLAG, -1, "1"}, {FORWARD_NULLS_FLAG, -1, "1"}}},
        {"no PIDS",
         k500,
         false,
         {{"PIDS=\"Selected\"", ""}},
         {{FORWARD_ALL_FLAG, -1, "0"}, {FORWARD_NULLS_FLAG, -1, "0"}}},
        {"stream destination",
         k500,
         false,
         {{"PIDS=\"Selected\">", "PIDS=\"ALL\"><DESTINATION IPAddress=\"239.5.5.5\" Port=\"1234\" />"}},
         {{STREAM_DESTINATION_IP, -1, "239.5.5.5"}, {STREAM_DESTINATION_PORT, -1, "1234"}}},
        {"shared destination takes one row; NULL destinations take rows outside every mask",
         k500,
         false,
         {{"</PID>",
           "</PID><PID Number=\"200\" Processing=\"RAW\"><DESTINATION IPAddress=\"239.1.1.1\" Port=\"5000\" />"
           "<DESTINATION IPAddress=\"239.1.1.2\" Port=\"5000\" /></PID><PID Number=\"NULL\" Processing=\"RAW\">"
           "<DESTINATION IPAddress=\"239.1.1.9\" Port=\"5009\" /></PID><PID Number=\"300\" Processing=\"MPE\" />"}},
         {{PID, 0, "100"},
          {PID, 1, "200"},
          {PID, 2, "8191"},
          {PID, 3, "300"},
          {RAW_FORWARD_FLAG, 3, "0"},
          {DESTINATION_MASK, 0, "32768"},
          {DESTINATION_MASK, 1, "49152"},
          {DESTINATION_MASK, 2, "0"},
          {PID_DESTINATION_IP, 1, "239.1.1.2"},
          {PID_DESTINATION_IP, 2, "239.1.1.9"},
          {PID_DESTINATION_PORT, 2, "5009"},
          {PID_DESTINATION_IP, 3, "0.0.0.0"}}},
        {"HiVoltageMode wins over the voltage pair",
         k500,
         false,
         {{"<LNBSpec ", "<LNBSpec PolaritySwitchingVoltages=\"11 &amp; 15\" "},
          {"Power=", "HiVoltageMode=\"ON\" Power="}},
         {{HI_VOLTAGE_SWITCH, -1, "1"}, {POLARITY_SWITCHING_VOLTAGE, -1, "0"}}},
        {"voltage pair",
         k500,
         false,
         {{"<LNBSpec ", "<LNBSpec PolaritySwitchingVoltages=\"11 &amp; 15\" "}},
         {{HI_VOLTAGE_SWITCH, -1, "0"}, {POLARITY_SWITCHING_VOLTAGE, -1, "1"}}},
        {"carrier above LO without CARRIER_TO_LO; tone and line defaults",
         k500,
         false,
         {},
         {{CARRIER_OVER_LO, -1, "1"},
          {BAND_SWITCHING_TONE_FREQUENCY, -1, "0"},
          {LONG_LINE_COMPENSATION_SWITCH, -1, "0"}}},
        {"carrier below LO; any tone but 22",
         k500,
         false,
         {{"</LNB>", "</LNB><CARRIER_TO_LO>Carrier Freq. &lt; L.O. Freq.</CARRIER_TO_LO>"},
          {"<LNBSpec ", "<LNBSpec HiLowBandTone=\"45\" "}},
         {{CARRIER_OVER_LO, -1, "0"}, {BAND_SWITCHING_TONE_FREQUENCY, -1, "1"}}},
        {"video program: flags, PID columns filled up, later rows emptied",
         k700,
         true,
         {},
         {{VPROGRAM_TYPE, 0, "130"},
          {VPROGRAM_NUMBER, 0, "10"},
          {VPROGRAM_DESTINATION_TTL, 0, "4"},
          {VPROGRAM_ALL_AUDIO_FLAG, 0, "1"},
          {VPROGRAM_TELETEXT_FLAG, 0, "0"},
          {VPROGRAM_TYPE, 1, "0"},
          {VPROGRAM_TYPE, 15, "0"},
          {TARGET_MODCOD, -1, "13"},
          {IP_REMAP_ACTION, 0, "1"}}},
        {"long remap rule: source remap, port and gateway where the file has none",
         R_K700MCA,
         true,
         {},
         {{SOURCE_SOURCE_REMAP, 0, "1"},
          {ORIGINAL_PORT, 0, "0"},
          {IP_REMAP_GATEWAY, 0, "0.0.0.0"},
          {IP_REMAP_ACTION, 0, "1"}}},
        {"video program without a TTL keeps the default",
         k700,
         true,
         {{"TTL=\"4\" ", ""}},
         {{VPROGRAM_DESTINATION_TTL, 0, "4"}}},
    };
}

TEST(ConfigLoad, StagesWhatTheFileSays)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    for (const StagedCase& c : StagedCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ReceiverDevice> receiver = Prepare(path, c.model, c.k700Document, c.edits);
        // After a refused load the pending values would say nothing about the row, so the test
        // ends here, without running the rows that follow.
        ASSERT_EQ(receiver->LoadConfigXml(path, true), CONFIG_LOADED);
        for (const auto& [id, row, text] : c.expected) {
            SCOPED_TRACE(testing::Message() << id << "[" << row << "]");
            // Row -1 marks a single parameter, other rows a table entry; the final true asks for
            // the pending value.
            const ParamValue* value = row < 0 ? receiver->GetParam(id, true) : receiver->GetTableValue(id, row, true);
            EXPECT_EQ(value->Text(), text);
        }
    }
}

// Secrets in a file do not stop the load, but must not reach the pending values. They are planted
// in two places: as attributes of NETWORK, which are within reach because the load runs with
// network, and in an element of their own at the end of CONTENT.
TEST(ConfigLoad, PasswordsAndKeysInAFileAreNotStaged)
{
    TempFolder folder;
    auto receiver =
        Prepare(folder.File("c.xml"), R_K500FKPRO, false,
                {{"IGMPFilter=", "Password=\"Hunter22\" FixedKey=\"0011223344556677\" IGMPFilter="},
                 {"</CONTENT>", "<FIXED_KEYS><KEY PID=\"5\" Key=\"8899aabbccddeeff\" /></FIXED_KEYS></CONTENT>"}});
    ASSERT_EQ(receiver->LoadConfigXml(folder.File("c.xml"), true), CONFIG_LOADED);
    // Searching the whole state catches a secret whichever parameter it landed in.
    const std::string state = PendingState(*receiver);
    for (const char* secret : {"Hunter22", "0011223344556677", "8899aabbccddeeff"})
        EXPECT_EQ(state.find(secret), std::string::npos) << secret;
}

TEST(ConfigLoad, VideoProgramPidsFillEveryColumn)
{
    TempFolder folder;
    auto receiver = Prepare(folder.File("c.xml"), R_K700VS2CA, true,
                            {{"<AUDIO_PID>101</AUDIO_PID>", "<AUDIO_PID>101</AUDIO_PID><AUDIO_PID>102</AUDIO_PID>"}});
    ASSERT_EQ(receiver->LoadConfigXml(folder.File("c.xml"), true), CONFIG_LOADED);
    // The file gives two audio PIDs for eight columns. The rest are filled with 8191, the number
    // that a NULL PID is staged as in StagedCases.
    const char* expected[] = {"101", "102", "8191", "8191", "8191", "8191", "8191", "8191"};
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(receiver->GetSubTableValue(VPROGRAM_PID, 0, column, true)->Text(), expected[column]) << column;
    // A generic MPE program takes its number from its PID.
    auto again = Prepare(folder.File("c.xml"), R_K700VS2CA, true,
                         {{"</PROGRAM>", "</PROGRAM><PROGRAM Type=\"Generic MPE\"><PID>300</PID></PROGRAM>"}});
    ASSERT_EQ(again->LoadConfigXml(folder.File("c.xml"), true), CONFIG_LOADED);
    // The added program comes second in the file and so takes row 1. Its type is staged as 128,
    // where the video stream in StagedCases is 130.
    EXPECT_EQ(again->GetTableValue(VPROGRAM_TYPE, 1, true)->Text(), "128");
    // The added program has no PROGRAM_NUMBER element; leaving that out of a video program is
    // refused with 15.
    EXPECT_EQ(again->GetTableValue(VPROGRAM_NUMBER, 1, true)->Text(), "300");
}

TEST(ConfigLoad, NetworkSettingsStayUnlessLoadedWithThem)
{
    TempFolder folder;
    // Three addresses keep the sources apart: .20 in the base document, .30 in this file, and .40
    // staged before the load. Afterwards .30 can only have come from the file and .40 only from
    // that earlier SetParam.
    WriteFile(folder.File("c.xml"), Edited(kK500Document, {{"192.168.10.20", "192.168.10.30"}}));
    for (bool withNetwork : {false, true}) {
        SCOPED_TRACE(withNetwork);
        // A new receiver for each pass, so that nothing staged by the load without network is left
        // for the one with it.
        auto receiver = MakeLoaderSample(R_K500CAPRO);
        receiver->SetParam(RECEIVER_IP, "192.168.10.40");
        receiver->SetParam(BROADCAST_STATUS_PORT, "1111");
        ASSERT_EQ(receiver->LoadConfigXml(folder.File("c.xml"), withNetwork), CONFIG_LOADED);
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, true)->Text(), withNetwork ? "192.168.10.30" : "192.168.10.40");
        // The broadcast status port is not in the file: loaded with network it is the current one.
        EXPECT_EQ(receiver->GetParam(BROADCAST_STATUS_PORT, true)->Text(), withNetwork ? "8309" : "1111");
        // Expected in both passes: the address is pending either from the file or from the
        // SetParam above.
        EXPECT_TRUE(receiver->IsDirty(RECEIVER_IP));
        // Everything else writable went back to its default first.
        EXPECT_EQ(receiver->GetParam(CAM_WATCHDOG_INTERVAL, true)->Text(), "30");
        // The document lists one PID and one CA program, so these rows lie past what it fills.
        // They show the values the reset leaves: 8191 for a PID, 0 for a program number.
        EXPECT_EQ(receiver->GetTableValue(PID, 1, true)->Text(), "8191");
        EXPECT_EQ(receiver->GetTableValue(CA_PROGRAM_NUMBER, 2, true)->Text(), "0");
    }
}

TEST(ConfigLoad, OutputEncryptionKeepsTheKeyFileOutOfTheNextWrite)
{
    TempFolder folder;
    auto receiver = Prepare(folder.File("c.xml"), R_K500CAPROCS2, false,
                            {{"K500CAPRO_CONFIG", "K500CAPROCS2_CONFIG"},
                             {"</CONTENT>", "<CIPHER_SABER Iterations=\"40\" Version=\"2\" /></CONTENT>"}});
    ASSERT_EQ(receiver->LoadConfigXml(folder.File("c.xml"), false), CONFIG_LOADED);
    EXPECT_EQ(receiver->GetParam(CIPHER_SABER_ITERATIONS, true)->Text(), "40");
    EXPECT_TRUE(receiver->IsDirty(CIPHER_SABER_ITERATIONS));
    // The pending text is not a copy of the attribute: Version="2" is staged as 1.
    EXPECT_EQ(receiver->GetParam(CIPHER_SABER_VERSION, true)->Text(), "1");
    EXPECT_TRUE(receiver->IsDirty(CIPHER_SABER_VERSION));
    EXPECT_EQ(receiver->GetParam(CIPHER_SABER_KEY_FILE, true)->Text(), "");
    // The file names no key file. Unlike the two settings above, this one must not be marked as
    // changed, or it would join the next write.
    EXPECT_FALSE(receiver->IsDirty(CIPHER_SABER_KEY_FILE));
}

}  // namespace

// The load from bytes is the load from a file: the same code and the same pending state, for the
// files the saves write and for files that are refused, cut at a zero byte or end lines in CR.
TEST(ConfigLoad, BytesLoadAsTheirFileDoes)
{
    struct Case {
        const char* name;
        int model;
        std::string contents;
        // Refused rows give no particular code; what matters is that both ways of loading answer
        // the same one.
        bool loads;
    };
    const std::string golden = CONFIGFILES_GOLDEN_DIR;
    const std::string k500 = ReadFile(golden + "/selected_k500capro.xml");
    std::string crlf;
    for (char c : k500) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The zero byte is built with std::string(1, '\0') because a plain literal would end there;
    // that row loads, so the broken tag behind the zero is not read. The row of added spaces is
    // 1,048,576 bytes longer than a file that loads, and spaces after the root are legal XML, so
    // it is refused for its size.
    const Case cases[] = {
        {"K40CAPRO", R_K40CAPRO, ReadFile(golden + "/all_k40capro.xml"), true},
        {"K500CAPRO", R_K500CAPRO, k500, true},
        {"K500V", R_K500V, ReadFile(golden + "/byprogram_k500v.xml"), true},
        {"K700N", R_K700N, ReadFile(golden + "/allminusnull_k700n.xml"), true},
        {"K700VS2CA", R_K700VS2CA, ReadFile(golden + "/byvprogram_k700vs2ca.xml"), true},
        {"another group's file", R_K700VS2CA, k500, false},
        {"line ends in CR LF", R_K500CAPRO, crlf, true},
        {"text after a zero byte", R_K500CAPRO, k500 + std::string(1, '\0') + "<junk", true},
        {"cut short", R_K500CAPRO, k500.substr(0, k500.size() / 2), false},
        {"larger than a configuration", R_K500CAPRO, k500 + std::string(1 << 20, ' '), false},
        {"empty", R_K500CAPRO, "", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("c.xml");
        WriteFile(path, c.contents);
        for (bool withNetwork : {false, true}) {
            // Two receivers in the same starting state, so that neither load sees what the other
            // has staged.
            const std::unique_ptr<ReceiverDevice> fromFile = MakeLoaderSample(c.model);
            const std::unique_ptr<ReceiverDevice> fromBytes = MakeLoaderSample(c.model);
            const auto* data = reinterpret_cast<const uint8_t*>(c.contents.data());
            const int code = fromFile->LoadConfigXml(path, withNetwork);
            EXPECT_EQ(code == CONFIG_LOADED, c.loads) << code;
            // The span carries the full length, so the zero byte and what follows it are handed
            // over as well, and stopping there is left to the loader.
            EXPECT_EQ(fromBytes->LoadConfigXml(std::span<const uint8_t>(data, c.contents.size()), withNetwork), code);
            // Compared after refusals too, where both receivers must have stayed alike.
            EXPECT_EQ(PendingState(*fromBytes), PendingState(*fromFile));
        }
    }
}
