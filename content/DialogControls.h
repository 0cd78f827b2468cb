#pragma once

class QPushButton;
class QWidget;

// A push button of a content dialog: the text, the id of the dialog descriptions as its
// objectName, and never pressed by Enter unless it has the focus (the dialogs' own Enter rules).
QPushButton* PushButton(QWidget* parent, int id, const char* text);
