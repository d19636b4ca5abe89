// The number fields as drawn on screen. This program runs at scale factors 1 and 2
// (see CMakeLists.txt): text is laid out at the screen's own resolution, so a field
// that shows five digits at one scale may cut them at another.
#include "app/main_window.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>

#include <optional>
#include <utility>

namespace {

// A photograph's x or y, as a click in the preview sets it.
const QString kFiveDigits = QStringLiteral("88888");

// The first and last pixel columns where `a` and `b` differ.
std::optional<std::pair<int, int>> DifferingColumns(const QImage& a, const QImage& b)
{
    std::optional<std::pair<int, int>> columns;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                columns = std::pair(columns ? columns->first : x, x);
                break;
            }
        }
    }
    return columns;
}

QImage Drawn(QLineEdit& field)
{
    return field.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How wide `text` is in ink, in the screen's pixels, drawn where nothing cuts it.
int InkWidth(const QString& text, const QFont& font, qreal ratio)
{
    const QSize size(QFontMetrics(font).horizontalAdvance(text) * 2 + 20, QFontMetrics(font).height() * 2);
    QImage blank(size * ratio, QImage::Format_RGB32);
    blank.setDevicePixelRatio(ratio);
    blank.fill(Qt::white);
    QImage written = blank;
    QPainter painter(&written);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(10, QFontMetrics(font).ascent() + 4), text);
    painter.end();
    const auto columns = DifferingColumns(written, blank);
    return columns ? columns->second - columns->first + 1 : 0;
}

class NumberFieldTest : public ::testing::TestWithParam<double> {};

// Five digits show whole in each number field, with the cursor after them as after
// typing, which scrolls a text too long for its field: x = 1065 would read ".065".
// The desktop's font size sets the field's dialog units and its text alike.
TEST_P(NumberFieldTest, ShowsFiveDigitsWhole)
{
    const QFont desktopFont = QApplication::font();
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(desktopFont); });
    QFont font = desktopFont;
    font.setPointSizeF(GetParam());
    QApplication::setFont(font);
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const char* id : {"IDC_POSX", "IDC_POSY", "IDC_TEXTSIZE"}) {
        auto* field = window.findChild<QLineEdit*>(id);
        ASSERT_NE(field, nullptr) << id;
        field->clear();
        const QImage empty = Drawn(*field);
        field->setText(kFiveDigits);
        const auto ink = DifferingColumns(Drawn(*field), empty);
        ASSERT_TRUE(ink.has_value()) << id;
        const qreal ratio = field->devicePixelRatioF();
        EXPECT_EQ(ink->second - ink->first + 1, InkWidth(kFiveDigits, field->font(), ratio))
            << id << " at " << ratio << " cuts the digits";
        // Within the field's contents, clear of its frame.
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) * ratio;
        EXPECT_GE(ink->first, frame) << id;
        EXPECT_LT(ink->second, field->width() * ratio - frame) << id;
    }
    const QRect x = window.findChild<QLineEdit*>("IDC_POSX")->geometry();
    const QRect y = window.findChild<QLineEdit*>("IDC_POSY")->geometry();
    EXPECT_LT(x.right(), y.left()) << "the x field runs into the y field";
}

// The usual sizes, among them those at which a width fixed in dialog units would
// leave the digits the least room (7, 8 and 10.5 points).
INSTANTIATE_TEST_SUITE_P(DesktopFontSizes, NumberFieldTest, ::testing::Values(7.0, 8.0, 9.0, 10.5, 12.0),
                         [](const auto& info) { return "Points" + std::to_string(int(info.param * 10)); });

}  // namespace
