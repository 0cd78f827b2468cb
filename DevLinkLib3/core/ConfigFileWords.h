/*
 * Fixes the vocabulary of the configuration file as constants: names of elements and attributes,
 * words used as values, and the numbers that go with video programs. The texts are plain C
 * strings, so code must compare their characters, not their pointers. ProgramFlags hands out a
 * table that tells, for each flag element, which text moves its parameter away from the default,
 * while ValueName gives the display name of an enumerated value. Changing a spelling here changes
 * the file format, and files saved earlier would no longer match.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/ParamValue.h"

// Element names, attribute names and value words of the configuration file, shared by the
// writer and the reader so that both speak the same format.
namespace configfile {

// Sections and elements.
inline constexpr const char* kNetwork = "NETWORK";
inline constexpr const char* kSatellite = "SATELLITE";
inline constexpr const char* kSignal = "SIGNAL";
inline constexpr const char* kLnb = "LNB";
// Mixed case is part of the name: this element and the next differ in style from the upper-case
// section names around them.
inline constexpr const char* kLnbSpec = "LNBSpec";
inline constexpr const char* kLnbControl = "LNBControl";
inline constexpr const char* kCarrierToLo = "CARRIER_TO_LO";
inline constexpr const char* kContent = "CONTENT";
inline constexpr const char* kTransportStream = "TRANSPORT_STREAM";
inline constexpr const char* kPats = "PATS";
inline constexpr const char* kPat = "PAT";
inline constexpr const char* kCam = "CAM";
// Differs from kProgram, "PROGRAM", only in case, so a comparison that ignores case would confuse
// the two elements.
inline constexpr const char* kCamProgram = "Program";
inline constexpr const char* kIpRemapTable = "IP_REMAP_TABLE";
inline constexpr const char* kIpRemapRule = "IP_Remap_Rule";
inline constexpr const char* kCipherSaber = "CIPHER_SABER";
inline constexpr const char* kDestination = "DESTINATION";
inline constexpr const char* kPid = "PID";
inline constexpr const char* kProgram = "PROGRAM";
// An element of its own, spelled with an underscore; the attribute kPatProgramNumber is
// "ProgramNumber" without one.
inline constexpr const char* kProgramNumber = "PROGRAM_NUMBER";
inline constexpr const char* kFlags = "FLAGS";
inline constexpr const char* kAudioPid = "AUDIO_PID";

// The text that ends every root element's name.
inline constexpr const char* kRootSuffix = "_CONFIG";

// "NETWORK" attributes.
inline constexpr const char* kReceiverIp = "ReceiverIP";
inline constexpr const char* kSubnetMask = "SubnetMask";
inline constexpr const char* kDefaultGateway = "DefaultGateway";
inline constexpr const char* kStatusDestinationIp = "StatusDestinationIP";
inline constexpr const char* kStatusDestinationPort = "StatusDestinationPort";
inline constexpr const char* kCommandPort = "CommandPort";
inline constexpr const char* kIgmpFilter = "IGMPFilter";
inline constexpr const char* kDhcp = "DHCP";
inline constexpr const char* kCsServerIp = "CSServerIP";
inline constexpr const char* kCsServerPort = "CSServerPort";

// "SIGNAL" attributes.
inline constexpr const char* kRf = "RF";
inline constexpr const char* kSymbolRate = "SymbolRate";
inline constexpr const char* kAutoSr = "AutoSR";
inline constexpr const char* kGoldCode = "GoldCode";
inline constexpr const char* kSearchType = "SearchType";
inline constexpr const char* kModcod = "MODCOD";
inline constexpr const char* kIsi = "ISI";

// "LNBSpec" and "LNBControl" attributes.
inline constexpr const char* kLoFrequency = "LOFrequency";
inline constexpr const char* kPolarityVoltages = "PolaritySwitchingVoltages";
inline constexpr const char* kBandTone = "HiLowBandTone";
inline constexpr const char* kHiVoltageMode = "HiVoltageMode";
inline constexpr const char* kPower = "Power";
inline constexpr const char* kPolarization = "Polarization";
inline constexpr const char* kBand = "Band";
inline constexpr const char* kLongLine = "LongLineCompensation";

// Content attributes.
inline constexpr const char* kPids = "PIDS";
inline constexpr const char* kIpAddress = "IPAddress";
inline constexpr const char* kPort = "Port";
inline constexpr const char* kTtl = "TTL";
inline constexpr const char* kNumber = "Number";
inline constexpr const char* kProcessing = "Processing";
inline constexpr const char* kType = "Type";
inline constexpr const char* kPatProgramNumber = "ProgramNumber";
inline constexpr const char* kPmtPid = "PMTPID";
inline constexpr const char* kWatchdogTimeout = "WatchdogTimeout";
inline constexpr const char* kEnabled = "Enabled";
inline constexpr const char* kRemapSourceIp = "RemapSourceIP";
// The names from here to kNewPort carry underscores, unlike kIpAddress or kRemapSourceIp, and must
// keep them to match the file.
inline constexpr const char* kOriginalIp = "Original_IP";
inline constexpr const char* kOriginalPort = "Original_Port";
inline constexpr const char* kNewIp = "New_IP";
inline constexpr const char* kNewPort = "New_Port";
inline constexpr const char* kMask = "Mask";
inline constexpr const char* kAction = "Action";
inline constexpr const char* kSourceRemap = "Source_Remap";
inline constexpr const char* kGateway = "Gateway";
inline constexpr const char* kIterations = "Iterations";
inline constexpr const char* kVersion = "Version";

// Value words.
inline constexpr const char* kOn = "ON";
inline constexpr const char* kOff = "OFF";
// A second pair of words for yes and no beside "ON" and "OFF". The pairs are different texts, so
// code that handles an attribute has to use the pair which that attribute is stored with.
inline constexpr const char* kTrue = "true";
inline constexpr const char* kFalse = "false";
inline constexpr const char* kDvbs = "DVBS";
inline constexpr const char* kDvbs2 = "DVBS2";
inline constexpr const char* kAuto = "AUTO";
inline constexpr const char* kVoltages12And20 = "12 & 20";
inline constexpr const char* kVoltages11And15 = "11 & 15";
inline constexpr const char* kVoltages13And18 = "13 & 18";
// The tones are kept as text, not as numbers, so they compare with attribute values without any
// conversion.
inline constexpr const char* kTone44 = "44";
inline constexpr const char* kTone22 = "22";
inline constexpr const char* kHorizontal = "Horizontal/Left";
inline constexpr const char* kVertical = "Vertical/Right";
inline constexpr const char* kHigh = "High";
inline constexpr const char* kLow = "Low";
// The '<' belongs to the text. Markup in the XML style needs it escaped inside an attribute value.
inline constexpr const char* kCarrierBelowLo = "Carrier Freq. < L.O. Freq.";
// Has the same text as kModeAll and is also the start of kModeAllMinusNull. A test for this prefix
// therefore accepts both "ALL" and "ALL Minus NULL"; telling them apart takes a comparison of the
// full text.
inline constexpr const char* kAllPrefix = "ALL";
inline constexpr const char* kModeAll = "ALL";
inline constexpr const char* kModeAllMinusNull = "ALL Minus NULL";
inline constexpr const char* kModeByVProgram = "By VProgram";
inline constexpr const char* kModeSelected = "Selected";
inline constexpr const char* kModeByProgram = "By Program";
inline constexpr const char* kRaw = "RAW";
inline constexpr const char* kMpe = "MPE";
inline constexpr const char* kNullPid = "NULL";
inline constexpr const char* kVideoStream = "Video Stream";
inline constexpr const char* kDataStream = "Data Stream";
inline constexpr const char* kGenericMpe = "Generic MPE";
inline constexpr const char* kGenericPid = "Generic PID";
// Text rather than a number, for direct comparison with an attribute value.
inline constexpr const char* kCipherVersion1 = "1";

// The video program types and the PID that marks an empty row or column.
inline constexpr int kTypeGenericMpe = 128;
// The four types run from 128 to 131 without a gap. All lie above 127, so a signed 8-bit variable
// cannot hold them.
inline constexpr int kTypeGenericPid = 129;
inline constexpr int kTypeVideoStream = 130;
inline constexpr int kTypeDataStream = 131;
// 8191 is 0x1FFF, the largest 13-bit PID, which MPEG transport streams reserve for null packets;
// no ordinary stream can therefore be mistaken for an empty entry.
inline constexpr int kEmptyPid = 8191;
// Destination rows are bits of a 16-bit mask: row 0 is bit 15.
inline constexpr int kMaskBits = 16;

// The eight flags of a video program: child element, parameter, the text that changes the
// reader's default, and that default.
struct ProgramFlag {
    const char* element;
    // Parameter identifier from ReceiverParam.h, one of the VPROGRAM_ constants in the table.
    int id;
    // For TELETEXT this is "Forwarding Teletex": that text stands for "1", while the default is
    // "0".
    const char* changingText;
    // The default is not the same for every flag: "0" for TELETEXT and CA_DESCRIPTORS, "1" for the
    // other six. Code must take it from the row instead of assuming one.
    const char* defaultValue;
    // In each row the opposite of defaultValue, so a flag has just these two states.
    const char* changedValue;
};
// The pointer carries no length, so loops must stop at kProgramFlagCount.
const ProgramFlag* ProgramFlags();  // eight entries, in file order
// Also sizes the table in the source file. Raising it without adding a row leaves a last entry
// with null pointers; adding a row without raising it does not compile.
inline constexpr int kProgramFlagCount = 8;

// The value name of value for an enumerated parameter, as an EnumParamValue shows it.
std::string ValueName(int id, const ParamValue& value);

}  // namespace configfile
