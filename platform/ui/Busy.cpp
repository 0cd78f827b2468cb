#include "platform/ui/Busy.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>
#include <thread>

namespace ui {

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

CursorsSuspended::CursorsSuspended()
{
    while (const QCursor* cursor = QApplication::overrideCursor()) {
        shapes_.push_back(cursor->shape());
        QApplication::restoreOverrideCursor();
    }
}

CursorsSuspended::~CursorsSuspended()
{
    for (auto shape = shapes_.rbegin(); shape != shapes_.rend(); ++shape)
        QApplication::setOverrideCursor(QCursor(*shape));
}

void RunWithoutFreezing(const std::function<void()>& work)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

SearchSplash::SearchSplash(const QPixmap& picture, const std::string& text, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    auto* layout = new QVBoxLayout(this);
    auto* image = new QLabel(this);
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    layout->addWidget(label);
}

void SearchSplash::ShowNow()
{
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ui
