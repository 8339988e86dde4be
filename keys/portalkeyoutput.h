#pragma once

#include "keyoutput.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <deque>
#include <functional>

class QDBusMessage;
class QDBusPendingCall;
class QDBusServiceWatcher;

// Keys through org.freedesktop.portal.RemoteDesktop on the session bus, for a program that runs
// natively on Wayland. One remote desktop session with a keyboard, asked for at start-up and held
// for the program's life; a new one when the desktop closes it or its portal restarts. A portal
// of version 2 or later is asked to keep the consent, and its restore token is kept with the
// user's application data, so the person is asked once.
class PortalKeyOutput : public KeyOutput, protected QDBusContext
{
    Q_OBJECT

public:
    PortalKeyOutput();
    ~PortalKeyOutput() override;

    void send(platform::VirtualKey key, bool keyUp) override;

public slots:
    void retry() override;

private slots:
    void onResponse(uint response, const QVariantMap &results);
    void onSessionClosed();

private:
    enum class Step { Off, Version, CreateSession, SelectDevices, Start, Settling, Ready };
    using ResponseHandler = void (PortalKeyOutput::*)(const QVariantMap &results);

    void openSession();
    void forgetSession();
    void call(const QDBusMessage &message,
              const std::function<void(const QDBusMessage &)> &onReply);
    // A portal method that answers through a Request object's Response signal.
    void request(Step step, const QString &method, QVariantList arguments, QVariantMap options,
                 ResponseHandler onSuccess);
    void sessionCreated(const QVariantMap &results);
    void devicesSelected(const QVariantMap &results);
    void started(const QVariantMap &results);
    void notifyKey(unsigned evdevCode, bool pressed);
    void sendNextKey();
    void becomeReady();
    void turnOff(const QString &reason, const QString &problem, bool retryCanHelp);
    void onPortalOwnerChanged(const QString &oldOwner, const QString &newOwner);
    QString restoreTokenPath() const;

    QDBusConnection bus;
    QDBusServiceWatcher *portalWatcher = nullptr;
    Step step = Step::Off;
    // Bumped on every new attempt: answers to an older one are ignored.
    unsigned attempt = 0;
    unsigned requestCount = 0;
    uint portalVersion = 0;
    QString requestPath;
    ResponseHandler responseHandler = nullptr;
    QString sessionHandle;
    // Key presses that came while there was no session; they are dropped, never kept for later.
    unsigned droppedPresses = 0;

    // The portal may handle the calls of one client on several threads, so each key event waits
    // for the answer to the one before it: the keys arrive in the order they were pressed.
    struct KeyEvent
    {
        unsigned evdevCode;
        bool pressed;
    };
    std::deque<KeyEvent> waitingKeyEvents;
    bool keyEventInFlight = false;
    // A portal that stops answering must not gather keys without bound: past this many waiting
    // events (as many as the command queue holds commands, two events each), presses are
    // dropped with their releases.
    static constexpr std::size_t MaxWaitingKeyEvents = 2000;
    bool droppingRelease = false;
    bool reportedSlowPortal = false;
};
