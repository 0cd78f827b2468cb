#include "console/ManagedDeviceList.h"

#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/net/UdpSocket.h"

namespace {

// The bounds of the configuration files' load: a list file is far smaller.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;
constexpr size_t kMaxElements = 4096;

std::string Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? std::string(value) : std::string();
}

// The file's bytes; nullopt when it cannot be read or is larger than a list file can be.
std::optional<std::vector<uint8_t>> ReadBounded(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes(kMaxFileSize + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad() || static_cast<std::uintmax_t>(file.gcount()) > kMaxFileSize) return std::nullopt;
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

}  // namespace

ManagedListFile LoadManagedList(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return {};
    const std::optional<std::vector<uint8_t>> bytes = ReadBounded(path);
    if (!bytes) return {{}, true};
    return LoadManagedList(std::span<const uint8_t>(*bytes));
}

ManagedListFile LoadManagedList(std::span<const uint8_t> contents)
{
    ManagedListFile file;
    file.unreadable = true;
    // Each element costs the parser a level of recursion at most: bounding them bounds its depth.
    if (contents.size() > kMaxFileSize ||
        static_cast<size_t>(std::count(contents.begin(), contents.end(), '<')) > kMaxElements)
        return file;
    // The parser reads the text up to its first zero byte.
    const std::string text(contents.begin(), std::find(contents.begin(), contents.end(), uint8_t{0}));
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.Error()) return file;
    const TiXmlElement* root = document.FirstChildElement("RECEIVERS");
    if (!root) return file;
    file.unreadable = false;
    for (const TiXmlElement* receiver = root->FirstChildElement("RECEIVER"); receiver;
         receiver = receiver->NextSiblingElement("RECEIVER")) {
        ManagedDevice row{Attribute(*receiver, "Type"), Attribute(*receiver, "IP"), Attribute(*receiver, "MAC"),
                          Attribute(*receiver, "Name")};
        if (const std::optional<uint32_t> address = net::ParseIPv4(row.ip)) row.ip = net::FormatIPv4(*address);
        file.rows.push_back(std::move(row));
    }
    return file;
}

bool SaveManagedList(const std::string& path, const std::vector<ManagedDevice>& rows)
{
    TiXmlDocument document;
    auto* root = new TiXmlElement("RECEIVERS");
    document.LinkEndChild(root);
    for (const ManagedDevice& row : rows) {
        auto* receiver = new TiXmlElement("RECEIVER");
        receiver->SetAttribute("Type", row.type);
        receiver->SetAttribute("IP", row.ip);
        receiver->SetAttribute("MAC", row.mac);
        receiver->SetAttribute("Name", row.name);
        root->LinkEndChild(receiver);
    }

    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return false;
    document.Print(file);
    bool written = std::fflush(file) == 0 && std::ferror(file) == 0 && fsync(fileno(file)) == 0;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool SetAsideManagedList(const std::string& path)
{
    const std::string aside = path + kUnreadableListSuffix;
    return std::rename(path.c_str(), aside.c_str()) == 0 || errno == ENOENT;
}
