#include "app/color_button.h"
#include "app/color_palette.h"
#include "glyphane/run_resources.h"
#include "platform/interrupts.h"
#include "modal_watch.h"
#include "scoped_home.h"
#include "window_fixture.h"
#include "support/image_fixtures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <utility>

#include <sched.h>
#include <unistd.h>

namespace {

// RedTextFrom compares pixels with this exactly, so images must be filled with it and stored
// without loss for that check.
const QColor kBackground(20, 40, 60);

// A main window with a folder of real images to run over.
class WindowRunTest : public WindowTest {
protected:
    // Only builds the name; the file need not exist, which the cases with missing images rely on.
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A failed ASSERT leaves this helper alone and not the calling test, as gtest's fatal
    // assertions return from the function they stand in.
    void WriteImage(const QString& name, const char* format)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(kBackground);
        QImageWriter writer(Path(name), format);
        ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A failed write gives -1 and a partial one a smaller count, so both are caught. The file
        // is closed on return, before a run reads it.
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives an empty array, which differs from any SHA-256 digest, so
    // an input that vanished during the run shows up as changed.
    QByteArray Digest(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    }

    // Folders and hidden entries are listed too, so a stray temporary file makes a comparison
    // fail. The result is sorted, and a list compared with it must be sorted as well.
    QStringList Files() const
    {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    void SetListFile(const QString& path) { Control<QLineEdit>("IDC_LISTFILE")->setText(path); }
    // The click is delivered synchronously: the button's slots, with any event loop they start,
    // finish before this returns.
    void ClickRun() { QTest::mouseClick(Control("IDC_RUN"), Qt::LeftButton); }

    QProgressBar* Bar() const { return Control<QProgressBar>("IDC_PROGRESS"); }
    QWidget* Status() const { return Control("IDC_STATUS"); }
    // Read through the property system, so the control may be of any class with a text property;
    // without one the result is empty.
    QString StatusText() const { return Status()->property("text").toString(); }

    // Removed with all its contents when the fixture is destroyed.
    QTemporaryDir dir_;
};

// The palette must be open as soon as the click returns. RedTextFrom later looks for exactly (255,
// 0, 0), so cell 13 has to be that colour.
void PickRedFromThePalette(ColorButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    auto* palette = qobject_cast<ColorPalette*>(QApplication::activePopupWidget());
    ASSERT_NE(palette, nullptr);
    QTest::mouseClick(palette, Qt::LeftButton, {}, palette->CellRect(13).center());
}

// Whether the image holds opaque pure red, and only below and right of (x, y).
bool RedTextFrom(const QImage& image, int x, int y)
{
    bool red = false;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            const QColor pixel = image.pixelColor(column, row);
            if (pixel == QColor(255, 0, 0))
                red = true;
            // With (6, 7), a changed pixel at column 5, row 20 fails at once, while one at column
            // 6, row 7 is allowed whatever its colour, since the edges of letters blend with the
            // background.
            if (pixel != kBackground && (column < x || row < y))
                return false;
        }
    }
    // Still false for an untouched image, so a run that drew nothing does not pass.
    return red;
}

TEST_F(WindowRunTest, ClickOnRunWritesEveryImageWithItsText)
{
    const QStringList images = {"photo.jpg", "scan.png", "plan.bmp"};
    WriteImage(images[0], "jpg");
    WriteImage(images[1], "png");
    WriteImage(images[2], "bmp");
    QByteArray list;
    for (const QString& image : images)
        list += Path(image).toUtf8() + " Été\n";
    WriteFile("liste.txt", list);
    const QStringList inputs = Files();
    QList<QByteArray> digests;
    for (const QString& name : inputs)
        digests << Digest(name);

    SetListFile(Path("liste.txt"));
    Control<QLineEdit>("IDC_POSX")->setText("6");
    Control<QLineEdit>("IDC_POSY")->setText("7");
    Control<QLineEdit>("IDC_TEXTSIZE")->setText("20");
    PickRedFromThePalette(Control<ColorButton>("IDC_TEXTCOLOR"));
    // The window runs pairs side by side: each position counts pairs done, so as many
    // outputs are already written when it is shown.
    QList<int> steps;
    QObject::connect(Bar(), &QProgressBar::valueChanged, &Window(), [&](int value) {
        steps << value;
        const auto written = std::count_if(images.begin(), images.end(), [&](const QString& image) {
            return QFileInfo::exists(Path(image + "_txt.png"));
        });
        EXPECT_GE(written, value);
    });
    const ScopedHome home;
    ClickRun();

    EXPECT_TRUE(Status()->isVisible());
    EXPECT_EQ(StatusText(), "3 paires image/texte trouvées");
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_EQ(Bar()->maximum(), 3);
    EXPECT_EQ(Bar()->value(), 3);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(std::adjacent_find(steps.begin(), steps.end()), steps.end());
    EXPECT_EQ(steps.back(), 3);

    for (const QString& image : images) {
        QImageReader output(Path(image + "_txt.png"));
        EXPECT_EQ(output.format(), "png") << image.toStdString();
        const QImage written = output.read().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(written.size(), QSize(64, 48)) << image.toStdString();
        if (image.endsWith(".jpg"))
            continue;  // JPEG's rounding leaves the background a shade off
        EXPECT_TRUE(RedTextFrom(written, 6, 7)) << image.toStdString();
    }
    QStringList expectedFiles = inputs;
    for (const QString& image : images)
        expectedFiles << image + "_txt.png";
    expectedFiles.sort();
    EXPECT_EQ(Files(), expectedFiles);
    for (int i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(Digest(inputs[i]), digests[i]) << inputs[i].toStdString();
    EXPECT_EQ(home.Entries(), QStringList());
    EXPECT_EQ(Control<QLineEdit>("IDC_LISTFILE")->text(), Path("liste.txt"));
    EXPECT_EQ(Control<QLineEdit>("IDC_POSX")->text(), "6");
    EXPECT_EQ(Control<QLineEdit>("IDC_TEXTSIZE")->text(), "20");
}

TEST_F(WindowRunTest, ListWithoutPairsShowsAnEmptyBar)
{
    WriteFile("vide.txt", "");
    SetListFile(Path("vide.txt"));
    ClickRun();
    EXPECT_EQ(StatusText(), "0 paires image/texte trouvées");
    EXPECT_TRUE(Bar()->isVisible());
    // With no pairs the maximum cannot simply be the pair count, as Qt takes a range of 0 to 0 for
    // a task of unknown length.
    ASSERT_LT(Bar()->minimum(), Bar()->maximum());  // not Qt's "busy" animation
    EXPECT_EQ(Bar()->value(), Bar()->minimum());
    EXPECT_EQ(Files(), QStringList{"vide.txt"});
}

// While the error box is up the run has not returned: the window must take no
// input then, and take it again afterwards.
TEST_F(WindowRunTest, UnreadableListShowsTheErrorBoxWhileTheWindowTakesNoInput)
{
    // The status line and bar are made visible first; otherwise finding them hidden after the
    // failed run would prove nothing.
    Window().SetStatusText("from an earlier run");
    Window().ShowStatus(true);
    Window().ShowProgress(true);
    SetListFile(Path("absente.txt"));
    QSignalSpy finished(&Window(), &QDialog::finished);
    // Shows that the handler ran: had no box appeared, none of the checks inside it would have
    // been made.
    bool boxSeen = false;
    WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        boxSeen = true;
        EXPECT_EQ(box->text(), "Erreur à l'ouverture du fichier");
        EXPECT_EQ(box->windowTitle(), QCoreApplication::applicationName());
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->parentWidget(), &Window());

        // Three attempts to reach the window behind the box: typing, Escape and closing. The text,
        // the count of finished signals and the visibility must all stay as they were.
        auto* field = Control<QLineEdit>("IDC_LISTFILE");
        QTest::keyClicks(field, "xyz");
        QTest::keyClick(field, Qt::Key_Escape);
        Window().close();
        EXPECT_EQ(field->text(), Path("absente.txt"));
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(Window().isVisible());

        // Dismissing the box lets the run return, and ClickRun with it.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    ClickRun();

    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(Status()->isVisible());
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_EQ(Files(), QStringList());
    // The same Escape that did nothing under the box now ends the window, and the count goes from
    // 0 to 1.
    QTest::keyClick(Control("IDC_LISTFILE"), Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
}

struct SummaryCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<const char*> lines;  // image names; "folder.png" has a folder at its output name
    const char* text;                // "" for no box
    // In list order within each kind, warnings first. %1 stands for the temporary folder, whose
    // path is not known when the cases are built.
    std::vector<const char*> details;
};

// Without this gtest would print the struct as raw bytes.
void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.name; }

class SummaryTest : public WindowRunTest, public ::testing::WithParamInterface<SummaryCase> {};

// A run in which some pairs failed ends with one box, which names each failed pair
// and each pair written with a warning as glyphane-batch does: by number, in list
// order, failures and warnings together;
// a run that wrote everything with nothing to warn of ends silent.
TEST_P(SummaryTest, RunEndsWithOneBoxNamingTheFailedPairs)
{
    WriteImage("a.png", "png");
    QImage damagedXmp(64, 48, QImage::Format_RGB32);
    damagedXmp.fill(Qt::gray);
    damagedXmp.setText(QStringLiteral("XML:com.adobe.xmp"), QStringLiteral("<x:xmpmeta><rdf:RDF"));
    ASSERT_TRUE(damagedXmp.save(Path("xmp-abime.png"), "png"));
    WriteImage("folder.png", "png");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.png_txt.png"));
    WriteFile("pas-une-image.png", "texte");
    QByteArray list;
    for (const char* line : GetParam().lines)
        list += Path(line).toUtf8() + " Texte\n";
    WriteFile("liste.txt", list);
    SetListFile(Path("liste.txt"));
    QString text;
    QString details;
    const bool expectBox = *GetParam().text != '\0';
    if (expectBox) {
        WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QCoreApplication::applicationName());
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            text = box->text();
            details = box->detailedText();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    }
    ClickRun();
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
    QStringList expectedDetails;
    for (const char* detail : GetParam().details)
        expectedDetails << QString::fromUtf8(detail).arg(dir_.path());
    EXPECT_EQ(details, expectedDetails.join('\n'));
    EXPECT_EQ(StatusText(), QStringLiteral("%1 paires image/texte trouvées").arg(GetParam().lines.size()));
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_FALSE(QApplication::activeModalWidget());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SummaryTest,
    ::testing::Values(
        SummaryCase{"NoneFailed", {"a.png", "a.png"}, "", {}},
        SummaryCase{"SomeFailed", {"absente.png", "a.png", "folder.png", "pas-une-image.png"},
                    "3 images sur 4 n'ont pas été incrustées.",
                    {"paire 1 : image illisible (introuvable) : « %1/absente.png »",
                     "paire 3 : fichier non écrit (est un dossier) : « %1/folder.png_txt.png »",
                     "paire 4 : image illisible (format non reconnu) : « %1/pas-une-image.png »"}},
        SummaryCase{"AllFailed", {"absente.png"}, "1 images sur 1 n'ont pas été incrustées.",
                    {"paire 1 : image illisible (introuvable) : « %1/absente.png »"}},
        SummaryCase{"WrittenWithAWarning", {"a.png", "xmp-abime.png"},
                    "Toutes les images ont été incrustées, avec 1 avertissement.",
                    {"paire 2 : métadonnées illisibles ignorées : « %1/xmp-abime.png », XMP laissé de côté"}},
        SummaryCase{"FailedAndWarned", {"xmp-abime.png", "absente.png", "xmp-abime.png"},
                    "1 images sur 3 n'ont pas été incrustées.",
                    {"paire 1 : métadonnées illisibles ignorées : « %1/xmp-abime.png », XMP laissé de côté",
                     "paire 2 : image illisible (introuvable) : « %1/absente.png »",
                     "paire 3 : métadonnées illisibles ignorées : « %1/xmp-abime.png », XMP laissé de côté"}}),
    [](const auto& info) { return std::string(info.param.name); });

// How the user answers the question asked when the window is closed during a run.
enum class Answering { Click, Mnemonic };

// Holds the process to at most two of its processors while it lives. The window
// works on as many pairs at once as it has processors: on a machine with many, every
// pair of a short list is under way before a question can be answered.
class TwoProcessors {
public:
    TwoProcessors()
    {
        CPU_ZERO(&before_);
        if (::sched_getaffinity(0, sizeof before_, &before_) != 0)
            ADD_FAILURE() << "the process's processors cannot be read";
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &two);
                ++kept;
            }
        }
        if (::sched_setaffinity(0, sizeof two, &two) != 0)
            ADD_FAILURE() << "the process cannot be held to two processors";
    }
    ~TwoProcessors() { ::sched_setaffinity(0, sizeof before_, &before_); }
    TwoProcessors(const TwoProcessors&) = delete;
    TwoProcessors& operator=(const TwoProcessors&) = delete;

private:
    cpu_set_t before_;
};

// A run long enough to be closed while it goes on: large images, each written
// beside itself, on two processors. The test acts when the run reports its first
// pair done. An answer given with its key lands a tenth of a second later (Qt
// animates the button's press first): the pairs left then must take far longer
// than that, on a fast machine too, for the stop to show in the files written.
class CloseDuringRunTest : public WindowRunTest {
protected:
    static constexpr int kPairs = 24;
    static constexpr QSize kImageSize{3000, 2250};
    const TwoProcessors processors_;

    void SetUp() override
    {
        WindowRunTest::SetUp();
        ASSERT_LE(CoreCount(), 2u) << "the run is not held to two processors";
        QImage image(kImageSize, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
        }
        // One file under every name: a run reads each name as an image of its own.
        ASSERT_TRUE(image.save(Path("grande-0.bmp"), "BMP"));
        QByteArray list;
        for (int i = 0; i < kPairs; ++i) {
            const QString name = QStringLiteral("grande-%1.bmp").arg(i);
            if (i > 0) {
                ASSERT_EQ(::link(QFile::encodeName(Path("grande-0.bmp")).constData(),
                                 QFile::encodeName(Path(name)).constData()),
                          0);
            }
            list += Path(name).toUtf8() + " Texte\n";
        }
        WriteFile("liste.txt", list);
        SetListFile(Path("liste.txt"));
    }

    // Closes the window as its close box does, once the first pair is done.
    void CloseOnFirstPair(Qt::CursorShape* cursorDuringRun = nullptr)
    {
        // Positions count pairs done and may skip one: the first above 0 is the one.
        const auto closeOnce = [this, cursorDuringRun, closed = false](int value) mutable {
            // The order of the tests matters: for positions 0, 2, 3 the 0 returns without touching
            // closed, the 2 sets it and goes on, and the 3 finds it set.
            if (value < 1 || std::exchange(closed, true))
                return;
            // Read before close(), because the question it raises is shown under another cursor.
            if (cursorDuringRun != nullptr)
                *cursorDuringRun = Control("IDC_LISTFILE")->cursor().shape();
            Window().close();
        };
        // The connection keeps its own copy of the lambda, and closed lives in that copy from one
        // position to the next.
        QObject::connect(Bar(), &QProgressBar::valueChanged, &Window(), closeOnce);
    }

    // Every output present is a whole PNG of the image's size; no temporary file.
    int CompleteOutputs()
    {
        int outputs = 0;
        for (const QString& name : Files()) {
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
            if (!name.endsWith("_txt.png"))
                continue;
            ++outputs;
            QImageReader reader(Path(name));
            EXPECT_EQ(reader.format(), "png") << name.toStdString();
            EXPECT_EQ(reader.read().size(), kImageSize) << name.toStdString();
        }
        return outputs;
    }

    // Must be called before the run starts. The handler outlives this call, so it copies its
    // arguments, and asked has to point to something that lasts until the run is over.
    void AnswerTheQuestion(QMessageBox::StandardButton answer, Answering how, bool* asked)
    {
        WhenWindowAppears(ActiveModal, [=](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            *asked = true;
            EXPECT_EQ(box->text(), "Arrêter l'incrustation après les images en cours ?");
            EXPECT_EQ(box->windowTitle(), QCoreApplication::applicationName());
            EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "&Oui");
            EXPECT_EQ(box->button(QMessageBox::No)->text(), "&Non");
            // Pressing Enter without thinking therefore lets the run carry on.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            // The busy cursor gives way to an arrow while an answer is awaited.
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
            if (how == Answering::Click) {
                QTest::mouseClick(box->button(answer), Qt::LeftButton);
                return;
            }
            // Keys go to the active window. Qt counts a box active as soon as the window it
            // stands over is, so the box itself is waited for.
            ASSERT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }));
            // Alt+O and Alt+N are the mnemonics of "&Oui" and "&Non".
            QTest::keyClick(box, answer == QMessageBox::Yes ? Qt::Key_O : Qt::Key_N, Qt::AltModifier);
        });
    }

    // Whether the status line says that the run stops after the images under way.
    bool ShowsTheStop() const
    {
        // isHidden() rather than isVisible(), which is false for every child once the window
        // itself has closed, and the tests ask after that.
        return !Status()->isHidden() && StatusText() == QStringLiteral("Arrêt après les images en cours…");
    }
};

class AnswerTest : public CloseDuringRunTest, public ::testing::WithParamInterface<Answering> {};

TEST_P(AnswerTest, YesStopsAfterTheImagesUnderWaySayingSoAndEndsTheWindow)
{
    QSignalSpy finished(&Window(), &QDialog::finished);
    bool asked = false;
    // The answer is arranged before the closing that brings the question up, and both before the
    // run.
    AnswerTheQuestion(QMessageBox::Yes, GetParam(), &asked);
    CloseOnFirstPair();
    // Pairs under way may still report once the answer is given.
    QObject::connect(Bar(), &QProgressBar::valueChanged, &Window(), [&](int) {
        // asked is set while the box is still up, so the absence of a modal window is needed as
        // well to know that the answer was given.
        if (asked && QApplication::activeModalWidget() == nullptr) {
            EXPECT_TRUE(ShowsTheStop());
        }
    });
    ClickRun();
    EXPECT_TRUE(asked);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(ShowsTheStop());
    const int outputs = CompleteOutputs();
    // At least one, since the window is closed after a pair is done; fewer than all, since the
    // rest must not be started.
    EXPECT_GE(outputs, 1);
    EXPECT_LT(outputs, kPairs);
}

TEST_P(AnswerTest, NoCarriesOnAndTheBusyCursorGoesWithTheRun)
{
    QSignalSpy finished(&Window(), &QDialog::finished);
    bool asked = false;
    // Starts as a cursor the run does not use, so the check below fails if the shape was never
    // read.
    Qt::CursorShape cursorDuringRun = Qt::BlankCursor;
    AnswerTheQuestion(QMessageBox::No, GetParam(), &asked);
    CloseOnFirstPair(&cursorDuringRun);
    ClickRun();
    EXPECT_TRUE(asked);
    EXPECT_EQ(cursorDuringRun, Qt::WaitCursor);
    // Null means that no override is left at all; the field and the window show their own cursors
    // again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Control("IDC_LISTFILE")->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(Window().cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(CompleteOutputs(), kPairs);
    EXPECT_EQ(StatusText(), QStringLiteral("%1 paires image/texte trouvées").arg(kPairs));
    QTest::keyClick(Control("IDC_LISTFILE"), Qt::Key_Escape);
    // Escape closes the window without a question now that no run is going on.
    EXPECT_EQ(finished.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, AnswerTest, ::testing::Values(Answering::Click, Answering::Mnemonic),
                         [](const auto& info) {
                             return std::string(info.param == Answering::Click ? "Click" : "Mnemonic");
                         });

// The end of a session (SIGTERM) during a run: no question, the images under way
// are written, and the window ends.
TEST_F(CloseDuringRunTest, TerminateSignalEndsTheWindowOnceTheImagesUnderWayAreWritten)
{
    QSignalSpy finished(&Window(), &QDialog::finished);
    const InterruptWatch watch([this](int) {
        QMetaObject::invokeMethod(&Window(), &MainWindow::EndWithoutAsking, Qt::QueuedConnection);
    });
    QObject::connect(Bar(), &QProgressBar::valueChanged, &Window(), [signalled = false](int value) mutable {
        if (value >= 1 && !std::exchange(signalled, true))
            ::kill(::getpid(), SIGTERM);
    });
    ClickRun();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(ShowsTheStop());
    const int outputs = CompleteOutputs();
    EXPECT_GE(outputs, 1);
    EXPECT_LT(outputs, kPairs);
}

// This process's resident memory, in bytes, as Linux counts it.
qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// « Oui » while the only image decodes, a blank fax page of 240 megapixels that
// takes seconds: the decode gives up, nothing is written, and the window ends. A
// decode that ignored the stop would end, and its image be written. The window is
// closed once the decode holds 200 MB of its 960: well under way, far from done.
TEST_F(WindowRunTest, YesDuringALongDecodeEndsTheWindowWritingNothing)
{
    ASSERT_TRUE(WriteBlankFaxPage(16000, 15000, Path("page.tif")));
    WriteFile("liste.txt", Path("page.tif").toUtf8() + " Texte\n");
    SetListFile(Path("liste.txt"));
    QSignalSpy finished(&Window(), &QDialog::finished);
    bool asked = false;
    const qint64 before = ResidentBytes();
    QTimer decoding;
    // The question is awaited from the close on: how soon the decode gets that far
    // depends on the machine and its load.
    QObject::connect(&decoding, &QTimer::timeout, &Window(), [&] {
        if (ResidentBytes() > before + 200 * 1024 * 1024) {
            decoding.stop();
            WhenWindowAppears(ActiveModal, [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                asked = true;
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            });
            Window().close();
        }
    });
    decoding.start(5);
    ClickRun();
    EXPECT_TRUE(asked);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(QFileInfo::exists(Path("page.tif_txt.png")));
}

}  // namespace
