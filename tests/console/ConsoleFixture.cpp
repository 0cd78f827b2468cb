#include "tests/console/ConsoleFixture.h"

#include <QTreeWidget>
#include <atomic>

#include <unistd.h>

#include "console/PasswordEntryDlg.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"

namespace testsupport {

void FakeFinder::DiscoverAll(ReceiverList& list, ReceiverOwner& owner)
{
    for (auto& receiver : found) list.Append(owner.Adopt(std::move(receiver)));
    found.clear();
}

std::unique_ptr<ReceiverDevice> FakeFinder::ProbeAddress(const std::string& ip, int, int, int)
{
    probed.push_back(ip);
    auto it = probeAnswers.find(ip);
    if (it == probeAnswers.end()) return nullptr;
    std::unique_ptr<ReceiverDevice> answer = std::move(it->second);
    probeAnswers.erase(it);
    return answer;
}

TempAppData::TempAppData()
{
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("console-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    scope_.emplace(folder_.string());
}

TempAppData::~TempAppData()
{
    scope_.reset();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

ConsoleTest::ConsoleTest() : exitHandler([this](int code) { exitCodes.push_back(code); }) {}

ConsoleServices ConsoleTest::Services()
{
    ConsoleServices services;
    services.finder = finder;
    services.makeTray = [record = tray](QObject*) { return std::make_unique<FakeTrayIcon>(record); };
    return services;
}

ScriptedModalRunner::Step ConsoleTest::ChooseFound(const std::string& ip)
{
    return [ip](ui::Dialog& dialog) {
        auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
        const QList<QTreeWidgetItem*> rows =
            list.FoundList()->findItems(QString::fromStdString(ip), Qt::MatchExactly, 1);
        ASSERT_EQ(rows.size(), 1) << ip;
        emit list.FoundList()->itemDoubleClicked(rows.front(), 1);
    };
}

ScriptedModalRunner::Step ConsoleTest::ChooseManaged(const std::string& ip)
{
    return [ip](ui::Dialog& dialog) {
        auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
        list.AddressField()->SetAddress(net::ParseIPv4(ip).value());
        Click(&list, CDeviceManagementDlg::kAddButton);
        const QList<QTreeWidgetItem*> rows =
            list.ManagedList()->findItems(QString::fromStdString(ip), Qt::MatchExactly, 1);
        ASSERT_EQ(rows.size(), 1) << ip;
        emit list.ManagedList()->itemDoubleClicked(rows.front(), 1);
    };
}

ScriptedModalRunner::Step ConsoleTest::CancelList()
{
    return [](ui::Dialog& dialog) { Click(&dynamic_cast<CDeviceManagementDlg&>(dialog), ui::IdCancel); };
}

ScriptedModalRunner::Step ConsoleTest::EnterPassword(const std::string& password)
{
    return [password](ui::Dialog& dialog) {
        auto& prompt = dynamic_cast<CPasswordEntryDlg&>(dialog);
        Type(&prompt, 1108, password);
        Click(&prompt, ui::IdOk);
    };
}

ScriptedModalRunner::Step ConsoleTest::CancelPrompt()
{
    return [](ui::Dialog& dialog) { Click(&dynamic_cast<CPasswordEntryDlg&>(dialog), ui::IdCancel); };
}

}  // namespace testsupport
