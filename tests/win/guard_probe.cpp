// A second process for the single-instance test: exits with 1 when another instance holds the
// mark, as the program itself does, and with 0 otherwise.
#include "app/singleinstanceguard.h"

int main()
{
    SingleInstanceGuard guard;
    return guard.isFirstInstance ? 0 : 1;
}
