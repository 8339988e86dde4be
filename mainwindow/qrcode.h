#pragma once

#include <QPixmap>
#include <QString>

// The QR code of a text, at most maxSide pixels a side.
QPixmap qrCodePixmap(const QString &text, int maxSide);
