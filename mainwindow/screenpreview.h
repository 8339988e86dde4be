#pragma once

#include "phonepage/server.h"

#include <QObject>
#include <QTimer>

#include <chrono>

// Keeps the phone page's picture of the PC's main screen fresh while the paired page asks for
// it: every two seconds, and soon after each tap the page sent (once the key has had its
// effect on the screen). Nothing is grabbed while no page asks. Lives on the GUI thread, where
// the screen is read.
class ScreenPreview : public QObject
{
    Q_OBJECT
public:
    ScreenPreview(phonePage::Server &server, QObject *parent);

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }
    // A tap of the page's was taken: the screen is about to change.
    void tapTaken();

    // The picture sent for one grab: a JPEG of `Width` pixels across, under `MaxBytes`. Empty
    // when the screen cannot be read.
    static QByteArray grabMainScreen();
    static constexpr int Width = 480;
    static constexpr int MaxBytes = 100 * 1024;

private:
    void tick();
    void grab();

    phonePage::Server &server;
    QTimer ticker;
    bool enabled = false;
    bool tapPending = false;
    std::chrono::steady_clock::time_point lastTap;
    std::chrono::steady_clock::time_point lastGrab;
};
