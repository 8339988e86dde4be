#include "mainwindow.h"
#include "scalefollower.h"
#include "ui_mainwindow.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

void MainWindow::followDisplayScale()
{
    connect(new ScaleFollower(this), &ScaleFollower::scaleChanged, this, &MainWindow::drawPictures);
    drawPictures(devicePixelRatioF());
}

void MainWindow::drawPictures(qreal devicePixelRatio)
{
    // The side picture exists in one size; scaled smoothly beforehand it keeps even edges,
    // where the painter would repeat or drop whole rows and columns of it.
    const QImage picture(QStringLiteral(":/about_screen_side_graph.png"));
    QPixmap side = QPixmap::fromImage(picture.scaled(
        picture.size() * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    side.setDevicePixelRatio(devicePixelRatio);
    ui->label_3->setPixmap(side);
    // The code is drawn afresh for the new display's pixels.
    phonePageHost.clear();
    showPhonePageAddress();
}
