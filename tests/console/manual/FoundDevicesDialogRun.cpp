// Opens the "Found Devices" dialog for a person to try by hand, as nothing in the console opens it.
// Run it inside a private network namespace with only loopback up, beside emulated receivers:
//
//   found-devices-dialog
//
// A search on loopback fills the list first: receivers that send their status unasked to
// 127.0.0.1 on one of the older receivers' status ports (the emulator's --status-to) are heard;
// the search's request goes to 127.0.0.1 only. "TRY" then asks a typed address; an address outside
// 127.0.0.0/8 is not asked (it answers nothing). When the dialog ends the program prints the line
// selected, or that it was cancelled.
#include <QApplication>
#include <chrono>
#include <clocale>
#include <iostream>

#include "console/MultiDeviceSelectDialog.h"
#include "console/ReceiverFinder.h"
#include "console/ReceiverText.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverList.h"
#include "platform/net/UdpSocket.h"

namespace {

// Asks only loopback addresses.
class LoopbackFinder : public NetworkReceiverFinder {
public:
    using NetworkReceiverFinder::NetworkReceiverFinder;
    std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode) override
    {
        const std::optional<uint32_t> address = net::ParseIPv4(ip);
        if (!address || !net::IsLoopback(*address)) {
            std::cout << "not asked: " << ip << " is not a loopback address" << std::endl;
            return nullptr;
        }
        std::cout << "asking " << ip << std::endl;
        std::unique_ptr<ReceiverDevice> receiver = NetworkReceiverFinder::ProbeAddress(ip, timeoutMs, tries, mode);
        std::cout << (receiver ? "answered: " + ModelDisplayName(*receiver) : std::string("no answer")) << std::endl;
        return receiver;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    DiscoveryOptions options;
    options.broadcastAddress = net::ParseIPv4("127.0.0.1").value();
    options.replyWindow = std::chrono::milliseconds(2500);
    LoopbackFinder finder(options);
    ReceiverList list;
    ReceiverOwner owner;
    std::cout << "searching on loopback..." << std::endl;
    finder.DiscoverAll(list, owner);
    for (int i = 0; i < list.GetCount(); ++i) {
        const FoundReceiverText text = FoundText(*list.GetAt(i));
        std::cout << "found " << i << ": " << text.type << " " << text.ip << " " << text.mac << std::endl;
    }

    CMultiDeviceSelectDialog dialog;
    dialog.SetReceiverFinder(&finder);
    dialog.SetReceiverList(&list, &owner);
    if (dialog.exec() != QDialog::Accepted) {
        std::cout << "cancelled" << std::endl;
        return 1;
    }
    const int index = dialog.GetSelectedIndex();
    const FoundReceiverText text = FoundText(*list.GetAt(index));
    std::cout << "selected " << index << ": " << text.type << " " << text.ip << " " << text.mac << std::endl;
    return 0;
}
