#pragma once

#include <optional>
#include <string>

// The kind of a row of the video program table (its VPROGRAM_TYPE), and so the page that edits
// it. A row whose type reads 0 is free.
enum class VProgramType : int {
    NoStream = 0,
    GenericMpe = 128,   // an MPE PID: VPROGRAM_NUMBER holds the PID
    GenericPid = 129,   // a raw PID group (and the entire transport stream, which is no row)
    VideoStream = 130,  // a video program
    DataStream = 131,   // an MPE (data) program
};

// The kind whose page a top-level entry of the program tree belongs to, from its text; nothing
// for the root and any other text.
std::optional<VProgramType> KindOfEntryText(const std::string& text);
