#pragma once

#include <functional>
#include <string>

#include "core/ReceiverDevice.h"

namespace configtest {

// How a sample receiver forwards its stream.
enum class Forwarding { Filtered, All, AllMinusNull };

// How a sample reaches a receiver: its settings, table cells and VPROGRAM_PID cells. A writer is
// given what the receiver's model lacks too and leaves that out.
struct SampleWriter {
    std::function<void(int id, const std::string& text)> setting;
    std::function<void(int id, int row, const std::string& text)> cell;
    std::function<void(int row, int column, const std::string& text)> subCell;
};

// The configuration of a receiver, for whatever its model supports (its row counts are read
// from the receiver): network and satellite settings, PID rows with gaps and shared destinations,
// programs of every type, mini PAT, CA programs, IP remap rules, output encryption and fixed keys
// (which a file must never carry). Every value is one that a file can carry back unchanged, except
// where the file format itself loses it (see the round-trip test).
void FillSample(ReceiverDevice& receiver, Forwarding forwarding, const SampleWriter& writer);

// The receiver's address in a sample.
inline constexpr const char* kSampleAddress = "192.168.10.20";

// Texts of values a file must never carry: the password, a fixed key FillSample writes, the key
// file, the MAC the test models report.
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
