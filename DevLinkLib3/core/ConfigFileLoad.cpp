/*
 * Loads a configuration file into a receiver in two phases, so that a faulty file changes nothing.
 * LoadConfigXml limits and parses the bytes, then hands the document to a ConfigReader, which
 * walks its sections, checks the values and collects them as a list of StageStep records. Once the
 * reader reports CONFIG_LOADED, the settings are reset to their defaults and the steps are
 * replayed in the order they were collected. That order matters, because a later step may override
 * an earlier one or build on the rows it filled. The lock from LockValues is held from the first
 * look at the receiver to the last step.
 */
#include <tinyxml.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/ConfigFile.h"
#include "core/ConfigFileWords.h"
#include "core/ReceiverDevice.h"
#include "platform/net/UdpSocket.h"

using namespace configfile;

namespace {

// A configuration file is a few kilobytes. The limits keep a hostile file from exhausting memory
// or, through deep nesting, the parser's stack.
constexpr long kMaxFileSize = 1 << 20;
// Compared with the number of '<' characters, not of elements: an element with a closing tag uses
// two. As an opening tag needs at least one, the nesting depth can never exceed this limit either.
constexpr size_t kMaxTags = 4096;

// One value to stage once the whole file has been read and found sound.
struct StageStep {
    enum Kind {
        Param,           // SetParam(id, text)
        Cell,            // SetTableValue(id, row, text)
        SubCell,         // SetSubTableValue(id, row, column, text)
        MarkDirty,       // dirty mark of id set
        ClearDirty,      // dirty mark of id cleared
        PidDestination,  // a destination (text, port) placed in a destination row, added to PID row (-1: none)
        BroadcastPort,   // BROADCAST_STATUS_PORT := its current text from before the load
    };
    // The Stage helpers of ConfigReader fill this record by position, so the order of the fields
    // must match theirs.
    Kind kind;
    int id = 0;
    int row = 0;
    int column = 0;
    // An own copy of the text, because the reader reuses its string variables from one attribute
    // to the next.
    std::string text;
    // Filled for PidDestination alone, where text holds the address.
    std::string port;
};

bool IsDecimal(std::string_view text, unsigned maximum, unsigned& value)
{
    // Five digits are enough for 65535 and cannot overflow value. Longer texts are refused even
    // when the extra digits are leading zeros, such as "000080".
    if (text.empty() || text.size() > 5) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end is compared too: "80a"
    // reads as 80 but is refused. A sign or a leading space already fails, because value is
    // unsigned and from_chars skips no spaces.
    return error == std::errc() && end == text.data() + text.size() && value <= maximum;
}

// By default port 0 is accepted, which the optional ports use for "none"; a caller that needs a
// real port passes a minimum of 1.
bool IsPort(std::string_view text, unsigned minimum = 0)
{
    unsigned value = 0;
    return IsDecimal(text, 65535, value) && value >= minimum;
}

bool IsPid(std::string_view text)
{
    unsigned value = 0;
    // kEmptyPid, the filler for unused PID cells, is itself the upper limit, so a file that
    // contains it can be loaded.
    return IsDecimal(text, kEmptyPid, value);
}

// What the numeric fields of the receivers' messages carry.
constexpr double kMaxWord = 65535;          // a 16-bit field
constexpr double kMaxLBandMhz = 6553.5;     // tenths of MHz in a 16-bit field
constexpr double kMaxLoMhz = 32768;         // the magnitude of a signed 16-bit field
constexpr double kMaxGoldCode = 262143;     // 18 bits
constexpr double kMaxByte = 255;            // the stream identifier, the iterations
constexpr float kSymbolRateMspsBelow = 200.0f;  // a smaller rate is in Msps, a larger one in ksps

// A decimal number of the file: digits, with a point and further digits only where fraction is
// allowed; no sign, space or exponent. Its value in value.
bool ParseNumber(std::string_view text, bool fraction, double& value)
{
    const size_t point = text.find('.');
    // Without a point the position is npos, and whole becomes the entire text.
    const std::string_view whole = text.substr(0, point);
    const std::string_view part = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // True for an empty text as well, which is why both parts are also tested for being empty.
    const auto digits = [](std::string_view t) { return std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; }); };
    if (whole.empty() || !digits(whole)) return false;
    // Refuses "5." because no digit follows the point, and "5.5" where the setting takes whole
    // numbers. A second point fails too, as it would be part of the fraction's digits.
    if (point != std::string_view::npos && (!fraction || part.empty() || !digits(part))) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The characters have been checked by now; what can still fail is a number too large for a
    // double, which from_chars reports as an error.
    return error == std::errc() && end == text.data() + text.size();
}

// No lower limit is needed, because ParseNumber accepts no sign and so cannot give a negative
// value.
bool IsNumber(std::string_view text, double maximum, bool fraction = false)
{
    double value = 0;
    return ParseNumber(text, fraction, value) && value <= maximum;
}

// Accepts whatever ParseIPv4 can read, with no rule about the range. The receiver's own address
// and its subnet mask go through the stricter checks below.
bool IsAddress(std::string_view text)
{
    return net::ParseIPv4(text).has_value();
}

// An address a receiver can be reached at: not 0.x.x.x, not loopback, not multicast or above.
bool IsReceiverAddress(std::string_view text)
{
    const auto address = net::ParseIPv4(text);
    if (!address) return false;
    const uint32_t first = *address >> 24;
    return first != 0 && first != 127 && first < 224;
}

// A run of ones from the top, at least one bit long.
bool IsSubnetMask(std::string_view text)
{
    const auto mask = net::ParseIPv4(text);
    if (!mask || *mask == 0) return false;
    const uint32_t hostBits = ~*mask;
    return (hostBits & (hostBits + 1)) == 0;
}

// Reads the document and collects what it stages, checking everything first. It reads the receiver
// only through HasParam, IsParamWritable, ParseParamValue and GetParam (the table sizes and the model).
class ConfigReader {
public:
    ConfigReader(ReceiverDevice& receiver, bool withNetwork) : receiver_(receiver), withNetwork_(withNetwork) {}

    // Returns the code of the first check that fails. The steps collected up to that point stay in
    // the list, so Steps is of use only after CONFIG_LOADED.
    int Read(const TiXmlDocument& document)
    {
        // Only the very first node is looked at. An XML declaration or a comment before the root
        // is a node of its own and no element, so such a file is refused.
        const TiXmlNode* first = document.FirstChild();
        const TiXmlElement* root = first ? first->ToElement() : nullptr;
        if (!root) return CONFIG_NOT_A_CONFIGURATION;
        const std::string name = root->ValueStr();
        // What stands before the suffix names the model: "K500CAPRO_CONFIG" gives "K500CAPRO",
        // which is looked up as "R_K500CAPRO".
        const size_t suffix = name.find(kRootSuffix);
        if (suffix == std::string::npos) return CONFIG_NOT_A_CONFIGURATION;
        const int fileModel = receiver_.ParseParamValue(DEVICE_TYPE, "R_" + name.substr(0, suffix));
        const int ownModel = receiver_.GetParam(DEVICE_TYPE, false)->AsShort();
        // The two models need not be equal, they only have to lie on the same side of 30: 31 and
        // 40 match, 29 and 30 do not.
        if ((ownModel >= 30) != (fileModel >= 30)) return CONFIG_OTHER_MODEL_GROUP;

        // The sections from here to the signal are located before any value is read, so a missing
        // one is reported ahead of a bad value in another.
        const TiXmlElement* content = root->FirstChildElement(kContent);
        if (!content) return CONFIG_NO_CONTENT;
        const TiXmlElement* satellite = root->FirstChildElement(kSatellite);
        if (!satellite) return CONFIG_NO_SATELLITE;
        const TiXmlElement* lnb = satellite->FirstChildElement(kLnb);
        if (!lnb) return CONFIG_NO_LNB;
        const TiXmlElement* spec = lnb->FirstChildElement(kLnbSpec);
        if (!spec) return CONFIG_NO_LNB_SPEC;
        const TiXmlElement* control = lnb->FirstChildElement(kLnbControl);
        if (!control) return CONFIG_NO_LNB_CONTROL;
        const TiXmlElement* signal = satellite->FirstChildElement(kSignal);
        if (!signal) return CONFIG_NO_SIGNAL;
        // Null when the model lacks the setting and also when the file lacks the element;
        // ReadCarrier tells the two apart by asking for the setting again.
        const TiXmlElement* carrier = Has(CARRIER_OVER_LO) ? satellite->FirstChildElement(kCarrierToLo) : nullptr;

        if (withNetwork_) {
            const TiXmlElement* network = root->FirstChildElement(kNetwork);
            if (!network) return CONFIG_NO_NETWORK;
            // This form of test, used throughout the reader, depends on CONFIG_LOADED being 0: any
            // other code ends the read at once.
            if (int code = ReadNetwork(*network)) return code;
        }
        if (int code = ReadSignal(*signal)) return code;
        if (int code = ReadLnb(*spec, *control)) return code;
        if (int code = ReadCarrier(carrier)) return code;
        // A section for which the model has no table is passed over without being checked, so bad
        // values in it do not stop the load. The same goes for the PATs, the remap table and the
        // cipher below.
        if (Has(SIZE_CA_PROGRAM_LIST))
            if (const TiXmlElement* cam = content->FirstChildElement(kCam))
                if (int code = ReadCam(*cam)) return code;
        if (Has(SIZE_MINI_PAT_LIST))
            if (const TiXmlElement* pats = content->FirstChildElement(kPats))
                if (int code = ReadPats(*pats)) return code;
        // Looked up this late on purpose of the order of codes: a file with a bad signal value and
        // no transport stream reports the bad value.
        const TiXmlElement* stream = content->FirstChildElement(kTransportStream);
        if (!stream) return CONFIG_NO_TRANSPORT_STREAM;
        if (int code = ReadTransportStream(*stream)) return code;
        if (Has(SIZE_IP_REMAP_LIST))
            if (const TiXmlElement* remap = content->FirstChildElement(kIpRemapTable))
                if (int code = ReadIpRemap(*remap)) return code;
        if (Has(CIPHER_SABER_ITERATIONS))
            if (const TiXmlElement* cipher = content->FirstChildElement(kCipherSaber))
                if (int code = ReadCipherSaber(*cipher)) return code;
        return CONFIG_LOADED;
    }

    // A reference to the reader's own list, so the reader has to outlive the replay. The steps
    // must be replayed front to back, since two of them may set the same cell and the later one
    // has to win.
    const std::vector<StageStep>& Steps() const { return steps_; }

private:
    bool Has(int id) const { return receiver_.HasParam(id); }
    // A negative size counts as no rows, so the loops that run up to it do nothing.
    int Rows(int sizeId) const { return std::max<int>(0, receiver_.GetParam(sizeId, false)->AsShort()); }

    // The text is taken by value and moved into the step, so the caller can go on using its own
    // string.
    void Stage(int id, std::string text) { steps_.push_back({StageStep::Param, id, 0, 0, std::move(text), {}}); }
    void StageCell(int id, int row, std::string text)
    {
        steps_.push_back({StageStep::Cell, id, row, 0, std::move(text), {}});
    }
    void StageSubCell(int id, int row, int column, std::string text)
    {
        steps_.push_back({StageStep::SubCell, id, row, column, std::move(text), {}});
    }
    // Marks carry no text. For BroadcastPort the text is supplied during the replay, from the
    // value read before the reset.
    void StageMark(StageStep::Kind kind, int id) { steps_.push_back({kind, id, 0, 0, {}, {}}); }

    static const char* Word(bool on) { return on ? "1" : "0"; }

    // The attribute's text in text; CONFIG_MISSING_ITEM when it is absent.
    static int Required(const TiXmlElement& element, const char* name, std::string& text)
    {
        // An attribute that is present but empty passes here; whether an empty text is acceptable
        // is left to the caller's own check.
        const char* value = element.Attribute(name);
        if (!value) return CONFIG_MISSING_ITEM;
        text = value;
        return CONFIG_LOADED;
    }

    // Absence and bad content give different codes. isValid chooses the rule: by default any IPv4
    // address will do, while the receiver's address and the subnet mask bring stricter checks.
    static int RequiredAddress(const TiXmlElement& element, const char* name, std::string& text,
                               bool (*isValid)(std::string_view) = IsAddress)
    {
        if (int code = Required(element, name, text)) return code;
        return isValid(text) ? CONFIG_LOADED : CONFIG_BAD_ADDRESS;
    }

    // A number that goes to the setting id. It is checked only where the model has the setting:
    // the save writes the empty text for one it lacks, and the load stages nothing of it.
    int RequiredNumber(const TiXmlElement& element, const char* name, std::string& text, int id, double maximum,
                       bool fraction = false) const
    {
        // The attribute has to be there even when the model lacks the setting; it is just the
        // content that then goes unchecked.
        if (int code = Required(element, name, text)) return code;
        return !Has(id) || IsNumber(text, maximum, fraction) ? CONFIG_LOADED : CONFIG_BAD_NUMBER;
    }

    // An attribute that only some models write: nothing in text when it is absent.
    static int OptionalNumber(const TiXmlElement& element, const char* name, std::optional<std::string>& text,
                              double maximum)
    {
        // Callers reuse one optional for several attributes, so the value of the previous one must
        // not survive when this attribute is absent.
        text.reset();
        const char* value = element.Attribute(name);
        if (!value) return CONFIG_LOADED;
        text = value;
        // An attribute that is present but empty is an error and not the same as an absent one,
        // because a number needs at least one digit.
        return IsNumber(*text, maximum) ? CONFIG_LOADED : CONFIG_BAD_NUMBER;
    }

    static int RequiredPort(const TiXmlElement& element, const char* name, std::string& text, unsigned minimum = 0)
    {
        if (int code = Required(element, name, text)) return code;
        return IsPort(text, minimum) ? CONFIG_LOADED : CONFIG_BAD_PORT;
    }

    // The required "IPAddress" and "Port" of a destination element.
    static int RequiredDestination(const TiXmlElement& destination, std::string& address, std::string& port)
    {
        if (int code = RequiredAddress(destination, kIpAddress, address)) return code;
        return RequiredPort(destination, kPort, port);
    }

    // The text of a required child element's text node (its first child).
    static int RequiredText(const TiXmlElement& element, std::string& text)
    {
        // GetText gives null when the element is empty or when its first child is not text, so
        // both cases count as a missing item.
        const char* value = element.GetText();
        if (!value) return CONFIG_MISSING_ITEM;
        text = value;
        return CONFIG_LOADED;
    }

    // The number of a value name; CONFIG_UNKNOWN_NAME for a name the receiver does not know.
    int Named(int id, const std::string& text, std::string& number) const
    {
        const int value = receiver_.ParseParamValue(id, text);
        // 0 is a valid value, so a negative number alone means an unknown name. number is then
        // left as it was.
        if (value < 0) return CONFIG_UNKNOWN_NAME;
        number = std::to_string(value);
        return CONFIG_LOADED;
    }

    // Values are added to the list as soon as they are checked, before the later ones have been
    // seen. That is harmless, because nothing in the list reaches the receiver unless the whole
    // read succeeds.
    int ReadNetwork(const TiXmlElement& network)
    {
        std::string text;
        if (int code = RequiredAddress(network, kReceiverIp, text, IsReceiverAddress)) return code;
        Stage(RECEIVER_IP, text);
        if (int code = RequiredAddress(network, kSubnetMask, text, IsSubnetMask)) return code;
        Stage(SUBNET_MASK, text);
        if (int code = RequiredAddress(network, kDefaultGateway, text)) return code;
        Stage(DEFAULT_GATEWAY_IP, text);
        // The status destination is read as a pair, when the model has its address; the port is
        // staged where the model has it too (the save writes it only then).
        if (Has(UNICAST_STATUS_IP)) {
            if (int code = RequiredAddress(network, kStatusDestinationIp, text)) return code;
            Stage(UNICAST_STATUS_IP, text);
            // A port that the file does contain is checked even for a model that has no setting
            // for it, but it is not staged there.
            if (Has(UNICAST_STATUS_PORT) || network.Attribute(kStatusDestinationPort)) {
                if (int code = RequiredPort(network, kStatusDestinationPort, text)) return code;
                if (Has(UNICAST_STATUS_PORT)) Stage(UNICAST_STATUS_PORT, text);
            }
        }
        if (int code = Required(network, kIgmpFilter, text)) return code;
        // Any word other than kOn switches the setting off; an unknown word is not reported. The
        // other on/off attributes of the file are read the same way.
        Stage(IGMP_ENABLE, Word(text == kOn));
        if (Has(DHCP_ENABLE)) {
            if (int code = Required(network, kDhcp, text)) return code;
            Stage(DHCP_ENABLE, Word(text == kOn));
        }
        // The file holds no value for this port. The mark makes the replay put back the port that
        // was set before the load, which the reset would otherwise replace with its default.
        if (Has(BROADCAST_STATUS_PORT)) StageMark(StageStep::BroadcastPort, BROADCAST_STATUS_PORT);
        if (Has(COMMAND_PORT)) {
            // The minimum of 1 refuses port 0.
            if (int code = RequiredPort(network, kCommandPort, text, 1)) return code;
            Stage(COMMAND_PORT, text);
        }
        // Only the key-server model has these; from a file of another model they keep their defaults.
        if (Has(CS_SERVER_IP) && network.Attribute(kCsServerIp)) {
            if (int code = RequiredAddress(network, kCsServerIp, text)) return code;
            Stage(CS_SERVER_IP, text);
        }
        if (Has(CS_SERVER_PORT) && network.Attribute(kCsServerPort)) {
            if (int code = RequiredPort(network, kCsServerPort, text)) return code;
            Stage(CS_SERVER_PORT, text);
        }
        return CONFIG_LOADED;
    }

    int ReadSignal(const TiXmlElement& signal)
    {
        std::string text;
        if (int code = RequiredNumber(signal, kRf, text, LBAND_FREQUENCY, kMaxLBandMhz, true)) return code;
        Stage(LBAND_FREQUENCY, text);
        if (int code = RequiredNumber(signal, kSymbolRate, text, SYMBOL_RATE, kMaxWord, true)) return code;
        float symbolRate = ValueText::ParseFloat(text);
        // A file may give the rate in either unit: "27.5" becomes 27500, while "27500" stays as it
        // is. Exactly 200 is already taken as ksps.
        if (symbolRate < kSymbolRateMspsBelow) symbolRate *= 1000.0f;
        // Checked a second time because the first check saw the number before the conversion: "70"
        // passed there, but as 70000 it no longer fits a 16-bit field.
        if (Has(SYMBOL_RATE) && symbolRate > kMaxWord) return CONFIG_BAD_NUMBER;
        // Large enough for any finite float in this form: at most 39 digits, the point and 6
        // decimals.
        char formatted[64];
        const auto written = std::to_chars(formatted, formatted + sizeof formatted, static_cast<double>(symbolRate),
                                           std::chars_format::fixed, 6);
        // to_chars writes no terminating zero, so the string is built from the range up to
        // written.ptr; 27500 gives "27500.000000". The rate is staged only where the model lets it
        // be written, while the range check above applies wherever the model has the setting.
        if (receiver_.IsParamWritable(SYMBOL_RATE)) Stage(SYMBOL_RATE, std::string(formatted, written.ptr));
        if (Has(AUTO_SYMBOL_RATE)) {
            const char* autoSr = signal.Attribute(kAutoSr);
            Stage(AUTO_SYMBOL_RATE, Word(autoSr && std::string_view(autoSr) == kOn));
        }
        std::optional<std::string> present;
        // When the file has no gold code nothing is staged, and the setting keeps the default from
        // the reset.
        if (Has(GOLD_CODE)) {
            if (int code = OptionalNumber(signal, kGoldCode, present, kMaxGoldCode)) return code;
            if (present) Stage(GOLD_CODE, *present);
        }
        if (Has(TARGET_MODCOD)) {
            // Stays "0" when the attribute is missing. A word that is present but unknown refuses
            // the file instead of falling back to 0.
            std::string number = "0";
            if (const char* modcod = signal.Attribute(kModcod))
                if (int code = Named(TARGET_MODCOD, modcod, number)) return code;
            Stage(TARGET_MODCOD, number);
        }
        if (Has(ISI_ENABLE)) {
            // The presence of the attribute is itself the switch. With "5" the steps are enable 1,
            // identifier 5 and mask 255; without the attribute all three become 0, so no
            // identifier is left behind a disabled switch.
            if (int code = OptionalNumber(signal, kIsi, present, kMaxByte)) return code;
            Stage(ISI_ENABLE, Word(present.has_value()));
            Stage(INPUT_STREAM_IDENTIFIER, present.value_or("0"));
            Stage(INPUT_STREAM_IDENTIFIER_MASK, present ? "255" : "0");
        }
        if (Has(DVB_SIGNAL_TYPE_CONTROL)) {
            const char* search = signal.Attribute(kSearchType);
            // A missing attribute means automatic search. A word that matches none of the three
            // stages nothing, so the default from the reset stays.
            const std::string_view type = search ? search : kAuto;
            if (type == kDvbs2) Stage(DVB_SIGNAL_TYPE_CONTROL, "2");
            if (type == kDvbs) Stage(DVB_SIGNAL_TYPE_CONTROL, "1");
            if (type == kAuto) Stage(DVB_SIGNAL_TYPE_CONTROL, "0");
        }
        return CONFIG_LOADED;
    }

    int ReadLnb(const TiXmlElement& spec, const TiXmlElement& control)
    {
        std::string text;
        if (Has(LO_FREQUENCY)) {
            std::optional<std::string> lo;
            if (int code = OptionalNumber(spec, kLoFrequency, lo, kMaxLoMhz)) return code;
            if (lo) Stage(LO_FREQUENCY, *lo);
        }
        // Power, band and polarization must be present, but their words are not checked: anything
        // other than kOn, kHigh or kHorizontal stages 0.
        if (int code = Required(control, kPower, text)) return code;
        Stage(LNB_POWER, Word(text == kOn));
        if (int code = Required(control, kBand, text)) return code;
        Stage(BAND, Word(text == kHigh));
        if (int code = Required(control, kPolarization, text)) return code;
        Stage(POLARITY, Word(text == kHorizontal));
        if (Has(LONG_LINE_COMPENSATION_SWITCH)) {
            const char* longLine = control.Attribute(kLongLine);
            Stage(LONG_LINE_COMPENSATION_SWITCH, Word(longLine && std::string_view(longLine) == kOn));
        }
        if (Has(BAND_SWITCHING_TONE_FREQUENCY)) {
            const char* tone = spec.Attribute(kBandTone);
            // 1 needs a word that is present and differs from kTone22; a missing attribute counts
            // like kTone22 and gives 0.
            Stage(BAND_SWITCHING_TONE_FREQUENCY, Word(tone && std::string_view(tone) != kTone22));
        }
        const char* hiVoltage = control.Attribute(kHiVoltageMode);
        // The high voltage can be given in two forms. A mode attribute that is not empty settles
        // it, and the function ends here without looking at the voltage pair; an empty one counts
        // as absent.
        if (hiVoltage && *hiVoltage) {
            if (Has(HI_VOLTAGE_SWITCH)) Stage(HI_VOLTAGE_SWITCH, Word(std::string_view(hiVoltage) == kOn));
            return CONFIG_LOADED;
        }
        // The voltage pair: HI_VOLTAGE_SWITCH and POLARITY_SWITCHING_VOLTAGE.
        struct Voltages {
            const char* text;
            const char* high;
            const char* low;
        };
        static constexpr Voltages kPairs[] = {
            {kVoltages11And15, "0", "1"}, {kVoltages13And18, "0", "0"}, {kVoltages12And20, "1", "0"}};
        const char* voltages = spec.Attribute(kPolarityVoltages);
        // The matching entry gives the texts for both switches: kVoltages12And20 stages 1 for
        // HI_VOLTAGE_SWITCH and 0 for POLARITY_SWITCHING_VOLTAGE. A missing or unknown pair
        // matches nothing and leaves both at their defaults.
        for (const Voltages& pair : kPairs) {
            if (!voltages || std::string_view(voltages) != pair.text) continue;
            if (Has(HI_VOLTAGE_SWITCH)) Stage(HI_VOLTAGE_SWITCH, pair.high);
            if (Has(POLARITY_SWITCHING_VOLTAGE)) Stage(POLARITY_SWITCHING_VOLTAGE, pair.low);
        }
        return CONFIG_LOADED;
    }

    int ReadCarrier(const TiXmlElement* carrier)
    {
        if (!Has(CARRIER_OVER_LO)) return CONFIG_LOADED;
        std::string text;
        if (carrier)
            if (int code = RequiredText(*carrier, text)) return code;
        // Without the element the text is empty and therefore differs from kCarrierBelowLo, so the
        // setting becomes 1. An element that is there but has no text was already refused above.
        Stage(CARRIER_OVER_LO, Word(text != kCarrierBelowLo));
        return CONFIG_LOADED;
    }

    int ReadCam(const TiXmlElement& cam)
    {
        std::string text;
        if (Has(CAM_WATCHDOG_INTERVAL)) {
            if (int code = RequiredNumber(cam, kWatchdogTimeout, text, CAM_WATCHDOG_INTERVAL, kMaxWord)) return code;
            Stage(CAM_WATCHDOG_INTERVAL, text);
        }
        int row = 0;
        // The row is the element's position among its siblings. There is no limit at the table's
        // size here, so surplus programs are still checked, and a bad number in one of them
        // refuses the file.
        for (const TiXmlElement* program = cam.FirstChildElement(kCamProgram); program;
             program = program->NextSiblingElement(kCamProgram), ++row) {
            if (int code = RequiredNumber(*program, kNumber, text, CA_PROGRAM_NUMBER, kMaxWord)) return code;
            StageCell(CA_PROGRAM_NUMBER, row, text);
        }
        return CONFIG_LOADED;
    }

    int ReadPats(const TiXmlElement& pats)
    {
        std::string number;
        std::string pmt;
        int row = 0;
        for (const TiXmlElement* pat = pats.FirstChildElement(kPat); pat; pat = pat->NextSiblingElement(kPat), ++row) {
            // The program number and the PMT PID of an entry go into the same row, which keeps the
            // two columns paired.
            if (int code = RequiredNumber(*pat, kPatProgramNumber, number, PROGRAM_NUMBER, kMaxWord)) return code;
            if (int code = Required(*pat, kPmtPid, pmt)) return code;
            if (!IsPid(pmt)) return CONFIG_BAD_PID;
            StageCell(PROGRAM_NUMBER, row, number);
            StageCell(PMT_PID, row, pmt);
        }
        return CONFIG_LOADED;
    }

    int ReadTransportStream(const TiXmlElement& stream)
    {
        const char* mode = stream.Attribute(kPids);
        // The prefix covers every mode that forwards the whole stream; the full word then decides
        // about null packets. With kModeAllMinusNull the flags are 1 and 0, with any other word of
        // that prefix 1 and 1.
        if (mode && std::string_view(mode).starts_with(kAllPrefix)) {
            Stage(FORWARD_ALL_FLAG, "1");
            Stage(FORWARD_NULLS_FLAG, Word(std::string_view(mode) != kModeAllMinusNull));
            // The destination of the whole stream may be left out, but one that is present needs
            // both a valid address and a valid port.
            if (const TiXmlElement* destination = stream.FirstChildElement(kDestination)) {
                std::string address;
                std::string port;
                if (int code = RequiredDestination(*destination, address, port)) return code;
                Stage(STREAM_DESTINATION_IP, address);
                Stage(STREAM_DESTINATION_PORT, port);
            }
        } else {
            if (Has(FORWARD_ALL_FLAG)) Stage(FORWARD_ALL_FLAG, "0");
            if (Has(FORWARD_NULLS_FLAG)) Stage(FORWARD_NULLS_FLAG, "0");
        }
        // The PID rows are read in either mode, also when the whole stream is forwarded.
        if (Has(SIZE_PID_LIST))
            if (int code = ReadPidRows(stream)) return code;
        // The program elements have two layouts. Models with a program type use the detailed one
        // with child elements, the others the short one with attributes; since both branches
        // return, the elements are never read twice.
        if (Has(VPROGRAM_TYPE)) return ReadVideoPrograms(stream);
        if (Has(SIZE_VPROGRAM_LIST)) return ReadPrograms(stream);
        return CONFIG_LOADED;
    }

    int ReadPidRows(const TiXmlElement& stream)
    {
        std::string number;
        std::string processing;
        int row = 0;
        // Each PID element uses up a row number, whether or not it stages anything, because the
        // continue statements below still run the ++row of the loop.
        for (const TiXmlElement* pid = stream.FirstChildElement(kPid); pid;
             pid = pid->NextSiblingElement(kPid), ++row) {
            if (int code = Required(*pid, kNumber, number)) return code;
            if (int code = Required(*pid, kProcessing, processing)) return code;
            // This entry stands for no single PID: its destinations are entered in the destination
            // table but added to no PID row.
            const bool isNull = number == kNullPid;
            // A PID that is not forwarded raw needs no destination, so any destination elements
            // under it are ignored.
            if (processing != kRaw) {
                if (!IsPid(number)) return CONFIG_BAD_PID;
                StageCell(PID, row, number);
                StageCell(RAW_FORWARD_FLAG, row, "0");
                continue;
            }
            if (!Has(RAW_FORWARD_FLAG)) continue;
            if (!isNull) {
                if (!IsPid(number)) return CONFIG_BAD_PID;
                StageCell(PID, row, number);
                StageCell(RAW_FORWARD_FLAG, row, "1");
            }
            for (const TiXmlElement* destination = pid->FirstChildElement(kDestination); destination;
                 destination = destination->NextSiblingElement(kDestination)) {
                // The destination's own row cannot be chosen yet, because it depends on what the
                // table holds after the reset and after the earlier steps. So the step records
                // just the PID row, or -1 for the null entry.
                StageStep step{StageStep::PidDestination, 0, isNull ? -1 : row, 0, {}, {}};
                if (int code = RequiredDestination(*destination, step.text, step.port)) return code;
                steps_.push_back(std::move(step));
            }
        }
        return CONFIG_LOADED;
    }

    // An "IPAddress" and "Port" pair that a program may leave out (or leave empty).
    static int OptionalDestination(const TiXmlElement& program, std::string& address, std::string& port)
    {
        const char* addressText = program.Attribute(kIpAddress);
        const char* portText = program.Attribute(kPort);
        address = addressText && *addressText ? addressText : "0.0.0.0";
        port = portText && *portText ? portText : "0";
        if (!IsAddress(address)) return CONFIG_BAD_ADDRESS;
        return IsPort(port) ? CONFIG_LOADED : CONFIG_BAD_PORT;
    }

    int ReadPrograms(const TiXmlElement& stream)
    {
        const int rows = Rows(SIZE_VPROGRAM_LIST);
        std::string number;
        std::string address;
        std::string port;
        int row = 0;
        // The loop ends at the table's size, so programs beyond it are not even looked at and
        // cannot refuse the file.
        for (const TiXmlElement* program = stream.FirstChildElement(kProgram); program && row < rows;
             program = program->NextSiblingElement(kProgram), ++row) {
            if (int code = RequiredNumber(*program, kNumber, number, VPROGRAM_NUMBER, kMaxWord)) return code;
            // Checked even where the model stores no destination per program, so a bad address
            // refuses the file on those models too.
            if (int code = OptionalDestination(*program, address, port)) return code;
            StageCell(VPROGRAM_NUMBER, row, number);
            if (Has(VPROGRAM_DESTINATION_IP)) StageCell(VPROGRAM_DESTINATION_IP, row, address);
            if (Has(VPROGRAM_DESTINATION_PORT)) StageCell(VPROGRAM_DESTINATION_PORT, row, port);
        }
        return CONFIG_LOADED;
    }

    // In this layout the number is the text of a child element, not an attribute as in
    // ReadPrograms.
    int ReadProgramNumber(const TiXmlElement& program, int row)
    {
        const TiXmlElement* numberElement = program.FirstChildElement(kProgramNumber);
        std::string number;
        if (!numberElement) return CONFIG_MISSING_ITEM;
        if (int code = RequiredText(*numberElement, number)) return code;
        if (Has(VPROGRAM_NUMBER) && !IsNumber(number, kMaxWord)) return CONFIG_BAD_NUMBER;
        StageCell(VPROGRAM_NUMBER, row, number);
        return CONFIG_LOADED;
    }

    int ReadProgramDestination(const TiXmlElement& program, int row)
    {
        const TiXmlElement* destination = program.FirstChildElement(kDestination);
        if (!destination) return CONFIG_MISSING_ITEM;
        std::string address;
        std::string port;
        if (int code = RequiredDestination(*destination, address, port)) return code;
        if (Has(VPROGRAM_DESTINATION_IP)) StageCell(VPROGRAM_DESTINATION_IP, row, address);
        if (Has(VPROGRAM_DESTINATION_PORT)) StageCell(VPROGRAM_DESTINATION_PORT, row, port);
        // Only some models keep a TTL per program; from a file of another model it keeps its default.
        if (Has(VPROGRAM_DESTINATION_TTL)) {
            std::optional<std::string> ttl;
            if (int code = OptionalNumber(*destination, kTtl, ttl, kMaxWord)) return code;
            if (ttl) StageCell(VPROGRAM_DESTINATION_TTL, row, *ttl);
        }
        return CONFIG_LOADED;
    }

    // name selects the elements to read, kAudioPid for a video stream and kPid for a generic PID
    // program. Both kinds end up in the same VPROGRAM_PID columns of the row.
    int ReadProgramPids(const TiXmlElement& program, int row, const char* name)
    {
        const int columns = Rows(SIZE_VPROGRAM_PID_LIST);
        int column = 0;
        std::string pid;
        for (const TiXmlElement* cell = program.FirstChildElement(name); cell && column < columns;
             cell = cell->NextSiblingElement(name), ++column) {
            if (int code = RequiredText(*cell, pid)) return code;
            if (!IsPid(pid)) return CONFIG_BAD_PID;
            StageSubCell(VPROGRAM_PID, row, column, pid);
        }
        // Goes on from the column where the loop above stopped, so the whole row is defined: with
        // 8 columns and 3 elements, columns 0 to 2 come from the file and 3 to 7 get the filler.
        for (; column < columns; ++column) StageSubCell(VPROGRAM_PID, row, column, std::to_string(kEmptyPid));
        return CONFIG_LOADED;
    }

    int ReadProgramFlags(const TiXmlElement& program, int row)
    {
        const TiXmlElement* flags = program.FirstChildElement(kFlags);
        if (!flags) return CONFIG_MISSING_ITEM;
        std::string text;
        // Each flag of the table must have its element, but its word is not checked: one that is
        // not changingText simply means the default.
        for (int i = 0; i < kProgramFlagCount; ++i) {
            const ProgramFlag& flag = ProgramFlags()[i];
            const TiXmlElement* child = flags->FirstChildElement(flag.element);
            if (!child) return CONFIG_MISSING_ITEM;
            if (int code = RequiredText(*child, text)) return code;
            // The default is staged first and may be followed by a second step for the same cell.
            // This works because the steps are replayed in order and the later one wins.
            StageCell(flag.id, row, flag.defaultValue);
            if (text == flag.changingText) StageCell(flag.id, row, flag.changedValue);
        }
        return CONFIG_LOADED;
    }

    int ReadVideoProgram(const TiXmlElement& program, int row)
    {
        std::string type;
        if (int code = Required(program, kType, type)) return code;
        // A video stream needs a destination. On a model without that column the branch is
        // skipped, and the row ends at the last return with nothing staged.
        if (type == kVideoStream && Has(VPROGRAM_DESTINATION_PORT)) {
            StageCell(VPROGRAM_TYPE, row, std::to_string(kTypeVideoStream));
            if (int code = ReadProgramNumber(program, row)) return code;
            if (int code = ReadProgramDestination(program, row)) return code;
            if (int code = ReadProgramFlags(program, row)) return code;
            return ReadProgramPids(program, row, kAudioPid);
        }
        if (type == kDataStream) {
            StageCell(VPROGRAM_TYPE, row, std::to_string(kTypeDataStream));
            return ReadProgramNumber(program, row);
        }
        if (type == kGenericMpe) {
            StageCell(VPROGRAM_TYPE, row, std::to_string(kTypeGenericMpe));
            const TiXmlElement* pidElement = program.FirstChildElement(kPid);
            std::string pid;
            if (!pidElement) return CONFIG_MISSING_ITEM;
            if (int code = RequiredText(*pidElement, pid)) return code;
            if (!IsPid(pid)) return CONFIG_BAD_PID;
            // A row of this type keeps its PID in the program number column. That is why the value
            // is checked as a PID and reports CONFIG_BAD_PID.
            StageCell(VPROGRAM_NUMBER, row, pid);
            return CONFIG_LOADED;
        }
        if (type == kGenericPid && Has(VPROGRAM_DESTINATION_PORT)) {
            StageCell(VPROGRAM_TYPE, row, std::to_string(kTypeGenericPid));
            // This type has a destination and PIDs but no program number, so that column is not
            // staged.
            if (int code = ReadProgramDestination(program, row)) return code;
            return ReadProgramPids(program, row, kPid);
        }
        // Reached for an unknown type, or for one the model has no destination column for. It is
        // not an error: the row keeps what the reset gave it.
        return CONFIG_LOADED;
    }

    int ReadVideoPrograms(const TiXmlElement& stream)
    {
        const int rows = Rows(SIZE_VPROGRAM_LIST);
        int row = 0;
        for (const TiXmlElement* program = stream.FirstChildElement(kProgram); program && row < rows;
             program = program->NextSiblingElement(kProgram), ++row)
            if (int code = ReadVideoProgram(*program, row)) return code;
        // Goes on from the row where the loop above stopped, so that rows without a program in the
        // file get type 0.
        for (; row < rows; ++row) StageCell(VPROGRAM_TYPE, row, "0");
        return CONFIG_LOADED;
    }

    int ReadIpRemap(const TiXmlElement& table)
    {
        std::string text;
        if (int code = Required(table, kEnabled, text)) return code;
        Stage(IP_REMAP_ENABLE, Word(text == kTrue));
        if (Has(MCAST_SOURCE_REMAP)) {
            const char* remapSource = table.Attribute(kRemapSourceIp);
            // A missing attribute means off, as the attribute is not one that every file must
            // have.
            Stage(MCAST_SOURCE_REMAP, Word(remapSource && std::string_view(remapSource) == kTrue));
        }
        int row = 0;
        for (const TiXmlElement* rule = table.FirstChildElement(kIpRemapRule); rule;
             rule = rule->NextSiblingElement(kIpRemapRule), ++row)
            if (int code = ReadIpRemapRule(*rule, row)) return code;
        return CONFIG_LOADED;
    }

    // A port that some models keep per rule: "0" when the file has none.
    static int OptionalPort(const TiXmlElement& rule, const char* name, std::string& port)
    {
        const char* text = rule.Attribute(name);
        // Only a missing attribute becomes "0". An empty one is refused as a bad port, unlike in
        // OptionalDestination.
        port = text ? text : "0";
        return IsPort(port) ? CONFIG_LOADED : CONFIG_BAD_PORT;
    }

    // All columns of a rule go into the same row. Columns the model may lack are guarded by Has,
    // and their attributes may be absent from the file, except the action, which must always be
    // present.
    int ReadIpRemapRule(const TiXmlElement& rule, int row)
    {
        std::string text;
        if (int code = RequiredAddress(rule, kOriginalIp, text)) return code;
        StageCell(ORIGINAL_IP, row, text);
        if (Has(ORIGINAL_PORT)) {
            if (int code = OptionalPort(rule, kOriginalPort, text)) return code;
            StageCell(ORIGINAL_PORT, row, text);
        }
        if (int code = RequiredAddress(rule, kNewIp, text)) return code;
        StageCell(NEW_IP, row, text);
        if (Has(NEW_PORT)) {
            if (int code = OptionalPort(rule, kNewPort, text)) return code;
            StageCell(NEW_PORT, row, text);
        }
        // Checked as an address only; the rule that a mask must be a run of ones applies to the
        // subnet mask alone.
        if (int code = RequiredAddress(rule, kMask, text)) return code;
        StageCell(IP_REMAP_MASK, row, text);
        if (int code = RequiredNumber(rule, kTtl, text, IP_REMAP_TTL, kMaxWord)) return code;
        StageCell(IP_REMAP_TTL, row, text);
        if (int code = Required(rule, kAction, text)) return code;
        if (Has(IP_REMAP_ACTION)) {
            std::string number;
            // The file holds the action as a word and the table takes its number, so a word the
            // receiver does not know refuses the file.
            if (int code = Named(IP_REMAP_ACTION, text, number)) return code;
            StageCell(IP_REMAP_ACTION, row, number);
        }
        if (Has(SOURCE_SOURCE_REMAP)) {
            const char* sourceRemap = rule.Attribute(kSourceRemap);
            std::string number;
            // The fallback word is looked up like one from the file. It must remain a name that
            // SOURCE_SOURCE_REMAP knows, or rules without this attribute would be refused.
            if (int code = Named(SOURCE_SOURCE_REMAP, sourceRemap ? sourceRemap : "Disabled", number)) return code;
            StageCell(SOURCE_SOURCE_REMAP, row, number);
        }
        if (Has(IP_REMAP_GATEWAY)) {
            const char* gateway = rule.Attribute(kGateway);
            text = gateway ? gateway : "0.0.0.0";
            if (!IsAddress(text)) return CONFIG_BAD_ADDRESS;
            StageCell(IP_REMAP_GATEWAY, row, text);
        }
        return CONFIG_LOADED;
    }

    int ReadCipherSaber(const TiXmlElement& cipher)
    {
        std::string text;
        if (int code = RequiredNumber(cipher, kIterations, text, CIPHER_SABER_ITERATIONS, kMaxByte)) return code;
        Stage(CIPHER_SABER_ITERATIONS, text);
        // The mark follows the value, so the setting ends up marked as changed whatever staging
        // the value did to the mark.
        StageMark(StageStep::MarkDirty, CIPHER_SABER_ITERATIONS);
        // The key file is never part of a configuration: the next write must not report a new one.
        Stage(CIPHER_SABER_KEY_FILE, "");
        StageMark(StageStep::ClearDirty, CIPHER_SABER_KEY_FILE);
        if (Has(CIPHER_SABER_VERSION)) {
            const char* version = cipher.Attribute(kVersion);
            // Version 1 and a missing attribute both give 0; any other word gives 1.
            Stage(CIPHER_SABER_VERSION, Word(version && std::string_view(version) != kCipherVersion1));
            StageMark(StageStep::MarkDirty, CIPHER_SABER_VERSION);
        }
        return CONFIG_LOADED;
    }

    ReceiverDevice& receiver_;
    const bool withNetwork_;
    std::vector<StageStep> steps_;
};

// The whole file, or nothing when it cannot be read or is larger than any configuration.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& contents)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    contents.clear();
    uint8_t buffer[8192];
    size_t got = 0;
    bool ok = true;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before the bytes are added, so contents never grows past the limit. A file of
        // exactly 1048576 bytes is still accepted.
        if (contents.size() + got > static_cast<size_t>(kMaxFileSize)) {
            ok = false;
            break;
        }
        contents.insert(contents.end(), buffer, buffer + got);
    }
    // fread gives 0 both at the end of the file and on an error, and ferror tells them apart. It
    // has to be asked before the file is closed.
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The document's text from the file's bytes: line ends as the XML library's own file loader leaves
// them (CR LF and a lone CR become LF). The text ends at the first zero byte, as the parser reads it.
std::string DocumentText(std::span<const uint8_t> contents)
{
    std::string text;
    text.reserve(contents.size());
    for (size_t in = 0; in < contents.size() && contents[in] != 0; ++in) {
        // "a\r\nb" and "a\rb" both become "a\nb", while two lone CRs stay two line ends.
        if (contents[in] == '\r') {
            text += '\n';
            if (in + 1 < contents.size() && contents[in + 1] == '\n') ++in;
        } else {
            text += static_cast<char>(contents[in]);
        }
    }
    return text;
}

}  // namespace

int ReceiverDevice::LoadConfigXml(const std::string& path, bool withNetwork)
{
    std::vector<uint8_t> contents;
    try {
        // The file is read before the other overload takes the value lock, so a slow disk does not
        // hold that lock.
        if (!ReadWholeFile(path, contents)) return CONFIG_UNREADABLE;
    } catch (const std::bad_alloc&) {
        return CONFIG_NO_DOCUMENT;
    }
    return LoadConfigXml(std::span<const uint8_t>(contents), withNetwork);
}

int ReceiverDevice::LoadConfigXml(std::span<const uint8_t> contents, bool withNetwork)
{
    TiXmlDocument document;
    try {
        // Repeated here because callers can pass bytes that did not come through ReadWholeFile.
        if (contents.size() > static_cast<size_t>(kMaxFileSize)) return CONFIG_UNREADABLE;
        // Has to come before Parse, since the parser itself is what the limit protects.
        if (static_cast<size_t>(std::count(contents.begin(), contents.end(), '<')) > kMaxTags) return CONFIG_UNREADABLE;
        document.Parse(DocumentText(contents).c_str());
        // The library also reports an error for a document with no content, so an empty file ends
        // here.
        if (document.Error()) return CONFIG_UNREADABLE;
    } catch (const std::bad_alloc&) {
        return CONFIG_NO_DOCUMENT;
    }

    try {
        // Held until the function returns, so the model and table sizes that the reader checked
        // against are still those the steps are applied to.
        auto lock = LockValues();
        ConfigReader reader(*this, withNetwork);
        if (int code = reader.Read(document)) return code;

        // The file is sound: put every writable setting back to its default, then stage the file.
        const std::string broadcastPort =
            HasParam(BROADCAST_STATUS_PORT) ? GetParam(BROADCAST_STATUS_PORT, false)->Text() : std::string();
        // The broadcast port has to be read before this call, which would replace it with its
        // default. From here on the receiver changes, so all checks of the file must lie above.
        ResetToDefaults(withNetwork);
        // Each destination row is one bit of a PID row's DESTINATION_MASK, so rows beyond
        // kMaskBits could not be referred to even if the table had them.
        const int destinations = std::min<int>(GetParam(SIZE_DESTINATION_LIST, false)->AsShort(), kMaskBits);
        for (const StageStep& step : reader.Steps()) {
            switch (step.kind) {
                case StageStep::Param:
                    SetParam(step.id, step.text);
                    break;
                case StageStep::Cell:
                    SetTableValue(step.id, step.row, step.text);
                    break;
                case StageStep::SubCell:
                    SetSubTableValue(step.id, step.row, step.column, step.text);
                    break;
                case StageStep::MarkDirty:
                case StageStep::ClearDirty:
                    // One call serves both kinds: the comparison gives true for MarkDirty and
                    // false for ClearDirty.
                    MarkDirty(step.id, step.kind == StageStep::MarkDirty);
                    break;
                case StageStep::BroadcastPort:
                    SetParam(BROADCAST_STATUS_PORT, broadcastPort);
                    break;
                case StageStep::PidDestination: {
                    // The row that already holds this destination, else the first free row.
                    const int16_t port = ParamValue(0, step.port).AsShort();
                    int row = -1;
                    // Looking for an equal destination first lets several PIDs share one row. The
                    // search has to see the rows that earlier steps filled, or the same
                    // destination would be entered twice.
                    for (int d = 0; d < destinations && row < 0; ++d)
                        if (GetTableValue(PID_DESTINATION_IP, d, true)->Text() == step.text &&
                            GetTableValue(PID_DESTINATION_PORT, d, true)->AsShort() == port)
                            row = d;
                    for (int d = 0; d < destinations && row < 0; ++d)
                        if (GetTableValue(PID_DESTINATION_IP, d, true)->Text() == "0.0.0.0" &&
                            GetTableValue(PID_DESTINATION_PORT, d, true)->AsShort() == 0)
                            row = d;
                    // No row left (more destinations than the table has): the destination is dropped,
                    // as rows beyond a table's end are.
                    if (row < 0) break;
                    SetTableValue(PID_DESTINATION_IP, row, step.text);
                    SetTableValue(PID_DESTINATION_PORT, row, step.port);
                    // A row of -1 comes from the null entry: its destination is now in the table,
                    // and no PID refers to it.
                    if (step.row >= 0) {
                        // The cast to uint16_t keeps a mask with its top bit set from being
                        // extended as a negative number: -32768 becomes 0x8000 again.
                        const auto mask =
                            static_cast<uint16_t>(GetTableValue(DESTINATION_MASK, step.row, true)->AsShort());
                        // Row 0 is the top bit. For a PID that already has row 0, adding row 2
                        // gives 0x8000 | 0x2000 = 0xA000, stored as "40960". The old mask is kept
                        // in the result, so a PID gathers one bit for each of its destinations.
                        SetTableValue(DESTINATION_MASK, step.row, std::to_string(mask | (0x8000u >> row)));
                    }
                    break;
                }
            }
        }
        return CONFIG_LOADED;
    } catch (const std::bad_alloc&) {
        return CONFIG_NO_DOCUMENT;
    }
}
