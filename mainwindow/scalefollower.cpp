#include "scalefollower.h"

#include <QEvent>
#include <QWidget>

ScaleFollower::ScaleFollower(QWidget *window)
    : QObject(window), window(window), ratio(window->devicePixelRatioF())
{
    window->installEventFilter(this);
}

bool ScaleFollower::eventFilter(QObject *watched, QEvent *event)
{
    // Qt tells a window of its new screen with this event; the first show tells the scale of the
    // screen it opens on.
    if (watched == window &&
        (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show)) {
        const qreal now = window->devicePixelRatioF();
        if (!qFuzzyCompare(now, ratio)) {
            ratio = now;
            emit scaleChanged(now);
        }
    }
    return QObject::eventFilter(watched, event);
}
