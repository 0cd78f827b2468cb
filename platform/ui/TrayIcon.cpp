/*
 * Implements TrayIcon on QSystemTrayIcon, passing icon changes through and turning a double-click
 * activation into doubleClicked. The icon ids are ignored here.
 */
#include "platform/ui/TrayIcon.h"

#include <QSystemTrayIcon>

namespace ui {
namespace {

class SystemTrayIcon : public TrayIcon {
public:
    // The member is also a Qt child of this object. Members are destroyed before the QObject base,
    // so it leaves the child list in time and is not deleted twice.
    SystemTrayIcon() : icon_(this)
    {
        connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) emit doubleClicked();
        });
    }
    void Add(int, const QIcon& icon, const QString& tip) override
    {
        icon_.setIcon(icon);
        icon_.setToolTip(tip);
        if (QSystemTrayIcon::isSystemTrayAvailable()) icon_.show();
    }
    void Modify(int, const QIcon& icon) override { icon_.setIcon(icon); }
    void Remove() override { icon_.hide(); }
    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayIcon> MakeSystemTrayIcon() { return std::make_unique<SystemTrayIcon>(); }

}  // namespace ui
