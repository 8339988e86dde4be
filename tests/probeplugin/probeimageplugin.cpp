#include <QDir>
#include <QFile>
#include <QImageIOPlugin>

// An image-format plug-in that claims PNG and, once Qt loads it, leaves the file
// "probe-plugin-loaded" in the current directory: the tests plant it where the program must or
// must not look for plug-ins. It reads nothing itself, so images still come from Qt's own reader.
class ProbeImagePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "probeimageplugin.json")

public:
    ProbeImagePlugin()
    {
        QFile marker(QDir::current().filePath(QStringLiteral("probe-plugin-loaded")));
        marker.open(QIODevice::WriteOnly);
    }

    Capabilities capabilities(QIODevice *, const QByteArray &) const override { return {}; }
    QImageIOHandler *create(QIODevice *, const QByteArray &) const override { return nullptr; }
};

#include "probeimageplugin.moc"
