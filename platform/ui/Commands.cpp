/*
 * Ties numeric ids to Qt objects: the id is stored on the object as a dynamic property, and
 * CommandMap also uses it as the key to a menu action or button. A trigger or click goes through a
 * connected lambda to Issue, which passes the id to the handler. Actions and buttons sit in
 * separate maps, so enabling one leaves the other alone even under a shared id.
 */
#include "platform/ui/Commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

namespace ui {
namespace {
constexpr const char* kIdProperty = "controlId";
}

void SetControlId(QObject* object, int id) { object->setProperty(kIdProperty, id); }

int ControlId(const QObject* object)
{
    const QVariant value = object->property(kIdProperty);
    return value.isValid() ? value.toInt() : 0;
}

QObject* FindControlObject(const QObject* root, int id)
{
    // Searches all descendants but not root itself. Untagged objects read as 0, so looking for id
    // 0 yields the first untagged one.
    for (QObject* child : root->findChildren<QObject*>())
        if (ControlId(child) == id) return child;
    return nullptr;
}

QAction* CommandMap::AddMenuItem(QMenu* menu, int id, const QString& text, bool enabled)
{
    return AddAction(menu->addAction(text), id, enabled);
}

QAction* CommandMap::AddAction(QAction* action, int id, bool enabled)
{
    SetControlId(action, id);
    action->setEnabled(enabled);
    // A second registration under the same id replaces this entry, but the earlier action stays
    // connected and still issues the id.
    items_[id] = action;
    connect(action, &QAction::triggered, this, [this, id] { Issue(id); });
    return action;
}

void CommandMap::AddButton(QAbstractButton* button, int id, bool enabled)
{
    SetControlId(button, id);
    button->setEnabled(enabled);
    buttons_[id] = button;
    connect(button, &QAbstractButton::clicked, this, [this, id] { Issue(id); });
}

QAction* CommandMap::MenuItem(int id) const
{
    auto it = items_.find(id);
    // The QPointer turns null once Qt deletes the action, so an entry left in the map also answers
    // nullptr and the setters then do nothing.
    return it == items_.end() ? nullptr : it->second.data();
}

QAbstractButton* CommandMap::Button(int id) const
{
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second.data();
}

void CommandMap::EnableMenuItem(int id, bool enabled)
{
    if (QAction* item = MenuItem(id)) item->setEnabled(enabled);
}

void CommandMap::EnableButton(int id, bool enabled)
{
    if (QAbstractButton* button = Button(id)) button->setEnabled(enabled);
}

bool CommandMap::IsMenuItemEnabled(int id) const
{
    const QAction* item = MenuItem(id);
    return item && item->isEnabled();
}

bool CommandMap::IsButtonEnabled(int id) const
{
    const QAbstractButton* button = Button(id);
    return button && button->isEnabled();
}

void CommandMap::SetMenuItemText(int id, const QString& text)
{
    if (QAction* item = MenuItem(id)) item->setText(text);
}

void CommandMap::Issue(int id)
{
    // The handler is looked up at each call, so it may be set or replaced after the controls are
    // registered; without one the command is dropped.
    if (handler_) handler_(id);
}

QMenu* FindSubMenu(const QMenuBar* bar, const QString& text)
{
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == text) return action->menu();
    return nullptr;
}

bool DeleteItemAndNext(QMenu* menu, const QString& text)
{
    // This list is a copy, so its indexes hold while deleting an action takes it out of the menu.
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions[i]->text() != text) continue;
        // A match in last place has no follower and goes alone.
        if (i + 1 < actions.size()) delete actions[i + 1];
        delete actions[i];
        return true;
    }
    return false;
}

IconButton::IconButton(const QString& text, QWidget* parent) : QToolButton(parent)
{
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void IconButton::SetIcons(const QIcon& icon) { setIcon(icon); }

void IconButton::SetFlatLook(bool flat, bool repaint)
{
    setAutoRaise(flat);
    if (repaint) update();
}

void IconButton::SetIconPlacement(Placement placement, bool repaint)
{
    switch (placement) {
        case Placement::Above:
        case Placement::Below: setToolButtonStyle(Qt::ToolButtonTextUnderIcon); break;
        case Placement::Left:
        case Placement::Right: setToolButtonStyle(Qt::ToolButtonTextBesideIcon); break;
    }
    if (repaint) update();
}

}  // namespace ui

