/*
 * Shows message boxes and turns the button pressed into an Answer. ShowMessage and AskYesNo pack
 * their arguments into a Message and pass it to the prompter that `current` points at: the
 * QMessageBox one here, until a ScopedPrompter redirects it.
 */
#include "platform/ui/Messages.h"

#include <QMessageBox>
#include <QString>

#include "platform/ui/Busy.h"

namespace ui {
namespace {

class QtPrompter : public Prompter {
public:
    Answer Ask(QWidget* parent, const Message& message) override
    {
        CursorsSuspended normalCursor;
        QMessageBox box(parent);
        box.setWindowTitle(QString::fromStdString(message.caption));
        box.setText(QString::fromStdString(message.text));
        // Left to itself, Qt guesses the format, and a text that looks like markup would be shown
        // as rich text.
        box.setTextFormat(Qt::PlainText);
        switch (message.icon) {
            case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
            case Icon::Error: box.setIcon(QMessageBox::Critical); break;
            case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
            case Icon::Information: box.setIcon(QMessageBox::Information); break;
            case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        if (message.buttons == Buttons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            // Escape and the close box count as pressing No.
            box.setEscapeButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    }
};

QtPrompter qtPrompter;
Prompter* current = &qtPrompter;

}  // namespace

Prompter& CurrentPrompter() { return *current; }

// The prompter is not owned and must outlive the scope. Scopes must end in reverse order, or a
// destructor puts back a pointer that is out of date.
ScopedPrompter::ScopedPrompter(Prompter& prompter) : previous_(current) { current = &prompter; }
ScopedPrompter::~ScopedPrompter() { current = previous_; }

void ShowMessage(QWidget* parent, const std::string& text, const std::string& caption, Icon icon)
{
    CurrentPrompter().Ask(parent, Message{text, caption, Buttons::Ok, icon});
}

bool AskYesNo(QWidget* parent, const std::string& text, const std::string& caption, Icon icon)
{
    return CurrentPrompter().Ask(parent, Message{text, caption, Buttons::YesNo, icon}) == Answer::Yes;
}

}  // namespace ui
