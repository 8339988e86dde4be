#pragma once

#include <QPixmap>
#include <QString>

// The QR code of a text, at most maxSide pixels a side. A build without a QR encoder (the
// Windows cross build, for which no encoder library can be had yet) gives a null pixmap.
QPixmap qrCodePixmap(const QString &text, int maxSide);
