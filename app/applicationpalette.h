#pragma once

#include <QPalette>

// The program's palette: a default palette with nine colour roles of its own, installed before
// the first widget exists.
QPalette applicationPalette();
