#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace ui {

// A request for a file dialog. The filter is written as pairs "Label|pattern|" ending in "||"
// ("Configuration Files (*.xml)|*.xml|All Files (*.*)|*.*||").
struct FileRequest {
    bool save = false;
    std::string defaultExtension;  // without the point; added when the chosen name has none
    std::string initialName;
    std::string filter;
    bool mustExist = false;         // opening: the file must exist
    bool confirmOverwrite = false;  // saving: ask before replacing a file
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen path, or nullopt when the operator cancelled.
    virtual std::optional<std::string> Pick(QWidget* parent, const FileRequest& request) = 0;
};

std::optional<std::string> PickFile(QWidget* parent, const FileRequest& request);
// The filter in Qt's form ("Configuration Files (*.xml);;All Files (*)"), every pattern "*.*" as "*".
QString QtFilter(const std::string& filter);

class ScopedFilePicker {
public:
    explicit ScopedFilePicker(FilePicker& picker);
    ~ScopedFilePicker();
    ScopedFilePicker(const ScopedFilePicker&) = delete;
    ScopedFilePicker& operator=(const ScopedFilePicker&) = delete;

private:
    FilePicker* previous_;
};

}  // namespace ui
