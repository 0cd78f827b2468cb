#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>
#include <functional>

#include "core/ConfigFile.h"
#include "core/ReceiverModel.h"
#include "tests/configfiles/ConfigModels.h"

namespace {

using namespace configtest;

// One file per content mode, each from a model whose support shapes the document, saved from the
// model's own class as it read the emulated receiver.
struct GoldenCase {
    const char* file;
    int model;
    Forwarding forwarding;
    Adjust adjust;
};

const GoldenCase kGoldenCases[] = {
    // RAW PIDs sharing a destination, an unused destination in the "NULL" PID, "&lt;" in the
    // carrier text, "11 & 15", mini PAT, CAM and IP remap rules with a gap.
    {"selected_k500capro.xml", R_K500CAPRO, Forwarding::Filtered,
     [](const SampleWriter& w) {
         w.setting(HI_VOLTAGE_SWITCH, "0");
         w.setting(POLARITY_SWITCHING_VOLTAGE, "1");
     }},
    // Both voltage switches set: no voltage pair is written; no PID or program rows.
    {"all_k40capro.xml", R_K40CAPRO, Forwarding::All,
     [](const SampleWriter& w) { w.setting(POLARITY_SWITCHING_VOLTAGE, "1"); }},
    // Automatic symbol rate: "SymbolRate" is "0"; searching both signal types; carrier above LO.
    {"allminusnull_k700n.xml", R_K700N, Forwarding::AllMinusNull,
     [](const SampleWriter& w) {
         w.setting(AUTO_SYMBOL_RATE, "1");
         w.setting(DVB_SIGNAL_TYPE_CONTROL, "0");
         w.setting(CARRIER_OVER_LO, "1");
     }},
    // Programs with and without a destination; no destination table, so an empty "NULL" PID.
    {"byprogram_k500v.xml", R_K500V, Forwarding::Filtered, {}},
    // Every video program type, PID columns with a gap; RF in tenths and a whole symbol rate, as a
    // K700 reports them; short remap rules.
    {"byvprogram_k700vs2ca.xml", R_K700VS2CA, Forwarding::Filtered, {}},
};

TEST(ConfigSave, WritesTheDocumentOfEachContentMode)
{
    TempFolder folder;
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.file);
        Original original(c.model, c.forwarding, c.adjust);
        ASSERT_TRUE(original.Ready());
        const std::string path = folder.File(c.file);
        ASSERT_EQ(original.Receiver().SaveConfigXml(path), CONFIG_SAVED);
        const std::string expected = ReadFile(std::string(CONFIGFILES_GOLDEN_DIR) + "/" + c.file);
        EXPECT_EQ(AsIfAt(ReadFile(path), original.Receiver()), expected);
    }
}

// Current values only: what the operator has staged and not applied stays out of the file too.
TEST(ConfigSave, CarriesNoPasswordKeyIdentityOrStatus)
{
    TempFolder folder;
    for (int model : KnownModels()) {
        SCOPED_TRACE(ReceiverModelEnumerator(model));
        Original original(model, Forwarding::Filtered);
        ASSERT_TRUE(original.Ready());
        ReceiverDevice& receiver = original.Receiver();
        receiver.SetParam(PASSWORD, kSamplePassword);
        receiver.SetParam(CIPHER_SABER_KEY_FILE, kSampleKeyFile);
        const std::string mac = receiver.GetParam(RECEIVER_MAC, false)->Text();
        ASSERT_FALSE(mac.empty());
        if (receiver.HasParam(FIXED_KEY)) {
            ASSERT_EQ(receiver.GetTableValue(FIXED_KEY, 0, false)->Text(), kSampleFixedKey);
        }
        ASSERT_EQ(receiver.SaveConfigXml(folder.File("c.xml")), CONFIG_SAVED);
        const std::string text = ReadFile(folder.File("c.xml"));
        for (const std::string& secret : {std::string(kSamplePassword), std::string(kSampleFixedKey),
                                          std::string(kSampleKeyFile), mac})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

// Documents read back with the XML library: which optional items a model writes.
class SavedDocument {
public:
    explicit SavedDocument(ReceiverDevice& receiver)
    {
        TempFolder folder;
        EXPECT_EQ(receiver.SaveConfigXml(folder.File("c.xml")), CONFIG_SAVED);
        document_.LoadFile(folder.File("c.xml").c_str());
    }
    const TiXmlElement* Find(std::initializer_list<const char*> path) const
    {
        const TiXmlElement* element = document_.RootElement();
        for (const char* name : path) element = element ? element->FirstChildElement(name) : nullptr;
        return element;
    }
    int Count(std::initializer_list<const char*> path, const char* name) const
    {
        int count = 0;
        const TiXmlElement* parent = Find(path);
        for (const TiXmlElement* e = parent ? parent->FirstChildElement(name) : nullptr; e;
             e = e->NextSiblingElement(name))
            ++count;
        return count;
    }

private:
    TiXmlDocument document_;
};

TEST(ConfigSave, CipherSaberVersionOnlyWhereTheModelHasIt)
{
    Original cs(R_K500CAPROCS, Forwarding::Filtered);
    Original cs2(R_K500CAPROCS2, Forwarding::Filtered);
    Original pro(R_K500CAPRO, Forwarding::Filtered);
    ASSERT_TRUE(cs.Ready() && cs2.Ready() && pro.Ready());
    const SavedDocument one(cs.Receiver());
    const SavedDocument two(cs2.Receiver());
    ASSERT_TRUE(one.Find({"CONTENT", "CIPHER_SABER"}));
    EXPECT_STREQ(one.Find({"CONTENT", "CIPHER_SABER"})->Attribute("Iterations"), "20");
    EXPECT_EQ(one.Find({"CONTENT", "CIPHER_SABER"})->Attribute("Version"), nullptr);
    EXPECT_STREQ(two.Find({"CONTENT", "CIPHER_SABER"})->Attribute("Version"), "2");
    EXPECT_EQ(SavedDocument(pro.Receiver()).Find({"CONTENT", "CIPHER_SABER"}), nullptr);
}

TEST(ConfigSave, NullPidIsLeftOutOnlyWhenRawPidsUseEveryDestination)
{
    auto mask = [](const char* text) { return [text](const SampleWriter& w) { w.cell(DESTINATION_MASK, 2, text); }; };
    Original all(R_K500CAPRO, Forwarding::Filtered, mask("65535"));
    Original allButOne(R_K500CAPRO, Forwarding::Filtered, mask("65534"));
    ASSERT_TRUE(all.Ready() && allButOne.Ready());
    EXPECT_EQ(SavedDocument(all.Receiver()).Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), 3);
    EXPECT_EQ(SavedDocument(allButOne.Receiver()).Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), 4);

    // A model without a destination table still writes an empty "NULL" PID after its rows.
    Original k500(R_K500, Forwarding::Filtered);
    ASSERT_TRUE(k500.Ready());
    const SavedDocument plain(k500.Receiver());
    EXPECT_EQ(plain.Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), 4);
    const TiXmlElement* pid = plain.Find({"CONTENT", "TRANSPORT_STREAM"})->LastChild("PID")->ToElement();
    EXPECT_STREQ(pid->Attribute("Number"), "NULL");
    EXPECT_STREQ(pid->Attribute("Processing"), "RAW");
    EXPECT_EQ(pid->FirstChild(), nullptr);
}

TEST(ConfigSave, RowsNeverReadFromTheReceiverAreNotWritten)
{
    // A receiver whose tables were never read: no PID, remap rule or PID column with an empty text.
    struct Case {
        int model;
        int pids;  // the "NULL" PID of a model with a PID table
    };
    for (const Case c : {Case{R_K500CAPRO, 1}, Case{R_K700N, 1}, Case{R_K700VS2CA, 0}}) {
        SCOPED_TRACE(ReceiverModelEnumerator(c.model));
        const SavedDocument document(*MakeLoader(c.model));
        EXPECT_EQ(document.Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), c.pids);
        EXPECT_EQ(document.Count({"CONTENT", "TRANSPORT_STREAM"}, "PROGRAM"), 0);
        EXPECT_EQ(document.Count({"CONTENT", "IP_REMAP_TABLE"}, "IP_Remap_Rule"), 0);
    }
}

TEST(ConfigSave, ModelWithoutRootTagIsRefusedAndWritesNothing)
{
    TempFolder folder;
    Original original(R_K500, Forwarding::Filtered);
    ASSERT_TRUE(original.Ready());
    // No receiver reports such a model; a class for one would have no root tag to write.
    for (const char* model : {"0", "1", "45", ""}) {
        SCOPED_TRACE(model);
        original.Receiver().SetCurrentParam(DEVICE_TYPE, model);
        EXPECT_EQ(original.Receiver().SaveConfigXml(folder.File("c.xml")), CONFIG_SAVE_NO_ROOT_TAG);
        EXPECT_EQ(folder.Listing(), "");
    }
}

TEST(ConfigSave, FileThatCannotBeWrittenIsReportedAndNothingIsLeftBehind)
{
    TempFolder folder;
    Original original(R_K500, Forwarding::Filtered);
    ASSERT_TRUE(original.Ready());
    ReceiverDevice& receiver = original.Receiver();
    EXPECT_EQ(receiver.SaveConfigXml(folder.File("missing/c.xml")), CONFIG_SAVE_WRITE_FAILED);
    EXPECT_EQ(receiver.SaveConfigXml(folder.Path()), CONFIG_SAVE_WRITE_FAILED);
    EXPECT_EQ(receiver.SaveConfigXml(""), CONFIG_SAVE_WRITE_FAILED);
    ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);
    EXPECT_EQ(receiver.SaveConfigXml(folder.File("sub")), CONFIG_SAVE_WRITE_FAILED);
    EXPECT_EQ(folder.Listing(), "sub\n");
}

TEST(ConfigSave, ReplacesAnEarlierFileWholeAndKeepsItsPermissions)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    WriteFile(path, std::string(100000, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    Original original(R_K500, Forwarding::Filtered);
    ASSERT_TRUE(original.Ready());
    ASSERT_EQ(original.Receiver().SaveConfigXml(path), CONFIG_SAVED);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("<K500_CONFIG>", 0), 0u);
    EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.Listing(), "c.xml\n");
}

// A path that is a symbolic link keeps the link: the file it points at gets the configuration.
TEST(ConfigSave, SavingThroughALinkReplacesTheFileItPointsAt)
{
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("kept").c_str(), 0755), 0);
    const std::string target = folder.File("kept/c.xml");
    WriteFile(target, "old");
    ASSERT_EQ(symlink("kept/c.xml", folder.File("link.xml").c_str()), 0);
    Original original(R_K500, Forwarding::Filtered);
    ASSERT_TRUE(original.Ready());
    ASSERT_EQ(original.Receiver().SaveConfigXml(folder.File("link.xml")), CONFIG_SAVED);

    struct stat link {};
    ASSERT_EQ(lstat(folder.File("link.xml").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadFile(target).rfind("<K500_CONFIG>", 0), 0u);
    EXPECT_EQ(folder.Listing(), "kept\nlink.xml\n");
}

}  // namespace
