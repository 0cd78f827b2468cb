/*
 * Writes a fake receiver's XML documents, parses them back with TinyXML and compares element
 * names, order and texts. XmlModel supplies the parameters and table cells, Written turns one
 * stream write into a parsed document, and the small helpers flatten that into lists that can be
 * compared. The tests cover the four document kinds, the CA program list with its row filter, and
 * the false result when a write cannot succeed.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include "tests/support/FakeReceiver.h"

namespace {

using testsupport::FakeReceiver;
using Children = std::vector<std::pair<std::string, std::string>>;  // element name, text

// A model for the documents: identity, definition, status and configuration parameters, a
// table column, a parameter whose name is a number, and the CA program table whose current
// cells the test sets.
class XmlModel : public FakeReceiver {
public:
    // Gives values to only some of the supported parameters. RECEIVER_IP, CARRIER_FREQUENCY,
    // DSP_VERSION and PID stay unset, which lets the tests see how each document treats a
    // parameter that has no valid value.
    explicit XmlModel(std::map<int, uint16_t> extra = {}) : FakeReceiver(Words(std::move(extra)))
    {
        SetCurrentParam(DEVICE_TYPE, "17");
        SetCurrentParam(RECEIVER_MAC, "02-51-73-01-02-03");
        SetCurrentParam(UNICAST_IP_REMAP, "1");
        SetCurrentParam(SIGNAL_LOCK, "1");
        SetCurrentParam(SYMBOL_RATE, "27500");
        SetCurrentParam(COMMAND_PORT, "6482");
    }

    void SetCell(int id, int row, const std::string& text)
    {
        auto& cell = cells_[{id, row}];
        // The status cell must be the enumerated kind, since the documents show its display name:
        // "3" is written as Decoding. Each call replaces the cell's object, so a pointer obtained
        // earlier from GetTableValue no longer holds.
        cell = id == CA_PROGRAM_STATUS ? std::make_unique<EnumParamValue>(CA_PROGRAM_STATUS)
                                       : std::make_unique<ParamValue>();
        cell->Set(text);
    }
    // A cell that was never set answers with the shared empty value instead of null. The pending
    // flag is ignored: there is one set of cells for both kinds of read.
    const ParamValue* GetTableValue(int id, int row, bool) override
    {
        const auto at = cells_.find({id, row});
        return at == cells_.end() ? EmptyValue() : at->second.get();
    }

private:
    // Static because it runs while the base class is still being constructed, before any member of
    // XmlModel exists.
    static std::map<int, uint16_t> Words(std::map<int, uint16_t> extra)
    {
        std::map<int, uint16_t> words = {
            {DEVICE_TYPE, 0x1a03}, {RECEIVER_MAC, 0x1803},      {RECEIVER_IP, 0x4807}, {UNICAST_IP_REMAP, 0x1003},
            {DSP_VERSION, 0x1003}, {CARRIER_FREQUENCY, 0x2003}, {SIGNAL_LOCK, 0x2203}, {SYMBOL_RATE, 0x6007},
            {PID, 0x4407},         {COMMAND_PORT, 0x0007},
        };
        // Assignment rather than insertion, so an extra word replaces the default one for the same
        // id.
        for (const auto& [id, word] : extra) words[id] = word;
        return words;
    }
    std::map<std::pair<int, int>, std::unique_ptr<ParamValue>> cells_;
};

// Added to the default words, these give the model a CA program table: its size, the status column
// and the program number column.
const std::map<int, uint16_t> kCaTable = {
    {SIZE_CA_PROGRAM_LIST, 0x1003}, {CA_PROGRAM_STATUS, 0x2603}, {CA_PROGRAM_NUMBER, 0x4407}};

using Writer = bool (ReceiverDevice::*)(FILE*);

// The document as the stream form writes it, parsed back.
std::unique_ptr<TiXmlDocument> Written(ReceiverDevice& receiver, Writer write)
{
    // A temporary file without a name, which disappears when it is closed.
    FILE* stream = std::tmpfile();
    // EXPECT is used here because the ASSERT macros return without a value and so cannot stand in
    // a function that returns a document.
    EXPECT_NE(stream, nullptr);
    EXPECT_TRUE((receiver.*write)(stream));
    // Moves back to the start, and is also required by stdio between writing a stream and reading
    // it.
    std::rewind(stream);
    std::string text;
    // The character is kept as an int so that a byte of 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(stream)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(stream);
    EXPECT_EQ(text.rfind("<?xml", 0), std::string::npos) << "no declaration";
    auto document = std::make_unique<TiXmlDocument>();
    document->Parse(text.c_str());
    EXPECT_FALSE(document->Error()) << document->ErrorDesc() << "\n" << text;
    return document;
}

// A missing element and an element without text both give an empty string. Where the difference
// matters, ChildrenOf shows it, because it lists only elements that exist.
std::string TextOf(const TiXmlElement* element)
{
    return element && element->GetText() ? element->GetText() : "";
}

// Keeps document order, so comparing two lists also checks the order of the elements. A null root
// gives an empty list.
Children ChildrenOf(const TiXmlElement* root)
{
    Children children;
    for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        children.emplace_back(e->ValueStr(), TextOf(e));
    return children;
}

void ExpectTimeStamp(const TiXmlElement* root, bool present)
{
    const char* stamp = root->Attribute("TIME_STAMP");
    if (!present) {
        EXPECT_EQ(stamp, nullptr);
        return;
    }
    // Leaves this helper early, since matching a null pointer against the pattern would crash.
    ASSERT_NE(stamp, nullptr);
    // The whole text has to match. The hour may have one or two digits, so both 9:05:03.007 and
    // 19:05:03.007 pass as the time part.
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}/\d\d/\d\d \d{1,2}:\d\d:\d\d\.\d{3})"))) << stamp;
}

TEST(ParamXml, DocumentsHoldTheirGroups)
{
    XmlModel receiver;
    struct Case {
        const char* name;
        Writer write;
        const char* root;
        bool timeStamp;
        Children children;
    };
    // Only the status document lists parameters that have no valid value, as empty elements; the
    // other three leave them out. UNICAST_IP_REMAP appears as PARAM_20 because an XML element name
    // cannot begin with a digit.
    const Case cases[] = {
        {"status",
         &ReceiverDevice::WriteStatusXml,
         "RECEIVER_STATUS",
         true,
         {{"DEVICE_TYPE", "K500"},
          {"RECEIVER_MAC", "02-51-73-01-02-03"},
          {"RECEIVER_IP", ""},
          {"CARRIER_FREQUENCY", ""},
          {"SIGNAL_LOCK", "Locked"},
          {"SYMBOL_RATE", "27500"}}},
        {"definition",
         &ReceiverDevice::WriteDefinitionXml,
         "RECEIVER_DEFINITION",
         false,
         {{"DEVICE_TYPE", "K500"}, {"RECEIVER_MAC", "02-51-73-01-02-03"}, {"PARAM_20", "1"}}},
        {"configuration",
         &ReceiverDevice::WriteConfigurationXml,
         "RECEIVER_CONFIGURATION",
         false,
         {{"DEVICE_TYPE", "K500"}, {"RECEIVER_MAC", "02-51-73-01-02-03"}, {"SYMBOL_RATE", "27500"}}},
        {"receiver",
         &ReceiverDevice::WriteReceiverXml,
         "RECEIVER",
         true,
         {{"DEVICE_TYPE", "K500"},
          {"RECEIVER_MAC", "02-51-73-01-02-03"},
          {"PARAM_20", "1"},
          {"SIGNAL_LOCK", "Locked"},
          {"COMMAND_PORT", "6482"},
          {"SYMBOL_RATE", "27500"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = Written(receiver, c.write);
        const TiXmlElement* root = document->RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->ValueStr(), c.root);
        EXPECT_EQ(root->NextSibling(), nullptr) << "the root is the only node";
        ExpectTimeStamp(root, c.timeStamp);
        EXPECT_EQ(ChildrenOf(root), c.children);
    }

    // Validity follows the value: a key parameter that became valid joins every document.
    receiver.SetCurrentParam(RECEIVER_IP, "10.0.0.7");
    // Zero is a value like any other and shows its name, unlike a parameter that was never set.
    receiver.SetCurrentParam(SIGNAL_LOCK, "0");
    const auto configuration = Written(receiver, &ReceiverDevice::WriteConfigurationXml);
    EXPECT_EQ(TextOf(configuration->RootElement()->FirstChildElement("RECEIVER_IP")), "10.0.0.7");
    const auto status = Written(receiver, &ReceiverDevice::WriteStatusXml);
    EXPECT_EQ(TextOf(status->RootElement()->FirstChildElement("SIGNAL_LOCK")), "No Lock");
}

struct CaEntry {
    int index;
    std::string number;
    std::string status;
    bool operator==(const CaEntry&) const = default;
};

// Nothing means the document has no list element at all; an empty vector means the element is
// there without entries. The entries are copied out because the nodes belong to the document,
// which is freed on return.
std::optional<std::vector<CaEntry>> CaList(ReceiverDevice& receiver)
{
    const auto document = Written(receiver, &ReceiverDevice::WriteStatusXml);
    const TiXmlElement* list = document->RootElement()->FirstChildElement("CA_PROGRAM_STATUS_LIST");
    if (!list) return std::nullopt;
    EXPECT_EQ(list->NextSiblingElement(), nullptr) << "the list comes last";
    std::vector<CaEntry> entries;
    for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
        EXPECT_EQ(e->ValueStr(), "CA_PROGRAM_STATUS");
        // Stays -1 if the attribute is missing or not a number, which matches no expected entry.
        int index = -1;
        e->QueryIntAttribute("Index", &index);
        entries.push_back(
            {index, TextOf(e->FirstChildElement("PROGRAM_NUMBER")), TextOf(e->FirstChildElement("PROGRAM_STATUS"))});
    }
    return entries;
}

TEST(ParamXml, CaProgramStatusList)
{
    XmlModel without;
    EXPECT_EQ(CaList(without), std::nullopt);

    // The table exists but none of its cells was set, so the list is written without entries.
    XmlModel unused(kCaTable);
    unused.SetCurrentParam(SIZE_CA_PROGRAM_LIST, "4");
    EXPECT_EQ(CaList(unused), std::vector<CaEntry>{});

    XmlModel used(kCaTable);
    used.SetCurrentParam(SIZE_CA_PROGRAM_LIST, "4");
    used.SetCell(CA_PROGRAM_STATUS, 0, "3");
    used.SetCell(CA_PROGRAM_NUMBER, 0, "101");
    used.SetCell(CA_PROGRAM_STATUS, 1, "3");  // program number 0: left out
    used.SetCell(CA_PROGRAM_NUMBER, 1, "0");
    used.SetCell(CA_PROGRAM_NUMBER, 2, "55");  // no valid status: left out
    used.SetCell(CA_PROGRAM_STATUS, 3, "2");
    used.SetCell(CA_PROGRAM_NUMBER, 3, "7");
    used.SetCell(CA_PROGRAM_STATUS, 4, "1");  // beyond the list size
    used.SetCell(CA_PROGRAM_NUMBER, 4, "9");
    // Index is the table row, not the position in the list: row 3 keeps its 3 although it is the
    // second entry.
    EXPECT_EQ(CaList(used), (std::vector<CaEntry>{{0, "101", "Decoding"}, {3, "7", "Searching"}}));

    // Without a CA program number column the program number comes from VPROGRAM_NUMBER.
    XmlModel video({{SIZE_CA_PROGRAM_LIST, 0x1003}, {CA_PROGRAM_STATUS, 0x2603}, {VPROGRAM_NUMBER, 0x4407}});
    video.SetCurrentParam(SIZE_CA_PROGRAM_LIST, "2");
    video.SetCell(CA_PROGRAM_STATUS, 1, "4");
    video.SetCell(VPROGRAM_NUMBER, 1, "12");
    EXPECT_EQ(CaList(video), (std::vector<CaEntry>{{1, "12", "Decoding"}}));
}

TEST(ParamXml, FileWritesReportFailure)
{
    XmlModel receiver;
    // The process id keeps test processes running side by side from sharing one file.
    const auto path = std::filesystem::temp_directory_path() / ("param-xml-" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(receiver.WriteDefinitionXml(path.string()));
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(path.string()));
    EXPECT_EQ(ChildrenOf(document.RootElement()).size(), 3u);
    std::filesystem::remove(path);

    // The file was just removed, so the folder in this path does not exist and the file cannot be
    // created.
    EXPECT_FALSE(receiver.WriteStatusXml((path / "missing-folder" / "x.xml").string()));
    EXPECT_FALSE(receiver.WriteReceiverXml(static_cast<FILE*>(nullptr)));
    // Opening succeeds but writing to a read-only stream fails, so the false result has to come
    // from the write itself.
    FILE* readOnly = std::fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(receiver.WriteConfigurationXml(readOnly));
    std::fclose(readOnly);
}

}  // namespace
