#pragma once
// Where a window opens: beside the window it belongs to where it fits on the screen and covers
// none of the editor's other windows; else the free place nearest to that; else, when the screen
// has no free room for it, wholly on the screen where it covers the least (its top left corner on
// the screen, when it is bigger than the screen).

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QWidget>
#include <algorithm>
#include <set>

namespace Placement {
enum class Side { Right, Below };

// The place nearest to at where a frame of this size lies wholly on the screen (its top left
// corner on the screen when it is bigger).
inline QPoint onto(QSize frame, QPoint at, QRect screen)
{
    const int x = qMax(screen.left(), qMin(at.x(), screen.right() + 1 - frame.width()));
    const int y = qMax(screen.top(), qMin(at.y(), screen.bottom() + 1 - frame.height()));
    return {x, y};
}

// frame: the window's size with its frame; main: the main window's frame; screen: the screen's
// available area. Right: beside the main window, tops aligned, else on its left. Below: under it,
// left edges aligned, else above it. nudge moves the preferred place (the note cut window sits a
// little in and below).
inline QPoint position(QSize frame, QRect main, QRect screen, Side side, QPoint nudge = {})
{
    const auto fits = [&](QPoint p) { return screen.contains(QRect(p, frame)); };
    const QPoint first = (side == Side::Right ? QPoint(main.right() + 1, main.top())
                                              : QPoint(main.left(), main.bottom() + 1)) + nudge;
    if (fits(first))
        return first;
    const QPoint second = side == Side::Right ? QPoint(main.left() - frame.width() - nudge.x(), main.top() + nudge.y())
                                              : QPoint(main.left() + nudge.x(), main.top() - frame.height() - nudge.y());
    if (fits(second))
        return second;
    return onto(frame, first, screen);
}

// The place for a frame of this size nearest to preferred that lies wholly on the screen and
// overlaps none of others; when there is none, the place on the screen that overlaps them least.
// The places tried are the edges of the screen and of the other windows, so a window goes beside,
// above or below another, never over it, whenever some such place is free.
inline QPoint freePlace(QSize frame, QPoint preferred, const QList<QRect> &others, QRect screen)
{
    std::set<int> xs{preferred.x(), screen.left(), screen.right() + 1 - frame.width()};
    std::set<int> ys{preferred.y(), screen.top(), screen.bottom() + 1 - frame.height()};
    for (const QRect &r : others) {
        xs.insert({r.left(), r.right() + 1, r.left() - frame.width(), r.right() + 1 - frame.width()});
        ys.insert({r.top(), r.bottom() + 1, r.top() - frame.height(), r.bottom() + 1 - frame.height()});
    }
    const auto covered = [&](const QRect &place) {
        qint64 area = 0;
        for (const QRect &r : others) {
            const QRect both = place.intersected(r);
            area += qint64(both.width()) * both.height();
        }
        return area;
    };
    const auto distance = [&](QPoint p) { return qint64((p - preferred).manhattanLength()); };
    QPoint best = onto(frame, preferred, screen);
    qint64 bestCovered = covered(QRect(best, frame));
    for (int x : xs) {
        for (int y : ys) {
            const QPoint p(x, y);
            if (!screen.contains(QRect(p, frame)))
                continue;
            const qint64 c = covered(QRect(p, frame));
            if (c < bestCovered || (c == bestCovered && distance(p) < distance(best))) {
                best = p;
                bestCovered = c;
            }
        }
    }
    return best;
}

// Where a window that may be made smaller goes when no free place holds it at its size: the
// largest size down to smallest (both with the frame) that some free place holds, at the free
// place nearest to preferred; when none does, its own size where it covers the least.
inline QRect freeFrame(QSize frame, QSize smallest, QPoint preferred, const QList<QRect> &others, QRect screen)
{
    const auto coversNone = [&](const QRect &place) {
        return std::none_of(others.cbegin(), others.cend(), [&](const QRect &r) { return r.intersects(place); });
    };
    const QRect whole(freePlace(frame, preferred, others, screen), frame);
    if (coversNone(whole))
        return whole;
    smallest = smallest.boundedTo(frame);
    const auto freeAt = [&](QSize size) {
        const QRect place(freePlace(size, preferred, others, screen), size);
        return coversNone(place) && screen.contains(place) ? place : QRect();
    };
    // For each width (in twelfths of the range), the tallest height a free place holds, found by
    // halving: a free place for a height is one for any lower height too.
    QRect best;
    const int stepW = qMax(1, (frame.width() - smallest.width()) / 12);
    for (int w = frame.width();; w = qMax(smallest.width(), w - stepW)) {
        if (QRect low = freeAt(QSize(w, smallest.height())); low.isValid()) {
            int lo = smallest.height(), hi = frame.height();
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (const QRect r = freeAt(QSize(w, mid)); r.isValid()) {
                    lo = mid;
                    low = r;
                } else {
                    hi = mid - 1;
                }
            }
            if (!best.isValid() || qint64(low.width()) * low.height() > qint64(best.width()) * best.height())
                best = low;
        }
        if (w == smallest.width())
            break;
    }
    return best.isValid() ? best : whole;
}

// The frames of the editor's windows that are open now, but window's own: the main window and
// the windows beside it, not the boxes that ask or tell (they come and go).
inline QList<QRect> otherWindows(const QWidget *window)
{
    QList<QRect> frames;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || qobject_cast<QDialog *>(w) || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip || w->windowType() == Qt::Desktop)
            continue;
        frames << w->frameGeometry();
    }
    return frames;
}

// A window's size with its frame. One not shown yet has no frame; it is taken to get the frame
// like has (without like, the frame of another of the editor's open windows).
inline QSize frameOf(const QWidget *window, const QWidget *like = nullptr)
{
    QSize frame = window->frameGeometry().size();
    if (frame != window->size())
        return frame;
    if (!like) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != window && w->isVisible() && !qobject_cast<QDialog *>(w) && w->windowType() == Qt::Window)
                like = w;
        }
    }
    return like ? frame + like->frameGeometry().size() - like->size() : frame;
}

// Moves window (frame: its size with its frame) to the free place nearest to preferred; one that
// may be made smaller is, as far as its smallest size, to find a free place.
inline void moveToFreeRoom(QWidget *window, QSize frame, QPoint preferred, QRect area)
{
    const QList<QRect> others = otherWindows(window);
    if (window->minimumSize() != window->maximumSize() && !window->minimumSize().isNull()) {
        const QSize border = frame - window->size();
        const QRect place = freeFrame(frame, window->minimumSize() + border, preferred, others, area);
        window->resize(place.size() - border);
        window->move(place.topLeft());
        return;
    }
    window->move(freePlace(frame, preferred, others, area));
}

// Moves window to its place beside anchor on anchor's screen, clear of the editor's other windows.
inline void beside(QWidget *window, const QWidget *anchor, Side side, QPoint nudge = {})
{
    QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameOf(window, anchor);
    const QPoint preferred = position(frame, anchor->frameGeometry(), area, side, nudge);
    moveToFreeRoom(window, frame, preferred, area);
}
inline void besideMain(QWidget *window, const QWidget *main, Side side, QPoint nudge = {})
{
    beside(window, main, side, nudge);
}

// A window that opens where it was put (the debug console): moved onto its screen, clear of the
// editor's other windows where there is room, and made smaller first when it is taller or wider
// than the screen and may be resized.
inline void ontoScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QSize frame = frameOf(window);
    const QSize margins = frame - window->size();
    if (frame.width() > area.width() || frame.height() > area.height()) {
        const QSize fitting = window->size().boundedTo(area.size() - margins).expandedTo(window->minimumSize());
        window->resize(fitting);
        frame = fitting + margins;
    }
    moveToFreeRoom(window, frame, onto(frame, window->frameGeometry().topLeft(), area), area);
}
} // namespace Placement
