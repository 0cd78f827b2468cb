#pragma once

#include <string>

class QWidget;

// Message boxes: a caption, a text, an OK button or a Yes/No question, an optional icon.
// Every box goes through the current Prompter, so tests answer them from a script.
namespace ui {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Error, Warning, Information, Question };
enum class Answer { Ok, Yes, No };

struct Message {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows the message and answers the button the operator pressed. Closing a Yes/No box
    // without an answer counts as No (declined).
    virtual Answer Ask(QWidget* parent, const Message& message) = 0;
};

// The prompter in use: the Qt message box unless a test installed its own.
Prompter& CurrentPrompter();

// Installs a prompter for the lifetime of this object (tests); the previous one comes back after.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter& prompter);
    ~ScopedPrompter();
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* previous_;
};

// An OK box.
void ShowMessage(QWidget* parent, const std::string& text, const std::string& caption, Icon icon = Icon::None);
// A Yes/No question: true for Yes.
bool AskYesNo(QWidget* parent, const std::string& text, const std::string& caption, Icon icon = Icon::None);

}  // namespace ui
