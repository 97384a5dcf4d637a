/*
 * Pairs two arrow buttons with a line edit that stays freely editable. Clicks and keys both end in
 * StepBy, which reads the field again, moves the position within the range and writes it back. The
 * field is not watched, so a typed number reaches the position only at the next step.
 */
#include "app/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace rs {

UpDown::UpDown(QLineEdit* associate, int min, int max, QWidget* parent)
    : QWidget(parent), associate_(associate), min_(min), max_(std::max(min, max)), position_(min) {
    bool ok = false;
    const int start = associate_->text().toInt(&ok);
    // Text that is not a number leaves the start at min_; the field itself is not rewritten until
    // the first step.
    if (ok) position_ = std::clamp(start, min_, max_);
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("Up"));
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("Down"));
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // One stop of the Tab order; the arrow keys step it.
    setFocusPolicy(Qt::StrongFocus);
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void UpDown::StepBy(int steps) {
    // Like the platform's buddy spinner: a number typed into the field is where it steps from.
    bool ok = false;
    const int typed = associate_->text().toInt(&ok);
    // Empty, non-numeric or out-of-range text is ignored: with a range of 1 to 10 and position 5,
    // a typed 99 steps up to 6, not 10.
    if (ok && typed >= min_ && typed <= max_) position_ = typed;
    position_ = std::clamp(position_ + steps, min_, max_);
    associate_->setText(QString::number(position_));
}

QSize UpDown::sizeHint() const { return {16, 22}; }

void UpDown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up: StepBy(1); break;
        case Qt::Key_Down: StepBy(-1); break;
        case Qt::Key_PageUp: StepBy(10); break;
        case Qt::Key_PageDown: StepBy(-10); break;
        // Returns before accept(), so the parent can still get other keys.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// The buttons show the focus, as the style sheet draws focused buttons.
void UpDown::ShowFocus(bool on) {
    for (QToolButton* b : {up_, down_}) {
        b->setProperty("focused", on);
        // Qt does not re-evaluate a style sheet's property selectors when a property changes, so
        // the style is reapplied.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

void UpDown::focusInEvent(QFocusEvent* event) {
    ShowFocus(true);
    QWidget::focusInEvent(event);
}

void UpDown::focusOutEvent(QFocusEvent* event) {
    ShowFocus(false);
    QWidget::focusOutEvent(event);
}

void UpDown::resizeEvent(QResizeEvent*) {
    // The lower button takes an odd pixel: a height of 23 gives 11 and 12.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace rs
