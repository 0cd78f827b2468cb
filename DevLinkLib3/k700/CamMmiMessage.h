#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One MMI object of the conditional-access module, as the receiver hands it over: a 24-bit tag,
// a length field and the object's fields. Three kinds are read: an enquiry (enq), a menu
// (menu_last) and a list (list_last); the texts inside a menu or list are text_last objects.
//
// A pure function of the bytes it is given: every reader checks what is left before it reads,
// so a parse never reads outside the data, whatever the lengths inside it claim. A text keeps at
// most 254 bytes and ends at its first zero byte.
class CamMmiMessage {
public:
    static constexpr uint32_t kTextLast = 0x9F8803;
    static constexpr uint32_t kEnquiry = 0x9F8807;
    static constexpr uint32_t kMenuLast = 0x9F8809;
    static constexpr uint32_t kListLast = 0x9F880C;
    static constexpr size_t kMaxTextLength = 254;
    static constexpr int kMaxItems = 256;
    static constexpr int kNotParsed = 255;  // choice count and answer length until parsed

    // The bytes are not copied: they must outlive the object.
    explicit CamMmiMessage(std::span<const uint8_t> data);
    ~CamMmiMessage();
    CamMmiMessage(const CamMmiMessage&) = delete;
    CamMmiMessage& operator=(const CamMmiMessage&) = delete;

    // Reads the object from the start of the data. False for a tag other than the three, for an
    // object that ends before its fields or runs past the data, and for a menu or list whose title,
    // subtitle or bottom text is not a text_last object. The items of a menu or list end at the
    // first that is not a text_last object; the choice count is then the number read.
    bool Parse();

    // The readers of the parse; each moves the read position past what it read. Nothing when the
    // bytes it needs are not there.
    // The three bytes at the read position, big-endian.
    std::optional<uint32_t> ReadTag();
    // A length field: a byte below 0x80 is the length; 0x82 is followed by two bytes, big-endian;
    // any other byte from 0x80 up by one byte.
    std::optional<size_t> ReadLength();
    // A text_last object into destination. False when the tag is another (the position has moved
    // past it) or the text runs past the data.
    bool ReadTextLast(std::string& destination);

    uint32_t GetTag() const { return tag_; }
    int GetChoiceCount() const { return choiceCount_; }
    const std::string& GetTitle() const { return title_; }
    const std::string& GetSubtitle() const { return subtitle_; }
    const std::string& GetBottomText() const { return bottomText_; }
    // The item's text; the empty text for an index outside 0 .. 255.
    const std::string& GetItem(int index) const;
    int GetBlindAnswer() const { return blindAnswer_; }
    int GetAnswerLength() const { return answerLength_; }
    const std::string& GetEnquiryText() const { return enquiryText_; }

private:
    size_t Left() const { return data_.size() - position_; }
    // count bytes from the read position as a text (at most kMaxTextLength, up to the first zero).
    std::string TakeText(size_t count);
    bool ParseEnquiry();
    bool ParseMenu();

    std::span<const uint8_t> data_;
    uint32_t tag_ = 0;
    size_t objectLength_ = 0;
    size_t position_ = 0;
    int choiceCount_ = kNotParsed;
    int parsedItems_ = 0;
    std::string title_;
    std::string subtitle_;
    std::string bottomText_;
    std::array<std::string, kMaxItems> items_;
    int blindAnswer_ = 0;
    int answerLength_ = kNotParsed;
    std::string enquiryText_;
};
