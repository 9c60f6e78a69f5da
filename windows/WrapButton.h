#pragma once
// A push button whose caption wraps onto two lines when it does not fit.

#include <QPointer>
#include <QPushButton>

class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // A small control laid over the face (a sibling raised above it): the caption keeps to the
    // part of the face left of it, so no letter is hidden under it.
    void keepClearOf(QWidget *over) { m_over = over; update(); }
    // Where the caption may stand: the face, less the part under such a control.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_over;
};
