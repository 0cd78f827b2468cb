/*
 * Saves a receiver's current settings as an XML configuration document. SaveConfigXml takes the
 * values lock, finds the root tag for the device type, lets ConfigWriter build the document tree
 * in memory and prints that tree to a string; the lock is released before the string replaces the
 * contents of the target file. ConfigWriter goes through network, satellite and content in turn,
 * and for many parameters it asks the receiver whether it has them, so the shape of the document
 * follows the model. Table rows that hold the marker of an unused entry are left out, so the
 * position of an element in the file is not its row number in the receiver.
 */
#include <tinyxml.h>
#include <algorithm>
#include <new>

#include "core/ConfigFile.h"
#include "core/ConfigFileWords.h"
#include "core/FileReplace.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverModel.h"

using namespace configfile;

namespace {

// Builds the configuration document of one receiver from its current values. It reads the
// receiver only through HasParam, GetParam, GetTableValue and GetSubTableValue; the caller holds
// the values lock meanwhile.
class ConfigWriter {
public:
    explicit ConfigWriter(ReceiverDevice& receiver) : receiver_(receiver) {}

    // Fills an empty document. The root must be a usable element name, which is why SaveConfigXml
    // turns back on an empty tag before coming here.
    void Build(TiXmlDocument& document, const std::string& rootTag)
    {
        auto* root = new TiXmlElement(rootTag);
        document.LinkEndChild(root);
        WriteNetwork(*Child(*root, kNetwork));
        WriteSatellite(*Child(*root, kSatellite));
        WriteContent(*Child(*root, kContent));
    }

private:
    // The new node is linked before it is filled, so the tree owns it from the start and frees it
    // even if a later step throws. The returned pointer is valid as long as the parent is; callers
    // must not delete it.
    static TiXmlElement* Child(TiXmlElement& parent, const char* name)
    {
        auto* child = new TiXmlElement(name);
        parent.LinkEndChild(child);
        return child;
    }

    static void TextChild(TiXmlElement& parent, const char* name, const std::string& text)
    {
        Child(parent, name)->LinkEndChild(new TiXmlText(text));
    }

    bool Has(int id) const { return receiver_.HasParam(id); }
    // The pointer is dereferenced at once, so GetParam must return an object for the id. Where a
    // model may lack the parameter, ask Has first.
    const ParamValue& Value(int id) const { return *receiver_.GetParam(id, false); }
    // As with Value, the cell must exist: row has to lie within the table the id belongs to, which
    // callers ensure by looping up to Rows of its size parameter.
    const ParamValue& Cell(int id, int row) const { return *receiver_.GetTableValue(id, row, false); }
    std::string Plain(int id) const { return Value(id).Text(); }
    std::string PlainCell(int id, int row) const { return Cell(id, row).Text(); }
    bool Flag(int id) const { return Value(id).AsBool(); }
    // Row count of a table, read from its size parameter. A negative count, such as -1, becomes 0,
    // so loops over the table simply do nothing.
    int Rows(int sizeId) const { return std::max<int>(0, Value(sizeId).AsShort()); }

    static const char* Switch(bool on, const char* onWord, const char* offWord) { return on ? onWord : offWord; }

    void WriteNetwork(TiXmlElement& network)
    {
        network.SetAttribute(kReceiverIp, Plain(RECEIVER_IP));
        network.SetAttribute(kSubnetMask, Plain(SUBNET_MASK));
        network.SetAttribute(kDefaultGateway, Plain(DEFAULT_GATEWAY_IP));
        // From here on, a parameter the receiver lacks leaves its attribute out instead of writing
        // an empty one.
        if (Has(UNICAST_STATUS_IP)) network.SetAttribute(kStatusDestinationIp, Plain(UNICAST_STATUS_IP));
        if (Has(UNICAST_STATUS_PORT)) network.SetAttribute(kStatusDestinationPort, Plain(UNICAST_STATUS_PORT));
        if (Has(COMMAND_PORT)) network.SetAttribute(kCommandPort, Plain(COMMAND_PORT));
        network.SetAttribute(kIgmpFilter, Switch(Flag(IGMP_ENABLE), kOn, kOff));
        if (Has(DHCP_ENABLE)) network.SetAttribute(kDhcp, Switch(Flag(DHCP_ENABLE), kOn, kOff));
        if (Has(CS_SERVER_IP)) network.SetAttribute(kCsServerIp, Plain(CS_SERVER_IP));
        if (Has(CS_SERVER_PORT)) network.SetAttribute(kCsServerPort, Plain(CS_SERVER_PORT));
    }

    void WriteSatellite(TiXmlElement& satellite)
    {
        // The elements are created up front, which fixes their order in the file and keeps them
        // there even when no attribute is added, whatever order the code below fills them in.
        TiXmlElement& signal = *Child(satellite, kSignal);
        TiXmlElement& lnb = *Child(satellite, kLnb);
        TiXmlElement& spec = *Child(lnb, kLnbSpec);
        TiXmlElement& control = *Child(lnb, kLnbControl);

        if (Has(LO_FREQUENCY)) spec.SetAttribute(kLoFrequency, Plain(LO_FREQUENCY));
        if (Has(HI_VOLTAGE_SWITCH)) {
            const bool high = Flag(HI_VOLTAGE_SWITCH);
            // With both flags present, the pair selects one voltage set: high alone gives
            // kVoltages12And20, low alone kVoltages11And15, neither kVoltages13And18. If both are
            // set, no test matches and the attribute is left out. A receiver with just the first
            // flag gets a plain on/off mode on the control element instead.
            if (Has(POLARITY_SWITCHING_VOLTAGE)) {
                const bool low = Flag(POLARITY_SWITCHING_VOLTAGE);
                if (high && !low) spec.SetAttribute(kPolarityVoltages, kVoltages12And20);
                if (!high && low) spec.SetAttribute(kPolarityVoltages, kVoltages11And15);
                if (!high && !low) spec.SetAttribute(kPolarityVoltages, kVoltages13And18);
            } else {
                control.SetAttribute(kHiVoltageMode, Switch(high, kOn, kOff));
            }
        }
        if (Has(BAND_SWITCHING_TONE_FREQUENCY))
            spec.SetAttribute(kBandTone, Switch(Flag(BAND_SWITCHING_TONE_FREQUENCY), kTone44, kTone22));
        control.SetAttribute(kPower, Switch(Flag(LNB_POWER), kOn, kOff));
        control.SetAttribute(kPolarization, Switch(Flag(POLARITY), kHorizontal, kVertical));
        control.SetAttribute(kBand, Switch(Flag(BAND), kHigh, kLow));
        control.SetAttribute(kLongLine, Switch(Flag(LONG_LINE_COMPENSATION_SWITCH), kOn, kOff));

        signal.SetAttribute(kRf, Plain(LBAND_FREQUENCY));
        // Has comes first so that the flag is not read on a receiver without it; such a receiver
        // counts as having automatic symbol rate off.
        const bool autoSymbolRate = Has(AUTO_SYMBOL_RATE) && Flag(AUTO_SYMBOL_RATE);
        // With automatic symbol rate on, "0" is written in place of the stored rate, so that rate
        // does not reach the file.
        signal.SetAttribute(kSymbolRate, autoSymbolRate ? std::string("0") : Plain(SYMBOL_RATE));
        if (Has(AUTO_SYMBOL_RATE)) signal.SetAttribute(kAutoSr, Switch(autoSymbolRate, kOn, kOff));
        if (Has(GOLD_CODE)) signal.SetAttribute(kGoldCode, Plain(GOLD_CODE));
        const int searchType = Value(DVB_SIGNAL_TYPE_CONTROL).AsShort();
        // 1 and 2 name a fixed standard; any other value, 0 or 3 for example, is written as
        // automatic.
        signal.SetAttribute(kSearchType, searchType == 1 ? kDvbs : searchType == 2 ? kDvbs2 : kAuto);
        if (Has(TARGET_MODCOD)) signal.SetAttribute(kModcod, ValueName(TARGET_MODCOD, Value(TARGET_MODCOD)));
        // The identifier is written just when its use is enabled, so a missing attribute covers
        // both a disabled feature and a receiver without it.
        if (Has(ISI_ENABLE) && Flag(ISI_ENABLE)) signal.SetAttribute(kIsi, Plain(INPUT_STREAM_IDENTIFIER));

        if (Has(CARRIER_OVER_LO)) {
            auto* carrier = Child(satellite, kCarrierToLo);
            carrier->LinkEndChild(new TiXmlText(ValueName(CARRIER_OVER_LO, Value(CARRIER_OVER_LO))));
        }
    }

    // The transport stream element is always written. The other sections depend on one key
    // parameter each, and their element is created after that test, so an absent feature leaves no
    // empty element behind.
    void WriteContent(TiXmlElement& content)
    {
        WriteTransportStream(*Child(content, kTransportStream));
        if (Has(SIZE_MINI_PAT_LIST)) WritePats(*Child(content, kPats));
        if (Has(SIZE_CA_PROGRAM_LIST)) WriteCam(*Child(content, kCam));
        if (Has(SIZE_IP_REMAP_LIST)) WriteIpRemap(*Child(content, kIpRemapTable));
        if (Has(CIPHER_SABER_ITERATIONS)) WriteCipherSaber(*Child(content, kCipherSaber));
    }

    // Writes one of three layouts, tested in this order. Forwarding everything wins and needs a
    // single destination, so PID and program tables are not written then. Otherwise a receiver
    // with typed programs gets program elements, and the remaining ones get PID rows followed by a
    // simple program list.
    void WriteTransportStream(TiXmlElement& stream)
    {
        const bool all = Has(FORWARD_ALL_FLAG) && Flag(FORWARD_ALL_FLAG);
        const bool nulls = Has(FORWARD_NULLS_FLAG) && Flag(FORWARD_NULLS_FLAG);
        if (all) {
            // The null packet flag matters in this layout alone: all set with nulls clear gives
            // kModeAllMinusNull.
            stream.SetAttribute(kPids, nulls ? kModeAll : kModeAllMinusNull);
            TiXmlElement& destination = *Child(stream, kDestination);
            destination.SetAttribute(kIpAddress, Plain(STREAM_DESTINATION_IP));
            destination.SetAttribute(kPort, Plain(STREAM_DESTINATION_PORT));
        } else if (Has(VPROGRAM_TYPE)) {
            stream.SetAttribute(kPids, kModeByVProgram);
            WriteVideoPrograms(stream);
        } else {
            stream.SetAttribute(kPids, Has(SIZE_PID_LIST) ? kModeSelected : kModeByProgram);
            WritePidRows(stream);
            WritePrograms(stream);
        }
    }

    // A destination row as a "DESTINATION" child.
    void WritePidDestination(TiXmlElement& parent, int row)
    {
        TiXmlElement& destination = *Child(parent, kDestination);
        destination.SetAttribute(kIpAddress, PlainCell(PID_DESTINATION_IP, row));
        destination.SetAttribute(kPort, PlainCell(PID_DESTINATION_PORT, row));
    }

    // Destination rows map to mask bits from the top down: row 0 is 0x8000, row 1 is 0x4000, row
    // 15 is 0x0001. From row 16 on the bit is shifted out and the result is 0, so callers keep
    // rows below kMaskBits.
    static uint16_t MaskBit(int destinationRow) { return static_cast<uint16_t>(0x8000u >> destinationRow); }

    // Writes one element per used PID, with its destinations if it is forwarded raw, and gathers
    // in rawBits which destinations those raw PIDs use. Destinations that no raw PID uses would
    // appear nowhere in the file, so they are finally listed under a null PID element.
    void WritePidRows(TiXmlElement& stream)
    {
        // Without a destination list the count is 0 and both destination loops below are skipped.
        const int destinations = Has(SIZE_DESTINATION_LIST) ? std::min(Rows(SIZE_DESTINATION_LIST), kMaskBits) : 0;
        uint16_t rawBits = 0;
        const int rows = Rows(SIZE_PID_LIST);
        for (int row = 0; row < rows; ++row) {
            // A row that holds no value (never read from the receiver) is as empty as 8191.
            const ParamValue& pid = Cell(PID, row);
            if (!pid.IsValid() || pid.AsShort() == kEmptyPid) continue;
            TiXmlElement& element = *Child(stream, kPid);
            element.SetAttribute(kNumber, pid.Text());
            const bool raw = Has(RAW_FORWARD_FLAG) && Cell(RAW_FORWARD_FLAG, row).AsBool();
            element.SetAttribute(kProcessing, raw ? kRaw : kMpe);
            // An MPE row has no destinations of its own and must not mark any as used in rawBits.
            if (!raw) continue;
            // The cast keeps the plain 16 bits even when the top one makes the short negative. A
            // mask of 0xA000 has the bits of rows 0 and 2, so those two destinations are written
            // under this PID.
            const uint16_t mask = static_cast<uint16_t>(Cell(DESTINATION_MASK, row).AsShort());
            rawBits = static_cast<uint16_t>(rawBits | mask);
            for (int d = 0; d < destinations; ++d)
                if (mask & MaskBit(d)) WritePidDestination(element, d);
        }
        // With all 16 bits taken, no destination can be left over and the null PID element is not
        // written.
        if (rawBits == 0xffff) return;
        TiXmlElement& nullPid = *Child(stream, kPid);
        nullPid.SetAttribute(kNumber, kNullPid);
        nullPid.SetAttribute(kProcessing, kRaw);
        for (int d = 0; d < destinations; ++d)
            if (!(rawBits & MaskBit(d)) && Cell(PID_DESTINATION_PORT, d).AsShort() != 0)
                WritePidDestination(nullPid, d);
    }

    void WritePrograms(TiXmlElement& stream)
    {
        const int rows = Has(SIZE_VPROGRAM_LIST) ? Rows(SIZE_VPROGRAM_LIST) : 0;
        for (int row = 0; row < rows; ++row) {
            // Program number 0 marks an unused row; later rows are still looked at.
            if (Cell(VPROGRAM_NUMBER, row).AsShort() == 0) continue;
            TiXmlElement& program = *Child(stream, kProgram);
            program.SetAttribute(kNumber, PlainCell(VPROGRAM_NUMBER, row));
            if (Has(VPROGRAM_TYPE)) program.SetAttribute(kType, ValueName(VPROGRAM_TYPE, Cell(VPROGRAM_TYPE, row)));
            // A port of 0 means the program has no destination, so both address and port are left
            // out.
            if (Has(VPROGRAM_DESTINATION_PORT) && Cell(VPROGRAM_DESTINATION_PORT, row).AsShort() != 0) {
                program.SetAttribute(kIpAddress, PlainCell(VPROGRAM_DESTINATION_IP, row));
                program.SetAttribute(kPort, PlainCell(VPROGRAM_DESTINATION_PORT, row));
            }
        }
    }

    void WriteProgramDestination(TiXmlElement& program, int row)
    {
        TiXmlElement& destination = *Child(program, kDestination);
        destination.SetAttribute(kIpAddress, PlainCell(VPROGRAM_DESTINATION_IP, row));
        destination.SetAttribute(kPort, PlainCell(VPROGRAM_DESTINATION_PORT, row));
        if (Has(VPROGRAM_DESTINATION_TTL)) destination.SetAttribute(kTtl, PlainCell(VPROGRAM_DESTINATION_TTL, row));
    }

    // Writes the PIDs of one program as text elements called name, which lets the same table
    // column set serve as audio PIDs or plain PIDs. Empty cells are skipped without ending the
    // loop, so cells 100, 8191, 102 give two elements, 100 and 102.
    void WriteProgramPids(TiXmlElement& program, int row, const char* name)
    {
        const int columns = Rows(SIZE_VPROGRAM_PID_LIST);
        for (int column = 0; column < columns; ++column) {
            const ParamValue& cell = *receiver_.GetSubTableValue(VPROGRAM_PID, row, column, false);
            if (!cell.IsValid() || cell.AsShort() == kEmptyPid) continue;
            TextChild(program, name, cell.Text());
        }
    }

    // Type 0 marks an unused row. For the others the type decides which columns have a meaning, so
    // each case writes its own set of children.
    void WriteVideoPrograms(TiXmlElement& stream)
    {
        const int rows = Rows(SIZE_VPROGRAM_LIST);
        for (int row = 0; row < rows; ++row) {
            const ParamValue& type = Cell(VPROGRAM_TYPE, row);
            if (type.AsShort() == 0) continue;
            TiXmlElement& program = *Child(stream, kProgram);
            program.SetAttribute(kType, ValueName(VPROGRAM_TYPE, type));
            // Compared as an unsigned 16-bit code, because AsShort can give a negative number: -1
            // is looked up as 65535.
            switch (static_cast<uint16_t>(type.AsShort())) {
                case kTypeVideoStream: {
                    TextChild(program, kProgramNumber, PlainCell(VPROGRAM_NUMBER, row));
                    WriteProgramDestination(program, row);
                    TiXmlElement& flags = *Child(program, kFlags);
                    // Driven by a table that pairs an element name with a parameter id; each id is
                    // itself a table column, read at this program's row. A further flag needs an
                    // entry there and no change here.
                    for (int i = 0; i < kProgramFlagCount; ++i) {
                        const ProgramFlag& flag = ProgramFlags()[i];
                        TextChild(flags, flag.element, ValueName(flag.id, Cell(flag.id, row)));
                    }
                    WriteProgramPids(program, row, kAudioPid);
                    break;
                }
                case kTypeDataStream:
                    TextChild(program, kProgramNumber, PlainCell(VPROGRAM_NUMBER, row));
                    break;
                case kTypeGenericMpe:
                    // For this type the program number column holds a PID, so the same cell is
                    // written under the PID element name.
                    TextChild(program, kPid, PlainCell(VPROGRAM_NUMBER, row));
                    break;
                case kTypeGenericPid:
                    WriteProgramDestination(program, row);
                    WriteProgramPids(program, row, kPid);
                    break;
                default:
                    // A type not handled above keeps its element with just the type attribute.
                    break;
            }
        }
    }

    void WritePats(TiXmlElement& pats)
    {
        const int rows = Rows(SIZE_MINI_PAT_LIST);
        for (int row = 0; row < rows; ++row) {
            // As in the program list, number 0 means the row is unused.
            if (Cell(PROGRAM_NUMBER, row).AsShort() == 0) continue;
            TiXmlElement& pat = *Child(pats, kPat);
            pat.SetAttribute(kPatProgramNumber, PlainCell(PROGRAM_NUMBER, row));
            pat.SetAttribute(kPmtPid, PlainCell(PMT_PID, row));
        }
    }

    void WriteCam(TiXmlElement& cam)
    {
        if (Has(CAM_WATCHDOG_INTERVAL)) cam.SetAttribute(kWatchdogTimeout, Plain(CAM_WATCHDOG_INTERVAL));
        const int rows = Rows(SIZE_CA_PROGRAM_LIST);
        for (int row = 0; row < rows; ++row) {
            // Number 0 is an unused row here too; a used one needs no more than its number.
            if (Cell(CA_PROGRAM_NUMBER, row).AsShort() == 0) continue;
            Child(cam, kCamProgram)->SetAttribute(kNumber, PlainCell(CA_PROGRAM_NUMBER, row));
        }
    }

    // The name of a rule's action. An action without a name (outside 0-3, as a receiver may
    // report it) is written as what the IP remap write sends for it, "No Rule": an empty name
    // would make the file one that the load refuses.
    static std::string ActionName(const ParamValue& action)
    {
        const std::string name = ValueName(IP_REMAP_ACTION, action);
        return name.empty() ? ValueName(IP_REMAP_ACTION, ParamValue(0, "0")) : name;
    }

    void WriteIpRemap(TiXmlElement& table)
    {
        // This section uses the true/false words for its switches, unlike the on/off words of
        // network and satellite.
        table.SetAttribute(kEnabled, Switch(Flag(IP_REMAP_ENABLE), kTrue, kFalse));
        if (Has(MCAST_SOURCE_REMAP))
            table.SetAttribute(kRemapSourceIp, Switch(Flag(MCAST_SOURCE_REMAP), kTrue, kFalse));
        const int rows = Rows(SIZE_IP_REMAP_LIST);
        for (int row = 0; row < rows; ++row) {
            // A row that holds no value (never read from the receiver) is as unused as 0.0.0.0.
            const ParamValue& original = Cell(ORIGINAL_IP, row);
            if (!original.IsValid() || original.Text() == "0.0.0.0") continue;
            TiXmlElement& rule = *Child(table, kIpRemapRule);
            rule.SetAttribute(kOriginalIp, original.Text());
            // Port, source remap and gateway columns are tested one by one, so rules from
            // different models can carry different attributes.
            if (Has(ORIGINAL_PORT)) rule.SetAttribute(kOriginalPort, PlainCell(ORIGINAL_PORT, row));
            rule.SetAttribute(kNewIp, PlainCell(NEW_IP, row));
            if (Has(NEW_PORT)) rule.SetAttribute(kNewPort, PlainCell(NEW_PORT, row));
            rule.SetAttribute(kMask, PlainCell(IP_REMAP_MASK, row));
            rule.SetAttribute(kTtl, PlainCell(IP_REMAP_TTL, row));
            rule.SetAttribute(kAction, ActionName(Cell(IP_REMAP_ACTION, row)));
            if (Has(SOURCE_SOURCE_REMAP))
                rule.SetAttribute(kSourceRemap, ValueName(SOURCE_SOURCE_REMAP, Cell(SOURCE_SOURCE_REMAP, row)));
            if (Has(IP_REMAP_GATEWAY)) rule.SetAttribute(kGateway, PlainCell(IP_REMAP_GATEWAY, row));
        }
    }

    // Called after WriteContent has found the iterations parameter, so that one is read without a
    // further test.
    void WriteCipherSaber(TiXmlElement& cipher)
    {
        cipher.SetAttribute(kIterations, Plain(CIPHER_SABER_ITERATIONS));
        if (Has(CIPHER_SABER_VERSION))
            cipher.SetAttribute(kVersion, ValueName(CIPHER_SABER_VERSION, Value(CIPHER_SABER_VERSION)));
    }

    // Not owned; the receiver must outlive the writer, which holds here because SaveConfigXml uses
    // it as a temporary.
    ReceiverDevice& receiver_;
};

}  // namespace

// Returns CONFIG_SAVED, or a code for the step that failed. The file is touched last, once the
// whole text exists, so a failure while building leaves an existing file as it was.
int ReceiverDevice::SaveConfigXml(const std::string& path)
{
    try {
        TiXmlPrinter printer;
        {
            // Held for the whole block, so the document shows one consistent state of the values.
            // The block ends before the file is written, which keeps slow disk work from blocking
            // other users of the values.
            auto lock = LockValues();
            const std::string rootTag = ReceiverModelConfigTag(GetParam(DEVICE_TYPE, false)->AsShort());
            // A device type without a root tag cannot be saved; this returns before path is used.
            if (rootTag.empty()) return CONFIG_SAVE_NO_ROOT_TAG;
            TiXmlDocument document;
            ConfigWriter(*this).Build(document, rootTag);
            // Prints into memory, so the text outlives the document, which is destroyed at the end
            // of this block.
            document.Accept(&printer);
        }
        return ReplaceFileContents(path, printer.Str()) ? CONFIG_SAVED : CONFIG_SAVE_WRITE_FAILED;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported with the same code as a failed write, so callers
        // cannot tell the two apart. Other exceptions pass through to the caller.
        return CONFIG_SAVE_WRITE_FAILED;
    }
}
