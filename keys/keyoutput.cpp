#include "keyoutput.h"

#include "platformkeyoutput.h"

void KeyOutput::setProblem(const QString &problem, bool retryCanHelp)
{
    if (problem == currentProblem && retryCanHelp == retryHelps)
        return;
    currentProblem = problem;
    retryHelps = retryCanHelp;
    emit problemChanged();
}

PlatformKeyOutput::PlatformKeyOutput(bool available)
{
    if (!available)
        setProblem(tr("Keys are off: this desktop offers no way to press them"), false);
}

void PlatformKeyOutput::send(platform::VirtualKey key, bool keyUp)
{
    platform::sendKeyboardInput({key, keyUp});
}
