/*
 * Builds labels, radio buttons and button rows whose object names come from numeric ids, and tells
 * whether a focus event means a field was left.
 */
#include "console/SettingsWidgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/Dialogs.h"

QLabel* SettingsLabel(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    // An id of 0 leaves the label unnamed.
    if (id) label->setObjectName(ui::IdName(id));
    return label;
}

QRadioButton* SettingsRadio(QWidget* parent, int id, const char* text)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    radio->setObjectName(ui::IdName(id));
    // With auto-exclusion Qt treats all radios of one parent as a single set, so two sets side by
    // side would uncheck each other.
    radio->setAutoExclusive(false);
    return radio;
}

std::pair<QPushButton*, QPushButton*> SettingsButtons(QDialog& dialog, const char* acceptText, int acceptId,
                                                      const char* rejectText, int rejectId)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* accept = buttons->addButton(QString::fromUtf8(acceptText), QDialogButtonBox::AcceptRole);
    accept->setObjectName(ui::IdName(acceptId));
    QPushButton* reject = buttons->addButton(QString::fromUtf8(rejectText), QDialogButtonBox::RejectRole);
    reject->setObjectName(ui::IdName(rejectId));
    // The dialog must have its layout set before this call, as layout() is null until then.
    dialog.layout()->addWidget(buttons);
    return {accept, reject};
}

bool LeftTheField(const QEvent* event)
{
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
