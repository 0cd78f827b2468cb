#include "core/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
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

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view contents)
{
    if (path.empty() || path.back() == '/') return false;
    std::string temporaryPath;
    const int fd = CreateTemporary(path, temporaryPath);
    if (fd < 0) return false;
    struct stat existing {};
    bool ok = true;
    if (stat(path.c_str(), &existing) == 0) {
        // Never replace a folder or a device; keep the permissions of a plain file.
        ok = S_ISREG(existing.st_mode) && fchmod(fd, existing.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, contents) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporaryPath.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporaryPath.c_str());
    return ok;
}
