#include "modal_watch.h"
#include "scoped_home.h"
#include "window_fixture.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <optional>

namespace {

struct DropOutcome {
    bool accepted;
    Qt::DropAction action;
};

// Delivers a drop at the centre of `target` the way Qt routes one that comes from
// the window system: to the widget under the pointer, or its nearest ancestor in
// the window that accepts drops; to nobody when none does.
DropOutcome DropOn(QWidget* target, const QMimeData& data)
{
    QWidget* window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    QWidget* receiver = window->childAt(at) != nullptr ? window->childAt(at) : window;
    while (!receiver->acceptDrops() && !receiver->isWindow())
        receiver = receiver->parentWidget();
    if (!receiver->acceptDrops())
        return {false, Qt::IgnoreAction};

    const QPoint local = receiver->mapFrom(window, at);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    if (!enter.isAccepted())
        return {false, Qt::IgnoreAction};
    QDropEvent drop(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

const QString kTyping = QStringLiteral("/en/cours/de/sai");

// A main window and a folder with a list file, a second text file and a subfolder.
// Nothing may be written to the user's home folder meanwhile.
class ListFileFieldTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        for (const char* name : {"liste.txt", "autre.txt"}) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(dir_.path()).mkdir("photos"));
    }

    void TearDown() override { EXPECT_EQ(home_.Entries(), QStringList()); }

    QString Path(const QString& name) const { return dir_.path() + '/' + name; }
    QLineEdit* Field() const { return Control<QLineEdit>("IDC_LISTFILE"); }

    // Presses "Choisir" and lets `handle` act on the open-file dialog, which it closes.
    void Choose(std::function<void(QFileDialog&)> handle)
    {
        bool seen = false;
        WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            seen = true;
            handle(*chooser);
        });
        QTest::mouseClick(Control("IDC_BROWSE"), Qt::LeftButton);
        EXPECT_TRUE(seen);
    }

private:
    ScopedHome home_;
    QTemporaryDir dir_;
};

struct DropCase {
    const char* name;
    QStringList urls;  // "@" stands for the test's folder
    QString plainText;
    std::optional<QString> expected;  // the field's text, "@" for the folder; none: unchanged
};

void PrintTo(const DropCase& row, std::ostream* out) { *out << row.name; }

class DropTest : public ListFileFieldTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, FieldTakesTheFirstLocalPathWhole)
{
    const DropCase& row = GetParam();
    const QString folder = Path("");
    QList<QUrl> urls;
    for (QString url : row.urls)
        urls << QUrl(url.replace("@", "file://" + folder));
    QMimeData data;
    data.setUrls(urls);
    if (!row.plainText.isEmpty())
        data.setText(row.plainText);
    Field()->setFocus();
    QTest::keyClicks(Field(), kTyping);

    const DropOutcome outcome = DropOn(Field(), data);

    const QString expected = row.expected ? QString(*row.expected).replace("@", folder) : kTyping;
    EXPECT_EQ(Field()->text(), expected);
    EXPECT_EQ(outcome.accepted, row.expected.has_value());
    if (outcome.accepted) {
        EXPECT_EQ(outcome.action, Qt::CopyAction);  // never a move that deletes the source
    }
}

const QString kLongName = QString(300, u'n') + ".txt";

INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    ::testing::Values(
        DropCase{"OneFile", {"@liste.txt"}, {}, "@liste.txt"},
        DropCase{"ThreeFilesFirstTaken", {"@autre.txt", "@liste.txt", "@photos"}, {}, "@autre.txt"},
        DropCase{"Folder", {"@photos"}, {}, "@photos"},
        DropCase{"PathLongerThanWindowsBuffer", {"@photos/" + kLongName}, {}, "@photos/" + kLongName},
        DropCase{"TextWithoutFile", {}, "/tmp/liste.txt", std::nullopt},
        DropCase{"WebAddress", {"https://example.org/liste.txt"}, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFileFieldTest, OtherControlsRefuseDrops)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path("liste.txt"))});
    data.setText(Path("liste.txt"));
    for (const char* id : {"IDC_POSX", "IDC_POSY", "IDC_TEXTSIZE", "IDC_TEXTCOLOR", "IDC_RUN",
                           "IDC_BROWSE"}) {
        QWidget* control = Control(id);
        const QString before = control->property("text").toString();
        EXPECT_FALSE(DropOn(control, data).accepted) << id;
        EXPECT_EQ(control->property("text").toString(), before) << id;
    }
    EXPECT_FALSE(DropOn(&Window(), data).accepted);
    EXPECT_EQ(Field()->text(), "");
}

QComboBox* FileTypes(QFileDialog& chooser)
{
    return chooser.findChild<QComboBox*>("fileTypeCombo");
}

QLineEdit* NameBox(QFileDialog& chooser)
{
    return chooser.findChild<QLineEdit*>("fileNameEdit");
}

// What every press of "Choisir" must show, whatever happened before.
void ExpectFreshChooser(QFileDialog& chooser, QWidget& window)
{
    EXPECT_TRUE(chooser.isModal());
    EXPECT_EQ(chooser.parentWidget(), &window);
    EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(chooser.defaultSuffix(), "txt");
    EXPECT_EQ(chooser.directory().absolutePath(), QDir::currentPath());
    QComboBox* types = FileTypes(chooser);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "Text Files (*.txt)");
    EXPECT_EQ(types->itemText(1), "All Files (*.*)");
    EXPECT_EQ(types->currentIndex(), 0);
    ASSERT_NE(NameBox(chooser), nullptr);
    EXPECT_EQ(NameBox(chooser)->text(), "*.txt");
}

TEST_F(ListFileFieldTest, ChooserOffersTextFilesFirstAndAllFilesAsOnWindows)
{
    Field()->setText(Path("photos/x.txt"));  // the field's text has no say
    Choose([&](QFileDialog& chooser) {
        ExpectFreshChooser(chooser, Window());
        auto* model = chooser.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->nameFilters(), QStringList{"*.txt"});
        QTest::keyClick(FileTypes(chooser), Qt::Key_Down);
        EXPECT_EQ(FileTypes(chooser)->currentText(), "All Files (*.*)");
        EXPECT_EQ(model->nameFilters(), QStringList{"*"});  // names without a dot too
        chooser.reject();
    });
}

// The item of the chooser's file list named `name`, if it is listed.
QModelIndex Listed(const QListView& view, const QString& name)
{
    const QAbstractItemModel& model = *view.model();
    for (int row = 0; row < model.rowCount(view.rootIndex()); ++row) {
        const QModelIndex item = model.index(row, 0, view.rootIndex());
        if (item.data().toString() == name)
            return item;
    }
    return {};
}

// "*.*" matches every name on Windows, also one without a dot, such as a list file
// named "legendes": "All Files (*.*)" shows it, and it can be chosen.
TEST_F(ListFileFieldTest, AllFilesShowsAndTakesANameWithoutADot)
{
    QFile list(Path("legendes"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    Choose([&](QFileDialog& chooser) {
        chooser.setDirectory(Path(""));
        QTest::keyClick(FileTypes(chooser), Qt::Key_Down);
        auto* view = chooser.findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        // The dialog lists the folder on a thread of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Listed(*view, "legendes").isValid(); }))
            << "legendes is not listed";
        view->setCurrentIndex(Listed(*view, "legendes"));
        QTest::keyClick(view, Qt::Key_Return);
    });
    EXPECT_EQ(Field()->text(), Path("legendes"));
}

// Qt's own texts in its dialogs read French, as the rest of the program does.
TEST_F(ListFileFieldTest, QtDialogsSpeakFrench)
{
    Choose([&](QFileDialog& chooser) {
        auto* buttons = chooser.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), "Annuler");
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().remove('&'), "Ouvrir");
        chooser.reject();
    });
    QColorDialog colours;
    EXPECT_EQ(colours.windowTitle(), QString::fromUtf8("Sélectionner une couleur"));
}

struct ConfirmCase {
    const char* name;
    const char* typed;  // in the name box, relative to the test's folder
};

void PrintTo(const ConfirmCase& row, std::ostream* out) { *out << row.name; }

class ConfirmTest : public ListFileFieldTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmTest, ConfirmedFileGoesIntoTheField)
{
    Field()->setText(kTyping);
    Choose([&](QFileDialog& chooser) {
        NameBox(chooser)->setText(Path(GetParam().typed));
        QTest::keyClick(NameBox(chooser), Qt::Key_Return);
    });
    EXPECT_EQ(Field()->text(), Path("liste.txt"));
}

INSTANTIATE_TEST_SUITE_P(Names, ConfirmTest,
                         ::testing::Values(ConfirmCase{"FullName", "liste.txt"},
                                           ConfirmCase{"WithoutExtension", "liste"}),
                         [](const auto& info) { return std::string(info.param.name); });

class CancelTest : public ListFileFieldTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CancelTest, CancelLeavesTheFieldAsItWas)
{
    Field()->setText(GetParam());
    Choose([&](QFileDialog& chooser) {
        NameBox(chooser)->setText(Path("liste.txt"));
        QTest::keyClick(&chooser, Qt::Key_Escape);
    });
    EXPECT_EQ(Field()->text(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, CancelTest, ::testing::Values("", "/ancien/chemin.txt"));

TEST_F(ListFileFieldTest, SecondPressStartsAsTheFirstDid)
{
    Choose([&](QFileDialog& chooser) {
        chooser.setDirectory(Path("photos"));
        FileTypes(chooser)->setCurrentIndex(1);
        NameBox(chooser)->setText(Path("autre.txt"));
        QTest::keyClick(NameBox(chooser), Qt::Key_Return);
    });
    ASSERT_EQ(Field()->text(), Path("autre.txt"));
    Choose([&](QFileDialog& chooser) {
        ExpectFreshChooser(chooser, Window());
        chooser.reject();
    });
}

}  // namespace
