// The network dialog: the checks of Apply on the form (codes, questions and the settings staged),
// what each model shows, its keys and Exit, and the two ends of the program it can bring about.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <set>

#include "console/CommandIds.h"
#include "console/NetworkConfigDlg.h"
#include "core/ReceiverModel.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/SettingsDialogDriver.h"

namespace testsupport {
namespace {

const char* const kExitQuestion = "You have made changes without committing them.  Exit anyway?";
// Both this and the next text are compared character for character with what CheckNetworkForm
// asks, line breaks included. This one serves the command port and the key server port alike.
const char* const kLowPort =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";
// Asked for a receiver address that ends in 0 or 255 yet is an ordinary host of a subnet wider
// than 24 bits.
const char* const kIpStack =
    "Some IP stack implementations have a bug that will reject packets from the chosen Receiver IP, causing the "
    "receiver to become invisible to this configuration application!  Do you want to proceed?";
// Comes in place of the "applied" message when the receiver does not take the apply, and the end
// of the program follows it.
const char* const kNotConfirmed =
    "There has been no confirmation from the receiver that the new network settings were applied.\n If you changed "
    "the receiver to a different subnet, then this is normal.\n To re-establish contact with the device you will "
    "need to re-configure your PC to be on the same subnet and then restart this config app.";
const char* const kDhcpOn = "DHCP has been turned on.  You will need to restart this config app.";

// The parsed address must be valid: value() is taken without a check, so a mistyped literal fails
// the test at once.
TypedAddress Ip(const char* dotted) { return TypedAddress::Of(net::ParseIPv4(dotted).value()); }

// An address whose last field was left blank.
TypedAddress Blank(const char* dotted)
{
    TypedAddress address = Ip(dotted);
    address.bytes[3] = 0;
    address.filled = 3;
    return address;
}

// A receiver of the model on 10.0.0.1/24 behind 10.0.0.254, reporting to 10.0.0.50 on port 6516,
// IGMP off; DHCP off, command port 6519 and key server 10.0.0.60:7000 where the model has them.
std::unique_ptr<ScriptedReceiver> NetworkReceiver(int model, std::shared_ptr<ReceiverLog> log)
{
    auto receiver = ModelReceiver(model, std::move(log));
    const std::pair<int, const char*> values[] = {
        {SUBNET_MASK, "255.255.255.0"}, {DEFAULT_GATEWAY_IP, "10.0.0.254"}, {UNICAST_STATUS_IP, "10.0.0.50"},
        {UNICAST_STATUS_PORT, "6516"},  {IGMP_ENABLE, "0"},                 {DHCP_ENABLE, "0"},
        {COMMAND_PORT, "6519"},         {CS_SERVER_IP, "10.0.0.60"},        {CS_SERVER_PORT, "7000"}};
    // These become current values, not staged ones, so the receiver starts with nothing dirty and
    // the tests can take any dirty id as the dialog's doing.
    for (const auto& [id, text] : values) receiver->SetCurrentParam(id, text);
    return receiver;
}

// --- the checks of Apply ---------------------------------------------------------------------------

struct CheckCase {
    const char* name;
    int model;
    // Applied to a form already filled from the receiver, so a row changes only what it is about
    // and the rest stays valid.
    std::function<void(NetworkForm&)> edit;
    // Used up from the front. A question beyond the last answer fails the test and is answered
    // with no.
    std::vector<bool> answers;  // to the questions, in order
    NetworkCheckError error;
    // The defaults from here on let a row stop early: a refusal needs no settings, and an
    // untroubled form needs no questions.
    std::string message{};                 // shown for the error ("" for none)
    std::vector<std::string> questions{};  // the questions asked
    // Settings not named here may be present too; a row lists only those it cares about.
    std::map<int, std::string> staged{};   // among the settings (with no error)
    // Ids that must be absent, because the model does not offer the setting or because DHCP makes
    // the addresses irrelevant.
    std::set<int> notStaged{};
    bool turnsDhcpOn = false;
};

// Calls CheckNetworkForm directly, with no dialog, and answers its questions from the row. Several
// rows break two rules at once, and the error they expect then fixes which check comes first.
TEST(NetworkChecks, EveryCheckInOrder)
{
    using E = NetworkCheckError;
    const CheckCase cases[] = {
        {"Untouched", R_K500, [](NetworkForm&) {}, {}, E::None, "", {},
         {{RECEIVER_IP, "10.0.0.1"}, {SUBNET_MASK, "255.255.255.0"}, {DEFAULT_GATEWAY_IP, "10.0.0.254"},
          {UNICAST_STATUS_IP, "10.0.0.50"}, {UNICAST_STATUS_PORT, "6516"}, {IGMP_ENABLE, "0"}},
         {DHCP_ENABLE, COMMAND_PORT, CS_SERVER_IP}},
        {"UntouchedK500VCA", R_K500VCA, [](NetworkForm&) {}, {}, E::None, "", {},
         {{RECEIVER_IP, "10.0.0.1"}, {SUBNET_MASK, "255.255.255.0"}, {DEFAULT_GATEWAY_IP, "10.0.0.254"},
          {UNICAST_STATUS_IP, "10.0.0.50"}, {UNICAST_STATUS_PORT, "6516"}, {IGMP_ENABLE, "0"}},
         {DHCP_ENABLE, COMMAND_PORT, CS_SERVER_IP, CS_SERVER_PORT}},
        {"LoopbackReceiver", R_K500, [](NetworkForm& f) { f.receiverIp = Ip("127.0.0.5"); }, {}, E::ReceiverIp,
         "The first byte of the IP address of the receiver cannot be 127.\n"},
        {"ZeroReceiver", R_K500, [](NetworkForm& f) { f.receiverIp = Ip("0.1.2.3"); }, {}, E::ReceiverIp,
         "The first byte of the IP address of the receiver cannot be 0.\n"},
        {"MulticastReceiver", R_K500, [](NetworkForm& f) { f.receiverIp = Ip("224.0.0.1"); }, {}, E::ReceiverIp,
         "The first byte of the IP address of the receiver cannot be 224.\n"},
        {"BlankReceiverField", R_K500, [](NetworkForm& f) { f.receiverIp = Blank("10.0.0.1"); }, {},
         E::IncompleteAddress, "The IP address of the receiver is incomplete.\n"},
        {"EmptyMask", R_K500, [](NetworkForm& f) { f.subnetMask = Ip("0.0.0.0"); }, {}, E::SubnetMask,
         "Invalid Subnet Mask!"},
        {"MaskWithAHole", R_K500, [](NetworkForm& f) { f.subnetMask = Ip("255.0.255.0"); }, {}, E::SubnetMask,
         "Invalid Subnet Mask!"},
        {"BlankMaskField", R_K500, [](NetworkForm& f) { f.subnetMask = Blank("255.255.255.0"); }, {}, E::SubnetMask,
         "Invalid Subnet Mask!"},
        {"HostMaskOtherGateway", R_K500, [](NetworkForm& f) { f.subnetMask = Ip("255.255.255.255"); }, {},
         E::GatewayOffSubnet, "Receiver and Default Gateway must be on same subnet"},
        {"HostMaskGatewayIsReceiver", R_K500,
         [](NetworkForm& f) {
             // With a host mask the subnet holds one address, so only a gateway equal to the
             // receiver is on it. That address is also the subnet's broadcast address, hence this
             // error. The row before breaks both rules and gets GatewayOffSubnet, so the subnet is
             // compared before the broadcast test.
             f.subnetMask = Ip("255.255.255.255");
             f.gateway = Ip("10.0.0.1");
         },
         {}, E::ReceiverIpBroadcast, "Receiver IP is a broadcast IP on the subnet!"},
        {"ZeroGateway", R_K500, [](NetworkForm& f) { f.gateway = Ip("0.0.0.0"); }, {}, E::GatewayIp,
         "The first byte of the IP address of the default gateway cannot be 0.\n"},
        {"GatewayOnAnotherSubnet", R_K500, [](NetworkForm& f) { f.gateway = Ip("10.0.1.254"); }, {},
         E::GatewayOffSubnet, "Receiver and Default Gateway must be on same subnet"},
        {"ReceiverIsBroadcast", R_K500, [](NetworkForm& f) { f.receiverIp = Ip("10.0.0.255"); }, {},
         E::ReceiverIpBroadcast, "Receiver IP is a broadcast IP on the subnet!"},
        {"GatewayIsBroadcast", R_K500, [](NetworkForm& f) { f.gateway = Ip("10.0.0.255"); }, {},
         E::GatewayIpBroadcast, "Default Gateway IP is a broadcast IP on the subnet!"},
        {"IpStackCautionAccepted", R_K500,
         [](NetworkForm& f) {
             f.receiverIp = Ip("192.168.1.0");
             f.subnetMask = Ip("255.255.254.0");
             f.gateway = Ip("192.168.0.1");
         },
         {true}, E::None, "", {kIpStack}, {{RECEIVER_IP, "192.168.1.0"}, {SUBNET_MASK, "255.255.254.0"}}},
        {"IpStackCautionDeclined", R_K500,
         [](NetworkForm& f) {
             // The other end of the same case: the last byte is 255, but the broadcast address of
             // this subnet is 192.168.1.255. Answering no gives Declined with no message, as the
             // operator has just been asked.
             f.receiverIp = Ip("192.168.0.255");
             f.subnetMask = Ip("255.255.254.0");
             f.gateway = Ip("192.168.0.1");
         },
         {false}, E::Declined, "", {kIpStack}},
        {"BroadcastStatus", R_K500, [](NetworkForm& f) { f.statusIp = Ip("255.255.255.255"); }, {}, E::None, "", {},
         {{UNICAST_STATUS_IP, "255.255.255.255"}}},
        {"MulticastStatus", R_K500, [](NetworkForm& f) { f.statusIp = Ip("239.1.2.3"); }, {}, E::None, "", {},
         {{UNICAST_STATUS_IP, "239.1.2.3"}}},
        {"ZeroStatus", R_K500, [](NetworkForm& f) { f.statusIp = Ip("0.0.0.9"); }, {}, E::StatusIp,
         "The first byte of the IP address of the status destination cannot be 0.\n"},
        {"SubnetBroadcastStatus", R_K500, [](NetworkForm& f) { f.statusIp = Ip("255.1.2.3"); }, {},
         E::StatusIpBroadcast, "The IP address of the status destination cannot be 255.1.2.3\n"},
        {"BlankStatus", R_K500, [](NetworkForm& f) { f.statusIp = TypedAddress{}; }, {}, E::IncompleteAddress,
         "The IP address of the status destination is incomplete.\n"},
        {"OwnStatusPort", R_K500, [](NetworkForm& f) { f.statusPort = 7000; }, {}, E::None, "", {},
         {{UNICAST_STATUS_PORT, "7000"}}},
        {"LowCommandPortAccepted", R_K700S2, [](NetworkForm& f) { f.commandPort = 1023; }, {true}, E::None, "",
         {kLowPort}, {{COMMAND_PORT, "1023"}, {DHCP_ENABLE, "0"}}, {UNICAST_STATUS_IP, UNICAST_STATUS_PORT}},
        {"LowCommandPortDeclined", R_K700S2, [](NetworkForm& f) { f.commandPort = 1; }, {false}, E::Declined, "",
         {kLowPort}},
        {"CommandPortBounds", R_K700S2, [](NetworkForm& f) { f.commandPort = 65535; }, {}, E::None, "", {},
         {{COMMAND_PORT, "65535"}}},
        {"CommandPortZero", R_K700S2, [](NetworkForm& f) { f.commandPort = 0; }, {}, E::CommandPort,
         "The command port must be 1-65535!"},
        {"CommandPortTooHigh", R_K700S2, [](NetworkForm& f) { f.commandPort = 65536; }, {}, E::CommandPort,
         "The command port must be 1-65535!"},
        // Every check runs before anything is staged: a caution accepted, then a later refusal.
        {"AcceptedCautionThenRefused", R_K700S2,
         [](NetworkForm& f) {
             f.commandPort = 80;
             f.gateway = Ip("10.0.1.254");
         },
         {true}, E::GatewayOffSubnet, "Receiver and Default Gateway must be on same subnet", {kLowPort}},
        {"DhcpTurnedOnSkipsTheAddresses", R_K700S2,
         [](NetworkForm& f) {
             // The receiver address and the mask set below are both refused in earlier rows. Here
             // they pass, because with DHCP on the addresses are neither checked nor staged, while
             // IGMP still is.
             f.dhcp = true;
             f.receiverIp = Ip("127.0.0.1");
             f.subnetMask = Ip("0.0.0.0");
         },
         {}, E::None, "", {}, {{DHCP_ENABLE, "1"}, {IGMP_ENABLE, "0"}}, {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP},
         true},
        {"ServerOnLoopback", R_K500CAPRORSACS, [](NetworkForm& f) { f.serverIp = Ip("127.0.0.1"); }, {}, E::ServerIp,
         "The first byte of the server IP address cannot be 127.\n"},
        {"ServerPortZero", R_K500CAPRORSACS, [](NetworkForm& f) { f.serverPort = 0; }, {}, E::ServerPort,
         "The server port must be 1-65535!"},
        {"LowServerPortDeclined", R_K500CAPRORSACS, [](NetworkForm& f) { f.serverPort = 80; }, {false}, E::Declined,
         "", {kLowPort}},
        {"Server", R_K500CAPRORSACS, [](NetworkForm& f) { f.serverPort = 1024; }, {}, E::None, "", {},
         {{CS_SERVER_IP, "10.0.0.60"}, {CS_SERVER_PORT, "1024"}}},
    };
    auto log = std::make_shared<ReceiverLog>();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new receiver for each row, so that no row sees what an earlier one left behind.
        auto receiver = NetworkReceiver(c.model, log);
        NetworkForm form = CurrentNetworkForm(*receiver);
        c.edit(form);
        std::vector<std::string> asked;
        // A copy, because the row is const and the callback removes each answer as it gives it.
        std::vector<bool> answers = c.answers;
        const NetworkCheck check = CheckNetworkForm(*receiver, form, [&](const ui::Message& question) {
            // Recorded before it is answered, so a question that was not expected also shows up in
            // the comparison of asked with the row's questions.
            asked.push_back(question.text);
            EXPECT_EQ(question.caption, "Caution");
            EXPECT_EQ(question.buttons, ui::Buttons::YesNo);
            // Without this guard front() would be called on an empty vector. Returning false ends
            // the check as a refusal would, so the loop can go on to the next row.
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question " << question.text;
                return false;
            }
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        EXPECT_EQ(check.error, c.error);
        EXPECT_EQ(asked, c.questions);
        // No message counts as the empty text, which is what a row without an error expects, and
        // also a declined one.
        EXPECT_EQ(check.message ? check.message->text : "", c.message);
        if (check.message) {
            EXPECT_EQ(check.message->icon, ui::Icon::Error);
        }
        // Compared for refused rows too, where it must be false: a form that is not applied must
        // not lead to the end of the program.
        EXPECT_EQ(check.turnsDhcpOn, c.turnsDhcpOn);
        if (c.error != E::None) {
            // A refusal hands back no settings at all, not those that had passed before the
            // failing check, so a caller cannot stage half a form.
            EXPECT_TRUE(check.settings.empty());
            continue;
        }
        const std::map<int, std::string> settings(check.settings.begin(), check.settings.end());
        // The placeholder makes a missing setting fail with readable output; at() alone would
        // throw.
        for (const auto& [id, text] : c.staged) EXPECT_EQ(settings.count(id) ? settings.at(id) : "(none)", text) << id;
        for (int id : c.notStaged) EXPECT_EQ(settings.count(id), 0u) << id;
        // The check only works out what to stage. Staging is left to the caller, so even an
        // accepted form leaves the receiver clean.
        EXPECT_FALSE(receiver->IsDirty(RECEIVER_IP));
    }
}

// Faults of a single address carry a caption naming that address, and a blank field takes the same
// caption as a bad value. The last row, where the address clashes with the subnet, is captioned
// plain "Error". The trailing spaces are part of the expected captions.
TEST(NetworkChecks, CaptionsOfTheAddressErrors)
{
    const std::pair<std::function<void(NetworkForm&)>, const char*> cases[] = {
        {[](NetworkForm& f) { f.receiverIp = Ip("127.0.0.1"); }, "Invalid Receiver IP "},
        {[](NetworkForm& f) { f.subnetMask = Ip("0.0.0.0"); }, "Invalid Subnet Mask"},
        {[](NetworkForm& f) { f.gateway = Blank("10.0.0.254"); }, "Invalid Gateway IP "},
        {[](NetworkForm& f) { f.statusIp = Ip("255.0.0.1"); }, "Invalid Status IP "},
        {[](NetworkForm& f) { f.gateway = Ip("10.0.0.255"); }, "Error"},
    };
    auto receiver = NetworkReceiver(R_K500, std::make_shared<ReceiverLog>());
    for (const auto& [edit, caption] : cases) {
        NetworkForm form = CurrentNetworkForm(*receiver);
        edit(form);
        const NetworkCheck check = CheckNetworkForm(*receiver, form, [](const ui::Message&) { return true; });
        // Must hold before the caption is read through it, so the test stops here when there is no
        // message.
        ASSERT_TRUE(check.message);
        EXPECT_EQ(check.message->caption, caption);
    }
}

// --- the dialog ----------------------------------------------------------------------------------------

class Network : public ConsoleTest {
protected:
    // Opens a new dialog on a new receiver. The results and endRequests of earlier dialogs are
    // kept, so a test that opens several clears results itself.
    void Open(int model)
    {
        // The old dialog has to go first: it was given a raw pointer to the receiver that the next
        // line replaces.
        dialog.reset();
        receiver = NetworkReceiver(model, log);
        dialog = std::make_unique<CNetworkConfigDlg>();
        dialog->SetDevice(receiver.get());
        QObject::connect(dialog.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
        QObject::connect(dialog.get(), &CNetworkConfigDlg::programEndRequested, [this] { ++endRequests; });
        Activate(*dialog);
    }
    // Qt reports a widget as visible only when its ancestors are visible too, so a control inside
    // a hidden group counts as not shown.
    bool Shown(int id) { return dialog->findChild<QWidget*>(ui::IdName(id))->isVisible(); }
    QComboBox* PortList() { return dialog->findChild<QComboBox*>(ui::IdName(CNetworkConfigDlg::kStatusPortList)); }

    std::unique_ptr<ScriptedReceiver> receiver;
    // Declared after the receiver and therefore destroyed before it, which keeps the dialog's
    // pointer valid to the end.
    std::unique_ptr<CNetworkConfigDlg> dialog;
    std::vector<int> results;
    int endRequests = 0;
};

// Goes through all the controls that depend on the model and expects each one to be shown or
// hidden as listed, so a control that appears on the wrong model fails as well as one that is
// missing.
TEST_F(Network, EachModelShowsItsControls)
{
    using D = CNetworkConfigDlg;
    struct Case {
        int model;
        std::set<int> shown;
    };
    const Case cases[] = {
        {R_K500, {D::kStatusGroup, D::kStatusPortList, D::kStatusIp}},
        {R_K500V, {D::kStatusGroup, D::kStatusPortList, D::kStatusIp}},
        {R_K500VCA, {D::kStatusGroup, D::kStatusPortList, D::kStatusIp}},
        {R_K700N, {D::kStatusGroup, D::kStatusPortList, D::kStatusIp}},
        {R_K700S2, {D::kCommandPortLabel, D::kCommandPort, D::kDhcpCheck}},
        {R_K700D, {D::kCommandPortLabel, D::kCommandPort}},
        {R_K500CAPRORSACS, {D::kStatusGroup, D::kStatusPortList, D::kStatusIp, D::kServerGroup, D::kServerIp,
                            D::kServerPort}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ReceiverModelDisplayName(c.model));
        Open(c.model);
        for (int id : {D::kStatusGroup, D::kStatusPortList, D::kStatusIp, D::kCommandPortLabel, D::kCommandPort,
                       D::kDhcpCheck, D::kServerGroup, D::kServerIp, D::kServerPort})
            EXPECT_EQ(Shown(id), c.shown.count(id) == 1) << id;
        EXPECT_EQ(net::FormatIPv4(dialog->Address(D::kReceiverIp)->Address()), "10.0.0.1");
        if (c.shown.count(D::kCommandPort)) {
            EXPECT_EQ(TextOf(dialog.get(), D::kCommandPort), "6519");
        }
        // Filling the fields from the receiver must not count as a change; otherwise Exit would
        // ask its question about an untouched dialog.
        EXPECT_FALSE(dialog->Changed());
    }
}

TEST_F(Network, StatusPortList)
{
    struct Case {
        const char* current;
        int selected;
        int entries;
        const char* shown;
    };
    // The list has ten ports of its own, shown in hexadecimal: 6516 is 0x1974. A port outside it,
    // such as 7000 or 0x1B58, is added as an eleventh entry at index 10 and selected, so that it
    // can be shown and kept.
    const Case cases[] = {{"6516", 0, 10, "0x1974"}, {"8565", 2, 10, "0x2175"}, {"18037", 9, 10, "0x4675"},
                          {"7000", 10, 11, "0x1B58"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Open(R_K500);
        receiver->SetCurrentParam(UNICAST_STATUS_PORT, c.current);
        // Open has already loaded port 6516, so the dialog is given the receiver again to read the
        // changed value.
        dialog->SetDevice(receiver.get());
        EXPECT_EQ(PortList()->count(), c.entries);
        EXPECT_EQ(PortList()->currentIndex(), c.selected);
        EXPECT_EQ(PortList()->currentText().toStdString(), c.shown);
        EXPECT_FALSE(dialog->Changed());
        // An untouched Apply keeps the receiver's port.
        ScriptedPrompter prompter;
        prompter.Expect("Network Configuration", "Network Configuration applied", ui::Icon::Information);
        Click(dialog.get(), CNetworkConfigDlg::kApplyButton);
        // The setting goes out in decimal, though the list shows it in hexadecimal.
        EXPECT_EQ(receiver->applied.at(UNICAST_STATUS_PORT), c.current);
        EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
        // Open does not clear this, and the next round expects exactly one result.
        results.clear();
    }
    Open(R_K500);
    PortList()->setCurrentIndex(1);
    EXPECT_TRUE(dialog->Changed());
}

TEST_F(Network, DhcpTakesTheAddressesAway)
{
    using D = CNetworkConfigDlg;
    Open(R_K700S2);
    // Reads the three address controls together, in the order receiver, mask, gateway.
    const auto enabled = [this] {
        std::vector<bool> states;
        for (int id : {D::kReceiverIp, D::kSubnetMask, D::kGateway}) states.push_back(dialog->Address(id)->isEnabled());
        return states;
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
    Click(dialog.get(), D::kDhcpCheck);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(dialog->Changed());
    Click(dialog.get(), D::kDhcpCheck);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));

    // The second half starts from a receiver that already has DHCP on: the fields must be disabled
    // by loading alone, without a click on the box.
    receiver->SetCurrentParam(DHCP_ENABLE, "1");
    dialog->SetDevice(receiver.get());
    EXPECT_TRUE(dialog->findChild<QCheckBox*>(ui::IdName(D::kDhcpCheck))->isChecked());
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
}

// Enter in a field ends nothing and applies nothing; on Apply it applies.
TEST_F(Network, EnterAppliesOnlyOnApply)
{
    using D = CNetworkConfigDlg;
    Open(R_K700S2);
    // The keys go to an address byte, a plain edit and a check box in turn, since Enter could
    // reach the dialog's default button from any of them.
    QTest::keyClick(dialog->Address(D::kReceiverIp)->Field(3), Qt::Key_Return);
    PressEnterIn(dialog.get(), D::kCommandPort);
    PressEnterIn(dialog.get(), D::kIgmpCheck);
    EXPECT_TRUE(results.empty());
    // The result alone would not show an apply that was sent but left the dialog open, so the
    // receiver's log is checked too.
    EXPECT_EQ(log->Count("apply"), 0);
    ScriptedPrompter prompter;
    prompter.Expect("Network Configuration", "Network Configuration applied");
    PressEnterIn(dialog.get(), D::kApplyButton);
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
}

TEST_F(Network, ExitAsksOnlyAfterChanges)
{
    using D = CNetworkConfigDlg;
    Open(R_K500);
    // Symbol rate is not a setting of this dialog, so it shows what Exit does with changes staged
    // by others: kept when nothing was edited here, and dropped at the end of this test when the
    // operator confirms leaving.
    receiver->SetParam(SYMBOL_RATE, "30000");  // staged elsewhere
    Click(dialog.get(), D::kExitButton);
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    EXPECT_TRUE(receiver->IsDirty(SYMBOL_RATE)) << "nothing is discarded without changes";

    results.clear();
    Open(R_K500);
    receiver->SetParam(SYMBOL_RATE, "30000");
    QLineEdit* field = dialog->Address(D::kReceiverIp)->Field(3);
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("2"));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(dialog->Changed());
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kExitQuestion, false);
        // Escape has to take the same way out as the Exit button, question included; closing at
        // once would lose the edit.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    }
    EXPECT_TRUE(results.empty());
    // Answering no keeps the entry as well as the dialog.
    EXPECT_EQ(net::FormatIPv4(dialog->Address(D::kReceiverIp)->Address()), "10.0.0.2");
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kExitQuestion, true);
        Click(dialog.get(), D::kExitButton);
    }
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    // Confirming discards everything staged on the receiver, not just the network settings.
    EXPECT_FALSE(receiver->IsDirty(SYMBOL_RATE));
}

// A refused Apply leaves the dialog open with the entries, and nothing staged or sent.
TEST_F(Network, RefusedApplyStagesNothing)
{
    using D = CNetworkConfigDlg;
    Open(R_K700S2);
    {
        dialog->Address(D::kGateway)->SetAddress(net::ParseIPv4("10.0.1.254").value());
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Receiver and Default Gateway must be on same subnet", ui::Icon::Error);
        Click(dialog.get(), D::kApplyButton);
    }
    {
        // The gateway from the block above is still off the subnet, yet only the message about the
        // number is expected: the entries are read before the form is checked.
        EnterField(dialog.get(), D::kCommandPort, "80x");
        ScriptedPrompter prompter;
        prompter.Expect("Network", "Please enter an unsigned integer.");
        Click(dialog.get(), D::kApplyButton);
    }
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(log->Count("apply"), 0);
    // Goes through every parameter id, so a setting staged before either refusal would be found
    // whichever it was.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) EXPECT_FALSE(receiver->IsDirty(id)) << id;
    EXPECT_EQ(endRequests, 0);
}

// --- from the main window ---------------------------------------------------------------------------

class NetworkFromTheMainWindow : public ConsoleTest {
protected:
    // Starts the whole console on one found receiver and takes it through selection, the password
    // if the model has one, and a first report. The window is then ready for a network command.
    ScriptedReceiver& Select(int model)
    {
        auto made = NetworkReceiver(model, log);
        // Ownership passes to the finder on the next line. This pointer is for scripting the
        // receiver and must not be used once the program's end has destroyed it.
        receiver = made.get();
        finder->found.push_back(std::move(made));
        ConsoleServices services = Services();
        // Keeps the poll thread's pause after a failed poll short, as the tests wait for that
        // thread to stop.
        services.pollTiming.failedPollWait = std::chrono::milliseconds(5);
        window = std::make_unique<CLumaqMgmtDlg>(services);
        Watch(*window);
        // What the end finds when it comes: the poll thread and the receiver.
        QObject::connect(window.get(), &CLumaqMgmtDlg::ended, [this] {
            // Sampled inside the signal, because the order is the point: looking after Issue
            // returns could not tell whether the thread stopped before or after the end was
            // announced.
            pollActiveAtEnd = window->pollState.active.load();
            receiverGoneAtEnd = log->Count("destroyed:10.0.0.1") == 1;
        });
        ScriptedDialogs dialogs;
        dialogs.Then(ChooseFound("10.0.0.1"));
        if (receiver->HasParam(PASSWORD)) dialogs.Then(EnterPassword("secret"));
        StartUp(*window);
        Report(*window);
        return *receiver;
    }
    void TearDown() override
    {
        // The window is missing if a test stopped before creating it. A test may already have
        // closed it, so OnClose has to bear being called again.
        if (window) window->OnClose();
    }

    std::unique_ptr<CLumaqMgmtDlg> window;
    ScriptedReceiver* receiver = nullptr;
    // Both start at the value that fails, so an end that never comes cannot pass for an orderly
    // one.
    bool pollActiveAtEnd = true;
    bool receiverGoneAtEnd = false;
};

TEST_F(NetworkFromTheMainWindow, AnAppliedAddressShowsInTheWindow)
{
    Select(R_K500);
    ScriptedDialogs dialogs;
    ScriptedPrompter prompter;
    dialogs.Then([&](QDialog& dialog) {
        // The cast to a reference throws if the command opened some other dialog.
        auto& network = dynamic_cast<CNetworkConfigDlg&>(dialog);
        network.Address(CNetworkConfigDlg::kReceiverIp)->SetAddress(net::ParseIPv4("10.0.0.9").value());
        prompter.Expect("Network Configuration", "Network Configuration applied", ui::Icon::Information);
        Click(&dialog, CNetworkConfigDlg::kApplyButton);
    });
    Issue(*window, cmd::NetworkButton);
    EXPECT_EQ(window->SelectedDeviceLine(), "K500 -> IP: 10.0.0.9  MAC: 02-51-73-00-00-01");
    EXPECT_TRUE(ends.empty());
}

// DHCP turned on and a change the receiver did not confirm end the program once, with status 0,
// after the poll thread has stopped and the receiver has been closed.
TEST_F(NetworkFromTheMainWindow, DhcpOnAndAnUnconfirmedChangeEndTheProgram)
{
    for (bool dhcp : {true, false}) {
        SCOPED_TRACE(dhcp ? "DHCP" : "unconfirmed");
        ends.clear();
        // The end handler looks for exactly one destroyed event. Without this, the first round's
        // event would still be counted in the second.
        log->events.clear();
        // Set only after Select has finished start-up. The DHCP round's receiver confirms the
        // apply; the other round's does not.
        Select(R_K700S2).applyAnswer = !dhcp ? false : true;
        ScriptedDialogs dialogs;
        ScriptedPrompter prompter;
        dialogs.Then([&](QDialog& dialog) {
            if (dhcp) {
                Click(&dialog, CNetworkConfigDlg::kDhcpCheck);
                // The change is confirmed first, and only then is the operator told to restart.
                prompter.Expect("Network Configuration", "Network Configuration applied", ui::Icon::Information)
                    .Expect("Info", kDhcpOn, ui::Icon::Error);
            } else {
                prompter.Expect("Error", kNotConfirmed, ui::Icon::Error);
            }
            // In the unconfirmed round nothing was edited: an untouched Apply still sends the
            // settings, and the missing confirmation is enough to end the program.
            Click(&dialog, CNetworkConfigDlg::kApplyButton);
        });
        Issue(*window, cmd::NetworkConfiguration);
        EXPECT_EQ(ends, std::vector<int>{0});
        EXPECT_FALSE(pollActiveAtEnd);
        EXPECT_TRUE(receiverGoneAtEnd);
        EXPECT_EQ(dialogs.Runs(), 1);
        EXPECT_FALSE(window->selectedDevice);
        // Closing the window after the program has ended must not announce a second end, which the
        // next check confirms.
        window->OnClose();
        EXPECT_EQ(ends, std::vector<int>{0});
    }
}

}  // namespace
}  // namespace testsupport
