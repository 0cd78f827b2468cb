/*
 * Supplies the fixed table that links flag elements to receiver parameters, and turns an
 * enumerated parameter's number into its name.
 */
#include "core/ConfigFileWords.h"

#include "core/ReceiverParam.h"
#include "core/ValueNames.h"

namespace configfile {

const ProgramFlag* ProgramFlags()
{
    // The static table outlives the call, so callers may keep the pointer.
    static constexpr ProgramFlag kTable[kProgramFlagCount] = {
        {"TELETEXT", VPROGRAM_TELETEXT_FLAG, "Forwarding Teletex", "0", "1"},
        {"AUDIO", VPROGRAM_ALL_AUDIO_FLAG, "Forwarding Selected Audio", "1", "0"},
        {"CA_DESCRIPTORS", VPROGRAM_REMOVE_CA_DESCRIPTORS_FLAG, "Removing CA Descriptors", "0", "1"},
        {"PMT", VPROGRAM_PMT_FLAG, "No PMT", "1", "0"},
        {"SDT", VPROGRAM_SDT_FLAG, "No SDT", "1", "0"},
        {"NIT", VPROGRAM_NIT_FLAG, "No NIT", "1", "0"},
        {"CAT", VPROGRAM_CAT_FLAG, "No CAT", "1", "0"},
        {"TDT", VPROGRAM_TDT_FLAG, "No TDT", "1", "0"},
    };
    return kTable;
}

std::string ValueName(int id, const ParamValue& value)
{
    // Only 16 bits reach the lookup: -1 is looked up as 65535. A number without a name gives an
    // empty string.
    const uint16_t number = static_cast<uint16_t>(value.AsShort());
    return ValueNames::Lookup(id, number, ValueNames::Flavour::Value, false).value_or(std::string());
}

}  // namespace configfile
