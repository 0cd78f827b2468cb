#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The "Transmission Progress" dialog: a bar and the percentage as text. The main window keeps
// one; nothing shows it.
class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgressBar = 1035;
    static constexpr int kPercentText = 1036;

    explicit CProgressDlg(QWidget* parent = nullptr);

    // Shows the percentage ("50%") and moves the bar one step past it, never beyond its end.
    void SetPercentage(int percentage);

    QProgressBar* Bar() const { return bar_; }
    QLabel* Text() const { return text_; }

private:
    QProgressBar* bar_;
    QLabel* text_;
};
