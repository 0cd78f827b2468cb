// The "Found Devices" dialog: a line per receiver, choosing one of a model the console configures,
// and "TRY" on a typed address. The operator's clicks and keys go through the window system's queue.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "console/MultiDeviceSelectDialog.h"
#include "core/ReceiverFactory.h"
#include "core/ReceiverModel.h"
#include "core/ReceiverText.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/SignedFamilyPersonality.h"
#include "tests/support/DiscoveryRig.h"
#include "tests/support/Loopback.h"
#include "tests/support/ui/OperatorInput.h"

namespace testsupport {
namespace {

const std::string kSelectFirst = "Please Select a device from the List";

// A receiver as the factory makes it from what it heard at ip: a discovery reply or status report
// (port 0), or a status broadcast that came to the port.
std::unique_ptr<ReceiverDevice> Heard(const std::vector<uint8_t>& datagram, const std::string& ip, int port,
                                      bool status)
{
    std::unique_ptr<ReceiverDevice> receiver = ReceiverFactory().CreateFromReply(datagram, ip, port, status);
    EXPECT_NE(receiver, nullptr) << ip;
    return receiver;
}

// Records how each address was asked, then asks it on the network.
class RecordingFinder : public NetworkReceiverFinder {
public:
    using NetworkReceiverFinder::NetworkReceiverFinder;
    std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode) override
    {
        asked.emplace_back(ip, timeoutMs, tries, mode);
        return NetworkReceiverFinder::ProbeAddress(ip, timeoutMs, tries, mode);
    }
    std::vector<std::tuple<std::string, int, int, int>> asked;
};

class FoundDevicesTest : public ConsoleTest {
protected:
    FoundDevicesTest()
    {
        QObject::connect(&dialog, &QDialog::finished, [this](int result) { results.push_back(result); });
    }
    void Find(std::unique_ptr<ReceiverDevice> receiver) { list.Append(owner.Adopt(std::move(receiver))); }
    // Fills the dialog and shows it as a run does, with the window active for the operator's input.
    void Open(ReceiverFinder* probe = nullptr)
    {
        dialog.SetReceiverFinder(probe ? probe : finder.get());
        dialog.SetReceiverList(&list, &owner);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < dialog.DeviceList()->count(); ++i) lines.push_back(dialog.DeviceList()->item(i)->text().toStdString());
        return lines;
    }
    QPoint LineAt(int line) const
    {
        return dialog.DeviceList()->visualItemRect(dialog.DeviceList()->item(line)).center();
    }
    void ClickLine(int line) { QueueClickAt(dialog.DeviceList()->viewport(), LineAt(line)); }
    void DoubleClickLine(int line)
    {
        ClickLine(line);
        ClickLine(line);
    }
    // The operator clicks into the address, types the keys and clicks "TRY"; the answer comes before
    // the input is delivered.
    void Try(const std::string& keys)
    {
        dialog.AddressField()->Clear();
        QueueClick(dialog.AddressField()->Field(0));
        QueueKeys(&dialog, keys);
        QueueClick(dialog.TryButton());
        DeliverQueued();
        ASSERT_TRUE(WaitFor([this] { return !dialog.Probing(); }, 20000)) << "the probe did not end";
    }

    ReceiverList list;
    ReceiverOwner owner;
    CMultiDeviceSelectDialog dialog;
    std::vector<int> results;  // every end of the dialog
};

// One line per receiver in the list's order, with the fallbacks for what a receiver does not
// know; none selected at first. Select needs a line of a model the console configures: the K40J is
// listed but refused.
TEST_F(FoundDevicesTest, ListsTheReceiversAndSelectsOnlyAConfiguredModel)
{
    Find(Heard(StatusDatagram(0x70, TestMac(1)), "10.0.0.17", 0, true));
    Find(Heard(IdentifyDatagram(0x001, TestMac(2)), "10.0.0.30", 0, false));
    Find(Heard(StatusDatagram(0x55, TestMac(3), 180, 34), "10.0.0.9", 6516, true));
    Find(std::make_unique<ScriptedReceiver>(std::map<int, uint16_t>{{RECEIVER_IP, PARAM_SUPPORTED}}, log));
    Open();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "K500 -> IP: 10.0.0.17:Port Unknown  MAC: 02-51-73-00-00-01",
                           "K700 -> IP: 10.0.0.30:Port Unknown  MAC: 02-51-73-00-00-02",
                           "K40J -> IP: 10.0.0.9:6516  MAC: 02-51-73-00-00-03",
                           "Unidentified Device -> IP: IP Unknown:Port Unknown  MAC: MAC Unknown",
                       }));
    EXPECT_TRUE(dialog.DeviceList()->selectedItems().isEmpty());
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
    EXPECT_GE(dialog.DeviceList()->viewport()->width(), dialog.DeviceList()->sizeHintForColumn(0))
        << "the lines are cut off";

    ScriptedPrompter prompter;
    prompter.Expect("ERROR", kSelectFirst, ui::Icon::Error);
    QueueClick(dialog.SelectButton());
    DeliverQueued();
    prompter.Expect("ERROR", UnsupportedDeviceMessageFor("K40J"), ui::Icon::Error);
    ClickLine(2);
    QueueClick(dialog.SelectButton());
    DeliverQueued();
    prompter.VerifyDone();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);

    DoubleClickLine(0);
    DeliverQueued();
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(dialog.GetSelectedIndex(), 0);

    // Another run starts with nothing selected; Enter on a selected line is "Select".
    Open();
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
    EXPECT_TRUE(dialog.DeviceList()->selectedItems().isEmpty());
    ClickLine(1);
    QueueKey(&dialog, Qt::Key_Return);
    DeliverQueued();
    EXPECT_EQ(results, (std::vector<int>{QDialog::Accepted, QDialog::Accepted}));
    EXPECT_EQ(dialog.GetSelectedIndex(), 1);
}

// "TRY" asks the typed address on the network, as the device list asks a managed entry: a receiver
// emulated on a loopback address of its own answers, joins the list and can be selected.
TEST_F(FoundDevicesTest, TryAppendsTheReceiverThatAnswersAtTheTypedAddress)
{
    emulator::ReceiverConfig config;
    config.address = NextLoopbackAddress();
    config.mac = TestMac(7);
    config.password = "secret";
    config.typeCode = 0x72;
    emulator::EmulatedReceiver device(config, std::make_unique<emulator::DiscoveryPersonality>(
                                                  std::make_unique<emulator::SignedFamilyPersonality>(SignedFamily::K500)));
    std::string error;
    ASSERT_TRUE(device.Start(&error)) << error;
    const std::string ip = net::FormatIPv4(config.address);
    DiscoveryOptions options;
    options.localAddress = NextLoopbackAddress();
    options.probePause = std::chrono::milliseconds(1);
    RecordingFinder network(options);

    Find(Heard(StatusDatagram(0x55, TestMac(3), 180, 34), "10.0.0.9", 6516, true));
    Open(&network);
    ClickLine(0);
    DeliverQueued();
    Try(ip);
    device.Stop();

    EXPECT_EQ(network.asked, (std::vector<std::tuple<std::string, int, int, int>>{{ip, 2000, 4, 0}}));
    EXPECT_EQ(device.ReceivedCount(emulator::kStatusRequestPort), 1) << "the status request never reached it";
    EXPECT_EQ(Lines(), (std::vector<std::string>{"K40J -> IP: 10.0.0.9:6516  MAC: 02-51-73-00-00-03",
                                                 "K500CA -> IP: " + ip + ":Port Unknown  MAC: 02-51-73-00-00-07"}));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(owner.Count(), 2);
    EXPECT_TRUE(dialog.DeviceList()->selectedItems().isEmpty()) << "the list is filled again";
    EXPECT_TRUE(results.empty());

    DoubleClickLine(1);
    DeliverQueued();
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(dialog.GetSelectedIndex(), 1);
    EXPECT_EQ(CurrentText(*list.GetAt(1), RECEIVER_IP), ip);
}

// An address that is no receiver's is refused before anything is asked; one that does not answer
// shows nothing. The probe runs beside the dialog with the wait cursor.
TEST_F(FoundDevicesTest, TryRefusesAddressesThatAreNoReceiversAndIsSilentWithoutAnAnswer)
{
    struct Case {
        const char* keys;
        const char* message;  // nullptr: asked, and nothing shown
    };
    const Case cases[] = {
        {"0.1.2.3", "First byte of IP address can't be 0"},
        // A blank field is no 0: a half-typed address is not asked as 10.1.2.0.
        {"10.1.2", "The IP address of the receiver is incomplete."},
        {"", "First byte of IP address can't be 0"},
        {"10.0.0.99", nullptr},
    };
    Find(MakeReceiver(R_K500, "10.0.0.17", "02-51-73-00-00-01", log));
    std::atomic<bool> asking{false};
    std::atomic<bool> watched{false};
    finder->duringProbe = [&] {
        asking = true;
        for (int i = 0; i < 500 && !watched; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    bool probingSeen = false;
    bool waitCursorSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!asking || watched) return;
        probingSeen = dialog.Probing();
        waitCursorSeen = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        watched = true;
    });
    watch.start(5);
    Open();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ScriptedPrompter prompter;
        if (c.message) prompter.Expect("ERROR", c.message);
        finder->probed.clear();
        Try(c.keys);
        prompter.VerifyDone();
        EXPECT_EQ(finder->probed, c.message ? std::vector<std::string>{} : std::vector<std::string>{c.keys});
        EXPECT_EQ(Lines(), std::vector<std::string>{"K500 -> IP: 10.0.0.17:Port Unknown  MAC: 02-51-73-00-00-01"});
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_TRUE(results.empty());
    }
    EXPECT_TRUE(watched) << "the dialog stood still while the address was asked";
    EXPECT_TRUE(probingSeen);
    EXPECT_TRUE(waitCursorSeen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace testsupport
