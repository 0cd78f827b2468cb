#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <functional>

#include "core/ConfigFile.h"
#include "core/ReceiverModel.h"
#include "tests/configfiles/ConfigModels.h"

namespace {

using namespace configtest;

// One file per content mode, each from a model whose support shapes the document.
struct GoldenCase {
    const char* file;
    int model;
    Forwarding forwarding;
    std::function<void(TestModel&)> adjust;
};

const GoldenCase kGoldenCases[] = {
    // RAW PIDs sharing a destination, an unused destination in the "NULL" PID, "&lt;" in the
    // carrier text, "11 & 15", mini PAT, CAM and IP remap rules with a gap.
    {"selected_k500capro.xml", R_K500CAPRO, Forwarding::Filtered,
     [](TestModel& r) {
         r.SetCurrentParam(HI_VOLTAGE_SWITCH, "0");
         r.SetCurrentParam(POLARITY_SWITCHING_VOLTAGE, "1");
     }},
    // Both voltage switches set: no voltage pair is written; no PID or program rows.
    {"all_k40capro.xml", R_K40CAPRO, Forwarding::All,
     [](TestModel& r) { r.SetCurrentParam(POLARITY_SWITCHING_VOLTAGE, "1"); }},
    // Automatic symbol rate: "SymbolRate" is "0"; searching both signal types; carrier above LO.
    {"allminusnull_k700n.xml", R_K700N, Forwarding::AllMinusNull,
     [](TestModel& r) {
         r.SetCurrentParam(AUTO_SYMBOL_RATE, "1");
         r.SetCurrentParam(DVB_SIGNAL_TYPE_CONTROL, "0");
         r.SetCurrentParam(CARRIER_OVER_LO, "1");
     }},
    // Programs with and without a destination; every destination with a port in the "NULL" PID.
    {"byprogram_k500v.xml", R_K500V, Forwarding::Filtered, [](TestModel&) {}},
    // Every video program type, PID columns with a gap, a type without a name.
    {"byvprogram_k700vs2ca.xml", R_K700VS2CA, Forwarding::Filtered, [](TestModel&) {}},
};

TEST(ConfigSave, WritesTheDocumentOfEachContentMode)
{
    TempFolder folder;
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<TestModel> receiver = MakeSample(c.model, c.forwarding);
        c.adjust(*receiver);
        const std::string path = folder.File(c.file);
        ASSERT_EQ(receiver->SaveConfigXml(path), CONFIG_SAVED);
        const std::string expected = ReadFile(std::string(CONFIGFILES_GOLDEN_DIR) + "/" + c.file);
        EXPECT_EQ(ReadFile(path), expected);
    }
}

// The test models of the K500 and K40-plus families save what the model classes save.
TEST(ConfigSave, ModelClassesAndTheirTestModelsWriteTheSameDocument)
{
    TempFolder folder;
    const CurrentCells unread = {[](int, int, const std::string&) {}, [](int, int, const std::string&) {}};
    for (int model : KnownModels()) {
        if (!IsRealModel(model)) continue;
        SCOPED_TRACE(ReceiverModelEnumerator(model));
        for (Forwarding forwarding : {Forwarding::Filtered, Forwarding::All}) {
            std::unique_ptr<ReceiverDevice> real = MakeLoader(model);
            std::unique_ptr<TestModel> test = MakeModel(model);
            FillSample(*real, forwarding, unread);
            FillSample(*test, forwarding, unread);
            ASSERT_EQ(real->SaveConfigXml(folder.File("real.xml")), CONFIG_SAVED);
            ASSERT_EQ(test->SaveConfigXml(folder.File("test.xml")), CONFIG_SAVED);
            EXPECT_EQ(ReadFile(folder.File("real.xml")), ReadFile(folder.File("test.xml")));
        }
    }
}

TEST(ConfigSave, CarriesNoPasswordKeyIdentityOrStatus)
{
    TempFolder folder;
    for (int model : KnownModels()) {
        SCOPED_TRACE(model);
        std::unique_ptr<TestModel> receiver = MakeSample(model, Forwarding::Filtered);
        ASSERT_EQ(receiver->SaveConfigXml(folder.File("c.xml")), CONFIG_SAVED);
        const std::string text = ReadFile(folder.File("c.xml"));
        for (const char* secret : {kSamplePassword, kSampleFixedKey, kSampleKeyFile, kSampleMac})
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
    auto cs = MakeLoaderSample(R_K500CAPROCS);
    auto cs2 = MakeLoaderSample(R_K500CAPROCS2);
    cs2->SetCurrentParam(CIPHER_SABER_VERSION, "1");
    const SavedDocument one(*cs);
    const SavedDocument two(*cs2);
    ASSERT_TRUE(one.Find({"CONTENT", "CIPHER_SABER"}));
    EXPECT_STREQ(one.Find({"CONTENT", "CIPHER_SABER"})->Attribute("Iterations"), "20");
    EXPECT_EQ(one.Find({"CONTENT", "CIPHER_SABER"})->Attribute("Version"), nullptr);
    EXPECT_STREQ(two.Find({"CONTENT", "CIPHER_SABER"})->Attribute("Version"), "2");
    EXPECT_EQ(SavedDocument(*MakeLoaderSample(R_K500CAPRO)).Find({"CONTENT", "CIPHER_SABER"}), nullptr);
}

TEST(ConfigSave, NullPidIsLeftOutOnlyWhenRawPidsUseEveryDestination)
{
    auto receiver = MakeSample(R_K500CAPRO, Forwarding::Filtered);
    receiver->SetCurrentCell(DESTINATION_MASK, 2, "65535");
    const SavedDocument all(*receiver);
    EXPECT_EQ(all.Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), 3);
    receiver->SetCurrentCell(DESTINATION_MASK, 2, "65534");
    const SavedDocument allButOne(*receiver);
    EXPECT_EQ(allButOne.Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), 4);

    // A model without a destination table still writes an empty "NULL" PID.
    const SavedDocument plain(*MakeLoaderSample(R_K500));
    EXPECT_EQ(plain.Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), 1);
    const TiXmlElement* pid = plain.Find({"CONTENT", "TRANSPORT_STREAM"})->LastChild("PID")->ToElement();
    EXPECT_STREQ(pid->Attribute("Number"), "NULL");
    EXPECT_STREQ(pid->Attribute("Processing"), "RAW");
    EXPECT_EQ(pid->FirstChild(), nullptr);
}

TEST(ConfigSave, RowsNeverReadFromTheReceiverAreNotWritten)
{
    // A receiver whose tables were never read: no PID, remap rule or PID column with an empty text.
    for (int model : {int(R_K500CAPRO), int(R_K700VS2CA)}) {
        SCOPED_TRACE(model);
        const SavedDocument document(*MakeLoader(model));
        EXPECT_EQ(document.Count({"CONTENT", "TRANSPORT_STREAM"}, "PID"), model == R_K500CAPRO ? 1 : 0);
        EXPECT_EQ(document.Count({"CONTENT", "TRANSPORT_STREAM"}, "PROGRAM"), 0);
        EXPECT_EQ(document.Count({"CONTENT", "IP_REMAP_TABLE"}, "IP_Remap_Rule"), 0);
    }
}

TEST(ConfigSave, ModelWithoutRootTagIsRefusedAndWritesNothing)
{
    TempFolder folder;
    for (const char* model : {"0", "1", "45", ""}) {
        SCOPED_TRACE(model);
        auto receiver = MakeLoaderSample(R_K500);
        receiver->SetCurrentParam(DEVICE_TYPE, model);
        EXPECT_EQ(receiver->SaveConfigXml(folder.File("c.xml")), CONFIG_SAVE_NO_ROOT_TAG);
        EXPECT_EQ(folder.Listing(), "");
    }
}

TEST(ConfigSave, FileThatCannotBeWrittenIsReportedAndNothingIsLeftBehind)
{
    TempFolder folder;
    auto receiver = MakeLoaderSample(R_K500);
    EXPECT_EQ(receiver->SaveConfigXml(folder.File("missing/c.xml")), CONFIG_SAVE_WRITE_FAILED);
    EXPECT_EQ(receiver->SaveConfigXml(folder.Path()), CONFIG_SAVE_WRITE_FAILED);
    EXPECT_EQ(receiver->SaveConfigXml(""), CONFIG_SAVE_WRITE_FAILED);
    ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);
    EXPECT_EQ(receiver->SaveConfigXml(folder.File("sub")), CONFIG_SAVE_WRITE_FAILED);
    EXPECT_EQ(folder.Listing(), "sub\n");
}

TEST(ConfigSave, ReplacesAnEarlierFileWholeAndKeepsItsPermissions)
{
    TempFolder folder;
    const std::string path = folder.File("c.xml");
    WriteFile(path, std::string(100000, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    auto receiver = MakeLoaderSample(R_K500);
    ASSERT_EQ(receiver->SaveConfigXml(path), CONFIG_SAVED);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("<K500_CONFIG>", 0), 0u);
    EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.Listing(), "c.xml\n");
}

}  // namespace
