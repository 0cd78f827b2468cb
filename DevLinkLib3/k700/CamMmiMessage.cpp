/*
 * Decodes one MMI object by moving a single read position through a borrowed span of bytes. Parse
 * checks the object's length against what is left, then picks ParseEnquiry or ParseMenu by tag. A
 * reader that runs short reports it to its caller and the parse fails, except among the items,
 * where it just ends the list.
 */
#include "k700/CamMmiMessage.h"

#include <algorithm>

namespace {

// Lets GetItem return a reference even when the index has no item.
const std::string kNoText;

}  // namespace

CamMmiMessage::CamMmiMessage(std::span<const uint8_t> data) : data_(data) {}

CamMmiMessage::~CamMmiMessage() = default;

const std::string& CamMmiMessage::GetItem(int index) const
{
    return index >= 0 && index < kMaxItems ? items_[static_cast<size_t>(index)] : kNoText;
}

std::optional<uint32_t> CamMmiMessage::ReadTag()
{
    if (Left() < 3) return std::nullopt;
    const uint32_t tag = uint32_t{data_[position_]} << 16 | uint32_t{data_[position_ + 1]} << 8 | data_[position_ + 2];
    position_ += 3;
    return tag;
}

std::optional<size_t> CamMmiMessage::ReadLength()
{
    if (Left() < 1) return std::nullopt;
    const uint8_t first = data_[position_++];
    if (first < 0x80) return first;
    if (first == 0x82) {
        if (Left() < 2) return std::nullopt;
        const size_t length = size_t{data_[position_]} << 8 | data_[position_ + 1];
        position_ += 2;
        return length;
    }
    // The long forms differ in width: 82 01 2C gives 300, 81 C8 gives 200.
    if (Left() < 1) return std::nullopt;
    return data_[position_++];
}

std::string CamMmiMessage::TakeText(size_t count)
{
    // The caller must have checked count against Left(). The position moves by the full count even
    // when the text is cut: of 300 bytes 254 are kept, yet reading resumes after all 300.
    const auto text = data_.subspan(position_, std::min(count, kMaxTextLength));
    position_ += count;
    return std::string(text.begin(), std::find(text.begin(), text.end(), uint8_t{0}));
}

bool CamMmiMessage::ReadTextLast(std::string& destination)
{
    const std::optional<uint32_t> tag = ReadTag();
    // An empty tag compares unequal too, so missing bytes also end here.
    if (tag != kTextLast) return false;
    const std::optional<size_t> length = ReadLength();
    if (!length || *length > Left()) return false;
    destination = TakeText(*length);
    return true;
}

bool CamMmiMessage::Parse()
{
    position_ = 0;
    const std::optional<uint32_t> tag = ReadTag();
    const std::optional<size_t> length = tag ? ReadLength() : std::nullopt;
    if (!length || *length > Left()) return false;
    tag_ = *tag;
    objectLength_ = *length;
    switch (tag_) {
    case kEnquiry: return ParseEnquiry();
    case kMenuLast:
    case kListLast: return ParseMenu();
    default: return false;  // text_last alone, menu_more, list_more and the rest
    }
}

// blind answer (bit 0), answer length, then the text: the rest of the object.
bool CamMmiMessage::ParseEnquiry()
{
    if (objectLength_ < 2) return false;
    blindAnswer_ = data_[position_] & 0x01;
    answerLength_ = data_[position_ + 1];
    position_ += 2;
    enquiryText_ = TakeText(objectLength_ - 2);
    return true;
}

// choice count, title, subtitle, bottom text, then up to choice count items.
bool CamMmiMessage::ParseMenu()
{
    if (objectLength_ < 1) return false;
    choiceCount_ = data_[position_++];
    if (!ReadTextLast(title_) || !ReadTextLast(subtitle_) || !ReadTextLast(bottomText_)) return false;
    // The stated count is an upper limit: with 5 stated and the fourth item unreadable, the loop
    // stops at 3, which becomes the choice count.
    for (parsedItems_ = 0; parsedItems_ < choiceCount_ && parsedItems_ < kMaxItems; ++parsedItems_) {
        if (!ReadTextLast(items_[static_cast<size_t>(parsedItems_)])) {
            items_[static_cast<size_t>(parsedItems_)].clear();
            break;
        }
    }
    choiceCount_ = parsedItems_;
    return true;
}
