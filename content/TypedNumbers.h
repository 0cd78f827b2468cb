#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The numbers an operator types into the content editors, and the forms in which the editors
// show numbers and addresses.
//
// A typed number is hexadecimal when its text starts with "0x" (a lower-case x): it may then hold
// only "0123456789AaBbCcDdEeFfx" and is read as C's "%x" reads it, up to the first character that
// is no hexadecimal digit after the prefix ("0x1x" is 1, "0x" alone no number). Any other text may
// hold only decimal digits. A text that breaks its rule, holds no digit or does not fit 32 bits
// has no value; the editors refuse it with the field's message.
std::optional<uint32_t> ParseTypedNumber(std::string_view text);
// The PAT editor's "Add" and the video wizard: hexadecimal when "0x" occurs anywhere in the text;
// read the same way from the start of the text ("10x5" is 0x10).
std::optional<uint32_t> ParseTypedNumberAnywhere(std::string_view text);

// A PID, port or program number as the lists show it: "%u (0x%x)" of its unsigned 16 bits.
std::string NumberWithHex(uint16_t value);

// A stored address text for an address control: four numbers 0-255 separated by points, in host
// order; nothing for any other text (an unset or damaged value), which the control shows blank.
std::optional<uint32_t> ScanStoredAddress(const std::string& text);
