#pragma once

#include <utility>

class QDialog;
class QEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// Widgets that the settings dialogs (network, satellite, LNB) build alike.

// A label; with an id, the id is its objectName.
QLabel* SettingsLabel(QWidget* parent, int id, const char* text);
// A radio button of a set that the dialog keeps exclusive itself, so that a set may show none
// checked (the receiver's value matches no radio).
QRadioButton* SettingsRadio(QWidget* parent, int id, const char* text);
// The dialog's row of two buttons at the bottom of its layout: the first in the accepting place,
// the second in the rejecting one, each with its id. Their clicks are the dialog's to connect.
std::pair<QPushButton*, QPushButton*> SettingsButtons(QDialog& dialog, const char* acceptText, int acceptId,
                                                      const char* rejectText, int rejectId);
// Whether the event is a field losing the focus to another control of its window (losing it to
// another window or a popup is not leaving the field).
bool LeftTheField(const QEvent* event);
