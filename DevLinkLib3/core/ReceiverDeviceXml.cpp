// The parameter documents: a receiver's status, definition, configuration or everything, as XML.
#include <tinyxml.h>

#include <cctype>

#include "core/ReceiverDevice.h"
#include "core/Timestamp.h"

namespace {

// The choice steers two things in AppendParams: which non-key parameters are taken, and whether
// invalid values are written.
enum class Group { Status, Definition, Configuration, Everything };

// A parameter's name as an element name. The names that are bare numbers ("20") are not
// valid element names; they are written as "PARAM_20".
std::string ElementName(const std::string& name)
{
    // The empty check comes first so that name[0] is only examined when there is a character; an
    // empty name becomes "PARAM_". The cast is needed because isdigit is undefined for negative
    // char values.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return "PARAM_" + name;
    return name;
}

TiXmlElement TextElement(const std::string& name, const std::string& text)
{
    TiXmlElement element(name);
    // InsertEndChild stores a copy of the node it is given, so a temporary is fine here. For the
    // same reason an element must be complete before it is inserted into its parent.
    element.InsertEndChild(TiXmlText(text));
    return element;
}

// Fills root with the group's parameter elements: first the key parameters, then the group's
// own parameters that are neither key nor table column. Values that are not valid are left
// out except in the status document.
void AppendParams(ReceiverDevice& receiver, TiXmlElement& root, Group group)
{
    const bool validOnly = group != Group::Status;
    auto append = [&](int id) {
        // The value is used without a null test, so append may only be called with an id that
        // HasParam has accepted, as both loops below do.
        const ParamValue* value = receiver.GetParam(id, false);
        if (validOnly && !value->IsValid()) return;
        // The element name comes from formatting the id as if it were a value of ALL_PARAMETERS,
        // and ElementName then repairs names XML would reject.
        root.InsertEndChild(TextElement(ElementName(receiver.FormatParamValue(ALL_PARAMETERS, id)), value->ToString()));
    };
    auto inGroup = [&](int id) {
        switch (group) {
            case Group::Status:
                return receiver.IsStatusParam(id);
            case Group::Definition:
                return receiver.IsDefinitionParam(id);
            case Group::Configuration:
                return receiver.IsConfigurationParam(id);
            case Group::Everything:
                return true;
        }
        return false;
    };
    // Key parameters are written whatever the group, so a configuration document carries them even
    // if IsConfigurationParam rejects them.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        if (receiver.HasParam(id) && receiver.IsKeyParam(id)) append(id);
    // Skipping key parameters here keeps them from appearing twice. Table columns are left out
    // even for Everything, because inGroup is only one of the conditions.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        if (receiver.HasParam(id) && !receiver.IsKeyParam(id) && !receiver.IsTableParam(id) && inGroup(id)) append(id);
}

// The CA programs in use: one element per row with a valid status and a program number.
void AppendCaProgramStatus(ReceiverDevice& receiver, TiXmlElement& root)
{
    // Without either parameter no list element is written at all, whereas a table with no usable
    // rows still yields an empty CA_PROGRAM_STATUS_LIST.
    if (!receiver.HasParam(SIZE_CA_PROGRAM_LIST) || !receiver.HasParam(CA_PROGRAM_STATUS)) return;
    // CA_PROGRAM_NUMBER wins when the receiver has both columns. With neither, -1 makes each row's
    // number 0 below, so all rows are skipped.
    const int numberColumn = receiver.HasParam(CA_PROGRAM_NUMBER) ? CA_PROGRAM_NUMBER
                             : receiver.HasParam(VPROGRAM_NUMBER) ? VPROGRAM_NUMBER
                                                                  : -1;
    TiXmlElement list("CA_PROGRAM_STATUS_LIST");
    const int rows = receiver.GetParam(SIZE_CA_PROGRAM_LIST, false)->AsShort();
    for (int row = 0; row < rows; ++row) {
        const ParamValue* status = receiver.GetTableValue(CA_PROGRAM_STATUS, row, false);
        if (!status->IsValid()) continue;
        const int16_t number = numberColumn < 0 ? 0 : receiver.GetTableValue(numberColumn, row, false)->AsShort();
        if (number == 0) continue;
        TiXmlElement entry("CA_PROGRAM_STATUS");
        // Index is the table row, not the position in the list: if only rows 0 and 2 are in use,
        // the entries carry 0 and 2.
        entry.SetAttribute("Index", row);
        // The number was read as a signed 16-bit value; the cast restores the unsigned one, so
        // -25536 is written as 40000.
        entry.InsertEndChild(TextElement("PROGRAM_NUMBER", std::to_string(static_cast<uint16_t>(number))));
        entry.InsertEndChild(TextElement("PROGRAM_STATUS", status->ToString()));
        list.InsertEndChild(entry);
    }
    root.InsertEndChild(list);
}

}  // namespace

// Adds a RECEIVER_STATUS root to whatever the document already holds, so callers pass an empty
// document. This is the only builder that appends the CA program list.
void ReceiverDevice::BuildStatusXml(TiXmlDocument& document)
{
    // The lock lives until the method returns, so the parameters and the CA table are read under
    // one hold, not value by value.
    auto lock = LockValues();
    TiXmlElement root("RECEIVER_STATUS");
    root.SetAttribute("TIME_STAMP", FormatTimestamp());
    AppendParams(*this, root, Group::Status);
    AppendCaProgramStatus(*this, root);
    // This copies the finished root; anything added to root afterwards would not reach the
    // document.
    document.InsertEndChild(root);
}

void ReceiverDevice::BuildDefinitionXml(TiXmlDocument& document)
{
    auto lock = LockValues();
    TiXmlElement root("RECEIVER_DEFINITION");
    AppendParams(*this, root, Group::Definition);
    document.InsertEndChild(root);
}

void ReceiverDevice::BuildConfigurationXml(TiXmlDocument& document)
{
    auto lock = LockValues();
    TiXmlElement root("RECEIVER_CONFIGURATION");
    AppendParams(*this, root, Group::Configuration);
    document.InsertEndChild(root);
}

void ReceiverDevice::BuildReceiverXml(TiXmlDocument& document)
{
    auto lock = LockValues();
    TiXmlElement root("RECEIVER");
    root.SetAttribute("TIME_STAMP", FormatTimestamp());
    AppendParams(*this, root, Group::Everything);
    document.InsertEndChild(root);
}

namespace {

using Builder = void (ReceiverDevice::*)(TiXmlDocument&);

// The document is built in memory before the file is opened, so the builder's lock is already
// released during file output. An existing file at the path is truncated once fopen succeeds.
bool WriteToPath(ReceiverDevice& receiver, Builder build, const std::string& path)
{
    TiXmlDocument document;
    (receiver.*build)(document);
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    const bool written = document.SaveFile(file);
    // fclose stands first so that the file is closed even when saving failed. Its result counts
    // too, since buffered data may only be written out at that point.
    return std::fclose(file) == 0 && written;
}

// The stream remains the caller's and is left open, hence a flush instead of a close. A null
// stream returns false before anything is built.
bool WriteToStream(ReceiverDevice& receiver, Builder build, FILE* stream)
{
    if (!stream) return false;
    TiXmlDocument document;
    (receiver.*build)(document);
    return document.SaveFile(stream) && std::fflush(stream) == 0;
}

}  // namespace

bool ReceiverDevice::WriteStatusXml(const std::string& path)
{
    return WriteToPath(*this, &ReceiverDevice::BuildStatusXml, path);
}
bool ReceiverDevice::WriteStatusXml(FILE* stream)
{
    return WriteToStream(*this, &ReceiverDevice::BuildStatusXml, stream);
}
bool ReceiverDevice::WriteDefinitionXml(const std::string& path)
{
    return WriteToPath(*this, &ReceiverDevice::BuildDefinitionXml, path);
}
bool ReceiverDevice::WriteDefinitionXml(FILE* stream)
{
    return WriteToStream(*this, &ReceiverDevice::BuildDefinitionXml, stream);
}
bool ReceiverDevice::WriteConfigurationXml(const std::string& path)
{
    return WriteToPath(*this, &ReceiverDevice::BuildConfigurationXml, path);
}
bool ReceiverDevice::WriteConfigurationXml(FILE* stream)
{
    return WriteToStream(*this, &ReceiverDevice::BuildConfigurationXml, stream);
}
bool ReceiverDevice::WriteReceiverXml(const std::string& path)
{
    return WriteToPath(*this, &ReceiverDevice::BuildReceiverXml, path);
}
bool ReceiverDevice::WriteReceiverXml(FILE* stream)
{
    return WriteToStream(*this, &ReceiverDevice::BuildReceiverXml, stream);
}
