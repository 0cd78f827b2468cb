// Texts typed by the operator or stored as values: the ParamValue conversions and the value text
// parsers, dotted addresses, MAC texts, fixed keys, PIDs, the numbers typed into the dialogs and
// the value names of a model. The first
// input byte chooses the parameter whose value names are read; the rest is the text.
#include <string>

#include "core/CommandAuth.h"
#include "core/DottedAddress.h"
#include "core/ParamValue.h"
#include "core/ReceiverFactory.h"
#include "core/ReceiverModel.h"
#include "core/ReceiverParam.h"
#include "families/ConfigMessages.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"
#include "console/TypedEntries.h"
#include "content/TypedNumbers.h"
#include "core/TextFormat.h"
#include "platform/net/UdpSocket.h"

FUZZ_TARGET(texts)
{
    fuzz::InputReader reader(input);
    const int id = reader.Byte() % MAX_RECEIVER_PARAM;
    const std::string text(reader.Rest().begin(), reader.Rest().end());

    const ParamValue value(0, text);
    value.AsShort();
    value.AsLong();
    value.AsFloat();
    value.AsBool();
    value.AsUInt64();
    ValueText::ParseLong(text);
    ValueText::ParseInt(text);
    ValueText::ParseUInt64(text);
    ValueText::ParseFloat(text);
    EnumParamValue(static_cast<ReceiverParam>(id), text).ToString();

    const auto address = net::ParseIPv4(text);
    fuzz::Check(address == ParseDottedAddress(text), "the dialogs read addresses as the sockets do");
    if (address) fuzz::Check(net::ParseIPv4(net::FormatIPv4(*address)) == address, "an address reads back");

    CommandAuthContext context;
    if (SetContextMac(context, text)) {
        CommandAuthContext again;
        fuzz::Check(SetContextMac(again, MacAddressText(context.mac)) && again.mac == context.mac,
                    "a MAC text reads back");
    }

    config::FixedKeyBytes(text);
    if (const auto pid = config::PidOf(text)) fuzz::Check(*pid >= 0 && *pid <= 8191, "a PID is 13 bits");
    config::AddressBytes(text);
    config::RemapActionWord(text);

    ParseDigits(text);
    ParseDigits(text, 16);
    ParseTypedNumber(text);
    ParseTypedNumberAnywhere(text);
    fuzz::Check(ScanStoredAddress(text) == ParseDottedAddress(text), "a stored address reads as a typed one");
    ParseTypedUnsigned(text);
    ParseTypedInt(text);
    if (const auto number = ParseTypedFloat(text)) FormatTypedFloat(*number);

    static const std::unique_ptr<ReceiverDevice> device = fuzz::Make(*fuzz::FindModel(R_K700VS2CA));
    static const std::unique_ptr<ReceiverDevice> family = fuzz::Make(*fuzz::FindModel(R_K500CAPRO));
    for (ReceiverDevice* receiver : {device.get(), family.get()}) {
        const int number = receiver->ParseParamValue(id, text);
        if (number >= 0) receiver->FormatParamValue(id, number);
    }
}
