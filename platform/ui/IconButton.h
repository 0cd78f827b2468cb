#pragma once

#include <QIcon>
#include <QToolButton>

namespace ui {

// A button that shows an icon with its caption: the icon beside or above the caption, with the
// raised three-dimensional look or flat until the mouse is over it. It is found, like every
// control, by its number as objectName (ui::IdName).
class IconButton : public QToolButton {
    Q_OBJECT

public:
    enum class Placement { Beside, Above };

    IconButton(QWidget* parent, int id);

    // The one icon the button shows in every state (32 by 32 pixels).
    void SetIcons(const QIcon& icon);
    void SetFlatLook(bool flat);
    void SetIconPlacement(Placement placement);
};

}  // namespace ui
