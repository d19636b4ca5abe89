/*
 * Drives the program's main window with simulated keys, clicks and accessibility calls, and checks
 * what its controls then show. Each test reaches the controls by object name through the fixture's
 * Control() and acts on a window that is already visible. Where a step opens a modal window or a
 * menu, the test first registers a handler with WhenWindowAppears, then triggers the step, and the
 * handler inspects and closes what came up. The parameterized tests run one body over a table of
 * named rows, whose PrintTo and name lambda put the row's name in the test output. The colour
 * tests share OpenPalette, which clicks the colour button and hands back the popup.
 */
#include "app/about_box.h"
#include "app/color_button.h"
#include "app/color_palette.h"
#include "app/text_look_panel.h"
#include "modal_watch.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

#include <climits>

namespace {

// These fields share one typing rule while the size is in points: digits only. The size field
// leaves that rule in percent, which has a test of its own.
const char* const kNumberFields[] = {"IDC_POSX", "IDC_POSY", "IDC_TEXTSIZE"};

TEST_F(WindowTest, StartsAsTheTemplateSays)
{
    EXPECT_EQ(Window().windowTitle(), "Glyphane");
    EXPECT_EQ(Control<QLineEdit>("IDC_LISTFILE")->text(), "");
    EXPECT_EQ(Control<QLineEdit>("IDC_POSX")->text(), "10");
    EXPECT_EQ(Control<QLineEdit>("IDC_POSY")->text(), "10");
    EXPECT_EQ(Control<QLineEdit>("IDC_TEXTSIZE")->text(), "8");
    EXPECT_EQ(Control<ColorButton>("IDC_TEXTCOLOR")->Color(), QColor(170, 170, 170));
    EXPECT_FALSE(Control("IDC_PROGRESS")->isVisible());
    EXPECT_FALSE(Control("IDC_STATUS")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Control("IDC_LISTFILE"));
    EXPECT_FALSE(Window().windowFlags()
                 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // A default button would take an Enter typed in a field. ClosingTest needs that Enter to reach
    // the dialog and close it as accepted.
    for (const QPushButton* button : Window().findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
}

// The corner pixel must be fully transparent and the centre one fully opaque, so an icon flattened
// onto a background fails even if its format still has an alpha channel.
TEST_F(WindowTest, HasItsOwnIconWithAlpha)
{
    const QImage icon = Window().windowIcon().pixmap(48, 48).toImage();
    ASSERT_EQ(icon.size(), QSize(48, 48));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(24, 24)), 255);
}

TEST_F(WindowTest, TabVisitsTheControlsInTemplateOrder)
{
    // Focus starts in IDC_LISTFILE, the last in the order, so the first Tab wraps round to IDC_RUN
    // and the seventh comes back to the start.
    const QStringList expected = {"IDC_RUN",       "IDC_POSX",   "IDC_POSY",    "IDC_TEXTSIZE",
                                  "IDC_TEXTCOLOR", "IDC_BROWSE", "IDC_LISTFILE"};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        // Each Tab goes to whichever widget has the focus by then; sending them all to one widget
        // would not follow the chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(WindowTest, NumberFieldsRefuseTypedNonDigitsButTakePastesAsTheyAre)
{
    for (const char* id : kNumberFields) {
        auto* field = Control<QLineEdit>(id);
        field->setFocus();
        field->clear();
        // Of these nine keys only 1, 2 and 3 may get through: the sign, both separators, the
        // letters and the space are dropped one by one without stopping the digits after them.
        QTest::keyClicks(field, "1-2.a,3 b");
        EXPECT_EQ(field->text(), "123") << id;

        // The filter works on typed keys, not on the text, so a pasted comma stays. A validator on
        // the whole field would refuse this paste.
        QGuiApplication::clipboard()->setText("12,5");
        field->selectAll();
        QTest::keySequence(field, QKeySequence::Paste);
        EXPECT_EQ(field->text(), "12,5") << id;
        // Editing keys must pass the filter too, and they leave the pasted comma alone: "12,5"
        // becomes "12,".
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), "12,") << id;
    }
}

// A size in percent of the shorter side is typed with its decimals (3.5 %), where
// a size in points, like x and y, takes digits only.
TEST_F(WindowTest, SizeFieldTakesATypedPointOnlyInPercent)
{
    auto* size = Control<QLineEdit>("IDC_TEXTSIZE");
    // The panel's combo box holds the unit: index 0 is points, index 1 percent of the shorter
    // side.
    auto* unit = Window().findChild<TextLookPanel*>()->findChild<QComboBox*>();
    ASSERT_NE(unit, nullptr);
    // Empties the field, types the keys and returns what was let through. Clearing first keeps one
    // call's text out of the next one's result.
    const auto typed = [&](const char* keys) {
        size->setFocus();
        size->clear();
        QTest::keyClicks(size, keys);
        return size->text();
    };
    EXPECT_EQ(typed("3.5"), "35");
    unit->setCurrentIndex(1);
    EXPECT_EQ(typed("3.5"), "3.5");
    // Even in percent the point is the only separator taken: the comma and the letter are dropped,
    // and "3,5a" leaves "35".
    EXPECT_EQ(typed("3,5a"), "35");
    EXPECT_EQ(Control<QLineEdit>("IDC_POSX")->text(), "10");
    // The unit is still percent here, so this shows that the point is let into the size field
    // alone and not into x.
    auto* x = Control<QLineEdit>("IDC_POSX");
    x->setFocus();
    x->clear();
    QTest::keyClicks(x, "1.5");
    EXPECT_EQ(x->text(), "15");
    // The rule must follow the unit back as well: in points again, the same keys give "35".
    unit->setCurrentIndex(0);
    EXPECT_EQ(typed("3.5"), "35");
}

// The preview's settings rule the run with the preview closed: the main window shows
// those that are not at their start value in one line under its fields, and nothing
// while they all are.
TEST_F(WindowTest, ShowsThePanelsSettingsThatRuleTheRun)
{
    auto* line = Control<QLabel>("IDC_TEXTLOOK");
    auto* panel = Window().findChild<TextLookPanel*>();
    EXPECT_FALSE(line->isVisible());
    // Finds a button of the panel by accessible name or by text. Text is compared with its
    // mnemonic sign, hence "Om&bre" and not "Ombre". A name that matches nothing is recorded as a
    // failure before null is returned, so the output says which one was missing.
    const auto button = [&](const QString& name) {
        for (QAbstractButton* candidate : panel->findChildren<QAbstractButton*>()) {
            if (candidate->accessibleName() == name || candidate->text() == name)
                return candidate;
        }
        ADD_FAILURE() << name.toStdString();
        return static_cast<QAbstractButton*>(nullptr);
    };
    QTest::mouseClick(button("Ancrage en bas à droite"), Qt::LeftButton);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "Ancrage : bas à droite");
    // The unit changes before the size is set, so the 3 is read as a percentage and the line says
    // "3 % du petit côté". The parts keep a fixed order, joined by a middle dot.
    panel->findChild<QComboBox*>()->setCurrentIndex(1);
    Control<QLineEdit>("IDC_TEXTSIZE")->setText("3");
    panel->findChild<QDoubleSpinBox*>()->setValue(2);
    EXPECT_EQ(line->text(), "Ancrage : bas à droite · 3 % du petit côté · contour 2 px");
    QTest::mouseClick(button("Om&bre"), Qt::LeftButton);
    QTest::mouseClick(button("&Fond"), Qt::LeftButton);
    EXPECT_EQ(line->text(), "Ancrage : bas à droite · 3 % du petit côté · contour 2 px · ombre · fond");
    QTest::mouseClick(button("Garder les &JPEG en JPEG"), Qt::LeftButton);
    EXPECT_EQ(line->text(),
              "Ancrage : bas à droite · 3 % du petit côté · contour 2 px · ombre · fond · JPEG gardés en JPEG");
    QTest::mouseClick(button("Garder les &JPEG en JPEG"), Qt::LeftButton);
    // With its settings listed, the line must still end above the status text; otherwise the two
    // labels would overlap during a run.
    EXPECT_LE(line->y() + line->height(), Control<QLabel>("IDC_STATUS")->y());

    // Settings go back to their start values one after the other, and each must take its part of
    // the line with it. The last one left, "fond", stands without a separator, and the line hides
    // only when that goes too.
    QTest::mouseClick(button("Ancrage en haut à gauche"), Qt::LeftButton);
    panel->findChild<QComboBox*>()->setCurrentIndex(0);
    panel->findChild<QDoubleSpinBox*>()->setValue(0);
    QTest::mouseClick(button("Om&bre"), Qt::LeftButton);
    EXPECT_EQ(line->text(), "fond");
    QTest::mouseClick(button("&Fond"), Qt::LeftButton);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(WindowTest, EveryTextShowsWhole)
{
    // A seven-digit count makes the status text about as wide as it can be expected to get, so the
    // label is measured at its worst and not empty.
    Window().SetStatusText(QStringLiteral("1234567 paires image/texte trouvées"));
    Window().ShowStatus(true);
    for (const QLabel* label : Window().findChildren<QLabel*>()) {
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << label->text().toStdString();
        // Wrapped text can fit in width and still be cut off below, so the height it needs at the
        // label's present width is checked as well.
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
    }
    for (const QPushButton* button : Window().findChildren<QPushButton*>()) {
        // The comparison is strict because the text needs some room beside it for the button's
        // frame.
        EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width())
            << button->text().toStdString();
    }
}

TEST_F(WindowTest, ResizingMovesNoControl)
{
    const QList<QWidget*> controls = Window().findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QRect> before;
    for (const QWidget* control : controls)
        before << control->geometry();
    // Both sizes are worked out before the loop starts, so the second is half the original size
    // and not half the doubled one. A window that refuses to change size passes as well, since
    // only the controls' places are compared.
    for (const QSize size : {Window().size() * 2, Window().size() / 2}) {
        Window().resize(size);
        QList<QRect> after;
        for (const QWidget* control : controls)
            after << control->geometry();
        EXPECT_EQ(after, before);
    }
}

// One way to close the window: the control that has the focus, the key pressed there, and the
// result the dialog must report.
struct CloseCase {
    const char* name;
    const char* focus;
    Qt::Key key;  // Qt::Key_unknown: the close box
    QDialog::DialogCode result;
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

class ClosingTest : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTest, ClosesTheWindow)
{
    const CloseCase& row = GetParam();
    // The spy has to exist before the key is pressed, as it records only signals sent after it was
    // made.
    QSignalSpy finished(&Window(), &QDialog::finished);
    QWidget* focus = Control(row.focus);
    focus->setFocus();
    // Fields are edited first, so that Enter is tried on a field with fresh input, as when the
    // user has just typed a value. Buttons skip this.
    if (auto* field = qobject_cast<QLineEdit*>(focus))
        QTest::keyClicks(field, "5");
    if (row.key == Qt::Key_unknown)
        Window().close();
    else
        QTest::keyClick(focus, row.key);
    ASSERT_EQ(finished.count(), 1);
    // The signal carries the dialog's result, which tells Enter (accepted) from Escape and the
    // close box (rejected).
    EXPECT_EQ(finished.at(0).at(0).toInt(), row.result);
    EXPECT_FALSE(Window().isVisible());
}

// Enter is tried from the fields only: on a button it presses that button and the window stays
// open, which ButtonKeyTest covers. Return and the keypad's Enter are different keys in Qt, so
// both appear.
INSTANTIATE_TEST_SUITE_P(
    Keys, ClosingTest,
    ::testing::Values(CloseCase{"EscapeInListField", "IDC_LISTFILE", Qt::Key_Escape, QDialog::Rejected},
                      CloseCase{"EscapeOnRunButton", "IDC_RUN", Qt::Key_Escape, QDialog::Rejected},
                      CloseCase{"CloseBox", "IDC_POSX", Qt::Key_unknown, QDialog::Rejected},
                      CloseCase{"EnterAfterTypingPath", "IDC_LISTFILE", Qt::Key_Return, QDialog::Accepted},
                      CloseCase{"EnterInX", "IDC_POSX", Qt::Key_Return, QDialog::Accepted},
                      CloseCase{"EnterInY", "IDC_POSY", Qt::Key_Return, QDialog::Accepted},
                      CloseCase{"KeypadEnterInSize", "IDC_TEXTSIZE", Qt::Key_Enter, QDialog::Accepted}),
    [](const auto& info) { return std::string(info.param.name); });

struct ButtonKeyCase {
    const char* name;
    const char* button;
    Qt::Key key;
};

void PrintTo(const ButtonKeyCase& row, std::ostream* out) { *out << row.name; }

class ButtonKeyTest : public WindowTest, public ::testing::WithParamInterface<ButtonKeyCase> {};

// A pressed button opens a modal window (the file dialog, or the run's error box
// for the empty list-file field); the main window stays open.
TEST_P(ButtonKeyTest, PressesTheFocusedButtonWithoutClosing)
{
    QSignalSpy finished(&Window(), &QDialog::finished);
    bool opened = false;
    // The handler is set before the key press because the modal window is dealt with during that
    // press: `opened` is checked straight after it. Closing the window there lets the press
    // return.
    WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
        opened = true;
        modal->close();
    });
    QWidget* button = Control(GetParam().button);
    button->setFocus();
    QTest::keyClick(button, GetParam().key);
    EXPECT_TRUE(opened);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(Window().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, ButtonKeyTest,
                         ::testing::Values(ButtonKeyCase{"EnterOnChoose", "IDC_BROWSE", Qt::Key_Return},
                                           ButtonKeyCase{"SpaceOnChoose", "IDC_BROWSE", Qt::Key_Space},
                                           ButtonKeyCase{"EnterOnRun", "IDC_RUN", Qt::Key_Return}),
                         [](const auto& info) { return std::string(info.param.name); });

// The way to close the box is a plain function pointer, so the lambdas in the table must not
// capture anything; they get the open box as their argument.
struct AboutCloseCase {
    const char* name;
    void (*close)(QDialog& about);
};

void PrintTo(const AboutCloseCase& row, std::ostream* out) { *out << row.name; }

class AboutBoxTest : public WindowTest, public ::testing::WithParamInterface<AboutCloseCase> {};

TEST_P(AboutBoxTest, OpensFromTheContextMenuAndLeavesTheWindowAsItWas)
{
    Control<QLineEdit>("IDC_POSX")->setText("42");
    QSignalSpy finished(&Window(), &QDialog::finished);
    // Filled by the innermost handler only. It stays empty if the menu or the box never appears,
    // or if an ASSERT ends a handler early, since that leaves just the lambda; the checks on the
    // texts below then fail.
    QStringList aboutTexts;
    WhenWindowAppears(ActivePopup, [&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        // At least two actions are needed, or the index size - 2 below would be negative.
        ASSERT_GE(actions.size(), 2);
        EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
        EXPECT_EQ(actions.last()->text(), "&About Glyphane...");
        // The second watch is set from inside the first, before the mnemonic is pressed, so that
        // it is waiting when the menu item opens the box.
        WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
            auto* about = qobject_cast<AboutBox*>(modal);
            ASSERT_NE(about, nullptr);
            aboutTexts << about->windowTitle();
            for (const QLabel* label : about->findChildren<QLabel*>())
                aboutTexts << label->text();
            GetParam().close(*about);
        });
        QTest::keyClick(menu, Qt::Key_A);  // the item's mnemonic
    });
    // Asks for the menu as the keyboard's menu key does. The event needs the same point twice, in
    // window and in screen coordinates.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              Window().mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&Window(), &request);

    EXPECT_TRUE(aboutTexts.contains("About Glyphane"));
    EXPECT_TRUE(aboutTexts.contains("Glyphane, Version 1.0"));
    // Closing the box, even with Escape, must not reach the main window: it is still open and
    // keeps the 42 typed before.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Control<QLineEdit>("IDC_POSX")->text(), "42");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutBoxTest,
    ::testing::Values(
        AboutCloseCase{"Enter", [](QDialog& about) { QTest::keyClick(&about, Qt::Key_Return); }},
        AboutCloseCase{"Escape", [](QDialog& about) { QTest::keyClick(&about, Qt::Key_Escape); }},
        AboutCloseCase{"OkButton",
                       [](QDialog& about) {
                           QTest::mouseClick(about.findChild<QPushButton*>(), Qt::LeftButton);
                       }},
        AboutCloseCase{"CloseBox", [](QDialog& about) { about.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Returns null when no popup opened or when it is of another type, so callers assert on the result
// before they use it.
ColorPalette* OpenPalette(ColorButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    return qobject_cast<ColorPalette*>(QApplication::activePopupWidget());
}

TEST_F(WindowTest, PaletteCellClickedBecomesTheColourAtOnce)
{
    auto* button = Control<ColorButton>("IDC_TEXTCOLOR");
    QSignalSpy changed(button, &ColorButton::ColorChanged);
    ColorPalette* palette = OpenPalette(button);
    ASSERT_NE(palette, nullptr);
    // The event is handed to the palette itself, whatever child lies at that point. Cell 13 is
    // pure red.
    QTest::mouseClick(palette, Qt::LeftButton, {}, palette->CellRect(13).center());
    EXPECT_EQ(button->Color(), QColor(255, 0, 0));
    // One pick gives one signal; a second would make listeners handle the same colour twice.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A click where a cell is on screen, delivered as the window system delivers it.
TEST_F(WindowTest, PaletteCellClickedOnScreenBecomesTheColour)
{
    auto* button = Control<ColorButton>("IDC_TEXTCOLOR");
    ColorPalette* palette = OpenPalette(button);
    ASSERT_NE(palette, nullptr);
    // Clicking the native window lets Qt find the widget under the pointer, as with a real mouse.
    // The click in the test above goes straight to the palette and would not notice a child that
    // covers a cell and swallows the press.
    QTest::mouseClick(palette->windowHandle(), Qt::LeftButton, {}, palette->CellRect(1).center());
    EXPECT_EQ(button->Color(), QColor(128, 0, 0));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

struct NameCase {
    const char* id;
    const char* name;
};

// Each setting is named as the label beside it reads; x and y share one label.
TEST_F(WindowTest, ScreenReadersFindEachSettingByName)
{
    const NameCase rows[] = {{"IDC_POSX", "Position x du texte en pixels"},
                             {"IDC_POSY", "Position y du texte en pixels"},
                             {"IDC_TEXTSIZE", "Taille du texte :"},
                             {"IDC_TEXTCOLOR", "Couleur :"}};
    for (const NameCase& row : rows) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Control(row.id));
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(row.name)) << row.id;
    }
}

// What a screen reader finds at each cell of the palette, and the tooltip shown
// when the pointer rests there: the colour's name, a different one for each.
TEST_F(WindowTest, PaletteColoursAreNamedForScreenReadersAndInTooltips)
{
    ColorPalette* palette = OpenPalette(Control<ColorButton>("IDC_TEXTCOLOR"));
    ASSERT_NE(palette, nullptr);
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(palette);
    ASSERT_NE(popup, nullptr);
    QStringList names;
    for (int index = 0; index < static_cast<int>(ColorPalette::kColors.size()); ++index) {
        const QPoint centre = palette->CellRect(index).center();
        // Accessibility looks up children by screen position, while CellRect gives palette
        // coordinates, hence the mapping.
        QAccessibleInterface* cell = popup->childAt(palette->mapToGlobal(centre).x(), palette->mapToGlobal(centre).y());
        ASSERT_NE(cell, nullptr) << index;
        EXPECT_EQ(cell->role(), QAccessible::Button) << index;
        names << cell->text(QAccessible::Name);

        QWidget* under = palette->childAt(centre);
        ASSERT_NE(under, nullptr) << index;
        // A help event carries the position within the widget that receives it, here the palette's
        // child under the pointer, and the same point on screen. Sending it directly spares the
        // test the hover delay.
        QHelpEvent hover(QEvent::ToolTip, under->mapFrom(palette, centre), palette->mapToGlobal(centre));
        QApplication::sendEvent(under, &hover);
        EXPECT_EQ(QToolTip::text(), names.last()) << index;
    }
    EXPECT_EQ(names.at(0), "Noir");
    EXPECT_EQ(names.at(1), "Rouge foncé");
    EXPECT_EQ(names.at(13), "Rouge");
    EXPECT_EQ(names.at(19), "Blanc");
    EXPECT_FALSE(names.contains(QString()));
    // removeDuplicates returns how many entries it took out and shortens the list, so it comes
    // after the checks by index.
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(", ").toStdString();
    // The tooltip is shared by the whole application, so it is hidden before another test can see
    // it.
    QToolTip::hideText();
    palette->close();
}

TEST_F(WindowTest, ScreenReaderPressOnAPaletteColourPicksIt)
{
    auto* button = Control<ColorButton>("IDC_TEXTCOLOR");
    ColorPalette* palette = OpenPalette(button);
    ASSERT_NE(palette, nullptr);
    const QPoint centre = palette->mapToGlobal(palette->CellRect(1).center());
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(palette)->childAt(centre.x(), centre.y());
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press may take effect only once events are processed, so the test waits for the colour
    // instead of reading it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->Color() == QColor(128, 0, 0); }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(WindowTest, PaletteWorksFromTheKeyboard)
{
    auto* button = Control<ColorButton>("IDC_TEXTCOLOR");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QWidget* palette = QApplication::activePopupWidget();
    ASSERT_NE(palette, nullptr);
    // The first arrow highlights the first cell; then one right and one down.
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(palette, key);
    QTest::keyClick(palette, Qt::Key_Return);
    // Cell 1 is (128, 0, 0), so this colour also proves that the Down key moved the highlight off
    // it before Return.
    EXPECT_EQ(button->Color(), QColor(0, 128, 128));
}

// Escape closes the main window when one of its controls has the focus, as ClosingTest shows. With
// the palette open it must stop there and leave the colour as it was.
TEST_F(WindowTest, EscapeClosesOnlyThePalette)
{
    QSignalSpy finished(&Window(), &QDialog::finished);
    auto* button = Control<ColorButton>("IDC_TEXTCOLOR");
    ColorPalette* palette = OpenPalette(button);
    ASSERT_NE(palette, nullptr);
    QTest::keyClick(palette, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(button->Color(), QColor(170, 170, 170));
}

struct OtherCase {
    const char* name;
    void (*press)(ColorPalette& palette);
};

void PrintTo(const OtherCase& row, std::ostream* out) { *out << row.name; }

class OtherColourTest : public WindowTest, public ::testing::WithParamInterface<OtherCase> {};

TEST_P(OtherColourTest, OpensTheColourDialogWhoseChoiceIsTaken)
{
    auto* button = Control<ColorButton>("IDC_TEXTCOLOR");
    const QColor chosen(12, 34, 56);
    WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The dialog opens on the button's present colour, so the user adjusts that and does not
        // start from some other one.
        EXPECT_EQ(dialog->currentColor(), QColor(170, 170, 170));
        dialog->setCurrentColor(chosen);
        dialog->accept();
    });
    ColorPalette* palette = OpenPalette(button);
    ASSERT_NE(palette, nullptr);
    GetParam().press(*palette);
    // The dialog may open and close after the press has returned; waiting on the colour covers
    // both cases.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->Color() == chosen; }));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OtherColourTest,
    ::testing::Values(
        OtherCase{"Click",
                  [](ColorPalette& palette) {
                      QTest::mouseClick(palette.findChild<QPushButton*>(), Qt::LeftButton);
                  }},
        OtherCase{"TabThenEnter",
                  [](ColorPalette& palette) {
                      // Tab moves the focus from the palette to its button, so Return has to go to
                      // the new focus widget and not to the palette.
                      QTest::keyClick(&palette, Qt::Key_Tab);
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgressCase {
    const char* name;
    std::size_t maximum;
    std::size_t position;
    double fraction;  // of the bar that is filled
};

void PrintTo(const ProgressCase& row, std::ostream* out) { *out << row.name; }

class ProgressTest : public WindowTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, BarShowsThePositionWithinTheRange)
{
    const ProgressCase& row = GetParam();
    // The range is set before the position, as the position has meaning only within it.
    Window().SetProgressRange(row.maximum);
    Window().SetProgressPos(row.position);
    Window().ShowProgress(true);
    auto* bar = Control<QProgressBar>("IDC_PROGRESS");
    EXPECT_TRUE(bar->isVisible());
    // Equal bounds would make Qt draw its "busy" animation.
    ASSERT_LT(bar->minimum(), bar->maximum());
    // The filled share is compared, not the raw value: the bar counts in int, so a larger range
    // has to be scaled down and its numbers no longer match those passed in.
    const double filled =
        double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum());
    EXPECT_NEAR(filled, row.fraction, 1e-6);
}

// Six times the largest int, 12884901882, which takes a 64-bit size_t. A third of it, 4294967294,
// is exact and still beyond int, so the position needs scaling as much as the maximum does.
constexpr std::size_t kHuge = std::size_t{INT_MAX} * 6;

// Edge rows: with no pairs the bar is empty though its bounds must still differ, and position 5 of
// 3 fills it without going past the end.
INSTANTIATE_TEST_SUITE_P(Ranges, ProgressTest,
                         ::testing::Values(ProgressCase{"NoPairs", 0, 0, 0.0},
                                           ProgressCase{"Start", 3, 0, 0.0},
                                           ProgressCase{"Middle", 3, 2, 2.0 / 3},
                                           ProgressCase{"Full", 3, 3, 1.0},
                                           ProgressCase{"BeyondTheEnd", 3, 5, 1.0},
                                           ProgressCase{"BeyondInt", kHuge, kHuge / 3, 1.0 / 3},
                                           ProgressCase{"BeyondIntFull", kHuge, kHuge, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
