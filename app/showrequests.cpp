/*
 * Connects a SingleInstanceGuard to a window: a handler brings the window forward, and a
 * QSocketNotifier on the guard's descriptor calls serviceRequests when readable; the destructor
 * removes both.
 */
#include "showrequests.h"

#include "singleinstanceguard.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

ShowRequests::ShowRequests(SingleInstanceGuard &guard, QWidget &window) : guard(guard)
{
    // QPointer becomes null if the window is deleted, so a late request does nothing.
    guard.setShowRequestHandler([shown = QPointer<QWidget>(&window)] {
        if (!shown)
            return;
        shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    const int descriptor = guard.requestDescriptor();
    if (descriptor < 0)
        return;
    notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [&guard] { guard.serviceRequests(); });
}

ShowRequests::~ShowRequests()
{
    notifier.reset();
    guard.setShowRequestHandler({});
}
