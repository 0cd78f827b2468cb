#pragma once

#include <functional>
#include <string>

#include "core/ReceiverDevice.h"

namespace configtest {

// How a sample receiver forwards its stream.
enum class Forwarding { Filtered, All, AllMinusNull };

// Fills the current values of a receiver, for whatever its model supports, as a read of a
// configured receiver would: network and satellite settings, PID rows with gaps and shared
// destinations, programs of every type, mini PAT, CA programs, IP remap rules, output
// encryption, and the values a file must never carry (password, fixed keys, key file, MAC,
// status). Every value is one that a file can carry back unchanged, except where the file
// format itself loses it (see the round-trip test).
// How a test reaches the current table cells of a model (a read from the receiver fills them).
struct CurrentCells {
    std::function<void(int id, int row, const std::string& text)> cell;
    std::function<void(int row, int column, const std::string& text)> subCell;  // VPROGRAM_PID
};
void FillSample(ReceiverDevice& receiver, Forwarding forwarding, const CurrentCells& cells);

// Texts of the never-carried values FillSample sets.
inline constexpr const char* kSamplePassword = "Secret77";
inline constexpr const char* kSampleFixedKey = "0123456789abcdef";
inline constexpr const char* kSampleKeyFile = "operator.csk";
inline constexpr const char* kSampleMac = "00-11-22-aa-bb-cc";

// A private folder that is removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted.
    std::string Listing() const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);

}  // namespace configtest
