#pragma once

#include <cstdint>
#include <string>

#include "core/ReceiverParam.h"

// One value of one parameter, or one cell of a table column, held as text.
// The text is converted to a number only when a caller asks, through the
// conversion it chooses. Every conversion is decimal and locale independent.
class ParamValue {
public:
    ParamValue() = default;
    ParamValue(int kind, std::string text);
    virtual ~ParamValue() = default;
    ParamValue(const ParamValue&) = default;
    ParamValue& operator=(const ParamValue&) = default;

    virtual std::string ToString() const { return text; }

    void Set(std::string newText)
    {
        text = std::move(newText);
        valid = true;
    }
    std::string Text() const { return text; }
    void SetValid(bool isValid) { valid = isValid; }
    bool IsValid() const { return valid; }

    int16_t AsShort() const;
    int32_t AsLong() const;
    float AsFloat() const;
    bool AsBool() const;
    uint64_t AsUInt64() const;

protected:
    std::string text;
    int32_t kind = 0;
    bool valid = false;
};

// A value whose numbers have display names; shows itself through the
// value-name table of its parameter id.
class EnumParamValue : public ParamValue {
public:
    EnumParamValue() = default;
    explicit EnumParamValue(ReceiverParam id) : paramId(id) {}
    EnumParamValue(ReceiverParam id, std::string text);

    void SetParamId(ReceiverParam id) { paramId = id; }
    int ParamId() const { return paramId; }
    std::string ToString() const override;

private:
    int32_t paramId = 0;
};

// Locale-independent parsers in the manner of the C formats the receivers' texts follow.
// Each reads a prefix: leading white space, an optional sign, then digits; no digits gives 0.
namespace ValueText {
int32_t ParseLong(const std::string& text);      // "%ld", 32-bit, saturating
int32_t ParseInt(const std::string& text);       // "%d", 32-bit, saturating
uint64_t ParseUInt64(const std::string& text);   // "%llu", saturating; a minus sign negates modulo 2^64
float ParseFloat(const std::string& text);       // "%f", decimal only; no "inf", "nan" or hexadecimal
}  // namespace ValueText

// The receiver library's version and date.
void GetLibraryVersion(int& major, int& minor, int& day, int& month, int& year);
