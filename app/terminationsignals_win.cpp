#include "terminationsignals.h"

struct TerminationSignals::Native
{
};

TerminationSignals::TerminationSignals() = default;
TerminationSignals::~TerminationSignals() = default;
