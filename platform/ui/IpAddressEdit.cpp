#include "platform/ui/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace ui {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0) layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QLineEdit(this);
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
        field->installEventFilter(this);
        layout->addWidget(field);
        fields_[i] = field;
        const int index = static_cast<int>(i);
        connect(field, &QLineEdit::textEdited, this, [this, index, field](const QString& text) {
            // Three digits or a point move on to the next field, as an address control does.
            if (text.size() == 3 && index < 3 && field->hasAcceptableInput()) fields_[static_cast<size_t>(index) + 1]->setFocus();
        });
        connect(field, &QLineEdit::editingFinished, this, [this, index] { emit fieldChanged(index); });
    }
    setFocusProxy(fields_[0]);
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QStringLiteral(".")) {
            for (size_t i = 0; i + 1 < fields_.size(); ++i)
                if (fields_[i] == watched) fields_[i + 1]->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int IpAddressEdit::GetAddress(std::array<uint8_t, 4>& bytes) const
{
    int filled = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const QString text = fields_[i]->text();
        bool ok = false;
        const int value = text.toInt(&ok);
        bytes[i] = static_cast<uint8_t>(ok && value >= 0 && value <= 255 ? value : 0);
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

void IpAddressEdit::SetFocusToAddress() { fields_[0]->setFocus(); }

}  // namespace ui
