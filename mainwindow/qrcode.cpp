#include "qrcode.h"

#include <QImage>

#include <qrcodegen.hpp>

namespace {
// The light border a scanner needs around the code, in modules.
constexpr int QuietZone = 4;
} // namespace

// The code as black and white modules on a white border, scaled by a whole number of the
// display's pixels so every module stays sharp.
QPixmap qrCodePixmap(const QString &text, int maxSide, qreal devicePixelRatio)
{
    const QByteArray utf8 = text.toUtf8();
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    const int modules = code.getSize() + 2 * QuietZone;
    QImage image(modules, modules, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code.getSize(); ++y)
        for (int x = 0; x < code.getSize(); ++x)
            if (code.getModule(x, y))
                image.setPixel(x + QuietZone, y + QuietZone, qRgb(0, 0, 0));
    const int scale = qMax(1, int(maxSide * devicePixelRatio) / modules);
    QPixmap pixmap = QPixmap::fromImage(image.scaled(
        modules * scale, modules * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
