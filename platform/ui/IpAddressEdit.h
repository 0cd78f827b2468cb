#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

namespace ui {

// An IPv4 address control: four fields of 0 to 255 separated by points. A blank field reads
// as 0. A field that gets the focus, by a click or otherwise, selects its text, so what is typed
// replaces it; a digit typed into a field that holds only "0" replaces the 0, and a field never
// keeps a leading zero. Typing moves on to the next field once the field shows three digits (a 0
// that the next digit replaced does not count, so 0127 is 127 and moves on after the 7) or at a
// point; a point typed right after such a move stays in the field it arrived in. A whole dotted
// address pasted or typed into a field fills the four fields. fieldChanged is emitted when the
// operator leaves a field whose text changed; left while work runs beside the event loop, once the
// work has ended.
class IpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);
    ~IpAddressEdit() override;

    // The four bytes, first the most significant; answers how many fields are not blank.
    int GetAddress(std::array<uint8_t, 4>& bytes) const;
    uint32_t Address() const;  // host order
    void SetAddress(uint32_t address);
    void Clear();
    bool IsBlank() const;
    // Some but not all four fields hold a number: no address, and not blank either.
    bool IsPartlyFilled() const;
    // Puts the focus on the first field.
    void SetFocusToAddress();
    QLineEdit* Field(int index) const { return fields_[static_cast<size_t>(index)]; }

signals:
    void fieldChanged(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReportLeft(int index);
    void OnFieldEdited(int index, const QString& text);
    bool FillFromAddressText(const QString& text);
    void MoveTo(int index);
    int IndexOf(const QObject* field) const;

    std::array<QLineEdit*, 4> fields_{};
    std::array<QString, 4> accepted_;  // the last text of each field that was a number 0-255
    bool justMoved_ = false;           // the focus moved on by itself after a third digit
    QLineEdit* clickedInto_ = nullptr;  // took the focus by a press; its release selects the text
};

}  // namespace ui
