#pragma once

#include <QDialog>

// Modal dialogs in the manner the console's dialogs expect: an initialisation hook that runs
// before the window shows, results 1 (OK) and 2 (Cancel), Enter and Escape routed to
// overridable handlers, and a runner that tests replace to fill the real widgets from a script.
namespace ui {

constexpr int IdOk = 1;
constexpr int IdCancel = 2;

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

    // Runs at the start of every modal run, before the window is shown.
    virtual void OnInitDialog() {}
    // Enter outside a push button: ends the run with IdOk unless overridden.
    virtual void OnOK() { EndDialog(IdOk); }
    // Escape and the close box: ends the run with IdCancel unless overridden.
    virtual void OnCancel() { EndDialog(IdCancel); }

    void EndDialog(int result) { done(result); }
    // Whether the current run has ended (EndDialog was called since it began).
    bool Ended() const { return ended_; }
    // A dialog may keep its window hidden when its run starts (cleared in OnInitDialog).
    void SetShowOnRun(bool show) { showOnRun_ = show; }
    bool ShowOnRun() const { return showOnRun_; }

    void done(int result) override;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend int RunModal(Dialog& dialog);
    bool ended_ = false;
    bool showOnRun_ = true;
};

// The row of a dialog's two buttons: the default one (control id IdOk, calls OnOK) with its
// caption and "Cancel" (IdCancel, calls OnCancel).
QWidget* OkCancelButtons(Dialog& dialog, const QString& okText);

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Runs an initialised dialog until it ends; answers its result.
    virtual int Run(Dialog& dialog) = 0;
};

// Starts a modal run: the dialog's OnInitDialog, then the current runner (a local event loop
// unless a test installed its own). A dialog that ended during its initialisation is not run.
int RunModal(Dialog& dialog);

class ScopedModalRunner {
public:
    explicit ScopedModalRunner(ModalRunner& runner);
    ~ScopedModalRunner();
    ScopedModalRunner(const ScopedModalRunner&) = delete;
    ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;

private:
    ModalRunner* previous_;
};

}  // namespace ui
