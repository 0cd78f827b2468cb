/*
 * Builds a dialog's push button with auto-default off, since QDialog otherwise lets Enter press
 * it.
 */
#include "content/DialogControls.h"

#include <QPushButton>

#include "platform/ui/Dialogs.h"

QPushButton* PushButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(ui::IdName(id));
    button->setAutoDefault(false);
    return button;
}
