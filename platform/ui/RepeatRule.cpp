#include "platform/ui/RepeatRule.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <algorithm>

#include "platform/ui/Dialogs.h"

namespace ui {
namespace {

// Whether the widget is a field: a line edit, but for an item view's in-place editor, which takes
// Enter itself to end its edit.
bool IsField(const QWidget& widget)
{
    if (!qobject_cast<const QLineEdit*>(&widget)) return false;
    const QWidget* above = &widget;
    while (!above->isWindow() && (above = above->parentWidget()) != nullptr)
        if (qobject_cast<const QAbstractItemView*>(above)) return false;
    return true;
}

}  // namespace

RepeatRule::RepeatRule(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

void RepeatRule::WorkBegins()
{
    ForgetEndedLevels();
    if (QAbstractButton* button = Activating()) starts_.push_back({button, nextStart_++});
}

void RepeatRule::DeliverQueuedInput()
{
    if (starts_.empty()) return;
    const uint64_t delivered = nextStart_;
    QCoreApplication::processEvents();
    std::erase_if(starts_, [delivered](const Start& start) { return start.number < delivered; });
}

bool RepeatRule::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            // The window hands the input on to its widget, which is where it is followed.
            if (!watched->isWidgetType()) return false;
            if (LetGo(*static_cast<QWidget*>(watched), event)) {
                event->accept();
                return true;
            }
            Follow(watched, event);
            return false;
        case QEvent::Timer:
            // A mnemonic's click ends on a timer of the button's own.
            Activate(qobject_cast<QAbstractButton*>(watched));
            return false;
        case QEvent::MetaCall:
            Activate(nullptr);
            return false;
        case QEvent::Polish:
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                connect(button, &QAbstractButton::released, this, &RepeatRule::OnReleased, Qt::UniqueConnection);
            return false;
        default:
            return false;
    }
}

void RepeatRule::OnReleased() { Activate(qobject_cast<QAbstractButton*>(sender())); }

std::size_t RepeatRule::LoopLevel() const { return static_cast<std::size_t>(thread()->loopLevel()); }

void RepeatRule::Activate(QAbstractButton* button)
{
    activating_.resize(LoopLevel() + 1);
    activating_.back() = button;
}

void RepeatRule::ForgetEndedLevels()
{
    const std::size_t level = LoopLevel();
    if (activating_.size() > level + 1) activating_.resize(level + 1);
}

QAbstractButton* RepeatRule::Activating() const
{
    const std::size_t level = LoopLevel();
    return level < activating_.size() ? activating_[level].data() : nullptr;
}

void RepeatRule::Follow(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) button = nullptr;
    } else if (event->type() == QEvent::KeyRelease) {
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) button = nullptr;
    } else {
        // A press clicks nothing yet; a mnemonic's click comes on the button's timer.
        button = nullptr;
    }
    Activate(button);
}

int RepeatRule::Activation(const QAbstractButton& button, const QWidget& watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const Qt::MouseButton mouse = static_cast<QMouseEvent*>(event)->button();
            return &watched == &button && mouse == Qt::LeftButton ? static_cast<int>(mouse) : 0;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto& keyEvent = *static_cast<QKeyEvent*>(event);
            const int key = keyEvent.key();
            const bool enter = IsEnterKey(keyEvent);
            if (&watched == &button) return key == Qt::Key_Space || key == Qt::Key_Select || enter ? key : 0;
            // A key goes to the focused widget and, while each widget passes it on, up to its
            // window: where the dialog presses its default button with Enter. A field of that
            // window acts on Enter (returnPressed, editingFinished) before it passes it on, so
            // Enter is let go at the field already.
            const auto* push = qobject_cast<const QPushButton*>(&button);
            if (!enter || !push || !push->isDefault() || watched.window() != push->window()) return 0;
            return &watched == push->window() || IsField(watched) ? key : 0;
        }
        case QEvent::Shortcut: return &watched == &button ? -1 : 0;
        default: return 0;
    }
}

bool RepeatRule::LetGo(const QWidget& watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool released = type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease;
    for (Start& start : starts_) {
        if (!start.button) continue;
        const int code = Activation(*start.button, watched, event);
        if (code == 0) continue;
        if (released) {
            // The end of the stroke that started the work passes, as does any release not let go.
            if (start.letGo != code) continue;
            start.letGo = 0;
        } else if (type != QEvent::Shortcut) {
            start.letGo = code;
        }
        return true;
    }
    return false;
}

}  // namespace ui
