#pragma once

#include "keyoutput.h"

// Keys through the platform's own injector (SendInput, XTest).
class PlatformKeyOutput : public KeyOutput
{
    Q_OBJECT

public:
    // `available`: what platform::initKeyboardInput() returned.
    explicit PlatformKeyOutput(bool available);

    void send(platform::VirtualKey key, bool keyUp) override;
};
