#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QLineEdit;
namespace ui {
class IpAddressEdit;
}

// The "Destination" entry of one IP address and one UDP port, working on storage its caller owns:
// it shows the caller's address and port, and OK stores what the operator entered there (an
// address with some but not all four fields filled is refused, and so is a port that is not 0 to
// 65535; the dialog then stays open). Cancel changes nothing.
class CDestination : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAddress = 1061;
    static constexpr int kPort = 1118;

    // address: four bytes, first octet first. Both must outlive the dialog.
    CDestination(std::array<uint8_t, 4>& address, uint16_t& port, QWidget* parent = nullptr);

    void accept() override;

private:
    std::array<uint8_t, 4>& address_;
    uint16_t& port_;
    ui::IpAddressEdit* addressEdit_;
    QLineEdit* portEdit_;
};
