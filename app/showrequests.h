#pragma once

#include <QtGlobal>

#include <memory>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
class QWidget;
QT_END_NAMESPACE

class SingleInstanceGuard;

// While it lives, a refused start of this program by the same user brings `window` forward:
// shown, no longer minimised, raised and active. Create it on the GUI thread.
class ShowRequests
{
public:
    ShowRequests(SingleInstanceGuard &guard, QWidget &window);
    ~ShowRequests();
    ShowRequests(const ShowRequests &) = delete;
    ShowRequests &operator=(const ShowRequests &) = delete;

private:
    SingleInstanceGuard &guard;
    std::unique_ptr<QSocketNotifier> notifier;
};
