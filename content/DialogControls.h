#pragma once

class QPushButton;
class QWidget;

// A push button of a content dialog: the text, its id (the number that the dialog gives the
// button) as its objectName, and never pressed by Enter unless it has the focus (the dialogs' own
// Enter rules).
QPushButton* PushButton(QWidget* parent, int id, const char* text);
