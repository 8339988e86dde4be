#pragma once

#include <QObject>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// Tells when a window's device pixel ratio changes: moved to a monitor of another scale, or the
// display's scale changed. Pictures drawn for the old ratio are to be drawn again.
class ScaleFollower : public QObject
{
    Q_OBJECT

public:
    explicit ScaleFollower(QWidget *window);

signals:
    void scaleChanged(qreal devicePixelRatio);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *const window;
    qreal ratio;
};
