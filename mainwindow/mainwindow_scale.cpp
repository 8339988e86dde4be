#include "mainwindow.h"
#include "scalefollower.h"
#include "ui_mainwindow.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>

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

namespace {

// The width a field needs to show all of its text: what QLineEdit's size hint adds to its
// contents (frame, margins), plus the text and the cursor.
int fieldWidthFor(const QLineEdit *field)
{
    constexpr int HorizontalMargin = 2; // QLineEdit's own, on each side
    constexpr int Cursor = 1;
    const QFontMetrics metrics = field->fontMetrics();
    const int hintedContents =
        17 * metrics.horizontalAdvance(QLatin1Char('x')) + 2 * HorizontalMargin;
    const int frame = field->sizeHint().width() - hintedContents;
    return frame + 2 * HorizontalMargin + metrics.horizontalAdvance(field->text()) + Cursor;
}

} // namespace

// The form's rows are 200 pixels wide, which holds a dotted address and a short host name in
// common fonts. A longer text widens its row to the right, and the window with it, rather than
// scroll its start out of sight.
void MainWindow::fitRowsToText()
{
    constexpr int RowWidth = 200;
    constexpr int RightMargin = 10;
    int right = 0;
    for (QWidget *row : {ui->layoutWidget1, ui->layoutWidget}) {
        const auto *layout = static_cast<QHBoxLayout *>(row->layout());
        const QWidget *label = layout->itemAt(0)->widget();
        const auto *field = static_cast<QLineEdit *>(layout->itemAt(1)->widget());
        const int needed = label->sizeHint().width() + layout->spacing() + fieldWidthFor(field);
        row->resize(std::max(RowWidth, needed), row->height());
        right = std::max(right, row->geometry().right() + 1);
    }
    // The form's own minimum leaves no margin right of its rows; a widened row gets one.
    constexpr int FormRight = 490;
    constexpr int FormMinimumWidth = 490;
    const int needed = right > FormRight ? right + RightMargin : FormMinimumWidth;
    setMinimumWidth(needed);
    if (width() < needed)
        resize(needed, height());
}
