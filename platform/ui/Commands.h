#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QAbstractButton>
#include <QAction>
#include <QString>
#include <QToolButton>
#include <functional>
#include <map>

class QMenu;
class QMenuBar;

// Controls and commands by number, as the dialogs name them: every control carries its id,
// every menu item and button that issues a command is reached by its command id.
namespace ui {

// Tags a widget (or action) with its control id; FindControl finds it again below a root.
void SetControlId(QObject* object, int id);
int ControlId(const QObject* object);  // 0 when untagged
QObject* FindControlObject(const QObject* root, int id);
template <class T>
T* FindControl(const QObject* root, int id)
{
    return qobject_cast<T*>(FindControlObject(root, id));
}

// The menu items and buttons of a window by command id. A menu item and a button may share
// an id; Enable and SetText then act on both. Triggering either calls the handler with the id.
class CommandMap : public QObject {
    Q_OBJECT
public:
    explicit CommandMap(QObject* parent = nullptr) : QObject(parent) {}

    QAction* AddMenuItem(QMenu* menu, int id, const QString& text, bool enabled = true);
    // Registers an action made elsewhere (an item directly on the menu bar).
    QAction* AddAction(QAction* action, int id, bool enabled = true);
    void AddButton(QAbstractButton* button, int id, bool enabled = true);
    void SetHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }

    QAction* MenuItem(int id) const;
    QAbstractButton* Button(int id) const;
    void EnableMenuItem(int id, bool enabled);
    void EnableButton(int id, bool enabled);
    bool IsMenuItemEnabled(int id) const;
    bool IsButtonEnabled(int id) const;
    void SetMenuItemText(int id, const QString& text);
    // Runs the handler as a click or menu choice would.
    void Issue(int id);

private:
    std::map<int, QPointer<QAction>> items_;
    std::map<int, QPointer<QAbstractButton>> buttons_;
    std::function<void(int)> handler_;
};

// The submenu of a menu bar whose title is text ("&File"), or nullptr.
QMenu* FindSubMenu(const QMenuBar* bar, const QString& text);
// Deletes the item whose text is text and the item that follows it; false when there is none.
bool DeleteItemAndNext(QMenu* menu, const QString& text);

// A push button with an icon above its caption and a raised (not flat) look.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    enum class Placement { Left, Right, Above, Below };
    explicit IconButton(const QString& text, QWidget* parent = nullptr);
    void SetIcons(const QIcon& icon);
    void SetFlatLook(bool flat, bool repaint = true);
    void SetIconPlacement(Placement placement, bool repaint = true);
};

}  // namespace ui
