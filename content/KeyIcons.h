#pragma once

#include <QIcon>
#include <QPixmap>

// The fixed-key icons of the content editors by their ids (the numbers below), drawn on request.
namespace keyicons {
constexpr int KeyButton = 210;       // the key button (32 x 32)
constexpr int EvenKeyOnly = 212;     // the state images of a PID (24 x 16)
constexpr int OddKeyOnly = 213;
constexpr int BothKeys = 214;
constexpr int NoKey = 216;
constexpr int EvenKeyUsed = 218;     // the key table's items (12 x 16)
constexpr int OddKeyUsed = 219;
constexpr int EvenKeyUnused = 220;
constexpr int OddKeyUnused = 221;
}  // namespace keyicons

QPixmap KeyBitmap(int id);
QIcon KeyIcon(int id);
