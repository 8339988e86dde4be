/*
 * Builds the program's palette from a default-constructed QPalette, overriding nine colour roles;
 * every other role keeps its default. main installs it with QApplication::setPalette after picking
 * the Fusion style.
 */
#include "applicationpalette.h"

#include <QBrush>
#include <QColor>

QPalette applicationPalette()
{
    QPalette palette;
    // QPalette::All writes the role into every colour group, so these roles look the same in
    // active, inactive and disabled widgets.
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(111, 113, 111));
    palette.setBrush(QPalette::All, QPalette::Button,
                     QBrush(QColor(44, 70, 120), Qt::SolidPattern));
    // Light and Text are deliberately a hair off black.
    palette.setBrush(QPalette::All, QPalette::Light, QBrush(QColor(0, 0, 2), Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::Text, QBrush(QColor(0, 0, 4), Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::ButtonText,
                     QBrush(QColor(172, 199, 172), Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::Base,
                     QBrush(QColor(246, 246, 246), Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(32, 56, 83), Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(QColor(0, 0, 0), Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::ToolTipBase,
                     QBrush(QColor(93, 100, 81), Qt::SolidPattern));
    return palette;
}
