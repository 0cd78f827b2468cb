#include "platform/ui/IpAddressEdit.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "platform/ui/Busy.h"

namespace ui {
namespace {

// Up to three digits with a value of at most 255 (empty is a blank field).
bool IsFieldText(const QString& text)
{
    if (text.size() > 3) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return text.isEmpty() || text.toInt() <= 255;
}

// "007" as "7", "000" as "0".
QString WithoutLeadingZeros(const QString& text)
{
    qsizetype zeros = 0;
    while (zeros + 1 < text.size() && text[zeros] == QLatin1Char('0')) ++zeros;
    return text.mid(zeros);
}

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0) layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QLineEdit(this);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
        field->installEventFilter(this);
        layout->addWidget(field);
        fields_[i] = field;
        const int index = static_cast<int>(i);
        connect(field, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (IsFieldText(text)) accepted_[i] = text;
        });
        connect(field, &QLineEdit::textEdited, this, [this, index](const QString& text) { OnFieldEdited(index, text); });
        connect(field, &QLineEdit::editingFinished, this, [this, index] { ReportLeft(index); });
    }
    setFocusProxy(fields_[0]);
}

IpAddressEdit::~IpAddressEdit()
{
    // A field that loses the focus while the widgets are taken down reports nothing any more.
    for (QLineEdit* field : fields_) {
        field->removeEventFilter(this);
        field->disconnect(this);
    }
}

int IpAddressEdit::IndexOf(const QObject* field) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == field) return static_cast<int>(i);
    return -1;
}

void IpAddressEdit::MoveTo(int index)
{
    QLineEdit* field = fields_[static_cast<size_t>(index)];
    field->setFocus();
    field->selectAll();
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    const int index = IndexOf(watched);
    if (index < 0) return QWidget::eventFilter(watched, event);
    QLineEdit* field = fields_[static_cast<size_t>(index)];
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A press places the cursor after the focus came: a click selects on its release.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        clickedInto_ = reason == Qt::MouseFocusReason ? field : nullptr;
        if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) field->selectAll();
        break;
    }
    case QEvent::MouseButtonPress:
        justMoved_ = false;
        break;
    case QEvent::MouseButtonRelease:
        // A drag that selected part of the text keeps its selection.
        if (clickedInto_ == field && !field->hasSelectedText()) field->selectAll();
        clickedInto_ = nullptr;
        break;
    case QEvent::KeyPress: {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text == QStringLiteral(".")) {
            // The point that ends the three digits which already moved the focus on belongs to them.
            if (justMoved_)
                justMoved_ = false;
            else if (index < 3)
                MoveTo(index + 1);
            return true;
        }
        justMoved_ = false;
        if (text.size() != 1 || text[0] < QLatin1Char('0') || text[0] > QLatin1Char('9')) break;
        // The digit takes the place of a lone 0, wherever the cursor stands.
        if (field->text() == QStringLiteral("0")) field->selectAll();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void IpAddressEdit::ReportLeft(int index)
{
    if (!Busy()) {
        emit fieldChanged(index);
        return;
    }
    // Left while work runs beside the event loop (the window lost the activation): what the field
    // holds reaches the dialog once the work has ended, if the control still shows then.
    WhenIdle(this, [this, index] {
        if (isVisible()) emit fieldChanged(index);
    });
}

void IpAddressEdit::OnFieldEdited(int index, const QString& text)
{
    QLineEdit* field = fields_[static_cast<size_t>(index)];
    if (FillFromAddressText(text)) return;
    if (!IsFieldText(text)) {
        // Not a number of 0-255: the edit is refused.
        const int cursor = field->cursorPosition() - 1;
        field->setText(accepted_[static_cast<size_t>(index)]);
        field->setCursorPosition(std::max(0, cursor));
        return;
    }
    const QString shown = WithoutLeadingZeros(text);
    if (shown != text) {
        const int cursor = field->cursorPosition() - static_cast<int>(text.size() - shown.size());
        field->setText(shown);
        field->setCursorPosition(std::max(0, cursor));
    }
    // Three digits shown move on: a zero typed in front of a number, or a lone 0 that the next
    // digit took the place of, was never one of them.
    if (shown.size() == 3 && index < 3) {
        MoveTo(index + 1);
        justMoved_ = true;
    }
}

bool IpAddressEdit::FillFromAddressText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts)
        if (part.isEmpty() || !IsFieldText(part)) return false;
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(WithoutLeadingZeros(parts[static_cast<qsizetype>(i)]));
    justMoved_ = false;
    MoveTo(3);
    fields_[3]->deselect();
    fields_[3]->end(false);
    return true;
}

int IpAddressEdit::GetAddress(std::array<uint8_t, 4>& bytes) const
{
    int filled = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const QString text = fields_[i]->text();
        bytes[i] = static_cast<uint8_t>(IsFieldText(text) && !text.isEmpty() ? text.toInt() : 0);
        if (!text.isEmpty()) ++filled;
    }
    return filled;
}

uint32_t IpAddressEdit::Address() const
{
    std::array<uint8_t, 4> bytes{};
    GetAddress(bytes);
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void IpAddressEdit::SetAddress(uint32_t address)
{
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xffu));
}

void IpAddressEdit::Clear()
{
    for (QLineEdit* field : fields_) field->clear();
}

bool IpAddressEdit::IsBlank() const
{
    for (QLineEdit* field : fields_)
        if (!field->text().isEmpty()) return false;
    return true;
}

bool IpAddressEdit::IsPartlyFilled() const
{
    std::array<uint8_t, 4> bytes{};
    const int filled = GetAddress(bytes);
    return filled > 0 && filled < 4;
}

void IpAddressEdit::SetFocusToAddress() { fields_[0]->setFocus(); }

}  // namespace ui
