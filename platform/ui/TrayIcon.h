#pragma once

#include <QIcon>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace ui {

// The icon in the notification area. Icons are passed with their resource id so that a test
// tray can tell which one is shown.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual void Add(int iconId, const QIcon& icon, const std::string& tip) = 0;
    virtual void Modify(int iconId, const QIcon& icon) = 0;
    virtual void Remove() = 0;
    // Whether the desktop has a notification area to show the icon in.
    virtual bool Available() const = 0;
    // Called on a double click with the left button.
    std::function<void()> onDoubleClick;
};

// The desktop's notification area (nothing is shown where the desktop has none).
std::unique_ptr<TrayIcon> MakeSystemTrayIcon(QObject* owner);

}  // namespace ui
