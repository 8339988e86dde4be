#include "keyoutput.h"

#include "platformkeyoutput.h"

std::unique_ptr<KeyOutput> KeyOutput::open()
{
    return std::make_unique<PlatformKeyOutput>(platform::initKeyboardInput());
}
