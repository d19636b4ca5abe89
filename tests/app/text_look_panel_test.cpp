#include "app/preview_drawing.h"
#include "app/preview_picture.h"
#include "app/preview_window.h"
#include "app/text_look_panel.h"
#include "app/window_settings.h"
#include "modal_watch.h"
#include "support/image_fixtures.h"
#include "app/color_button.h"
#include "glyphane/overlay_run.h"
#include "glyphane/pair_preview.h"
#include "support/recording_reporter.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

namespace {

constexpr int kSettleMs = 10000;

// One control of the panel worked as a user works it, and the settings it stands for.
struct PanelCase {
    const char* name;
    std::function<void(TextLookPanel&)> work;
    std::function<void(OverlayFields&)> expect;
};

void PrintTo(const PanelCase& row, std::ostream* out)
{
    *out << row.name;
}

template <typename Control>
Control* Named(TextLookPanel& panel, const QString& name)
{
    for (Control* control : panel.findChildren<Control*>()) {
        if (control->accessibleName() == name || control->text() == name)
            return control;
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

// A spin box given a value from the keyboard, as typed.
template <typename Spin>
void Type(Spin* spin, const QString& value)
{
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, value);
    QTest::keyClick(spin, Qt::Key_Enter);
}

const PanelCase kPanelCases[] = {
    {"AnchorBottomRight",
     [](TextLookPanel& p) { QTest::mouseClick(Named<QAbstractButton>(p, "Ancrage en bas à droite"), Qt::LeftButton); },
     [](OverlayFields& f) { f.look.anchor = TextAnchor::kBottomRight; }},
    {"AnchorCentreFromTheKeyboard",
     [](TextLookPanel& p) {
         QAbstractButton* centre = Named<QAbstractButton>(p, "Ancrage au centre");
         centre->setFocus();
         QTest::keyClick(centre, Qt::Key_Space);
     },
     [](OverlayFields& f) { f.look.anchor = TextAnchor::kCenter; }},
    {"SizeInPercent",
     [](TextLookPanel& p) { p.findChild<QComboBox*>()->setCurrentIndex(1); },
     [](OverlayFields& f) { f.look.sizeUnit = SizeUnit::kPercentOfShorterSide; }},
    {"Outline", [](TextLookPanel& p) { Type(p.findChild<QDoubleSpinBox*>(), "3"); },
     [](OverlayFields& f) { f.look.outlineWidth = 3; }},
    // The widest glyphane-batch takes.
    {"WidestOutline", [](TextLookPanel& p) { Type(p.findChild<QDoubleSpinBox*>(), "1000"); },
     [](OverlayFields& f) { f.look.outlineWidth = 1000; }},
    {"Shadow", [](TextLookPanel& p) { QTest::mouseClick(Named<QCheckBox>(p, "Om&bre"), Qt::LeftButton); },
     [](OverlayFields& f) { f.look.shadow = true; }},
    {"Box", [](TextLookPanel& p) { QTest::mouseClick(Named<QCheckBox>(p, "&Fond"), Qt::LeftButton); },
     [](OverlayFields& f) { f.look.box = true; }},
    {"TranslucentBox",
     [](TextLookPanel& p) {
         QTest::mouseClick(Named<QCheckBox>(p, "&Fond"), Qt::LeftButton);
         Type(Named<QSpinBox>(p, "Opacité du fond"), "40");
     },
     [](OverlayFields& f) {
         f.look.box = true;
         f.look.boxAlpha = 102;
     }},
    // 127.5 of 255, rounded as glyphane-batch's AA of 80 is half.
    {"HalfOpaqueBox",
     [](TextLookPanel& p) {
         QTest::mouseClick(Named<QCheckBox>(p, "&Fond"), Qt::LeftButton);
         Type(Named<QSpinBox>(p, "Opacité du fond"), "50");
     },
     [](OverlayFields& f) {
         f.look.box = true;
         f.look.boxAlpha = 128;
     }},
    {"Opacity",
     [](TextLookPanel& p) {
         for (QSpinBox* spin : p.findChildren<QSpinBox*>()) {
             if (spin->accessibleName().isEmpty())
                 Type(spin, "55");
         }
     },
     [](OverlayFields& f) { f.look.opacity = 55; }},
};

// The main window with its preview to open, and a folder for its images.
class PreviewPanelTest : public WindowTest {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    PreviewWindow& OpenPreview()
    {
        WhenWindowAppears(ActivePopup, [](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), Window().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&Window(), &request);
        return ActivatedAfterTheMenu(*Window().findChild<PreviewWindow*>());
    }

    // One picture, a.png, in the list the main window's field names, its text at 12 points.
    void ListOnePicture()
    {
        ASSERT_TRUE(WriteImage(MakePicture(480, 320, 96), Path("a.png"), "png"));
        ASSERT_TRUE(WriteList(Path("liste.txt"), Path("a.png").toStdString() + " Texte\n"));
        Control<QLineEdit>("IDC_LISTFILE")->setText(Path("liste.txt"));
        Control<QLineEdit>("IDC_TEXTSIZE")->setText("12");
    }

    // ListOnePicture's picture as the run writes it with `fields`.
    QImage WrittenWith(const OverlayFields& fields) const
    {
        const QImage image = *LoadPairImage({Path("a.png").toStdString(), "Texte\n"}).image;
        return CaptionPairImage(image, "Texte\n", fields);
    }

    // What the main window's run wrote of ListOnePicture's picture.
    QImage Written() const { return ReadBack(Path("a.png_txt.png")).convertToFormat(QImage::Format_RGB32); }

    QTemporaryDir dir_;
};

class PanelTest : public PreviewPanelTest, public ::testing::WithParamInterface<PanelCase> {};

// Each control changes the preview's picture to the image the run writes with it,
// and the run of the main window draws with it too.
TEST_P(PanelTest, ThePreviewAndTheRunDrawWithTheControlsSetting)
{
    ASSERT_NO_FATAL_FAILURE(ListOnePicture());
    PreviewWindow& preview = OpenPreview();
    PreviewPicture* picture = preview.findChild<PreviewPicture*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->Shown().isNull(); }, kSettleMs));
    TextLookPanel* panel = preview.findChild<TextLookPanel*>();
    ASSERT_NE(panel, nullptr);

    const QImage before = picture->Shown();
    GetParam().work(*panel);
    OverlayFields expected{.textSizeText = "12"};
    GetParam().expect(expected);
    EXPECT_EQ(Settings().Fields(), expected);

    const QImage written = WrittenWith(expected);
    const QImage shown = ScaleToFit(written, picture->size());
    EXPECT_NE(shown, before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->Shown() == shown; }, kSettleMs));

    preview.hide();
    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    EXPECT_EQ(Written(), written.convertToFormat(QImage::Format_RGB32));
}

// The panel of a preview never shown still holds the settings it starts from, and
// each of its settings written there rules the main window's run and its summary
// line: the run reads the settings, not the preview's window.
TEST_F(PreviewPanelTest, ThePanelOfAPreviewNeverShownRulesTheRun)
{
    ASSERT_NO_FATAL_FAILURE(ListOnePicture());
    auto* preview = Window().findChild<PreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    ASSERT_FALSE(preview->isVisible());
    auto* panel = preview->findChild<TextLookPanel*>();
    ASSERT_NE(panel, nullptr);
    Named<QCheckBox>(*panel, "Om&bre")->setChecked(true);
    panel->findChild<QDoubleSpinBox*>()->setValue(2);

    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    const OverlayFields expected{.textSizeText = "12", .look = {.outlineWidth = 2, .shadow = true}};
    EXPECT_EQ(Written(), WrittenWith(expected).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Control<QLabel>("IDC_TEXTLOOK")->text(), "contour 2 px · ombre");
    EXPECT_FALSE(preview->isVisible());
}

// With « Champs de la photo », the preview shows the list's text with its fields
// filled from the photograph, as the run draws it; without, braces and all.
TEST_F(PanelTest, FieldsOfThePhotographFillTheListsTextsInThePreviewAndTheRun)
{
    ASSERT_TRUE(WriteImage(MakePicture(480, 320, 96), Path("a.jpg"), "jpg"));
    QProcess exiftool;
    exiftool.start("exiftool", {"-q", "-overwrite_original", "-Artist=Marie Dupont", Path("a.jpg")});
    ASSERT_TRUE(exiftool.waitForFinished(60000) && exiftool.exitCode() == 0);
    ASSERT_TRUE(WriteList(Path("liste.txt"), Path("a.jpg").toStdString() + " © {auteur} {n}/{total}\n"));
    Control<QLineEdit>("IDC_LISTFILE")->setText(Path("liste.txt"));
    Control<QLineEdit>("IDC_TEXTSIZE")->setText("12");
    PreviewWindow& preview = OpenPreview();
    PreviewPicture* picture = preview.findChild<PreviewPicture*>();
    TextLookPanel* panel = preview.findChild<TextLookPanel*>();
    ASSERT_NE(panel, nullptr);
    const QImage image = *LoadPairImage({Path("a.jpg").toStdString(), ""}).image;
    const OverlayFields fields{.textSizeText = "12"};
    const QImage asWritten = CaptionPairImage(image, "© {auteur} {n}/{total}\n", fields);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->Shown() == ScaleToFit(asWritten, picture->size()); }, kSettleMs));

    QTest::mouseClick(Named<QCheckBox>(*panel, "C&hamps de la photo"), Qt::LeftButton);
    EXPECT_TRUE(Settings().Fields().look.textFields);
    const QImage filled = CaptionPairImage(image, "© Marie Dupont 1/1\n", fields);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->Shown() == ScaleToFit(filled, picture->size()); }, kSettleMs));

    preview.hide();
    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    EXPECT_EQ(ReadBack(Path("a.jpg_txt.png")).convertToFormat(QImage::Format_RGB32),
              filled.convertToFormat(QImage::Format_RGB32));
}

// A list text naming a field that does not exist stops the run before any image,
// and the box names the field.
TEST_F(PanelTest, UnknownFieldIsNamedAndNothingWritten)
{
    ASSERT_TRUE(WriteImage(MakePicture(120, 60, 96), Path("a.png"), "png"));
    ASSERT_TRUE(WriteList(Path("liste.txt"), Path("a.png").toStdString() + " © {auteurs}\n"));
    Control<QLineEdit>("IDC_LISTFILE")->setText(Path("liste.txt"));
    PreviewWindow& preview = OpenPreview();
    QTest::mouseClick(Named<QCheckBox>(*preview.findChild<TextLookPanel*>(), "C&hamps de la photo"), Qt::LeftButton);
    preview.hide();
    bool boxSeen = false;
    WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        boxSeen = true;
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("Champ inconnu « {auteurs} » : attendu {date}")))
            << box->text().toStdString();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(QFileInfo::exists(Path("a.png_txt.png")));
}

// A click in the preview puts the text's anchor point on the pixel clicked: x and y
// count from the anchor, toward the image's inside.
TEST(TextLookPanel, PlacesTheAnchorPointWhereTheUserPoints)
{
    WindowSettings settings;
    TextLookPanel panel(settings);
    const QSize image(480, 320);
    EXPECT_EQ(panel.OffsetPlacingAt({100, 50}, image), QPoint(100, 50));
    QTest::mouseClick(Named<QAbstractButton>(panel, "Ancrage en bas à droite"), Qt::LeftButton);
    EXPECT_EQ(panel.OffsetPlacingAt({100, 50}, image), QPoint(380, 270));
    QTest::mouseClick(Named<QAbstractButton>(panel, "Ancrage au centre"), Qt::LeftButton);
    EXPECT_EQ(panel.OffsetPlacingAt({100, 50}, image), QPoint(-140, -110));
    QTest::mouseClick(Named<QAbstractButton>(panel, "Ancrage en haut"), Qt::LeftButton);
    EXPECT_EQ(panel.OffsetPlacingAt({100, 50}, image), QPoint(-140, 50));
}

// The preview opens with the keys its own, for Left and Right to step through the
// list; Tab then reaches the panel's controls.
TEST_F(PanelTest, TheWindowHasTheKeysAndTabReachesThePanel)
{
    PreviewWindow& preview = OpenPreview();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    // The focus follows the activation, through events of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &preview; }, kSettleMs))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    QTest::keyClick(&preview, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(preview.findChild<TextLookPanel*>()->isAncestorOf(focused)) << focused->metaObject()->className();
}

// What a screen reader names a control by: the name it was given, else the label
// that labels it (on Linux Qt names a combo box after its current item, and gives
// its label as a relation), else the name Qt makes of it.
QString SpokenName(QAccessibleInterface& control)
{
    if (!control.object()->property("accessibleName").toString().isEmpty())
        return control.text(QAccessible::Name);
    const auto labels = control.relations(QAccessible::Label);
    if (!labels.isEmpty() && labels.first().first != nullptr)
        return labels.first().first->text(QAccessible::Name);
    return control.text(QAccessible::Name);
}

// Tab goes through the panel row by row, as its controls stand, and each control
// has a name a screen reader can say.
TEST_F(PanelTest, TabFollowsTheRowsAndEveryControlIsNamed)
{
    PreviewWindow& preview = OpenPreview();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    auto* panel = preview.findChild<TextLookPanel*>();
    QStringList names;
    QWidget* focused = &preview;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!panel->isAncestorOf(focused))
            break;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused);
        ASSERT_NE(accessible, nullptr);
        names << SpokenName(*accessible);
    }
    const QStringList expected = {"Ancrage en haut à gauche", "Ancrage en haut", "Ancrage en haut à droite",
                                  "Ancrage à gauche", "Ancrage au centre", "Ancrage à droite",
                                  "Ancrage en bas à gauche", "Ancrage en bas", "Ancrage en bas à droite",
                                  "Taille en :", "Garder les JPEG en JPEG", "Contour :", "Couleur du contour", "Opacité :",
                                  "Ombre", "Fond", "Opacité du fond", "Couleur du fond", "Champs de la photo"};
    EXPECT_EQ(names, expected);
}

// A JPEG and a PNG, each with the text in white on a dark ground, for the window's
// run with and without the JPEG kept.
class KeepJpegTest : public PreviewPanelTest {
protected:
    static constexpr const char* kChoice = "Garder les &JPEG en JPEG";

    void SetUp() override
    {
        PreviewPanelTest::SetUp();
        QImage ground(160, 96, QImage::Format_RGB32);
        ground.fill(QColor(20, 40, 60));
        ASSERT_TRUE(WriteImage(ground, Path("photo.jpg"), "jpg"));
        ASSERT_TRUE(WriteImage(ground, Path("scan.png"), "png"));
        ASSERT_TRUE(WriteList(Path("liste.txt"), Path("photo.jpg").toStdString() + " Été\n"
                                                      + Path("scan.png").toStdString() + " Été\n"));
        Control<QLineEdit>("IDC_LISTFILE")->setText(Path("liste.txt"));
        Control<QLineEdit>("IDC_POSX")->setText("8");
        Control<QLineEdit>("IDC_POSY")->setText("10");
        Control<QLineEdit>("IDC_TEXTSIZE")->setText("24");
    }

    QByteArray Bytes(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Whether the output, decoded as the run decodes, holds text on the dark ground,
    // which its source does not: pixels far from the ground.
    bool HoldsTheText(const QString& name) const
    {
        const std::optional<QImage> output = LoadPairImage({Path(name).toStdString(), ""}).image;
        if (!output)
            return false;
        int inked = 0;
        for (int y = 0; y < output->height(); ++y) {
            for (int x = 0; x < output->width(); ++x) {
                const QColor pixel = output->pixelColor(x, y);
                inked += std::abs(pixel.red() - 20) + std::abs(pixel.green() - 40) + std::abs(pixel.blue() - 60) > 90;
            }
        }
        return inked > 20;
    }
};

// The ways a user turns the choice on.
struct ChoiceCase {
    const char* name;
    std::function<void(PreviewWindow&, QCheckBox&)> turnOn;
};

void PrintTo(const ChoiceCase& row, std::ostream* out)
{
    *out << row.name;
}

class KeepJpegChoiceTest : public KeepJpegTest, public ::testing::WithParamInterface<ChoiceCase> {};

const ChoiceCase kChoiceCases[] = {
    {"Click", [](PreviewWindow&, QCheckBox& choice) { QTest::mouseClick(&choice, Qt::LeftButton); }},
    {"AltAndItsLetter",
     [](PreviewWindow& preview, QCheckBox&) { QTest::keyClick(&preview, Qt::Key_J, Qt::AltModifier); }},
    {"TabThenSpace",
     [](PreviewWindow& preview, QCheckBox& choice) {
         QWidget* focused = &preview;
         for (int i = 0; i < 40 && focused != &choice; ++i) {
             QTest::keyClick(focused, Qt::Key_Tab);
             focused = QApplication::focusWidget();
             ASSERT_NE(focused, nullptr);
         }
         ASSERT_EQ(focused, &choice);
         QTest::keyClick(focused, Qt::Key_Space);
     }},
};

// Turned on in the preview's panel, the choice rules the main window's run, as
// glyphane-batch's --keep-jpeg does: the JPEG comes out as a JPEG with its text,
// the PNG as a PNG, and the main window names the choice under its fields.
TEST_P(KeepJpegChoiceTest, TheWindowsRunWritesTheJpegAsAJpeg)
{
    PreviewWindow& preview = OpenPreview();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &preview; }, kSettleMs));
    auto* choice = Named<QCheckBox>(*preview.findChild<TextLookPanel*>(), kChoice);
    ASSERT_NE(choice, nullptr);
    ASSERT_FALSE(choice->isChecked());
    GetParam().turnOn(preview, *choice);
    // A mnemonic clicks its button as a click is drawn, moments later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice->isChecked(); }, kSettleMs));
    EXPECT_TRUE(Settings().Output().keepJpeg);
    EXPECT_EQ(Control<QLabel>("IDC_TEXTLOOK")->text(), "JPEG gardés en JPEG");

    preview.hide();
    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    EXPECT_TRUE(Bytes("photo.jpg_txt.jpg").startsWith("\xFF\xD8"));
    EXPECT_TRUE(HoldsTheText("photo.jpg_txt.jpg"));
    EXPECT_FALSE(QFileInfo::exists(Path("photo.jpg_txt.png")));
    EXPECT_TRUE(Bytes("scan.png_txt.png").startsWith("\x89PNG"));
    EXPECT_TRUE(HoldsTheText("scan.png_txt.png"));
    EXPECT_FALSE(QFileInfo::exists(Path("scan.png_txt.jpg")));
}

INSTANTIATE_TEST_SUITE_P(Ways, KeepJpegChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Off at start, the window's run writes every image as the PNG it always wrote,
// byte for byte the engine's with its default output.
TEST_F(KeepJpegTest, OffAtStartTheWindowsRunWritesWhatItAlwaysWrote)
{
    auto* choice = Named<QCheckBox>(*Window().findChild<TextLookPanel*>(), kChoice);
    ASSERT_NE(choice, nullptr);
    EXPECT_FALSE(choice->isChecked());
    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(Path("photo.jpg_txt.jpg")));
    const QByteArray jpegOutput = Bytes("photo.jpg_txt.png");
    const QByteArray pngOutput = Bytes("scan.png_txt.png");
    ASSERT_TRUE(jpegOutput.startsWith("\x89PNG"));
    EXPECT_TRUE(HoldsTheText("photo.jpg_txt.png"));

    RecordingReporter reporter;
    const OverlayFields fields{.posXText = "8", .posYText = "10", .textSizeText = "24",
                               .look = {.textColor = ToColorRef(Control<ColorButton>("IDC_TEXTCOLOR")->Color())}};
    ASSERT_TRUE(RunOverlay(Path("liste.txt"), fields, reporter).AllWritten());
    EXPECT_EQ(Bytes("photo.jpg_txt.png"), jpegOutput);
    EXPECT_EQ(Bytes("scan.png_txt.png"), pngOutput);
}

// The window's summary names a JPEG's output as glyphane-batch does, with the
// extension of what is written.
TEST_F(KeepJpegTest, TheWindowsSummaryNamesTheJpegOutput)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("photo.jpg_txt.jpg"));
    QTest::mouseClick(Named<QCheckBox>(*Window().findChild<TextLookPanel*>(), kChoice), Qt::LeftButton);
    QString details;
    WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        details = box->detailedText();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton);
    EXPECT_EQ(details, QStringLiteral("paire 1 : fichier non écrit (est un dossier) : « %1 »")
                           .arg(Path("photo.jpg_txt.jpg")));
    EXPECT_TRUE(Bytes("scan.png_txt.png").startsWith("\x89PNG"));
}

INSTANTIATE_TEST_SUITE_P(Controls, PanelTest, ::testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
