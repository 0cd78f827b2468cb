/*
 * Translates between the configuration messages and the tables a receiver keeps.
 * ClassifyConfigRequest decides from channel, length and type word whether a datagram is a read or
 * a write; TakeConfigWrite then unpacks a write, and ConfigReadReply packs the same tables into a
 * reply. The last two spell out the same byte offsets separately, so a layout change has to be
 * made in both, and in kShapes when the length changes.
 */
#include "tests/emulator/SignedFamilyTables.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "core/SecureWipe.h"
#include "core/CommandChannel.h"

namespace emulator {
namespace {

using namespace CommandChannel;

// Sizes of one channel's messages. The two lengths differ just for the CA programs, whose reply
// has the states added.
struct Shape {
    int channel;
    size_t length;       // write message and read request
    size_t replyLength;  // read reply
};

constexpr Shape kShapes[] = {
    {MiniPat, 88, 88},      {CaPrograms, 56, 66},        {Content, 248, 248},
    {FixedKeys, 664, 664},  {IpRemap, 282, 282},         {CamWatchdog, 26, 26},
    {OutputEncryption, 90, 90}, {OutputEncryptionServer, 30, 30},
};

// Null means the channel has no configuration messages; otherwise the pointer refers to the
// constant table and is never freed.
const Shape* ShapeOf(int channel)
{
    for (const Shape& shape : kShapes)
        if (shape.channel == channel) return &shape;
    return nullptr;
}

}  // namespace

ConfigRequest ClassifyConfigRequest(int channel, std::span<const uint8_t> datagram)
{
    const Shape* shape = ShapeOf(channel);
    if (!shape) return ConfigRequest::None;
    // The exact length is checked before the type word is read. It also covers the fixed offsets
    // TakeConfigWrite uses later, since that function does no length check.
    if (datagram.size() != shape->length) return ConfigRequest::Malformed;
    const uint16_t type = Get16(datagram, 0);
    // Output encryption numbers its types differently: 1 is a write with a new key here, but a
    // read on the other channels.
    if (channel == OutputEncryption) {
        if (type == 0) return ConfigRequest::Read;
        return type == 1 || type == 2 ? ConfigRequest::Write : ConfigRequest::Malformed;
    }
    if (type == 1) return ConfigRequest::Read;
    return type == 2 ? ConfigRequest::Write : ConfigRequest::Malformed;
}

// Call this only with a message that ClassifyConfigRequest found to be a Write on the same
// channel; a shorter one would be read past its end.
void TakeConfigWrite(SignedFamilyTables& tables, int channel, std::span<const uint8_t> message)
{
    switch (channel) {
    case Content:
        // 32 pairs of PID word and mask take bytes 2 to 129, then 16 destinations of six bytes
        // take 130 to 225.
        for (size_t i = 0; i < tables.pidWords.size(); ++i) {
            tables.pidWords[i] = Get16(message, 2 + 4 * i);
            tables.masks[i] = Get16(message, 4 + 4 * i);
        }
        for (size_t j = 0; j < tables.destinations.size(); ++j)
            tables.destinations[j] = {Get32(message, 130 + 6 * j), Get16(message, 134 + 6 * j)};
        break;
    case MiniPat:
        for (size_t i = 0; i < tables.miniPat.size(); ++i)
            tables.miniPat[i] = {Get16(message, 2 + 4 * i), Get16(message, 4 + 4 * i)};
        break;
    case CaPrograms:
        // Only the program numbers come from the message; caStates keeps its values.
        for (size_t i = 0; i < tables.caPrograms.size(); ++i) tables.caPrograms[i] = Get16(message, 2 + 2 * i);
        break;
    case CamWatchdog: tables.camWatchdog = Get16(message, 2); break;
    case FixedKeys: {
        // 64 records of 10 bytes, a PID word and then 8 key bytes. They are copied out because the
        // message is read-only and UnscrambleFixedKey works in place.
        std::array<uint8_t, 640> records{};
        std::copy_n(message.begin() + 2, records.size(), records.begin());
        UnscrambleFixedKey(records.data(), tables.fixedKeys.size());
        for (size_t i = 0; i < tables.fixedKeys.size(); ++i) {
            tables.fixedKeys[i].pidWord = Get16(records, 10 * i);
            std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(10 * i + 2), 8, tables.fixedKeys[i].key.begin());
        }
        // The buffer holds deciphered keys by now, so it is wiped before it leaves scope.
        SecureWipe(records.data(), records.size());
        break;
    }
    case IpRemap:
        tables.ipRemapEnable = Get16(message, 2);
        for (size_t i = 0; i < tables.rules.size(); ++i) {
            // Each rule takes 16 bytes after the type and enable words, so rule 15 starts at 4 +
            // 16 * 15 = 244.
            const size_t at = 4 + 16 * i;
            tables.rules[i] = {Get16(message, at), Get16(message, at + 2), Get32(message, at + 4), Get32(message, at + 8),
                               Get32(message, at + 12)};
        }
        break;
    case OutputEncryption:
        // Type 1 brings a key in bytes 2 to 65. Type 2 changes just version and iterations,
        // leaving the key and its count as they were.
        if (Get16(message, 0) == 1) {
            std::copy_n(message.begin() + 2, tables.cipherKey.size(), tables.cipherKey.begin());
            ++tables.keysLoaded;
        }
        tables.cipherVersion = message[66];
        tables.cipherIterations = message[67];
        break;
    case OutputEncryptionServer:
        tables.serverAddress = Get32(message, 2);
        tables.serverPort = Get16(message, 6);
        break;
    default: break;
    }
}

Bytes ConfigReadReply(const SignedFamilyTables& tables, int channel)
{
    const Shape* shape = ShapeOf(channel);
    if (!shape) return {};
    // Starting from zeros matters: bytes no case fills, such as the place of the output-encryption
    // key, go out as zero.
    Bytes reply(shape->replyLength, 0);
    Put16(reply, 0, channel == OutputEncryption ? 0 : 1);
    switch (channel) {
    case Content:
        for (size_t i = 0; i < tables.pidWords.size(); ++i) {
            Put16(reply, 2 + 4 * i, tables.pidWords[i]);
            Put16(reply, 4 + 4 * i, tables.masks[i]);
        }
        for (size_t j = 0; j < tables.destinations.size(); ++j) {
            Put32(reply, 130 + 6 * j, tables.destinations[j].address);
            Put16(reply, 134 + 6 * j, tables.destinations[j].port);
        }
        break;
    case MiniPat:
        for (size_t i = 0; i < tables.miniPat.size(); ++i) {
            Put16(reply, 2 + 4 * i, tables.miniPat[i].program);
            Put16(reply, 4 + 4 * i, tables.miniPat[i].pmtPid);
        }
        break;
    case CaPrograms:
        for (size_t i = 0; i < tables.caPrograms.size(); ++i) {
            Put16(reply, 2 + 2 * i, tables.caPrograms[i]);
            // The states follow the 16 program words, which end at byte 33, and run to byte 65;
            // this is why the reply is 66 bytes long.
            Put16(reply, 34 + 2 * i, tables.caStates[i]);
        }
        break;
    case CamWatchdog: Put16(reply, 2, tables.camWatchdog); break;
    case FixedKeys:
        // The receiver answers in plain.
        for (size_t i = 0; i < tables.fixedKeys.size(); ++i) {
            Put16(reply, 2 + 10 * i, tables.fixedKeys[i].pidWord);
            std::ranges::copy(tables.fixedKeys[i].key, reply.begin() + static_cast<std::ptrdiff_t>(4 + 10 * i));
        }
        break;
    case IpRemap:
        Put16(reply, 2, tables.ipRemapEnable);
        for (size_t i = 0; i < tables.rules.size(); ++i) {
            const size_t at = 4 + 16 * i;
            Put16(reply, at, tables.rules[i].action);
            Put16(reply, at + 2, tables.rules[i].ttl);
            Put32(reply, at + 4, tables.rules[i].original);
            Put32(reply, at + 8, tables.rules[i].replacement);
            Put32(reply, at + 12, tables.rules[i].mask);
        }
        break;
    case OutputEncryption:
        // The key itself is never read back.
        reply[66] = tables.cipherVersion;
        reply[67] = tables.cipherIterations;
        break;
    case OutputEncryptionServer:
        Put32(reply, 2, tables.serverAddress);
        Put16(reply, 6, tables.serverPort);
        break;
    default: break;
    }
    return reply;
}

}  // namespace emulator
