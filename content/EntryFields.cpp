#include "content/EntryFields.h"

#include <QFocusEvent>
#include <QListWidget>
#include <QObject>
#include <algorithm>
#include <array>

#include "content/ProgramTable.h"
#include "content/TypedNumbers.h"
#include "core/TextFormat.h"
#include "platform/ui/IpAddressEdit.h"

namespace entryfields {

namespace {

class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject* parent, std::function<void()> onLeave) : QObject(parent), onLeave_(std::move(onLeave)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
                reason == Qt::ShortcutFocusReason)
                onLeave_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onLeave_;
};

}  // namespace

ListedPid AddListedPid(QListWidget& list, int listSize, const std::string& text)
{
    if (list.count() >= listSize) return ListedPid::ListFull;
    const std::optional<int> pid = programtable::ParseEntry(text, programtable::kMaxPid);
    if (!pid) return ListedPid::Invalid;
    const std::vector<int32_t> listed = ListedPids(list);
    if (std::find(listed.begin(), listed.end(), *pid) != listed.end()) return ListedPid::AlreadyListed;
    AppendPid(list, *pid);
    return ListedPid::Added;
}

void WhenOperatorLeaves(QWidget& field, std::function<void()> onLeave)
{
    field.installEventFilter(new LeaveFilter(&field, std::move(onLeave)));
}

std::vector<int32_t> ListedPids(const QListWidget& list)
{
    std::vector<int32_t> pids;
    for (int item = 0; item < list.count(); ++item) {
        const std::string text = list.item(item)->text().toStdString();
        int32_t pid = -1;
        std::from_chars(text.data(), text.data() + text.size(), pid);
        pids.push_back(pid);
    }
    return pids;
}

void AppendPid(QListWidget& list, int pid)
{
    list.addItem(QString::fromStdString(NumberWithHex(static_cast<uint16_t>(pid))));
}

bool RemoveSelectedPids(QListWidget& list)
{
    std::vector<bool> marked(static_cast<size_t>(list.count()));
    bool any = false;
    for (int item = 0; item < list.count(); ++item) any |= (marked[static_cast<size_t>(item)] = list.item(item)->isSelected());
    if (!any) return false;
    for (int item = list.count() - 1; item >= 0; --item)
        if (marked[static_cast<size_t>(item)]) delete list.takeItem(item);
    return true;
}

std::string AddressText(const ui::IpAddressEdit& address)
{
    std::array<uint8_t, 4> bytes{};
    address.GetAddress(bytes);
    return FormatText("%d.%d.%d.%d", int{bytes[0]}, int{bytes[1]}, int{bytes[2]}, int{bytes[3]});
}

int FirstAddressField(const ui::IpAddressEdit& address)
{
    std::array<uint8_t, 4> bytes{};
    address.GetAddress(bytes);
    return bytes[0];
}

void ShowStoredAddress(ui::IpAddressEdit& address, const std::string& storedText)
{
    const std::optional<uint32_t> stored = ScanStoredAddress(storedText);
    if (stored)
        address.SetAddress(*stored);
    else
        address.Clear();
}

const char* DestinationRefusal(const ui::IpAddressEdit& address, int64_t port)
{
    if (FirstAddressField(address) == 0) return "IP Address can not start with 0";
    if (port == 0) return "Forward port can not be 0";
    if (port > 65535) return "Forward port can not be > 65535";
    if (port < 0) return "Forward port must be 1-65535";
    return nullptr;
}

}  // namespace entryfields
