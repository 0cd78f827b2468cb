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
#include "platform/ui/AppData.h"

namespace {

// The bounds of the configuration files' load: a list file is far smaller.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;
constexpr size_t kMaxElements = 4096;

std::string Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? std::string(value) : std::string();
}

// The file's text; nullopt when it cannot be read or is larger than a list file can be.
std::optional<std::string> ReadBounded(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(kMaxFileSize + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad() || static_cast<std::uintmax_t>(file.gcount()) > kMaxFileSize) return std::nullopt;
    text.resize(static_cast<size_t>(file.gcount()));
    return text;
}

}  // namespace

std::optional<std::string> ManagedListPath()
{
    const std::optional<std::string> folder = ui::AppDataFolder();
    if (!folder || folder->empty()) return std::nullopt;
    return (std::filesystem::path(*folder) / kManagedListFileName).string();
}

ManagedListFile LoadManagedList(const std::string& path)
{
    ManagedListFile file;
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return file;
    file.unreadable = true;
    const std::optional<std::string> text = ReadBounded(path);
    // Each element costs the parser a level of recursion at most: bounding them bounds its depth.
    if (!text || static_cast<size_t>(std::count(text->begin(), text->end(), '<')) > kMaxElements) return file;
    TiXmlDocument document;
    document.Parse(text->c_str());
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
