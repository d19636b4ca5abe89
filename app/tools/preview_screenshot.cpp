// glyphane-preview-screenshot LIST PNG: opens the window on LIST with the text at
// (40, 40) in white, opens its preview, and once the preview shows its first pair
// writes the preview window, its panel included, as the user sees it, to PNG. It makes the
// documentation's screenshot (docs/preview.png) from the samples of `make run`:
//
//   glyphane-samples DIR && glyphane-preview-screenshot DIR/liste.txt docs/preview.png
#include "app/color_button.h"
#include "app/main_window.h"
#include "app/preview_picture.h"
#include "app/preview_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: glyphane-preview-screenshot LIST PNG\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MainWindow window;
    window.findChild<QLineEdit*>("IDC_LISTFILE")->setText(QString::fromLocal8Bit(argv[1]));
    window.findChild<QLineEdit*>("IDC_POSX")->setText("40");
    window.findChild<QLineEdit*>("IDC_POSY")->setText("40");
    window.findChild<QLineEdit*>("IDC_TEXTSIZE")->setText("24");
    window.findChild<ColorButton*>("IDC_TEXTCOLOR")->SetColor(Qt::white);
    window.show();
    auto* preview = window.findChild<PreviewWindow*>();
    preview->Present(PreviewWindow::ParentPlace::kByUser);
    preview->resize(560, 420);
    auto* picture = preview->findChild<PreviewPicture*>();
    // A picture made for the window's final size fills it along one side.
    const bool shown = QTest::qWaitFor([&] {
        const QSize size = picture->Shown().size();
        return !size.isEmpty() && FittedRect(size, picture->size()).size() == size;
    }, 10000);
    if (!shown || !preview->grab().save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return 1;
    return 0;
}
