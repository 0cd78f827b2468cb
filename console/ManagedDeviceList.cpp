#include "console/ManagedDeviceList.h"

#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/net/UdpSocket.h"
#include "platform/ui/AppData.h"

namespace {

std::string Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::optional<std::string> ManagedListPath()
{
    const std::optional<std::string> folder = ui::AppDataFolder();
    if (!folder || folder->empty()) return std::nullopt;
    return (std::filesystem::path(*folder) / kManagedListFileName).string();
}

std::vector<ManagedDevice> LoadManagedList(const std::string& path)
{
    std::vector<ManagedDevice> rows;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) return rows;
    const TiXmlElement* root = document.FirstChildElement("RECEIVERS");
    if (!root) return rows;
    for (const TiXmlElement* receiver = root->FirstChildElement("RECEIVER"); receiver;
         receiver = receiver->NextSiblingElement("RECEIVER")) {
        ManagedDevice row{Attribute(*receiver, "Type"), Attribute(*receiver, "IP"), Attribute(*receiver, "MAC"),
                          Attribute(*receiver, "Name")};
        const std::optional<uint32_t> address = net::ParseIPv4(row.ip);
        if (!address) continue;
        row.ip = net::FormatIPv4(*address);
        rows.push_back(std::move(row));
    }
    return rows;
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
