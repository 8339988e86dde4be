#include "qrcode.h"

QPixmap qrCodePixmap(const QString &, int)
{
    return QPixmap();
}
