#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

namespace ui {

// An IPv4 address control: four fields of 0 to 255 separated by points. A blank field reads
// as 0. fieldChanged is emitted when the operator leaves a field whose text changed.
class IpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // The four bytes, first the most significant; answers how many fields are not blank.
    int GetAddress(std::array<uint8_t, 4>& bytes) const;
    uint32_t Address() const;  // host order
    void SetAddress(uint32_t address);
    void Clear();
    bool IsBlank() const;
    // Puts the focus on the first field.
    void SetFocusToAddress();
    QLineEdit* Field(int index) const { return fields_[static_cast<size_t>(index)]; }

signals:
    void fieldChanged(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLineEdit*, 4> fields_{};
};

}  // namespace ui
