#pragma once

#include <QDialog>
#include <string>

class QKeyEvent;
class QLabel;
class QLineEdit;

// "Fixed Keys": the odd and the even fixed descrambling key of one PID, each 16 hexadecimal
// digits. The dialog has no receiver: it takes the PID and the keys from the exchange globals
// (core/FixedKeyExchange.h) and hands the keys back through them. A caller sets FixedKeyPid and
// the key texts, runs the dialog and stages what OddKeyText and EvenKeyText hold afterwards: the
// mask keeps a key, an empty text deletes it, 16 digits set it.
//
// "OK" checks and hands over the odd key, then the even one, and closes; a refused key keeps the
// dialog open (an odd key handed over before a refused even key stays handed over). "Exit" and
// Escape close and hand nothing over; so does Enter, which closes as accepted without a check.
class CFixedKeyDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPidLabel = 1202;
    static constexpr int kOddKeyField = 1113;
    static constexpr int kEvenKeyField = 1111;
    static constexpr int kOkButton = 1162;
    static constexpr int kExitButton = 2;
    static constexpr int kConvertButton = 3;

    explicit CFixedKeyDlg(QWidget* parent = nullptr);

    // The run's start (the constructor runs it): the PID label and both fields from the globals.
    void OnInitDialog();
    void OnOkButton();
    // The DVB control-word checksums: byte 4 becomes the sum of bytes 1 to 3, byte 8 the sum of
    // bytes 5 to 7 (modulo 256), in a field that holds a whole key; a field showing the mask is
    // emptied. Nothing is handed over until "OK".
    void OnConvertToDvb();

    // The members the fields are taken into.
    std::string oddKeyText;
    std::string evenKeyText;
    std::string pidText;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TakeFields();
    void ShowMembers();

    QLabel* pidLabel_;
    QLineEdit* oddField_;
    QLineEdit* evenField_;
};

// The DVB checksum rule on one key text: the key with bytes 4 and 8 replaced, in lower case, for a
// text of exactly 16 hexadecimal digits; any other text unchanged.
std::string FixedKeyChecksum(const std::string& key);
