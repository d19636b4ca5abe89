#include "app/preview_drawing.h"
#include "app/preview_picture.h"
#include "app/preview_window.h"
#include "app/text_look_panel.h"
#include "app/window_settings.h"
#include "app/zoom_ladder.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"
#include "glyphane/overlay_run.h"
#include "glyphane/pair_preview.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kSettleMs = 10000;
// A photograph larger than the preview in both directions, at 96 dpi: 8-point text
// is about 11 pixels tall in it, and about 3 in the fitted picture.
constexpr QSize kImageSize(2403, 1601);

// The preview alone, over one real JPEG, with the fields given; and the run's own
// output for the same fields, written by the run.
class PreviewZoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteImage(MakePicture(kImageSize.width(), kImageSize.height(), 96), Path("photo.jpg"), "jpg"));
        ASSERT_TRUE(WriteList(Path("liste.txt"), Path("photo.jpg").toStdString() + " Texte de la légende\n"));
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Shows the preview with these fields, once its exact picture is there.
    void Open(const OverlayFields& fields)
    {
        fields_ = fields;
        settings_.SetListFilePath(Path("liste.txt"));
        settings_.SetFields(fields);
        preview_.Present(PreviewWindow::ParentPlace::kByUser);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview_));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Picture().Shown().isNull(); }, kSettleMs));
    }

    void Change(const OverlayFields& fields)
    {
        const QImage before = Picture().Shown();
        fields_ = fields;
        settings_.SetFields(fields);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Picture().Shown() != before; }, kSettleMs));
    }

    PreviewPicture& Picture() const { return *preview_.findChild<PreviewPicture*>(); }

    // Shows the pair of `<name>.txt` with its loupe, then has the run write the
    // pair's output, so that a test compares the loupe with what the run wrote.
    void ShowLoupeThenRun(const QString& name, const OverlayFields& fields,
                          std::optional<PreviewPicture::Loupe>& loupe, QImage& output)
    {
        settings_.SetListFilePath(Path(name + ".txt"));
        settings_.SetFields(fields);
        preview_.Present(PreviewWindow::ParentPlace::kByUser);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview_));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Picture().Shown().isNull(); }, kSettleMs));
        loupe = Picture().ShownLoupe();
        ASSERT_TRUE(loupe.has_value()) << ::testing::PrintToString(Picture().size());

        RecordingReporter reporter;
        ASSERT_TRUE(RunOverlay(Path(name + ".txt"), fields, reporter).AllWritten());
        output = ReadBack(Path(name + ".jpg_txt.png")).convertToFormat(QImage::Format_RGB32);
    }

    void Keys(QKeyCombination keys, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&preview_, keys.key(), keys.keyboardModifiers());
    }

    QScrollBar* Bar(Qt::Orientation orientation) const
    {
        for (QScrollBar* bar : Picture().findChildren<QScrollBar*>()) {
            if (bar->orientation() == orientation)
                return bar;
        }
        return nullptr;
    }

    // The picture's area less its scroll bars.
    QRect View() const
    {
        QRect view = Picture().rect();
        if (Bar(Qt::Vertical)->isVisible())
            view.setRight(Bar(Qt::Vertical)->x() - 1);
        if (Bar(Qt::Horizontal)->isVisible())
            view.setBottom(Bar(Qt::Horizontal)->y() - 1);
        return view;
    }

    QString ZoomShown() const { return preview_.findChild<QLabel*>("PreviewZoom")->text(); }

    // What the run writes with the fields shown.
    QImage Output() const
    {
        RecordingReporter reporter;
        const RunOutcome outcome = RunOverlay(Path("liste.txt"), fields_, reporter);
        EXPECT_TRUE(outcome.failedPairs.empty());
        return ReadBack(Path("photo.jpg_txt.png")).convertToFormat(QImage::Format_RGB32);
    }

    QImage Grab(QRect rect) const { return Picture().grab(rect).toImage().convertToFormat(QImage::Format_RGB32); }

    qreal Ratio() const { return Picture().devicePixelRatioF(); }

    // The view in device pixels, from the widget's corner.
    QRectF DeviceView() const { return {QPointF(), QSizeF(View().size()) * Ratio()}; }

    // Where the scroll bars stand, in device pixels.
    QPoint Scrolled() const { return {Bar(Qt::Horizontal)->value(), Bar(Qt::Vertical)->value()}; }

    // Where the image's corner stands at a zoom other than fit, in device pixels:
    // centred where the picture is narrower than the view, else where the scroll bar
    // has moved it.
    QPointF ZoomedOrigin(qreal zoom) const
    {
        const QSizeF view = DeviceView().size();
        const auto start = [](qreal view, int picture, const QScrollBar* bar) {
            return picture <= view ? std::floor((view - picture) / 2) : -bar->value();
        };
        return QPointF(start(view.width(), qRound(kImageSize.width() * zoom), Bar(Qt::Horizontal)),
                       start(view.height(), qRound(kImageSize.height() * zoom), Bar(Qt::Vertical)));
    }

    QTemporaryDir dir_;
    WindowSettings settings_;
    PreviewWindow preview_{settings_, nullptr};
    OverlayFields fields_;
};

const OverlayFields kSmallText{"10", "10", "8", MakeColorRef(255, 255, 255)};
// Large enough to need no loupe at any zoom.
const OverlayFields kLargeText{"10", "10", "60", MakeColorRef(255, 255, 255)};

// The image pixel a press at `position` of the picture sets the fields to.
std::optional<QPoint> PointedAt(PreviewPicture& picture, QPointF position)
{
    QSignalSpy pointed(&picture, &PreviewPicture::PixelPointed);
    QMouseEvent press(QEvent::MouseButtonPress, position, picture.mapToGlobal(position), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(&picture, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, position, picture.mapToGlobal(position), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(&picture, &release);
    if (pointed.count() != 1)
        return std::nullopt;
    return pointed.front().front().toPoint();
}

struct ZoomCase {
    const char* name;
    std::vector<QKeyCombination> keys;
    const char* shown;  // the zoom as the preview names it; the fitted one depends on the window
    qreal zoom;         // 0: fitted
};

void PrintTo(const ZoomCase& row, std::ostream* out)
{
    *out << row.name;
}

class PreviewZoomClickTest : public PreviewZoomTest, public ::testing::WithParamInterface<ZoomCase> {};

// At each zoom, presses a tenth, half and nine tenths across the view set the fields
// to the image pixel shown there, by the picture's place and size as the scroll bars
// and the zoom give them: on the middle of a device pixel of a reduced picture, on
// the first and last device pixels of a magnified image pixel's square, so that a mapping off
// by one device or image pixel either way sets another.
TEST_P(PreviewZoomClickTest, PressesPointAtTheImagePixelUnderThePointer)
{
    Open(kLargeText);
    PreviewPicture& picture = Picture();
    for (const QKeyCombination key : GetParam().keys)
        Keys(key);
    if (GetParam().shown != nullptr) {
        EXPECT_EQ(ZoomShown(), GetParam().shown);
    }
    ASSERT_EQ(picture.IsFitted(), GetParam().zoom == 0);
    const qreal ratio = Ratio();
    const QRectF fitted = FittedRect(kImageSize, picture.size());
    const QRectF fittedOnDevice(fitted.topLeft() * ratio, fitted.size() * ratio);
    const qreal zoom = GetParam().zoom == 0 ? fittedOnDevice.width() / kImageSize.width() : GetParam().zoom;
    const QPointF origin = GetParam().zoom == 0 ? fittedOnDevice.topLeft() : ZoomedOrigin(zoom);
    const QSizeF shown = GetParam().zoom == 0 ? fittedOnDevice.size()
                                              : QSizeF(qRound(kImageSize.width() * zoom),
                                                       qRound(kImageSize.height() * zoom));
    const QRectF area = QRectF(origin, shown) & DeviceView();
    const auto pixelAt = [&](QPointF device) {
        return QPoint(static_cast<int>(std::floor((device.x() - origin.x()) * kImageSize.width() / shown.width())),
                      static_cast<int>(std::floor((device.y() - origin.y()) * kImageSize.height() / shown.height())));
    };
    for (const qreal across : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(across);
        const QPointF device(std::floor(area.x() + across * area.width()) + 0.5,
                             std::floor(area.y() + across * area.height()) + 0.5);
        const QPoint pixel = pixelAt(device);
        std::vector<QPointF> pressed = {device};
        if (zoom >= 1) {
            pressed = {origin + QPointF(pixel.x() * zoom + 0.5, pixel.y() * zoom + 0.5),
                       origin + QPointF((pixel.x() + 1) * zoom - 0.5, (pixel.y() + 1) * zoom - 0.5)};
        }
        for (const QPointF& at : pressed) {
            ASSERT_EQ(pixelAt(at), pixel);
            EXPECT_EQ(PointedAt(picture, at / ratio), pixel);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, PreviewZoomClickTest,
    ::testing::Values(
        ZoomCase{"Fitted", {}, nullptr, 0},
        ZoomCase{"Quarter", {Qt::CTRL | Qt::Key_1, Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_Minus,
                             Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_Minus}, "25 %", 0.25},
        ZoomCase{"ActualSize", {Qt::CTRL | Qt::Key_1}, "100 %", 1},
        ZoomCase{"FourTimes", {Qt::CTRL | Qt::Key_1, Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Plus,
                               Qt::CTRL | Qt::Key_Plus}, "400 %", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// At 100 % the view shows the run's output pixel for pixel, from where the scroll
// bars stand; at 400 % each output pixel as a square of 4 × 4, nothing blended.
TEST_F(PreviewZoomTest, ShowsTheOutputsOwnPixelsAtActualSizeAndAbove)
{
    Open({"900", "600", "20", MakeColorRef(255, 40, 40)});
    const QImage output = Output();
    Keys(Qt::CTRL | Qt::Key_1);
    ASSERT_FALSE(Picture().IsFitted());
    EXPECT_GT(Scrolled().x(), 0);
    EXPECT_EQ(Grab(View()), output.copy(QRect(Scrolled(), DeviceView().size().toSize())));

    Keys(Qt::CTRL | Qt::Key_Plus, 3);
    EXPECT_EQ(ZoomShown(), "400 %");
    const QPoint at = Scrolled();
    QImage magnified(DeviceView().size().toSize(), QImage::Format_RGB32);
    for (int y = 0; y < magnified.height(); ++y) {
        for (int x = 0; x < magnified.width(); ++x)
            magnified.setPixel(x, y, output.pixel((at.x() + x) / 4, (at.y() + y) / 4));
    }
    EXPECT_EQ(Grab(View()), magnified);
}

// With the JPEG kept as JPEG, 100 % shows the file the run writes, pixel for pixel:
// its MCUs under the text coded again, whose half-resolution chroma turns the red
// text's colour, which the PNG path keeps.
TEST_F(PreviewZoomTest, ShowsAKeptJpegsOwnPixelsAtActualSize)
{
    Open({"900", "600", "20", MakeColorRef(255, 40, 40)});
    const QImage png = Output();
    QCheckBox* choice = nullptr;
    for (QCheckBox* box : preview_.findChildren<QCheckBox*>()) {
        if (box->text() == "Garder les &JPEG en JPEG")
            choice = box;
    }
    ASSERT_NE(choice, nullptr);
    // The click's stand-in shows at once; its exact picture follows.
    bool exactShown = false;
    preview_.WatchExactPictures([&](const OverlayFields&, bool shown) { exactShown = exactShown || shown; });
    QTest::mouseClick(choice, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exactShown; }, kSettleMs));

    RecordingReporter reporter;
    ASSERT_TRUE(RunOverlay(Path("liste.txt"), fields_, reporter, {}, nullptr, {.keepJpeg = true}).AllWritten());
    const std::optional<QImage> kept = LoadPairImage({Path("photo.jpg_txt.jpg").toStdString(), ""}).image;
    ASSERT_TRUE(kept.has_value());
    const QImage output = kept->convertToFormat(QImage::Format_RGB32);
    Keys(Qt::CTRL | Qt::Key_1);
    ASSERT_FALSE(Picture().IsFitted());
    const QRect view(Scrolled(), DeviceView().size().toSize());
    ASSERT_TRUE(view.intersects(ChangedPixels(ReadBack(Path("photo.jpg")), png))) << "the text in view";
    EXPECT_EQ(Grab(View()), output.copy(view));
    EXPECT_NE(Grab(View()), png.copy(view));
}

struct LoupeCase {
    const char* name;
    const char* textSize;
    std::vector<QKeyCombination> keys;
    bool loupe;
};

void PrintTo(const LoupeCase& row, std::ostream* out)
{
    *out << row.name;
}

class PreviewLoupeTest : public PreviewZoomTest, public ::testing::WithParamInterface<LoupeCase> {};

// Text too short to read as shown has a loupe at 100 %, in the corner farthest from
// it, that shows it whole and as the run writes it, points as it shows, and follows
// the fields.
TEST_P(PreviewLoupeTest, ShowsShortTextAtActualSize)
{
    Open({"10", "10", GetParam().textSize, MakeColorRef(255, 255, 255)});
    for (const QKeyCombination key : GetParam().keys)
        Keys(key);
    const std::optional<PreviewPicture::Loupe> loupe = Picture().ShownLoupe();
    ASSERT_EQ(loupe.has_value(), GetParam().loupe);
    if (!loupe)
        return;
    const QImage output = Output();
    EXPECT_EQ(Grab(loupe->onScreen), output.copy(loupe->imageRect));
    EXPECT_TRUE(loupe->imageRect.contains(ChangedPixels(ReadBack(Path("photo.jpg")), output)));
    EXPECT_GT(loupe->onScreen.center().x(), View().center().x());
    EXPECT_GT(loupe->onScreen.center().y(), View().center().y());
    EXPECT_TRUE(View().contains(loupe->onScreen));
    // A press in the loupe points at the pixel it shows under the pointer.
    const QPointF inLoupe(5.5, 3.5);
    EXPECT_EQ(PointedAt(Picture(), QPointF(loupe->onScreen.topLeft()) + inLoupe),
              loupe->imageRect.topLeft() + QPoint(std::floor(inLoupe.x() * Ratio()), std::floor(inLoupe.y() * Ratio())));

    // Moved to the bottom right of the image, the text has its loupe at the top left.
    Change({"2300", "1560", GetParam().textSize, MakeColorRef(255, 255, 0)});
    const std::optional<PreviewPicture::Loupe> moved = Picture().ShownLoupe();
    ASSERT_TRUE(moved.has_value());
    const QImage movedOutput = Output();
    EXPECT_EQ(Grab(moved->onScreen), movedOutput.copy(moved->imageRect));
    EXPECT_TRUE(moved->imageRect.contains(ChangedPixels(ReadBack(Path("photo.jpg")), movedOutput)));
    EXPECT_LT(moved->onScreen.center().x(), View().center().x());
    EXPECT_LT(moved->onScreen.center().y(), View().center().y());
}

INSTANTIATE_TEST_SUITE_P(TextSizes, PreviewLoupeTest,
                         ::testing::Values(LoupeCase{"SmallFitted", "8", {}, true},
                                           LoupeCase{"SmallAtActualSize", "8", {Qt::CTRL | Qt::Key_1}, false},
                                           LoupeCase{"LargeFitted", "60", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a tall portrait, a 3 % copyright line at the bottom right has a loupe that
// shows the whole line, as the run writes it: centred on its ink, not on the room
// its reach keeps around it, which is taller than the loupe.
TEST_F(PreviewZoomTest, LoupeShowsEveryInkPixelOfTheLineOnAPortrait)
{
    ASSERT_TRUE(WriteImage(MakePicture(1622, 2880, 96), Path("portrait.jpg"), "jpg"));
    ASSERT_TRUE(WriteList(Path("portrait.txt"), Path("portrait.jpg").toStdString() + " © A. Martin\n"));
    const OverlayFields fields{.posXText = "30",
                               .posYText = "30",
                               .textSizeText = "3",
                               .look = {.textColor = MakeColorRef(255, 255, 255),
                                        .anchor = TextAnchor::kBottomRight,
                                        .sizeUnit = SizeUnit::kPercentOfShorterSide}};
    // Low enough for the line to be under 8 device pixels tall at either scale.
    preview_.resize(640, 400);
    // The anchor and the unit are the panel's, as the user sets them.
    auto* panel = preview_.findChild<TextLookPanel*>();
    for (QToolButton* button : panel->findChildren<QToolButton*>()) {
        if (button->accessibleName() == "Ancrage en bas à droite")
            QTest::mouseClick(button, Qt::LeftButton);
    }
    panel->findChild<QComboBox*>()->setCurrentIndex(1);
    OverlayFields drawn = fields;
    drawn.look = settings_.Fields().look;
    drawn.look.textColor = fields.look.textColor;
    ASSERT_EQ(drawn, fields);
    std::optional<PreviewPicture::Loupe> loupe;
    QImage output;
    ASSERT_NO_FATAL_FAILURE(ShowLoupeThenRun("portrait", fields, loupe, output));
    const QRect ink = ChangedPixels(ReadBack(Path("portrait.jpg")), output);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(loupe->imageRect.contains(ink))
        << ::testing::PrintToString(loupe->imageRect) << " shows not all of " << ::testing::PrintToString(ink);
    EXPECT_EQ(Grab(loupe->onScreen), output.copy(loupe->imageRect));
}

// Letters taller than the loupe, on a photograph so tall that they are under 8
// device pixels fitted: the loupe shows the line's lower part, down to its baseline,
// and its start, rather than the top of the room around it.
TEST_F(PreviewZoomTest, LoupeKeepsTheBaselineOfLettersTallerThanItself)
{
    ASSERT_TRUE(WriteImage(MakePicture(600, 16000, 96), Path("haute.jpg"), "jpg"));
    ASSERT_TRUE(WriteList(Path("haute.txt"), Path("haute.jpg").toStdString() + " Texte\n"));
    const OverlayFields fields{"20", "7000", "180", MakeColorRef(255, 255, 255)};
    preview_.resize(640, 400);
    std::optional<PreviewPicture::Loupe> loupe;
    QImage output;
    ASSERT_NO_FATAL_FAILURE(ShowLoupeThenRun("haute", fields, loupe, output));
    const QRect ink = ChangedPixels(ReadBack(Path("haute.jpg")), output);
    ASSERT_GT(ink.height(), loupe->imageRect.height()) << "letters taller than the loupe";
    // « Texte » has no descender: its ink ends on the baseline.
    EXPECT_GE(loupe->imageRect.bottom(), ink.bottom());
    EXPECT_LT(loupe->imageRect.bottom() - ink.bottom(), loupe->imageRect.height() / 4);
    EXPECT_LE(loupe->imageRect.left(), ink.left());
    EXPECT_EQ(Grab(loupe->onScreen), output.copy(loupe->imageRect));
}

// A press in the loupe places the text there, which moves the text the loupe is
// about: while the button is held, the loupe stays where it is and shows the same
// pixels, the output's with the text where it now is, so that a drag points through
// it as it stands; once released, it follows the text again.
TEST_F(PreviewZoomTest, TheLoupeHoldsStillWhileTheButtonIsHeldInIt)
{
    Open({"1200", "800", "8", MakeColorRef(255, 255, 255)});
    // The settings follow the pointer, and the preview them.
    QObject::connect(&settings_, &WindowSettings::Changed, [&] { fields_ = settings_.Fields(); });
    const std::optional<PreviewPicture::Loupe> held = Picture().ShownLoupe();
    ASSERT_TRUE(held.has_value());
    const auto pixelInLoupe = [&](QPoint inLoupe) {
        return held->imageRect.topLeft() + QPoint(std::floor(inLoupe.x() * Ratio()), std::floor(inLoupe.y() * Ratio()));
    };
    const auto placedAt = [&] { return QPoint(fields_.posXText.toInt(), fields_.posYText.toInt()); };

    // Near the loupe's left edge: far left of the text, which the loupe is centred on.
    const QPoint pressed(6, 4);
    // Where the loupe stood, the output's pixels it showed, the text now among them.
    const auto showsTheOutputWhereItStood = [&] {
        const QImage expected = Output().copy(held->imageRect);
        return QTest::qWaitFor([&] { return Grab(held->onScreen) == expected; }, kSettleMs);
    };
    QTest::mousePress(&Picture(), Qt::LeftButton, {}, held->onScreen.topLeft() + pressed);
    EXPECT_EQ(placedAt(), pixelInLoupe(pressed));
    EXPECT_TRUE(showsTheOutputWhereItStood());
    std::optional<PreviewPicture::Loupe> shown = Picture().ShownLoupe();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->onScreen, held->onScreen);
    EXPECT_EQ(shown->imageRect, held->imageRect);

    const QPoint dragged(held->onScreen.width() / 2, held->onScreen.height() / 2);
    QTest::mouseMove(&Picture(), held->onScreen.topLeft() + dragged);
    EXPECT_EQ(placedAt(), pixelInLoupe(dragged));
    EXPECT_TRUE(showsTheOutputWhereItStood());
    shown = Picture().ShownLoupe();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->imageRect, held->imageRect);

    // Released, the loupe is about the text where the drag left it.
    QTest::mouseRelease(&Picture(), Qt::LeftButton, {}, held->onScreen.topLeft() + dragged);
    shown = Picture().ShownLoupe();
    ASSERT_TRUE(shown.has_value());
    const QImage output = Output();
    EXPECT_NE(shown->imageRect, held->imageRect);
    EXPECT_TRUE(shown->imageRect.contains(ChangedPixels(ReadBack(Path("photo.jpg")), output)));
    EXPECT_EQ(Grab(shown->onScreen), output.copy(shown->imageRect));
}

// Ctrl+1 centres 100 % on the text, Ctrl+0 fits again; Ctrl and the wheel step
// through the ladder keeping the pixel under the pointer where it is; the wheel and
// a drag with the middle button pan.
TEST_F(PreviewZoomTest, KeysAndTheWheelZoomAndPan)
{
    const OverlayFields fields{"1500", "900", "8", MakeColorRef(255, 255, 255)};
    Open(fields);
    PreviewPicture& picture = Picture();
    ASSERT_TRUE(picture.Zoom().has_value());
    const qreal fitted = *picture.Zoom();
    Keys(Qt::CTRL | Qt::Key_1);
    EXPECT_EQ(ZoomShown(), "100 %");
    const QRect reach = CaptionReach(*LoadPairImage({Path("photo.jpg").toStdString(), "Texte de la légende\n"}).image,
                                     "Texte de la légende\n", fields);
    const QPointF viewCentre = QPointF(Scrolled()) + DeviceView().center();
    EXPECT_LE((viewCentre - QPointF(reach.center())).manhattanLength(), 2);

    const QPointF pointer(200.5, 150.5);
    const std::optional<QPoint> atActualSize = PointedAt(picture, pointer);
    ASSERT_TRUE(atActualSize);
    const auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(pointer, picture.mapToGlobal(pointer), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&picture, &event);
    };
    // Far from the image's edges, the pixel under the pointer stays under it.
    for (const char* shown : {"200 %", "300 %"}) {
        wheel(1, Qt::ControlModifier);
        EXPECT_EQ(ZoomShown(), shown);
        EXPECT_EQ(PointedAt(picture, pointer), atActualSize);
    }
    // Down to the ladder's foot, then to the fitted picture where it is smaller
    // still, and no further; the picture then meets the view's edges, and the
    // pointer's pixel cannot stay.
    for (const char* shown : {"200 %", "100 %", "67 %", "50 %", "33 %", "25 %"}) {
        wheel(-1, Qt::ControlModifier);
        EXPECT_EQ(ZoomShown(), shown);
    }
    const QString foot = ZoomText(std::min(fitted, 0.25));
    for (int step = 0; step < 2; ++step) {
        wheel(-1, Qt::ControlModifier);
        EXPECT_EQ(ZoomShown(), foot);
    }

    Keys(Qt::CTRL | Qt::Key_0);
    EXPECT_TRUE(picture.IsFitted());
    EXPECT_FALSE(Bar(Qt::Horizontal)->isVisible());
    EXPECT_FALSE(Bar(Qt::Vertical)->isVisible());

    Keys(Qt::CTRL | Qt::Key_1);
    // From the image's top left, where a notch has room at every scale.
    Bar(Qt::Horizontal)->setValue(0);
    Bar(Qt::Vertical)->setValue(0);
    const QPoint before = Scrolled();
    ASSERT_GT(Bar(Qt::Vertical)->maximum(), Bar(Qt::Vertical)->pageStep() / 4 + qRound(32 * Ratio()));
    ASSERT_GT(Bar(Qt::Horizontal)->maximum(), Bar(Qt::Horizontal)->pageStep() / 4);
    // A notch pans a quarter of the view, as image viewers do, down or, with Shift,
    // across; a scroll bar's arrow 32 screen pixels.
    wheel(-1, Qt::NoModifier);
    EXPECT_EQ(Scrolled().y(), before.y() + Bar(Qt::Vertical)->pageStep() / 4);
    EXPECT_EQ(Bar(Qt::Vertical)->pageStep(), qRound(DeviceView().height()));
    EXPECT_EQ(Scrolled().x(), before.x());
    wheel(-1, Qt::ShiftModifier);
    EXPECT_EQ(Scrolled().x(), before.x() + Bar(Qt::Horizontal)->pageStep() / 4);
    wheel(1, Qt::ShiftModifier);
    EXPECT_EQ(Scrolled().x(), before.x());
    const QPoint notched = Scrolled();
    Bar(Qt::Vertical)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Scrolled().y(), notched.y() + qRound(32 * Ratio()));
    Bar(Qt::Vertical)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    const QPoint wheeled = Scrolled();
    QTest::mousePress(&picture, Qt::MiddleButton, {}, QPoint(300, 200));
    QTest::mouseMove(&picture, QPoint(250, 170));
    QTest::mouseRelease(&picture, Qt::MiddleButton, {}, QPoint(250, 170));
    EXPECT_EQ(Scrolled(), wheeled + (QPointF(50, 30) * Ratio()).toPoint());
}

// During a run a press places nothing, but the zoom still answers, by its keys and
// by its buttons.
TEST_F(PreviewZoomTest, ZoomsDuringARun)
{
    Open(kSmallText);
    preview_.SetRunUnderWay(true);
    QToolButton* actualSize = nullptr;
    for (QToolButton* button : preview_.findChildren<QToolButton*>()) {
        if (button->text() == "100 %")
            actualSize = button;
    }
    ASSERT_NE(actualSize, nullptr);
    QTest::mouseClick(actualSize, Qt::LeftButton);
    EXPECT_EQ(ZoomShown(), "100 %");
    EXPECT_EQ(PointedAt(Picture(), QPointF(100.5, 100.5)), std::nullopt);
    Keys(Qt::CTRL | Qt::Key_0);
    EXPECT_TRUE(Picture().IsFitted());
}

}  // namespace
