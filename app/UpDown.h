#pragma once
// An up-down spinner bound to an edit field: the field stays free text, the spinner
// writes its position into it.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace rs {

class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* associate, int min, int max, QWidget* parent);
    int Position() const { return position_; }
    void StepBy(int steps);
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowFocus(bool on);
    QLineEdit* associate_;
    QToolButton* up_;
    QToolButton* down_;
    int min_, max_, position_;
};

}  // namespace rs
