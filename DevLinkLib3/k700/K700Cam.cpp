// The CAM operations of a K700 receiver: APDUs of the MMI and application-information resources
// carried to the conditional-access module in CamFrames, and the MMI objects it sends back.
#include <algorithm>
#include <vector>

#include "k700/CamMmiMessage.h"
#include "k700/K700ReceiverBase.h"

namespace {

using Apdu = std::vector<uint8_t>;

const Apdu kCloseMmi = {0x9F, 0x88, 0x00, 0x00};
const Apdu kEnterMenu = {0x9F, 0x80, 0x22, 0x00};

Apdu MenuAnswer(int choice) { return {0x9F, 0x88, 0x0B, 0x01, static_cast<uint8_t>(choice & 0xFF)}; }

// The CamReply: the CamOpcode echo, the data length, a byte not read, then the data.
constexpr size_t kDataOffset = 5;

uint16_t WordAt(std::span<const uint8_t> reply, size_t offset)
{
    return static_cast<uint16_t>(reply[offset] << 8 | reply[offset + 1]);
}

// A zero-terminated text of at most 254 characters from the start of the bytes, and how many
// bytes it took with its terminator (all of them when it has none).
std::pair<std::string, size_t> TerminatedText(std::span<const uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    const size_t length = static_cast<size_t>(end - bytes.begin());
    const size_t kept = std::min(length, CamMmiMessage::kMaxTextLength);
    return {std::string(bytes.begin(), bytes.begin() + static_cast<long>(kept)),
            std::min(length + 1, bytes.size())};
}

}  // namespace

bool K700ReceiverBase::SendApdu(std::span<const uint8_t> apdu)
{
    std::optional<K700Command> frame = CamFrame::Make(CamOpcode::PassApdu, apdu);
    return frame && SendSigned(*frame);
}

std::optional<std::vector<uint8_t>> K700ReceiverBase::QueryCam(CamOpcode opcode)
{
    std::optional<K700Command> frame = CamFrame::Make(opcode);
    std::vector<uint8_t> reply(kCamReplySize);
    int received = 0;
    if (!frame || !QuerySigned(*frame, reply, static_cast<int>(kCamReplySize), &received)) return std::nullopt;
    if (WordAt(reply, 0) != static_cast<uint16_t>(opcode)) return std::nullopt;
    reply.resize(static_cast<size_t>(received));
    return reply;
}

bool K700ReceiverBase::CloseMmi() { return SendApdu(kCloseMmi); }

bool K700ReceiverBase::EnterCamMenu() { return CloseMmi() && SendApdu(kEnterMenu); }

bool K700ReceiverBase::AnswerMmiMenu(int choice) { return SendApdu(MenuAnswer(choice)); }

bool K700ReceiverBase::AnswerMmiList(int choice) { return SendApdu(MenuAnswer(choice)); }

bool K700ReceiverBase::CancelMmiMenu() { return SendApdu(MenuAnswer(0)); }

// answ: 9F 88 08, the length of what follows (the text and the answer id 01), 01, the text. The
// length must fit its one byte.
bool K700ReceiverBase::AnswerMmiEnquiry(const std::string& text)
{
    if (text.size() > CamMmiMessage::kMaxTextLength) return false;
    Apdu apdu = {0x9F, 0x88, 0x08, static_cast<uint8_t>(text.size() + 1), 0x01};
    apdu.insert(apdu.end(), text.begin(), text.end());
    return SendApdu(apdu);
}

bool K700ReceiverBase::ReadCamInfo()
{
    CloseMmi();
    if (!HasParam(MMI_FLAG)) return false;
    const std::optional<std::vector<uint8_t>> reply = QueryCam(CamOpcode::ReadCamIdentity);
    return reply && StoreCamIdentity(*reply);
}

bool K700ReceiverBase::StoreCamIdentity(std::span<const uint8_t> reply)
{
    if (reply.size() < kDataOffset) return false;
    const auto data = reply.subspan(kDataOffset);
    const auto [manufacturer, used] = TerminatedText(data);
    const std::string product = TerminatedText(data.subspan(used)).first;
    auto lock = LockValues();
    SetCurrentParam(CAM_MANUFACTURER, manufacturer);
    SetCurrentParam(CAM_PRODUCT_NAME, product);
    return true;
}

bool K700ReceiverBase::ReadMmiObject()
{
    if (!HasParam(MMI_FLAG)) return false;
    const std::optional<std::vector<uint8_t>> reply = QueryCam(CamOpcode::ReadMmiObject);
    return reply && StoreMmiObject(*reply);
}

bool K700ReceiverBase::StoreMmiObject(std::span<const uint8_t> reply)
{
    if (reply.size() < kDataOffset) return false;
    // The data length the receiver states, but never more than it sent.
    const size_t stated = WordAt(reply, 2);
    if (stated < 4) return false;
    CamMmiMessage message(reply.subspan(kDataOffset).first(std::min(stated, reply.size() - kDataOffset)));
    if (!message.Parse()) return false;

    auto lock = LockValues();
    if (message.GetTag() == CamMmiMessage::kEnquiry) {
        SetCurrentParam(MMI_MESSAGE_TYPE, "3");
        SetCurrentParam(MMI_ANSWER_BLIND, std::to_string(message.GetBlindAnswer()));
        SetCurrentParam(MMI_ANSWER_LENGTH, std::to_string(message.GetAnswerLength()));
        SetCurrentParam(MMI_ENQUIRY_TEXT, message.GetEnquiryText());
        return true;
    }
    SetCurrentParam(MMI_MESSAGE_TYPE, message.GetTag() == CamMmiMessage::kMenuLast ? "1" : "2");
    SetCurrentParam(MMI_NUMBER_OF_OPTIONS, std::to_string(message.GetChoiceCount()));
    SetCurrentParam(MMI_MENU_TITLE_TEXT, message.GetTitle());
    SetCurrentParam(MMI_MENU_SUBTITLE_TEXT, message.GetSubtitle());
    SetCurrentParam(MMI_MENU_BOTTOM_TEXT, message.GetBottomText());
    if (mmiOptionValues) {
        const int rows = std::min(message.GetChoiceCount(), kMmiOptionRows);
        for (int row = 0; row < rows; ++row) mmiOptionValues[static_cast<size_t>(row)].Set(message.GetItem(row));
    }
    return true;
}
