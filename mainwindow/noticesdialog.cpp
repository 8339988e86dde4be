#include "noticesdialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

void showThirdPartyNotices(Qt::WindowModality modality)
{
    static QPointer<QDialog> open;
    if (!open) {
        // No parent: the main window's black style sheet stays out of it, and it shows while
        // the main window is hidden in the tray.
        auto *dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(modality);
        dialog->setWindowTitle(QObject::tr("Third-party notices"));
        QFile file(QStringLiteral(":/THIRD-PARTY-NOTICES.txt"));
        file.open(QIODevice::ReadOnly);
        auto *text = new QPlainTextEdit(QString::fromUtf8(file.readAll()), dialog);
        text->setObjectName(QStringLiteral("noticesText"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(text);
        layout->addWidget(buttons);
        dialog->resize(720, 520);
        open = dialog;
    }
    open->show();
    open->raise();
    open->activateWindow();
}
