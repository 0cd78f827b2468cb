#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/FilePicker.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "platform/ui/TrayIcon.h"

class QWidget;

namespace testsupport {

// Answers message boxes from a script: each box must be the next expected one (caption and
// text compared exactly); a box nobody expected fails the test. Installed while it lives.
class ScriptedPrompter : public ui::Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Expects an OK box; with an icon given, the box must show that icon.
    ScriptedPrompter& Expect(const std::string& caption, const std::string& text,
                             std::optional<ui::Icon> icon = std::nullopt);
    // Expects a Yes/No question and answers it.
    ScriptedPrompter& ExpectQuestion(const std::string& caption, const std::string& text, bool yes);

    ui::Answer Ask(QWidget* parent, const ui::Message& message) override;
    // Every box shown, in order.
    const std::vector<ui::Message>& Shown() const { return shown_; }
    // Fails the test for expected boxes that never came.
    void VerifyDone();

private:
    struct Expected {
        ui::Message message;
        ui::Answer answer;
        std::optional<ui::Icon> icon;
    };
    std::deque<Expected> expected_;
    std::vector<ui::Message> shown_;
    ui::ScopedPrompter scope_;
};

// Runs modal dialogs from a script: each step gets the next dialog after its initialisation
// (shown, so that its widgets behave as on screen) and must end it, as the operator would,
// by filling its widgets and pressing its buttons. A dialog nobody expected fails the test.
class ScriptedModalRunner : public ui::ModalRunner {
public:
    using Step = std::function<void(ui::Dialog&)>;
    ScriptedModalRunner();
    ~ScriptedModalRunner() override;

    ScriptedModalRunner& Then(Step step);
    int Run(ui::Dialog& dialog) override;
    int Runs() const { return runs_; }
    void VerifyDone();

private:
    std::deque<Step> steps_;
    int runs_ = 0;
    ui::ScopedModalRunner scope_;
};

// Answers file dialogs from a script and records the requests.
class ScriptedFilePicker : public ui::FilePicker {
public:
    ScriptedFilePicker();
    ScriptedFilePicker& Answer(std::optional<std::string> path);
    std::optional<std::string> Pick(QWidget* parent, const ui::FileRequest& request) override;
    const std::vector<ui::FileRequest>& Requests() const { return requests_; }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<ui::FileRequest> requests_;
    ui::ScopedFilePicker scope_;
};

// What a tray icon showed; kept by the test while the window owns the icon.
struct TrayRecord {
    bool added = false;
    bool removed = false;
    std::string tip;
    std::vector<int> icons;  // every icon id set, in order
    bool available = true;   // whether the desktop has a notification area
};

class FakeTrayIcon : public ui::TrayIcon {
public:
    explicit FakeTrayIcon(std::shared_ptr<TrayRecord> record) : record_(std::move(record)) {}
    void Add(int iconId, const QIcon&, const std::string& tip) override;
    void Modify(int iconId, const QIcon&) override;
    void Remove() override;
    bool Available() const override { return record_->available; }

private:
    std::shared_ptr<TrayRecord> record_;
};

// Presses the push button (or any clickable control) with the id below root.
void Click(QWidget* root, int id);
// Types text into the line edit with the id below root.
void Type(QWidget* root, int id, const std::string& text);
std::string TextOf(QWidget* root, int id);

}  // namespace testsupport
