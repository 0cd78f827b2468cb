#pragma once

#include <QIcon>
#include <QObject>
#include <memory>

namespace ui {

// The icon in the notification area. Icons are passed with their id so that a test
// tray can tell which one is shown.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void Add(int iconId, const QIcon& icon, const QString& tip) = 0;
    virtual void Modify(int iconId, const QIcon& icon) = 0;
    virtual void Remove() = 0;
    // Whether the desktop has a notification area to show the icon in.
    virtual bool Available() const = 0;

signals:
    // A double click with the left button.
    void doubleClicked();
};

// The desktop's notification area (nothing is shown where the desktop has none).
std::unique_ptr<TrayIcon> MakeSystemTrayIcon();

}  // namespace ui
