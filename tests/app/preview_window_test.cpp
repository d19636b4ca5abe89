#include "app/color_button.h"
#include "app/preview_drawing.h"
#include "app/preview_picture.h"
#include "app/preview_window.h"
#include "app/window_settings.h"
#include "modal_watch.h"
#include "support/caption_cases.h"
#include "support/image_fixtures.h"
#include "support/recording_reporter.h"
#include "glyphane/overlay_run.h"
#include "window_fixture.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>
#include <utility>

namespace {

// How long a preview may take to settle before a test gives up on it.
constexpr int kSettleMs = 10000;

// Found by object name, so renaming the label in the window breaks these tests. The result is null
// when there is no such child, and callers use it unchecked.
QLabel* LineOf(const PreviewWindow& preview)
{
    return preview.findChild<QLabel*>("PreviewLine");
}

PreviewPicture* PictureOf(const PreviewWindow& preview)
{
    return preview.findChild<PreviewPicture*>();
}

// Compares the whole caption, accents included. Gives null when no button matches, which callers
// check before clicking.
QPushButton* ButtonOf(const PreviewWindow& preview, const QString& text)
{
    for (QPushButton* button : preview.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Polls while events are processed, so results queued for the window can arrive. It returns at
// once if the line already reads so, and false after kSettleMs.
bool LineBecomes(const PreviewWindow& preview, const QString& text)
{
    return QTest::qWaitFor([&] { return LineOf(preview)->text() == text; }, kSettleMs);
}

// QImage compares by content: size and pixels must match exactly, with no tolerance for a
// different scaling or text position.
bool PictureBecomes(const PreviewWindow& preview, const QImage& expected)
{
    return QTest::qWaitFor([&] { return PictureOf(preview)->Shown() == expected; }, kSettleMs);
}

// The main window with a folder of real images; the preview opened from its menu.
class PreviewTest : public WindowTest {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Hidden files are included so that a leftover of that kind would be noticed too; subfolders
    // are not.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    void WriteListOf(const std::string& lines)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(WriteList(Path("liste.txt"), lines));
        // Naming the list in the main window's field is what hands it to a preview opened from the
        // menu.
        Control<QLineEdit>("IDC_LISTFILE")->setText(Path("liste.txt"));
    }

    // One line of a list file: full path, a space, the text, a newline. Line("a.jpg") ends in
    // "a.jpg Texte\n", and a test that computes the expected caption itself has to use "Texte\n".
    std::string Line(const QString& image, const std::string& text = "Texte") const
    {
        return Path(image).toStdString() + " " + text + "\n";
    }

    // Shows a preview of its own over liste.txt, drawn with `fields`; its picture.
    PreviewPicture* PresentOnList(WindowSettings& settings, PreviewWindow& preview, const OverlayFields& fields) const
    {
        settings.SetListFilePath(Path("liste.txt"));
        settings.SetFields(fields);
        preview.Present(PreviewWindow::ParentPlace::kByUser);
        return PictureOf(preview);
    }

    // Chooses the menu's first item, after checking the menu's order.
    PreviewWindow& OpenFromMenu()
    {
        WhenWindowAppears(ActivePopup, [](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            const QList<QAction*> actions = menu->actions();
            ASSERT_EQ(actions.size(), 3);
            EXPECT_EQ(actions[0]->text(), "Aperçu...");
            EXPECT_TRUE(actions[1]->isSeparator());
            EXPECT_EQ(actions[2]->text(), "&About Glyphane...");
            menu->setActiveAction(actions[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  Window().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&Window(), &request);
        auto* preview = Window().findChild<PreviewWindow*>();
        EXPECT_NE(preview, nullptr);
        return ActivatedAfterTheMenu(*preview);
    }

    // A fresh folder for each test, deleted with its contents when the fixture goes.
    QTemporaryDir dir_;
};

TEST_F(PreviewTest, OpensFromTheMenuBesideTheWindowOnceAndWithoutModality)
{
    PreviewWindow& preview = OpenFromMenu();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_TRUE(preview.isWindow());
    EXPECT_EQ(preview.windowTitle(), "Aperçu - Glyphane");
    EXPECT_EQ(preview.windowModality(), Qt::NonModal);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));

    // The main window is made active first; otherwise the preview would still be active from its
    // first opening, and the last check would not show that choosing the item again brings it
    // forward.
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    OpenFromMenu();
    // Still one child after the second opening: the existing window is reused.
    EXPECT_EQ(Window().findChildren<PreviewWindow*>().size(), 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));
    EXPECT_TRUE(Window().isVisible());
}

// WithParamInterface only adds GetParam(); the GoogleTest base already comes through PreviewTest,
// and TestWithParam would bring in a second one.
class PreviewPixelsTest : public PreviewTest, public ::testing::WithParamInterface<CaptionCase> {};

// What the preview shows is the run's output, scaled as the preview scales.
TEST_P(PreviewPixelsTest, AreThoseOfTheOutputScaled)
{
    const QString image = Path(GetParam().fileName);
    ASSERT_TRUE(GetParam().write(image));
    WriteListOf(Line(GetParam().fileName, "Été à Sète"));
    PreviewWindow& preview = OpenFromMenu();
    ASSERT_TRUE(LineBecomes(preview, QStringLiteral("1 / 1 : %1").arg(image)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PictureOf(preview)->Shown().isNull(); }, kSettleMs));
    // Pictures after the first are drawn again on the same canvas.
    Control<QLineEdit>("IDC_POSX")->setText("30");
    Control<QLineEdit>("IDC_POSY")->setText("12,5");
    Control<QLineEdit>("IDC_TEXTSIZE")->setText("10");
    Control<ColorButton>("IDC_TEXTCOLOR")->SetColor(QColor(255, 0, 0));
    const QStringList unwritten = Files();

    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    const QImage expected = ScaleToFit(ReadBack(image + "_txt.png"), PictureOf(preview)->size());

    EXPECT_TRUE(PictureBecomes(preview, expected));
    QStringList expectedFiles = {"liste.txt", GetParam().fileName};
    expectedFiles.sort();
    EXPECT_EQ(unwritten, expectedFiles);
}

// A list long enough to page through, of one small image.
class PreviewKeysTest : public PreviewTest {
protected:
    static constexpr int kPairs = 25;

    PreviewWindow& OpenOnList()
    {
        EXPECT_TRUE(WriteImage(MakePicture(240, 120, 96), Path("a.png"), "png"));
        std::string lines;
        for (int i = 0; i < kPairs; ++i)
            lines += Line("a.png");
        WriteListOf(lines);
        PreviewWindow& preview = OpenFromMenu();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));
        EXPECT_TRUE(OnPair(preview, 1));
        return preview;
    }

    static bool OnPair(const PreviewWindow& preview, int pair)
    {
        const QString shown = QStringLiteral("%1 / %2 : ").arg(pair).arg(kPairs);
        return QTest::qWaitFor([&] { return LineOf(preview)->text().startsWith(shown); }, kSettleMs);
    }
};

// Whatever control of the preview has the focus, reached with Tab as a user
// reaches it, Left and Right step through the list and change no setting: an
// anchor button with the focus no longer moves the anchor.
TEST_F(PreviewKeysTest, LeftAndRightStepWhicheverControlHasTheFocus)
{
    PreviewWindow& preview = OpenOnList();
    const OverlayFields fields = Settings().Fields();
    QList<QWidget*> reached;
    for (QWidget* focused = QApplication::focusWidget(); focused != nullptr && !reached.contains(focused);
         focused = QApplication::focusWidget()) {
        reached << focused;
        QTest::keyClick(focused, Qt::Key_Right);
        EXPECT_TRUE(OnPair(preview, 2)) << focused->metaObject()->className() << " "
                                        << focused->accessibleName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        EXPECT_TRUE(OnPair(preview, 1)) << focused->metaObject()->className() << " "
                                        << focused->accessibleName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_EQ(Settings().Fields(), fields) << focused->metaObject()->className();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // The window itself, the nine anchor buttons and the panel's other controls.
    const auto anchors = std::count_if(reached.begin(), reached.end(), [](const QWidget* widget) {
        return widget->accessibleName().startsWith(QStringLiteral("Ancrage"));
    });
    EXPECT_EQ(anchors, 9);
    EXPECT_GE(reached.size(), 9 + 8);
}

// Home and End go to the ends of the list, Page Up and Page Down ten pairs at a
// time, and stop at the ends.
TEST_F(PreviewKeysTest, HomeEndAndPagesMoveThroughTheList)
{
    PreviewWindow& preview = OpenOnList();
    struct Press {
        Qt::Key key;
        int pair;
    };
    const Press presses[] = {{Qt::Key_PageDown, 11}, {Qt::Key_PageDown, 21}, {Qt::Key_PageDown, 25},
                             {Qt::Key_PageUp, 15},   {Qt::Key_Home, 1},      {Qt::Key_PageUp, 1},
                             {Qt::Key_End, 25},      {Qt::Key_Right, 25},    {Qt::Key_Left, 24}};
    for (const Press& press : presses) {
        QTest::keyClick(QApplication::focusWidget(), press.key);
        EXPECT_TRUE(OnPair(preview, press.pair)) << QKeySequence(press.key).toString().toStdString();
    }
}

// The preview never shows a caption lost off the picture as if it were there: its
// line gives the run's warning, follows the fields, and is plain again once the
// text is back in view.
TEST_F(PreviewTest, LineSaysWhatOfTheTextCannotBeSeen)
{
    const QString image = Path("photo.png");
    ASSERT_TRUE(WriteImage(MakePicture(240, 120, 96), image, "png"));
    WriteListOf(Line("photo.png"));
    PreviewWindow& preview = OpenFromMenu();
    ASSERT_TRUE(LineBecomes(preview, QStringLiteral("1 / 1 : %1").arg(image)));
    Control<QLineEdit>("IDC_POSX")->setText("2000");
    EXPECT_TRUE(LineBecomes(preview, QStringLiteral("1 / 1 : %1 — texte hors de l'image").arg(image)));
    Control<QLineEdit>("IDC_POSX")->setText("-10");
    Control<QLineEdit>("IDC_POSY")->setText("115");
    EXPECT_TRUE(LineBecomes(
        preview, QStringLiteral("1 / 1 : %1 — texte coupé par le bord gauche, texte coupé par le bord du bas").arg(image)));
    Control<QLineEdit>("IDC_TEXTSIZE")->setText("0");
    EXPECT_TRUE(LineBecomes(preview, QStringLiteral("1 / 1 : %1 — texte trop petit pour être dessiné").arg(image)));
    Control<QLineEdit>("IDC_POSX")->setText("10");
    Control<QLineEdit>("IDC_POSY")->setText("10");
    Control<QLineEdit>("IDC_TEXTSIZE")->setText("8");
    EXPECT_TRUE(LineBecomes(preview, QStringLiteral("1 / 1 : %1").arg(image)));
}

// Larger than the picture in both directions: each picture pixel is made of several
// image pixels, and the text crosses the edges of their areas.
bool WriteLargeJpeg(const QString& path)
{
    // The sketch test compares against this width of 2403; change both together.
    return WriteImage(MakePicture(2403, 1601, 96), path, "jpg");
}

// Copies the shared caption cases into a vector so that one more, of use to the preview only, can
// be added without touching the shared table.
std::vector<CaptionCase> PreviewCases()
{
    std::vector<CaptionCase> cases(std::begin(kCaptionCases), std::end(kCaptionCases));
    cases.push_back({"LargerThanThePicture", "grande.jpg", WriteLargeJpeg});
    return cases;
}

// The case names become part of the test names, so GoogleTest needs them unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PreviewPixelsTest, ::testing::ValuesIn(PreviewCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture is 240 × 120 pixels, shown larger than that at either window size.
TEST_F(PreviewTest, PressAndDragSetTheFieldsToThePixelUnderThePointer)
{
    ASSERT_TRUE(WriteOpaqueJpeg(Path("photo.jpg")));
    WriteListOf(Line("photo.jpg"));
    PreviewWindow& preview = OpenFromMenu();
    // Two window sizes give two scales, so a mapping that is right at one scale only would fail.
    // The second pass starts with the fields at 239 and 119, so its first press must really change
    // them.
    for (const QSize size : {QSize(400, 300), QSize(900, 500)}) {
        SCOPED_TRACE(size.width());
        preview.resize(size);
        PreviewPicture* picture = PictureOf(preview);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
        // The part of the widget the picture covers; the rest is margin, and the positions below
        // are counted from this rectangle's corner.
        const QRect shown = FittedRect(QSize(240, 120), picture->size());
        auto fields = [&] {
            return std::pair(Control<QLineEdit>("IDC_POSX")->text(), Control<QLineEdit>("IDC_POSY")->text());
        };

        // Seven tenths into the first pixel, shown larger than the image holds it.
        const QPointF first = QPointF(shown.topLeft()) + QPointF(0.7, 0.7) * shown.width() / 240.0;
        // Built by hand to carry a fractional position. With the picture shown 480 wide, 0.7 × 480
        // / 240 is 1.4 widget pixels, or 0.7 image pixels: cutting off the fraction gives pixel 0,
        // rounding would give 1.
        QMouseEvent press(QEvent::MouseButtonPress, first, picture->mapToGlobal(first), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(picture, &press);
        EXPECT_EQ(fields(), std::pair(QString("0"), QString("0")));
        // A quarter pixel past the middle: the middle itself is a pixel's edge.
        const QPointF middle(shown.x() + shown.width() / 2.0 + 0.25, shown.y() + shown.height() / 2.0 + 0.25);
        // A move reports no button of its own; the held left button in the next argument is what
        // makes it a drag. Shown at 480 × 240, the point is 240.25 / 2 = 120.1 and 120.25 / 2 =
        // 60.1, hence 120 and 60.
        QMouseEvent drag(QEvent::MouseMove, middle, picture->mapToGlobal(middle), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(picture, &drag);
        EXPECT_EQ(fields(), std::pair(QString("120"), QString("60")));
        // Ends the drag, so the click that follows begins with a press of its own.
        QTest::mouseRelease(picture, Qt::LeftButton, {}, shown.center());
        // QRect's bottomRight is the last pixel inside. Shown at 480 × 240 it is 479 and 239 from
        // the corner, halved to 239.5 and 119.5: the image's last pixel, 239 and 119, and not one
        // beyond.
        QTest::mouseClick(picture, Qt::LeftButton, {}, shown.bottomRight());
        EXPECT_EQ(fields(), std::pair(QString("239"), QString("119")));
    }
}

// A click sets x and y in one change of the settings, so that the preview draws
// once, never with only one of them new; each field then shows its value once, and
// writing it back changes nothing more. A click on the same pixel changes nothing.
TEST_F(PreviewTest, AClickSetsXAndYInOneChange)
{
    ASSERT_TRUE(WriteOpaqueJpeg(Path("photo.jpg")));
    WriteListOf(Line("photo.jpg"));
    PreviewWindow& preview = OpenFromMenu();
    PreviewPicture* picture = PictureOf(preview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
    QSignalSpy changes(&Settings(), &WindowSettings::Changed);
    QSignalSpy xShown(Control<QLineEdit>("IDC_POSX"), &QLineEdit::textChanged);
    QSignalSpy yShown(Control<QLineEdit>("IDC_POSY"), &QLineEdit::textChanged);

    // A quarter pixel past the middle: the middle itself is a pixel's edge.
    const QPointF middle = QRectF(FittedRect(QSize(240, 120), picture->size())).center() + QPointF(0.25, 0.25);
    for (int click = 0; click < 2; ++click) {
        QMouseEvent press(QEvent::MouseButtonPress, middle, picture->mapToGlobal(middle), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(picture, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, middle, picture->mapToGlobal(middle), Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(picture, &release);
        EXPECT_EQ(changes.count(), 1) << click;
        EXPECT_EQ(xShown.count(), 1) << click;
        EXPECT_EQ(yShown.count(), 1) << click;
    }
    EXPECT_EQ(Settings().Fields().posXText, "120");
    EXPECT_EQ(Settings().Fields().posYText, "60");
    EXPECT_EQ(Control<QLineEdit>("IDC_POSX")->text(), "120");
    EXPECT_EQ(Control<QLineEdit>("IDC_POSY")->text(), "60");
}

TEST_F(PreviewTest, FieldChangesRedrawWithoutDecodingAgain)
{
    ASSERT_TRUE(WriteOpaqueJpeg(Path("photo.jpg")));
    ASSERT_TRUE(WriteOpaqueJpeg(Path("autre.jpg")));
    ASSERT_TRUE(WriteList(Path("liste.txt"), Line("photo.jpg") + Line("autre.jpg")));
    std::atomic<int> decodes = 0;
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, [&](const ImageTextPair& pair) {
        ++decodes;
        return LoadPairImage(pair);
    });
    OverlayFields fields{"10", "10", "12", MakeColorRef(255, 255, 255)};
    PreviewPicture* picture = PresentOnList(settings, preview, fields);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
    EXPECT_EQ(decodes, 1);

    for (QString OverlayFields::*field :
         {&OverlayFields::posXText, &OverlayFields::posYText, &OverlayFields::textSizeText}) {
        const QImage before = picture->Shown();
        fields.*field = "40";
        settings.SetFields(fields);
        EXPECT_TRUE(QTest::qWaitFor([&] { return picture->Shown() != before; }, kSettleMs));
    }
    const QImage before = picture->Shown();
    fields.look.textColor = MakeColorRef(0, 0, 255);
    settings.SetFields(fields);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->Shown() != before; }, kSettleMs));
    EXPECT_EQ(decodes, 1);

    QTest::keyClick(&preview, Qt::Key_Right);
    ASSERT_TRUE(LineBecomes(preview, QStringLiteral("2 / 2 : %1").arg(Path("autre.jpg"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return decodes == 2; }, kSettleMs));
}

// What the preview's exact pictures were drawn with, in the order they were made,
// and what was shown just before each replaced it.
struct ExactPicture {
    OverlayFields drawnWith;
    bool shown;
    QImage replaced;
};

std::vector<ExactPicture>& WatchExactPictures(PreviewWindow& preview, std::vector<ExactPicture>& made)
{
    preview.WatchExactPictures([&preview, &made](const OverlayFields& drawnWith, bool shown) {
        made.push_back({drawnWith, shown, PictureOf(preview)->Shown()});
    });
    return made;
}

// « 500 » typed into the size field in one go: each value is shown at once, drawn
// straight onto the clean picture, but only the last is redrawn exactly, and that
// exact picture is the output's scaled, as it always was.
TEST_F(PreviewTest, DigitsTypedQuicklyAreRedrawnExactlyForTheLastValueOnly)
{
    ASSERT_TRUE(WriteLargeJpeg(Path("grande.jpg")));
    WriteListOf(Line("grande.jpg"));
    PreviewWindow& preview = OpenFromMenu();
    PreviewPicture* picture = PictureOf(preview);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QImage image = *LoadPairImage({Path("grande.jpg").toStdString(), "Texte"}).image;
    const QColor color = Control<ColorButton>("IDC_TEXTCOLOR")->Color();
    const OverlayFields before{Control<QLineEdit>("IDC_POSX")->text(), Control<QLineEdit>("IDC_POSY")->text(),
                               Control<QLineEdit>("IDC_TEXTSIZE")->text(),
                               MakeColorRef(color.red(), color.green(), color.blue())};
    // Settled: the clean picture kept is made for the box as it is now.
    ASSERT_TRUE(PictureBecomes(preview, ScaleToFit(CaptionPairImage(image, "Texte", before), picture->size())));
    std::vector<ExactPicture> made;
    WatchExactPictures(preview, made);
    auto* size = Control<QLineEdit>("IDC_TEXTSIZE");

    size->selectAll();
    QTest::keyClicks(size, "500");

    const auto drawnAt = [&](const QString& textSize) {
        return std::count_if(made.begin(), made.end(), [&](const ExactPicture& p) { return p.drawnWith.textSizeText == textSize; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(made.begin(), made.end(), [](const ExactPicture& p) { return p.shown; });
    }, kSettleMs));
    EXPECT_EQ(drawnAt("5"), 0);
    EXPECT_EQ(drawnAt("50"), 0);
    ASSERT_EQ(drawnAt("500"), 1);
    const ExactPicture& exact = made.back();
    ASSERT_TRUE(exact.shown);
    const QImage clean = ScaleToFit(image, picture->size());
    EXPECT_EQ(exact.replaced, CaptionPicture(clean, image.size(), "Texte", exact.drawnWith)) << "no stand-in before";
    EXPECT_NE(exact.replaced, picture->Shown());
    EXPECT_EQ(picture->Shown(), ScaleToFit(CaptionPairImage(image, "Texte", exact.drawnWith), picture->size()));
}

// A preview whose decodes of some images are held up until the test lets them go,
// and which counts the decodes that ran to their end.
struct HeldDecodes {
    // One permit lets one held decode through. It starts with none, so a held decode waits until
    // the test releases it.
    QSemaphore released;
    // Filled before the preview is built and left alone afterwards, which is why the loader reads
    // it without the lock.
    QStringList held;
    QStringList decoded;  // in the order they ended
    QMutex mutex;

    PreviewWindow::ImageLoader Loader()
    {
        return [this](const ImageTextPair& pair) {
            const QString path = QString::fromStdString(pair.imagePath);
            if (held.contains(path))
                released.acquire();
            PairImage image = LoadPairImage(pair);
            const QMutexLocker lock(&mutex);
            decoded.append(path);
            return image;
        };
    }

    QStringList Decoded()
    {
        // Returns a copy made under the lock, as a decode may append at the same time.
        const QMutexLocker lock(&mutex);
        return decoded;
    }
};

// For tests in which the picture must stay empty during a decode: with no sketch on offer, nothing
// can fill it early.
PreviewWindow::SketchLoader NoSketch()
{
    return [](const ImageTextPair&, QSize) { return std::nullopt; };
}

// While pair 2's decode is held up the line says the image is being prepared, the
// picture is not pair 1's any more and a click sets nothing; once the user has
// stepped back to pair 1, the late result is not shown.
TEST_F(PreviewTest, WhileAnImageIsPreparedNothingOfThePreviousOneIsShownOrPointedAt)
{
    ASSERT_TRUE(WriteOpaqueJpeg(Path("a.jpg")));
    ASSERT_TRUE(WriteImage(MakePicture(960, 480, 300), Path("b.png"), "png"));
    ASSERT_TRUE(WriteList(Path("liste.txt"), Line("a.jpg") + Line("b.png")));
    HeldDecodes decodes;
    decodes.held = {Path("b.png")};
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, decodes.Loader(), NoSketch());
    const auto release = qScopeGuard([&] { decodes.released.release(10); });
    OverlayFields fields{"10", "10", "12", MakeColorRef(255, 255, 255)};
    PreviewPicture* picture = PresentOnList(settings, preview, fields);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));

    QTest::keyClick(&preview, Qt::Key_Right);
    EXPECT_EQ(LineOf(preview)->text(), QStringLiteral("2 / 2 : préparation de « %1 »…").arg(Path("b.png")));
    EXPECT_TRUE(picture->Shown().isNull());
    QSignalSpy placedWhilePrepared(&settings, &WindowSettings::Changed);
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_EQ(placedWhilePrepared.count(), 0);

    QTest::keyClick(&preview, Qt::Key_Left);
    ASSERT_TRUE(LineBecomes(preview, QStringLiteral("1 / 2 : %1").arg(Path("a.jpg"))));
    decodes.released.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return decodes.Decoded().size() == 2; }, kSettleMs));
    fields.posXText = "50";
    settings.SetFields(fields);
    const QImage expected = ScaleToFit(
        CaptionPairImage(*LoadPairImage({Path("a.jpg").toStdString(), "Texte\n"}).image, "Texte\n", fields),
        picture->size());
    EXPECT_TRUE(PictureBecomes(preview, expected));
    EXPECT_EQ(LineOf(preview)->text(), QStringLiteral("1 / 2 : %1").arg(Path("a.jpg")));

    // Pair 2 shown at last: a click is mapped through its own size.
    QTest::keyClick(&preview, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
    // A quarter pixel past the middle: the middle itself is a pixel's edge.
    const QRectF shown = FittedRect(QSize(960, 480), picture->size());
    const QPointF middle = shown.center() + QPointF(0.25, 0.25);
    QSignalSpy placed(&settings, &WindowSettings::Changed);
    QMouseEvent press(QEvent::MouseButtonPress, middle, picture->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(picture, &press);
    ASSERT_EQ(placed.count(), 1);
    EXPECT_EQ(QPoint(settings.Fields().posXText.toInt(), settings.Fields().posYText.toInt()), QPoint(480, 240));
}

// The user steps three pairs on while pair 2 decodes: pair 3's decode never starts,
// pair 4's does once pair 2's is over, and pairs seen before come back without one.
TEST_F(PreviewTest, TheLastImageAskedForIsDecodedNextAndThoseSeenAreKept)
{
    QString lines;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        ASSERT_TRUE(WriteOpaqueJpeg(Path(name)));
        lines += QString::fromStdString(Line(name));
    }
    ASSERT_TRUE(WriteList(Path("liste.txt"), lines.toStdString()));
    HeldDecodes decodes;
    decodes.held = {Path("b.jpg")};
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, decodes.Loader(), NoSketch());
    const auto release = qScopeGuard([&] { decodes.released.release(10); });
    PreviewPicture* picture = PresentOnList(settings, preview, {"10", "10", "12", MakeColorRef(255, 255, 255)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));

    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&preview, Qt::Key_Right);
    decodes.released.release();
    ASSERT_TRUE(LineBecomes(preview, QStringLiteral("4 / 4 : %1").arg(Path("d.jpg"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
    EXPECT_EQ(decodes.Decoded(), QStringList({Path("a.jpg"), Path("b.jpg"), Path("d.jpg")}));

    const struct {
        Qt::Key key;
        const char* shown;
    } steps[] = {{Qt::Key_Left, "c.jpg"}, {Qt::Key_Right, "d.jpg"}, {Qt::Key_Left, "c.jpg"},
                 {Qt::Key_Left, "b.jpg"}, {Qt::Key_Left, "a.jpg"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        QTest::keyClick(&preview, step.key);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !picture->Shown().isNull() && LineOf(preview)->text().endsWith(Path(step.shown));
        }, kSettleMs));
    }
    EXPECT_EQ(decodes.Decoded(), QStringList({Path("a.jpg"), Path("b.jpg"), Path("d.jpg"), Path("c.jpg")}));
}

// Ten images seen in turn, then back: each of the last eight shows its picture with
// its text the moment the user steps back to it, before any event is served (the
// stand-in drawn on its kept clean picture, or already the exact picture), then its
// exact picture, without a decode; the one before them waits for its decode again.
TEST_F(PreviewTest, TheLastEightImagesSeenShowTheirPictureAtOnceWhenSteppedBackTo)
{
    constexpr int kImages = 10;
    constexpr int kKept = 8;
    std::string lines;
    for (int i = 0; i < kImages; ++i) {
        const QString name = QStringLiteral("%1.jpg").arg(i);
        ASSERT_TRUE(WriteImage(MakePicture(300 + 10 * i, 200, 96), Path(name), "jpg"));
        lines += Line(name);
    }
    ASSERT_TRUE(WriteList(Path("liste.txt"), lines));
    HeldDecodes decodes;
    // The image stepped back to last is decoded at once the first time, and held the
    // second, so that it is seen being decoded again: a small image's decode could
    // otherwise end within the key press.
    const int lastStepped = kImages - 1 - kKept;
    decodes.held = {Path(QStringLiteral("%1.jpg").arg(lastStepped))};
    decodes.released.release();
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, decodes.Loader(), NoSketch());
    // Before the preview waits for its decodes, whatever the test came to.
    const auto releaseAll = qScopeGuard([&] { decodes.released.release(kImages); });
    const OverlayFields fields{"20", "30", "24", MakeColorRef(255, 0, 0)};
    PreviewPicture* picture = PresentOnList(settings, preview, fields);
    const auto exactPictureOf = [&](int i) {
        const QImage image = *LoadPairImage({Path(QStringLiteral("%1.jpg").arg(i)).toStdString(), "Texte"}).image;
        return ScaleToFit(CaptionPairImage(image, "Texte", fields), picture->size());
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // The picture box each image was pictured in: its clean picture's.
    std::vector<QSize> boxes;
    for (int i = 0; i < kImages; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            QTest::keyClick(&preview, Qt::Key_Right);
        ASSERT_TRUE(PictureBecomes(preview, exactPictureOf(i)));
        boxes.push_back(picture->size());
    }

    for (int i = kImages - 2; i >= kImages - kKept; --i) {
        SCOPED_TRACE(i);
        const QImage image = *LoadPairImage({Path(QStringLiteral("%1.jpg").arg(i)).toStdString(), "Texte"}).image;
        QTest::keyClick(&preview, Qt::Key_Left);
        // The exact picture may be there already: made in moments, from pixels kept.
        const QImage standIn = CaptionPicture(ScaleToFit(image, boxes[i]), image.size(), "Texte", fields);
        EXPECT_TRUE(picture->Shown() == standIn || picture->Shown() == exactPictureOf(i));
        EXPECT_TRUE(PictureBecomes(preview, exactPictureOf(i)));
    }
    EXPECT_EQ(decodes.Decoded().size(), kImages);
    QTest::keyClick(&preview, Qt::Key_Left);
    EXPECT_TRUE(picture->Shown().isNull());
    decodes.released.release();
    EXPECT_TRUE(PictureBecomes(preview, exactPictureOf(lastStepped)));
    EXPECT_EQ(decodes.Decoded().size(), kImages + 1);
}

// An exact picture still being drawn when the user changes a field again is not
// shown when it is done: it would bring back the text the stand-in has replaced.
TEST_F(PreviewTest, AnExactPictureMadeForSettingsChangedSinceIsNotShown)
{
    ASSERT_TRUE(WriteLargeJpeg(Path("grande.jpg")));
    ASSERT_TRUE(WriteList(Path("liste.txt"), Line("grande.jpg")));
    QSemaphore released;
    std::atomic<bool> holding = false;
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, LoadPairImage, NoSketch(),
                          [&](const QImage& image, const QImage& clean, const std::string& text, const OverlayFields& fields) {
                              if (fields.textSizeText == "40") {
                                  holding = true;
                                  released.acquire();
                              }
                              return DrawPreview(image, clean, text, fields);
                          });
    const auto release = qScopeGuard([&] { released.release(10); });
    std::vector<ExactPicture> made;
    WatchExactPictures(preview, made);
    OverlayFields fields{"10", "10", "12", MakeColorRef(255, 255, 255)};
    PreviewPicture* picture = PresentOnList(settings, preview, fields);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QImage image = *LoadPairImage({Path("grande.jpg").toStdString(), "Texte"}).image;
    ASSERT_TRUE(PictureBecomes(preview, ScaleToFit(CaptionPairImage(image, "Texte", fields), picture->size())));
    const QImage clean = ScaleToFit(image, picture->size());

    fields.textSizeText = "40";
    settings.SetFields(fields);
    ASSERT_TRUE(QTest::qWaitFor([&] { return holding.load(); }, kSettleMs));
    fields.textSizeText = "20";
    settings.SetFields(fields);
    const QImage standIn = CaptionPicture(clean, image.size(), "Texte", fields);
    ASSERT_TRUE(PictureBecomes(preview, standIn));
    released.release();

    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(made.begin(), made.end(), [](const ExactPicture& p) { return p.drawnWith.textSizeText == "40"; });
    }, kSettleMs));
    EXPECT_FALSE(made.back().shown);
    EXPECT_EQ(picture->Shown(), standIn);
    EXPECT_TRUE(PictureBecomes(preview, ScaleToFit(CaptionPairImage(image, "Texte", fields), picture->size())));
}

// Three photographs of 48 megapixels seen in turn: the pixels of only two fit in
// what the preview keeps, so going back to the first shows its picture with its text
// at once, from its clean picture, and then decodes it again for its exact picture.
// Fitted, and at 100 %, where the view is made from pixels that were let go: the
// stand-in is stretched to the zoom until they are decoded again.
class LetGoTest : public PreviewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LetGoTest, AnImageWhosePixelsWereLetGoShowsItsPictureAtOnceThenIsDecodedAgain)
{
    const bool zoomed = GetParam();
    std::string lines;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        lines += Line(name);
    ASSERT_TRUE(WriteList(Path("liste.txt"), lines));
    QMutex mutex;
    QStringList decoded;
    // Plain photographs of a colour each, made rather than decoded: the files need not exist.
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, [&](const ImageTextPair& pair) -> PairImage {
        const QString path = QString::fromStdString(pair.imagePath);
        QImage image(8000, 6000, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(path.endsWith("a.jpg") ? 0 : path.endsWith("b.jpg") ? 120 : 240, 200, 200));
        const QMutexLocker lock(&mutex);
        decoded.append(path);
        return {image, {}};
    }, NoSketch());
    const auto decodes = [&] {
        const QMutexLocker lock(&mutex);
        return decoded;
    };
    PreviewPicture* picture = PresentOnList(settings, preview, {"100", "100", "60", MakeColorRef(255, 255, 255)});
    const auto exactOf = [&](const char* name) {
        return QTest::qWaitFor([&] { return LineOf(preview)->text().endsWith(Path(name)) && !picture->Shown().isNull(); },
                               kSettleMs);
    };
    ASSERT_TRUE(exactOf("a.jpg"));
    if (zoomed)
        picture->ShowActualSize();
    for (const char* name : {"b.jpg", "c.jpg"}) {
        QTest::keyClick(&preview, Qt::Key_Right);
        ASSERT_TRUE(exactOf(name));
    }

    QTest::keyClick(&preview, Qt::Key_Left);
    EXPECT_FALSE(picture->Shown().isNull());
    ASSERT_TRUE(exactOf("b.jpg"));
    QTest::keyClick(&preview, Qt::Key_Left);
    EXPECT_FALSE(picture->Shown().isNull()) << "nothing shown while the first photograph decodes again";
    const QImage painted = picture->grab().toImage();
    EXPECT_EQ(QColor(painted.pixel(painted.rect().center())).hue(), 0) << "the first photograph's red is not painted";
    EXPECT_EQ(LineOf(preview)->text(), QStringLiteral("1 / 3 : préparation de « %1 »…").arg(Path("a.jpg")));
    EXPECT_TRUE(exactOf("a.jpg"));
    EXPECT_EQ(decodes(), QStringList({Path("a.jpg"), Path("b.jpg"), Path("c.jpg"), Path("a.jpg")}));
}

INSTANTIATE_TEST_SUITE_P(Zoom, LetGoTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "AtActualSize" : "Fitted"); });

// A JPEG shows a sketch while it decodes, and the sketch takes no clicks.
TEST_F(PreviewTest, ShowsASketchWhileAJpegDecodes)
{
    ASSERT_TRUE(WriteLargeJpeg(Path("grande.jpg")));
    ASSERT_TRUE(WriteList(Path("liste.txt"), Line("grande.jpg")));
    HeldDecodes decodes;
    decodes.held = {Path("grande.jpg")};
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, decodes.Loader());
    const auto release = qScopeGuard([&] { decodes.released.release(10); });
    PreviewPicture* picture = PresentOnList(settings, preview, {"10", "10", "12", MakeColorRef(255, 255, 255)});
    QSignalSpy placed(&settings, &WindowSettings::Changed);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Sketch().isNull(); }, kSettleMs));
    EXPECT_TRUE(picture->Shown().isNull());
    EXPECT_GE(picture->Sketch().width(), std::min(2403, picture->width()));
    EXPECT_LT(picture->Sketch().width(), 2403);
    EXPECT_EQ(LineOf(preview)->text(), QStringLiteral("1 / 1 : préparation de « %1 »…").arg(Path("grande.jpg")));
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_EQ(placed.count(), 0);

    decodes.released.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
    EXPECT_EQ(LineOf(preview)->text(), QStringLiteral("1 / 1 : %1").arg(Path("grande.jpg")));
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_EQ(placed.count(), 1);
}

// What a picture widget paints, each time it paints: its exact picture, else its
// sketch, else nothing (a null image).
class PaintedPictures : public QObject {
public:
    // An event filter sees each paint event before the widget does, so what is recorded is the
    // state about to be painted. Paints before this object exists are not recorded. Create it
    // after the preview, as it refers to the preview's widget.
    explicit PaintedPictures(PreviewPicture& picture) : picture_(picture) { picture.installEventFilter(this); }

    const std::vector<QImage>& Painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &picture_ && event->type() == QEvent::Paint)
            painted_.push_back(picture_.Shown().isNull() ? picture_.Sketch() : picture_.Shown());
        // False passes the event on; true would stop the widget from painting at all.
        return false;
    }

private:
    PreviewPicture& picture_;
    std::vector<QImage> painted_;
};

// Once the sketch is shown, every picture painted is the sketch or the exact picture
// that replaces it, never an empty area; the line says the image is being prepared
// until the exact picture is there.
TEST_F(PreviewTest, TheSketchStaysUntilTheExactPictureReplacesIt)
{
    ASSERT_TRUE(WriteLargeJpeg(Path("grande.jpg")));
    ASSERT_TRUE(WriteList(Path("liste.txt"), Line("grande.jpg")));
    HeldDecodes decodes;
    decodes.held = {Path("grande.jpg")};
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, decodes.Loader());
    const auto release = qScopeGuard([&] { decodes.released.release(10); });
    PreviewPicture* picture = PresentOnList(settings, preview, {"10", "10", "12", MakeColorRef(255, 255, 255)});
    const PaintedPictures painted(*picture);
    const QString preparing = QStringLiteral("1 / 1 : préparation de « %1 »…").arg(Path("grande.jpg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Sketch().isNull(); }, kSettleMs));
    const QImage sketch = picture->Sketch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    decodes.released.release();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (picture->Shown().isNull()) {
            EXPECT_EQ(LineOf(preview)->text(), preparing);
        }
        return !picture->Shown().isNull();
    }, kSettleMs));
    const QImage exact = picture->Shown();
    picture->repaint();

    bool sketchPainted = false;
    for (const QImage& image : painted.Painted()) {
        if (image.isNull()) {
            EXPECT_FALSE(sketchPainted) << "an empty picture after the sketch";
            continue;
        }
        sketchPainted = true;
        EXPECT_TRUE(image == sketch || image == exact) << "a picture neither the sketch nor the exact one";
    }
    EXPECT_TRUE(sketchPainted);
    EXPECT_EQ(painted.Painted().back(), exact);
}

// A real JPEG written only up to half its bytes: its end marker is gone.
bool WriteCutShortJpeg(const QString& path)
{
    // Encoded in memory first, so that the length is known and half of it can be written. The
    // header at the start stays intact, so the file still begins as a JPEG.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !MakePicture(1200, 800, 96).save(&buffer, "jpg", 95))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.left(bytes.size() / 2)) == bytes.size() / 2;
}

// A real JPEG cut at half its bytes, its end marker put back after: the marker is
// there, half the picture is not, and libjpeg says so only as a warning.
bool WriteDamagedJpeg(const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !MakePicture(1200, 800, 96).save(&buffer, "jpg", 95))
        return false;
    const QByteArray damaged = bytes.left(bytes.size() / 2) + QByteArray("\xFF\xD9", 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(damaged) == damaged.size();
}

// A real JPEG whose header says 20000 × 13000 pixels, more than the run takes.
bool WriteTooLargeJpeg(const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !MakePicture(64, 64, 96).save(&buffer, "jpg", 95))
        return false;
    // FF C0 is the JPEG marker that opens a baseline frame header. Without it the function returns
    // false and the test stops at its ASSERT.
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    if (frame < 0)
        return false;
    // After the two marker bytes come two of length and one of precision, so the height is at
    // offset 5 and the width at 7, both big-endian: 13000 is stored as 32 C8. The picture data
    // stays that of 64 × 64 pixels.
    qToBigEndian<quint16>(13000, bytes.data() + frame + 5);
    qToBigEndian<quint16>(20000, bytes.data() + frame + 7);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A case is a name, which also names the test, and a function that writes the file and returns
// false if it could not.
struct RefusedImage {
    const char* name;
    bool (*write)(const QString& path);
};

// GoogleTest finds this by argument type and prints the name; otherwise it would print the
// struct's raw bytes.
void PrintTo(const RefusedImage& image, std::ostream* out)
{
    *out << image.name;
}

class PreviewRefusalTest : public PreviewTest, public ::testing::WithParamInterface<RefusedImage> {};

// An image the run refuses is shown as refused, in the words the run uses, and with
// no picture at any moment: not even a sketch while it decodes, which would show a
// part made up as the image's.
TEST_P(PreviewRefusalTest, ShowsTheRunsVerdictAndNoPicture)
{
    const QString image = Path("photo.jpg");
    ASSERT_TRUE(GetParam().write(image));
    ASSERT_TRUE(WriteList(Path("liste.txt"), Line("photo.jpg")));
    const OverlayFields fields{"10", "10", "12", MakeColorRef(255, 255, 255)};
    RecordingReporter reporter;
    const RunOutcome outcome = RunOverlay(Path("liste.txt"), fields, reporter);
    ASSERT_EQ(outcome.failedPairs.size(), 1U);
    const QString verdict = QStringLiteral("1 / 1 : ") + DescribeFailure(outcome.failedPairs.front());
    HeldDecodes decodes;
    decodes.held = {image};
    std::atomic<int> sketches = 0;
    WindowSettings settings;
    PreviewWindow preview(settings, nullptr, decodes.Loader(), [&](const ImageTextPair& pair, QSize box) {
        std::optional<QImage> sketch = LoadPairSketch(pair, box);
        ++sketches;
        return sketch;
    });
    const auto release = qScopeGuard([&] { decodes.released.release(10); });
    PreviewPicture* picture = PresentOnList(settings, preview, fields);
    const PaintedPictures painted(*picture);

    ASSERT_TRUE(QTest::qWaitFor([&] { return sketches == 1; }, kSettleMs));
    // Time for a sketch to arrive, were there one.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !picture->Sketch().isNull(); }, 200));
    decodes.released.release();
    EXPECT_TRUE(LineBecomes(preview, verdict)) << LineOf(preview)->text().toStdString();
    EXPECT_TRUE(picture->Shown().isNull());
    EXPECT_TRUE(picture->Sketch().isNull());
    for (const QImage& shown : painted.Painted())
        EXPECT_TRUE(shown.isNull()) << "a picture of a refused image";
}

INSTANTIATE_TEST_SUITE_P(Refusals, PreviewRefusalTest,
                         ::testing::Values(RefusedImage{"CutShortJpeg", WriteCutShortJpeg},
                                           RefusedImage{"DamagedJpeg", WriteDamagedJpeg},
                                           RefusedImage{"TooLargeJpeg", WriteTooLargeJpeg}),
                         [](const auto& info) { return std::string(info.param.name); });

// Why an image is refused is read whole: the line wraps over as many lines as the
// preview's width needs, the long path with it, and the preview keeps its width.
TEST_F(PreviewTest, LineOfARefusedImageWrapsAndShowsTheReasonWhole)
{
    const QString folder = Path(QString(120, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString image = folder + "/endommagee.jpg";
    ASSERT_TRUE(WriteDamagedJpeg(image));
    WriteListOf(image.toStdString() + " Texte\n");
    PreviewWindow& preview = OpenFromMenu();
    preview.resize(420, preview.height());
    const int width = preview.width();
    const QString verdict = QStringLiteral("1 / 1 : image illisible (endommagée ou tronquée) : « %1 »").arg(image);
    ASSERT_TRUE(LineBecomes(preview, verdict));
    QLabel* line = LineOf(preview);
    const int lines = line->heightForWidth(line->width()) / line->fontMetrics().lineSpacing();
    EXPECT_GE(lines, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->height() >= line->heightForWidth(line->width()); }, kSettleMs))
        << line->height() << " for " << line->heightForWidth(line->width());
    EXPECT_EQ(preview.width(), width);
    // Every character painted: the text wrapped over the label's width fits its height.
    const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, line->contentsRect().width(), 1 << 20),
                                                          Qt::TextWrapAnywhere, verdict);
    EXPECT_LE(needed.height(), line->contentsRect().height());
}

// Pairs 2 and 4 cannot be read: the preview opens on pair 3, the first it can show.
TEST_F(PreviewTest, StepsThroughThePairsWithTheButtonsAndTheArrowKeys)
{
    ASSERT_TRUE(WriteOpaqueJpeg(Path("a.jpg")));
    ASSERT_TRUE(Write300DpiPng(Path("c.png")));
    ASSERT_TRUE(WriteList(Path("pas-une-image.png"), "texte"));
    WriteListOf(Line("absente.jpg") + Line("pas-une-image.png") + Line("c.png") + Line("a.jpg"));
    PreviewWindow& preview = OpenFromMenu();
    PreviewPicture* picture = PictureOf(preview);
    QPushButton* previous = ButtonOf(preview, "Précédent");
    QPushButton* next = ButtonOf(preview, "Suivant");
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);

    struct Step {
        std::function<void()> act;
        QString line;
        bool picture;
    };
    const auto unreadable = [&](int number, const QString& name, const QString& reason) {
        return QStringLiteral("%1 / 4 : image illisible (%2) : « %3 »").arg(number).arg(reason, Path(name));
    };
    const auto named = [&](int number, const QString& name) {
        return QStringLiteral("%1 / 4 : %2").arg(number).arg(Path(name));
    };
    const Step steps[] = {
        {[] {}, named(3, "c.png"), true},
        {[&] { QTest::mouseClick(next, Qt::LeftButton); }, named(4, "a.jpg"), true},
        {[&] { QTest::keyClick(&preview, Qt::Key_Left); }, named(3, "c.png"), true},
        {[&] { QTest::mouseClick(previous, Qt::LeftButton); }, unreadable(2, "pas-une-image.png", "format non reconnu"), false},
        {[&] { QTest::keyClick(&preview, Qt::Key_Left); }, unreadable(1, "absente.jpg", "introuvable"), false},
        {[&] { QTest::keyClick(&preview, Qt::Key_Left); }, unreadable(1, "absente.jpg", "introuvable"), false},
        {[&] { QTest::keyClick(&preview, Qt::Key_Right); }, unreadable(2, "pas-une-image.png", "format non reconnu"), false},
        {[&] { QTest::keyClick(&preview, Qt::Key_Right); }, named(3, "c.png"), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line.toStdString());
        step.act();
        ASSERT_TRUE(LineBecomes(preview, step.line));
        if (step.picture)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
        else
            EXPECT_TRUE(picture->Shown().isNull());
    }
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    QTest::keyClick(&preview, Qt::Key_Right);
    EXPECT_FALSE(next->isEnabled());
    QTest::keyClick(&preview, Qt::Key_Left);
    QTest::keyClick(&preview, Qt::Key_Left);
    QTest::keyClick(&preview, Qt::Key_Left);
    EXPECT_FALSE(previous->isEnabled());
}

// A list the preview cannot show is said in its line, never in a box.
TEST_F(PreviewTest, SaysWhatItCannotShowInItsOwnLine)
{
    ASSERT_TRUE(WriteList(Path("vide.txt"), ""));
    ASSERT_TRUE(WriteList(Path("illisible.txt"), Line("absente.png")));
    ASSERT_TRUE(WriteOpaqueJpeg(Path("photo.jpg")));
    ASSERT_TRUE(WriteList(Path("bonne.txt"), Line("photo.jpg")));
    const struct {
        QString list;
        QString line;
    } cases[] = {
        {Path("bonne.txt"), QStringLiteral("1 / 1 : %1").arg(Path("photo.jpg"))},
        {Path("absente.txt"), "Erreur à l'ouverture du fichier"},
        {dir_.path(), "Erreur à l'ouverture du fichier"},
        {Path("vide.txt"), "Aucune image dans la liste"},
        {Path("illisible.txt"), QStringLiteral("1 / 1 : image illisible (introuvable) : « %1 »").arg(Path("absente.png"))},
    };
    PreviewWindow& preview = OpenFromMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Control<QLineEdit>("IDC_LISTFILE")->setText(c.list);
        EXPECT_TRUE(LineBecomes(preview, c.line));
        if (c.list == Path("bonne.txt"))
            EXPECT_TRUE(QTest::qWaitFor([&] { return !PictureOf(preview)->Shown().isNull(); }, kSettleMs));
        else
            EXPECT_TRUE(PictureOf(preview)->Shown().isNull());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// While the run holds the main window the preview still steps, but a press on its
// picture places nothing and says why: the cursor is the forbidden one and the
// tooltip, shown at once, gives the reason. Once the run is over a press places the
// text again.
TEST_F(PreviewTest, StepsDuringARunButRefusesVisiblyToPlaceTheText)
{
    const QString refusal = QStringLiteral(
        "Placement impossible pendant l'incrustation : elle utilise la position du texte fixée à son lancement.");
    ASSERT_TRUE(WriteOpaqueJpeg(Path("a.jpg")));
    ASSERT_TRUE(WriteOpaqueJpeg(Path("b.jpg")));
    WriteListOf(Line("a.jpg") + Line("b.jpg"));
    PreviewWindow& preview = OpenFromMenu();
    PreviewPicture* picture = PictureOf(preview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
    QSignalSpy placed(&Settings(), &WindowSettings::Changed);
    struct {
        bool tried = false;
        Qt::CursorShape cursor = Qt::BlankCursor;
        QString tooltip;
        QString shownOnPress;
        QString lineAfterStep;
    } duringRun;
    auto* bar = Control<QProgressBar>("IDC_PROGRESS");
    QObject::connect(bar, &QProgressBar::valueChanged, &preview, [&](int value) {
        if (value < 1 || std::exchange(duringRun.tried, true))
            return;
        duringRun.cursor = picture->cursor().shape();
        duringRun.tooltip = picture->toolTip();
        QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
        duringRun.shownOnPress = QToolTip::isVisible() ? QToolTip::text() : QString();
        QTest::keyClick(&preview, Qt::Key_Right);
        duringRun.lineAfterStep = LineOf(preview)->text();
    });

    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);

    EXPECT_TRUE(duringRun.tried);
    EXPECT_EQ(duringRun.cursor, Qt::ForbiddenCursor);
    EXPECT_EQ(duringRun.tooltip, refusal);
    EXPECT_EQ(duringRun.shownOnPress, refusal);
    EXPECT_TRUE(duringRun.lineAfterStep.startsWith("2 / 2 : ")) << duringRun.lineAfterStep.toStdString();
    EXPECT_EQ(placed.count(), 0);
    EXPECT_EQ(Control<QLineEdit>("IDC_POSX")->text(), "10");
    EXPECT_EQ(Control<QLineEdit>("IDC_POSY")->text(), "10");
    EXPECT_EQ(picture->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(picture->toolTip().isEmpty());
    ASSERT_TRUE(LineBecomes(preview, QStringLiteral("2 / 2 : %1").arg(Path("b.jpg"))));
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_EQ(placed.count(), 1);
}

}  // namespace
