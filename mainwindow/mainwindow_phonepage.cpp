#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "log/logline.h"
#include "qrcode.h"
#include "screenpreview.h"
#include "service/receivingservice.h"

#include <QAction>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

#include <map>

namespace {

// The free column below the host name: where the code and the address go.
constexpr int ColumnLeft = 290;
constexpr int ColumnWidth = 200;
constexpr int CodeTop = 170;
constexpr int CodeMaxSide = 190;
constexpr int AddressTop = CodeTop + CodeMaxSide + 10;

phonePage::Asset assetFromResource(const QString &path, const char *contentType)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray body = file.readAll();
    return {contentType, std::string(body.constData(), static_cast<std::size_t>(body.size()))};
}

// The label as tall as its text needs in the font the system picked: fonts differ widely in line
// spacing, and a selectable label adds margins of its own.
void setTextAndFit(QLabel *label, const QString &text)
{
    label->setText(text);
    label->resize(ColumnWidth, label->sizeHint().height());
}

} // namespace

void MainWindow::startPhonePage(std::uint16_t port, bool preview)
{
    // The beacon runs once the receiving side is up; without it no tap could be taken in.
    if (!beaconTimer->isActive())
        return;

    std::map<std::string, phonePage::Asset> assets;
    assets[""] =
        assetFromResource(QStringLiteral(":/phonepage/index.html"), "text/html; charset=utf-8");
    assets["manifest.webmanifest"] = assetFromResource(
        QStringLiteral(":/phonepage/manifest.webmanifest"), "application/manifest+json");
    assets["icon.png"] = assetFromResource(QStringLiteral(":/phonepage/icon.png"), "image/png");

    phonePageCode = new QLabel(ui->centralWidget);
    phonePageCode->setObjectName(QStringLiteral("phonePageCode"));
    phonePageCode->setGeometry(ColumnLeft, CodeTop, ColumnWidth, CodeMaxSide);
    phonePageCode->setAlignment(Qt::AlignCenter);
    phonePageAddress = new QLabel(ui->centralWidget);
    phonePageAddress->setObjectName(QStringLiteral("phonePageAddress"));
    phonePageAddress->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    phonePageAddress->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    phonePageAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = phonePageAddress->font();
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    phonePageAddress->setFont(font);
    phonePageAddress->move(ColumnLeft, AddressTop);

    if (const platform::SystemError error = service->startPhonePage(port, std::move(assets))) {
        logLine(QStringLiteral("Phone page could not be started on port %1: %2")
                    .arg(port)
                    .arg(QString::fromStdString(error.message())));
        setTextAndFit(phonePageAddress, tr("Phone page unavailable\non port %1").arg(port));
        return;
    }
    screenPreview = new ScreenPreview(*service->phonePage(), this);
    logLine(QStringLiteral("Phone page started on port %1").arg(port));
    commandStatusLabel->hide(); // the code takes its place
    showPhonePageAddress();

    // A fresh code for another phone, which ends the pairing of the one before.
    auto *pairAction = new QAction(tr("Pair a phone\u2026"), this);
    pairAction->setObjectName(QStringLiteral("pairPhoneAction"));
    trayMenu->insertAction(trayMenu->actions().value(0), pairAction);
    // The picture of the screen on the phone: sent unencrypted, so only when asked for.
    auto *previewAction = new QAction(tr("Show the screen on the phone"), this);
    previewAction->setObjectName(QStringLiteral("phonePreviewAction"));
    previewAction->setCheckable(true);
    trayMenu->insertAction(trayMenu->actions().value(1), previewAction);
    connect(previewAction, &QAction::toggled, this, [this](bool on) {
        screenPreview->setEnabled(on);
        logLine(on ? QStringLiteral("Phone page shows the screen")
                   : QStringLiteral("Phone page does not show the screen"));
    });
    previewAction->setChecked(preview);
    connect(pairAction, &QAction::triggered, this, [this] {
        if (service->phonePage()->pairAnew()) {
            logLine(QStringLiteral("Phone page shows a fresh code"));
            redrawPhonePageAddress();
        }
    });
    // Runs after the beacon on each tick, so the code follows the address the beacon announces.
    connect(beaconTimer, &QTimer::timeout, this, &MainWindow::showPhonePageAddress);
}

void MainWindow::redrawPhonePageAddress()
{
    phonePageHost.clear();
    phonePageAddress->clear();
    showPhonePageAddress();
}

void MainWindow::showPhonePageAddress()
{
    phonePage::Server *server = service->phonePage();
    const QString address = QString::fromStdString(service->address());
    if (!server || (address == phonePageHost && !phonePageAddress->text().isEmpty()))
        return;
    phonePageHost = address;
    if (server->paired()) {
        // The code would open nothing now: no use showing it to a room.
        phonePageCode->clear();
        setTextAndFit(phonePageAddress, tr("Phone paired"));
        return;
    }
    if (address.isEmpty()) {
        // No network yet (or no more): an address without a host would lead nowhere.
        phonePageCode->clear();
        setTextAndFit(phonePageAddress, tr("Phone page: waiting for\na network connection"));
        return;
    }
    // The port comes from the bound server, the token from its path.
    const QString path = QString::fromStdString(server->pagePath());
    const QString origin = QStringLiteral("http://%1:%2").arg(address).arg(server->port());
    phonePageCode->setPixmap(qrCodePixmap(origin + path, CodeMaxSide, devicePixelRatioF()));
    // Broken where a reader would break it: the origin, then the token in two halves.
    const QString token = path.mid(1, path.size() - 2);
    setTextAndFit(phonePageAddress, origin + QStringLiteral("/\n") + token.left(token.size() / 2) +
                                        QStringLiteral("\n") + token.mid(token.size() / 2) +
                                        QStringLiteral("/"));
}

void MainWindow::stopPhonePage()
{
    if (screenPreview)
        screenPreview->setEnabled(false);
    service->stopPhonePage();
}
