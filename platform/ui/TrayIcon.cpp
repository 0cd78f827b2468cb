#include "platform/ui/TrayIcon.h"

#include <QSystemTrayIcon>

namespace ui {
namespace {

class SystemTrayIcon : public TrayIcon {
public:
    explicit SystemTrayIcon(QObject* owner) : icon_(owner)
    {
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick && onDoubleClick) onDoubleClick();
        });
    }
    void Add(int, const QIcon& icon, const std::string& tip) override
    {
        icon_.setIcon(icon);
        icon_.setToolTip(QString::fromStdString(tip));
        if (QSystemTrayIcon::isSystemTrayAvailable()) icon_.show();
    }
    void Modify(int, const QIcon& icon) override { icon_.setIcon(icon); }
    void Remove() override { icon_.hide(); }
    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayIcon> MakeSystemTrayIcon(QObject* owner) { return std::make_unique<SystemTrayIcon>(owner); }

}  // namespace ui
