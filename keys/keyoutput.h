#pragma once

#include "platform/keyboardinput.h"

#include <QObject>
#include <QString>

#include <memory>

// Where the program's key presses go: the platform's injector (SendInput on Windows, XTest on
// X11), or, under a Wayland session, the desktop's RemoteDesktop portal. Lives on the GUI thread.
class KeyOutput : public QObject
{
    Q_OBJECT

public:
    // Picks the way keys go in this session and prepares it at once: the portal asks for the
    // person's consent now, not at the first command in the middle of a talk.
    static std::unique_ptr<KeyOutput> open();

    // Sends one key event to whatever window has the keyboard focus.
    virtual void send(platform::VirtualKey key, bool keyUp) = 0;

    // Why keys cannot be pressed right now, in words for the person at the PC; empty while they
    // can be.
    QString problem() const { return currentProblem; }
    // Whether asking again (the tray's "Retry") can help.
    bool canRetry() const { return retryHelps; }

public slots:
    virtual void retry() {}

signals:
    void problemChanged();

protected:
    void setProblem(const QString &problem, bool retryCanHelp);

private:
    QString currentProblem;
    bool retryHelps = false;
};
