#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "platform/ui/Busy.h"

namespace ui {
namespace {

class ExecRunner : public DialogRunner {
public:
    int Run(QDialog& dialog) override { return dialog.exec(); }
};

ExecRunner execRunner;
DialogRunner* currentRunner = &execRunner;

// Room for the window manager's buttons and the icon beside a title.
constexpr int kTitleBarAllowance = 140;

}  // namespace

int Exec(QDialog& dialog)
{
    CursorsSuspended normalCursor;
    return currentRunner->Run(dialog);
}

ScopedDialogRunner::ScopedDialogRunner(DialogRunner& runner) : previous_(currentRunner) { currentRunner = &runner; }
ScopedDialogRunner::~ScopedDialogRunner() { currentRunner = previous_; }

QDialogButtonBox* OkCancelButtons(QDialog& dialog, const QString& acceptText)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

QDialogButtonBox* ApplyExitButtons(QDialog& dialog, int applyId)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(IdName(applyId));
    QPushButton* exit = buttons->addButton(QStringLiteral("Exit"), QDialogButtonBox::RejectRole);
    exit->setObjectName(IdName(2));
    for (QPushButton* button : {apply, exit}) button->setAutoDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

bool IsEnterKey(const QKeyEvent& event)
{
    const bool plain = event.modifiers() == Qt::NoModifier ||
                       (event.modifiers() == Qt::KeypadModifier && event.key() == Qt::Key_Enter);
    return plain && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter);
}

void PressFocusedButton(const QWidget& window)
{
    if (auto* button = qobject_cast<QPushButton*>(window.focusWidget()); button && button->isEnabled()) button->click();
}

void KeepTitleVisible(QWidget& window)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);  // the title bars' usual font
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(window.windowTitle()) + kTitleBarAllowance;
    window.setMinimumWidth(std::max(window.minimumWidth(), width));
}

}  // namespace ui
