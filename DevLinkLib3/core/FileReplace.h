#pragma once

#include <string>
#include <string_view>

// Replaces the file at path with contents, all or nothing: the contents go to a new file in the
// same folder, which is flushed to disk and then renamed over path. False when any step fails;
// the file that was at path is then unchanged and no temporary file is left behind. A new file
// gets the permissions of the file it replaces, or the usual ones (0666 less the umask). A
// symbolic link stays and the file it points at is replaced; a file the user may not write, a
// folder or a device is never replaced.
bool ReplaceFileContents(const std::string& path, std::string_view contents);
