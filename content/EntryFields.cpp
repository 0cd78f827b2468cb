/*
 * Converts destination addresses and PID lists between the entry controls and their texts.
 * AppendPid writes the decimal number first and ListedPids reads just that leading number back, so
 * the two must keep the same item format.
 */
#include "content/EntryFields.h"

#include <QListWidget>
#include <array>

#include "content/TypedNumbers.h"
#include "core/TextFormat.h"
#include "platform/ui/IpAddressEdit.h"

namespace entryfields {

std::vector<int32_t> ListedPids(const QListWidget& list)
{
    std::vector<int32_t> pids;
    for (int item = 0; item < list.count(); ++item) {
        const std::string text = list.item(item)->text().toStdString();
        // Stays -1 when the item does not start with a number, so the result keeps one element per
        // item.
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
    // The non-short-circuiting |= matters: every item gets its mark, even after the first selected
    // one is found.
    for (int item = 0; item < list.count(); ++item) any |= (marked[static_cast<size_t>(item)] = list.item(item)->isSelected());
    if (!any) return false;
    // Going backwards keeps the remaining indexes valid: with items 1 and 3 marked, removing 3
    // leaves 1 in place. takeItem gives up ownership, hence the delete.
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

// The address is judged before the port, and the first failing rule names the reason: port 70000
// is too high, port -5 falls through to the range message. Ports 1 to 1023 pass here.
const char* DestinationRefusal(const ui::IpAddressEdit& address, int64_t port)
{
    if (FirstAddressField(address) == 0) return "IP Address can not start with 0";
    if (port == 0) return "Forward port can not be 0";
    if (port > 65535) return "Forward port can not be > 65535";
    if (port < 0) return "Forward port must be 1-65535";
    return nullptr;
}

}  // namespace entryfields
