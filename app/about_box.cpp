/*
 * Builds a fixed-size dialog whose labels and button are placed by hand in dialog units, with no
 * layout; the dialog, as their parent, deletes them.
 */
#include "app/about_box.h"

#include "app/dialog_font.h"
#include "app/dialog_units.h"

#include <QLabel>
#include <QPushButton>

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Glyphane"));
    setFont(DialogFont());
    // Measures the font set just above, so setFont must come first. With letters 6 pixels wide on
    // average, 170 units make 170 * 6 / 4 = 255 pixels.
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(170, 62));

    auto* name = new QLabel(QStringLiteral("Glyphane, Version 1.0"), this);
    name->setTextFormat(Qt::PlainText);
    name->setGeometry(units.ToPixels(42, 14, 114, 8));

    auto* copyright = new QLabel(QStringLiteral("Copyright (C) 2026"), this);
    copyright->setTextFormat(Qt::PlainText);
    copyright->setGeometry(units.ToPixels(42, 26, 114, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.ToPixels(113, 41, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
