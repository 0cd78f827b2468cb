#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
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
// Room beside a column's widest text, so that it does not touch the next column.
constexpr int kColumnRoom = 8;

int TitleBarWidth(const QWidget& window)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);  // the title bars' usual font
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarAllowance;
}

// Holds a window's minimum width at the wider of its layout's minimum and its title bar's need.
// A minimum width set on a window replaces the one its layout would give it, so it is worked out
// again whenever the layout or the title changes, and when the window opens.
class TitleWidthKeeper : public QObject {
public:
    explicit TitleWidthKeeper(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
        Apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_) {
            switch (event->type()) {
                case QEvent::Show:
                case QEvent::LayoutRequest:
                case QEvent::WindowTitleChange: Apply(); break;
                default: break;
            }
        }
        return false;
    }

private:
    void Apply()
    {
        const QLayout* layout = window_.layout();
        const int layoutWidth = layout ? layout->totalMinimumSize().width() : 0;
        window_.setMinimumWidth(std::max(layoutWidth, TitleBarWidth(window_)));
    }

    QWidget& window_;
};

// The dialog's enabled, shown button of the rejecting role ("Exit", "Cancel"), if it has one.
QAbstractButton* RejectingButton(const QDialog& dialog)
{
    for (const QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole && button->isEnabled() &&
                button->isVisible())
                return button;
    return nullptr;
}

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

bool EndOpenEdit(QDialog& dialog)
{
    // Only a widget with the active focus can have an edit open: a window that lost the activation
    // took the focus out of it then.
    QWidget* focus = QApplication::focusWidget();
    if (focus && dialog.isAncestorOf(focus)) {
        QAbstractButton* exit = RejectingButton(dialog);
        if (exit && exit != focus) exit->setFocus(Qt::OtherFocusReason);
        if (exit != focus && QApplication::focusWidget() == focus) focus->clearFocus();
    }
    return SettleEditReports();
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
    new TitleWidthKeeper(window);  // a child of the window: it goes with it
}

int CellWidth(const QTreeView& list, const QString& text)
{
    list.ensurePolished();
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    option.fontMetrics = list.fontMetrics();
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return list.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &list).width() + kColumnRoom;
}

int FitColumns(QTreeView& list, std::span<const int> leastWidths)
{
    // Measured in the fonts the list shows (an item view may take its own when it is polished).
    list.ensurePolished();
    QHeaderView* header = list.header();
    const QAbstractItemView& view = list;
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        const size_t index = static_cast<size_t>(column);
        // What the contents ask, not the section's present size: a stretched last section is
        // wider than its contents and would widen the list at every fit.
        const int contents =
            std::max(view.sizeHintForColumn(column), header->isHidden() ? 0 : header->sectionSizeHint(column));
        const int width = std::max(index < leastWidths.size() ? leastWidths[index] : 0, contents + kColumnRoom);
        header->resizeSection(column, width);
        total += width;
    }
    return total + 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
}

}  // namespace ui
