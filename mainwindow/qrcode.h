#pragma once

#include <QPixmap>
#include <QString>

// The QR code of a text, at most maxSide pixels a side, drawn for a display of that device pixel
// ratio.
QPixmap qrCodePixmap(const QString &text, int maxSide, qreal devicePixelRatio = 1);
