// The operator's managed list, "LumaqReceiverList.xml", through the in-memory read.
#include "console/ManagedDeviceList.h"
#include "fuzz/support/FuzzTarget.h"
#include "platform/net/UdpSocket.h"

FUZZ_TARGET(managed_list)
{
    const ManagedListFile file = LoadManagedList(input);
    fuzz::Check(!file.unreadable || file.rows.empty(), "an unreadable file gives no rows");
    for (const ManagedDevice& row : file.rows) {
        // An address is kept in its dotted form: reading it again gives the same text.
        if (const auto address = net::ParseIPv4(row.ip))
            fuzz::Check(net::FormatIPv4(*address) == row.ip, "an address row is kept in its dotted form");
    }
}
