#include "core/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <random>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new file beside path under a name no other file has; -1 when none can be made.
int CreateTemporary(const std::string& path, std::string& temporaryPath)
{
    std::random_device seed;
    std::mt19937 generator(seed());
    const std::string stem = FolderOf(path) + "/." + NameOf(path) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = stem + std::to_string(generator() % 1000000000u) + ".tmp";
        const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}


// The file a path names: a symbolic link is followed to the file it points at, so that the link
// stays and its file gets the contents. Empty when the link leads nowhere.
std::string ResolvedTarget(const std::string& path)
{
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

bool ReplaceFileContents(const std::string& requestedPath, std::string_view contents)
{
    if (requestedPath.empty() || requestedPath.back() == '/') return false;
    const std::string path = ResolvedTarget(requestedPath);
    if (path.empty()) return false;
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    // Never replace a folder or a device, nor a file the user may not write.
    if (exists && (!S_ISREG(existing.st_mode) || access(path.c_str(), W_OK) != 0)) return false;
    std::string temporaryPath;
    const int fd = CreateTemporary(path, temporaryPath);
    if (fd < 0) return false;
    // A replaced file keeps its permissions.
    bool ok = !exists || fchmod(fd, existing.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, contents) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporaryPath.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporaryPath.c_str());
    return ok;
}
