#include "tests/support/ui/UiScripts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/Commands.h"

namespace testsupport {

ScriptedPrompter::ScriptedPrompter() : scope_(*this) {}
ScriptedPrompter::~ScriptedPrompter() { VerifyDone(); }

ScriptedPrompter& ScriptedPrompter::Expect(const std::string& caption, const std::string& text,
                                           std::optional<ui::Icon> icon)
{
    expected_.push_back({ui::Message{text, caption, ui::Buttons::Ok, ui::Icon::None}, ui::Answer::Ok, icon});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::ExpectQuestion(const std::string& caption, const std::string& text, bool yes)
{
    expected_.push_back(
        {ui::Message{text, caption, ui::Buttons::YesNo, ui::Icon::None}, yes ? ui::Answer::Yes : ui::Answer::No,
         std::nullopt});
    return *this;
}

ui::Answer ScriptedPrompter::Ask(QWidget*, const ui::Message& message)
{
    shown_.push_back(message);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message box \"" << message.caption << "\": " << message.text;
        return message.buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Ok;
    }
    const Expected next = expected_.front();
    expected_.pop_front();
    EXPECT_EQ(next.message.caption, message.caption);
    EXPECT_EQ(next.message.text, message.text);
    EXPECT_EQ(next.message.buttons, message.buttons) << message.text;
    if (next.icon) {
        EXPECT_EQ(*next.icon, message.icon) << message.text;
    }
    return next.answer;
}

void ScriptedPrompter::VerifyDone()
{
    for (const Expected& missing : expected_)
        ADD_FAILURE() << "message box never shown \"" << missing.message.caption << "\": " << missing.message.text;
    expected_.clear();
}

ScriptedModalRunner::ScriptedModalRunner() : scope_(*this) {}
ScriptedModalRunner::~ScriptedModalRunner() { VerifyDone(); }

ScriptedModalRunner& ScriptedModalRunner::Then(Step step)
{
    steps_.push_back(std::move(step));
    return *this;
}

int ScriptedModalRunner::Run(ui::Dialog& dialog)
{
    ++runs_;
    if (steps_.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << dialog.windowTitle().toStdString() << "\"";
        dialog.EndDialog(ui::IdCancel);
        return dialog.result();
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (dialog.ShowOnRun()) dialog.show();
    step(dialog);
    if (!dialog.Ended()) {
        ADD_FAILURE() << "the script left \"" << dialog.windowTitle().toStdString() << "\" running";
        dialog.EndDialog(ui::IdCancel);
    }
    return dialog.result();
}

void ScriptedModalRunner::VerifyDone()
{
    if (!steps_.empty()) ADD_FAILURE() << steps_.size() << " scripted dialog(s) never ran";
    steps_.clear();
}

ScriptedFilePicker::ScriptedFilePicker() : scope_(*this) {}

ScriptedFilePicker& ScriptedFilePicker::Answer(std::optional<std::string> path)
{
    answers_.push_back(std::move(path));
    return *this;
}

std::optional<std::string> ScriptedFilePicker::Pick(QWidget*, const ui::FileRequest& request)
{
    requests_.push_back(request);
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected file dialog";
        return std::nullopt;
    }
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void FakeTrayIcon::Add(int iconId, const QIcon&, const std::string& tip)
{
    record_->added = true;
    record_->tip = tip;
    record_->icons.push_back(iconId);
}

void FakeTrayIcon::Modify(int iconId, const QIcon&) { record_->icons.push_back(iconId); }
void FakeTrayIcon::Remove() { record_->removed = true; }

void Click(QWidget* root, int id)
{
    auto* button = ui::FindControl<QAbstractButton>(root, id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->isEnabled()) << "button " << id << " is disabled";
    button->click();
}

void Type(QWidget* root, int id, const std::string& text)
{
    auto* edit = ui::FindControl<QLineEdit>(root, id);
    ASSERT_NE(edit, nullptr) << "no edit " << id;
    edit->setFocus();
    edit->selectAll();
    edit->insert(QString::fromStdString(text));
}

std::string TextOf(QWidget* root, int id)
{
    QObject* control = ui::FindControlObject(root, id);
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
    ADD_FAILURE() << "no text control " << id;
    return {};
}

}  // namespace testsupport
