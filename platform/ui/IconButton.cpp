/*
 * Turns the button's settings into QToolButton properties, with a repaint requested after each
 * change; the id is kept only as the object name.
 */
#include "platform/ui/IconButton.h"

#include "platform/ui/Dialogs.h"

namespace ui {

IconButton::IconButton(QWidget* parent, int id) : QToolButton(parent)
{
    setObjectName(IdName(id));
    setIconSize(QSize(32, 32));
}

void IconButton::SetIcons(const QIcon& icon)
{
    setIcon(icon);
    update();
}

void IconButton::SetFlatLook(bool flat)
{
    setAutoRaise(flat);
    update();
}

void IconButton::SetIconPlacement(Placement placement)
{
    // Any placement but Above puts the caption beside the icon.
    setToolButtonStyle(placement == Placement::Above ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    update();
}

}  // namespace ui
