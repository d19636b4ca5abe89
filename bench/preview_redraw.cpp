// The preview as a user meets it, through the real window and its preview on the
// display given (QT_QPA_PLATFORM; the offscreen platform without one), the picture
// box 800 × 600. For each size of photograph, nine of them in the list: the first
// picture (the sketch shown while it decodes, then the exact picture); changes of x,
// y, size or colour at 8 points and at 600 points, each shown at once and then
// redrawn exactly; each move of a drag; « 500 » typed into the size field; the paint
// at 100 % and its pans; then the way back through the last eight images seen. Times
// are from the change to the picture on the widget; the peak memory is the whole
// process's.
//
//   preview_redraw [IMAGE...]   (without any, JPEGs of 48 and 100 megapixels made for the purpose)
#include "app/main_window.h"
#include "app/preview_drawing.h"
#include "app/preview_picture.h"
#include "app/preview_window.h"
#include "app/color_button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr QSize kPictureBox(800, 600);
constexpr int kRedraws = 24;
constexpr int kDragMoves = 60;
constexpr int kDragMoveMs = 16;
constexpr int kPans = 20;
// Keys typed quickly, one after the other.
constexpr int kKeyMs = 60;
// The list holds each photograph this many times, under names of their own: one
// more than the images whose pictures are kept.
constexpr int kCopies = 9;

// Gradients under a random grain of about a tenth of the range: a camera's JPEG of
// this size takes about as many bytes, which is what decoding costs follow.
QImage MakePhotograph(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = static_cast<int>(state % 25) - 12;
            row[x] = qRgb(std::clamp(x * 255 / width + grain, 0, 255), std::clamp(y * 255 / height + grain, 0, 255),
                          std::clamp(128 + grain * 2, 0, 255));
        }
    }
    return image;
}

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Serves events until `done` holds; the milliseconds it took.
double WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return Milliseconds(timer);
}

struct Spread {
    double median;
    double worst;
};

Spread SpreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// How long something took to show, and the exact picture.
struct Shown {
    double something;
    double exact;
};

class PreviewBench {
public:
    explicit PreviewBench(const QString& list)
    {
        window_.findChild<QLineEdit*>("IDC_LISTFILE")->setText(list);
        window_.show();
        preview_ = window_.findChild<PreviewWindow*>();
        picture_ = preview_->findChild<PreviewPicture*>();
        preview_->WatchExactPictures([this](const OverlayFields& drawnWith, bool shown) {
            exactShown_ += shown ? 1 : 0;
            exactDrawn_.push_back(drawnWith.textSizeText);
        });
    }

    // From opening the preview: the sketch, then the exact picture; then until the
    // exact picture is made for the box of the benchmark.
    void Open(QSize imageSize)
    {
        const Shown shown = TimeShown([&] {
            preview_->Present(PreviewWindow::ParentPlace::kByUser);
            preview_->resize(preview_->size() + kPictureBox - picture_->size());
        });
        WaitFor([&] { return picture_->Shown().size() == FittedRect(imageSize, kPictureBox).size(); });
        Report("first picture", shown);
    }

    void FirstPicture() { Report("first picture", Step(Qt::Key_Right)); }

    // Each change waits for its exact picture before the next.
    void Redraws(const char* what, const QString& textSize)
    {
        auto* x = window_.findChild<QLineEdit*>("IDC_POSX");
        auto* y = window_.findChild<QLineEdit*>("IDC_POSY");
        auto* size = window_.findChild<QLineEdit*>("IDC_TEXTSIZE");
        auto* color = window_.findChild<ColorButton*>("IDC_TEXTCOLOR");
        const int base = textSize.toInt();
        if (size->text() != textSize)
            TimeShown([&] { size->setText(textSize); });
        const std::function<void(int)> changes[] = {
            [&](int i) { x->setText(QString::number(100 + 37 * i)); },
            [&](int i) { y->setText(QString::number(100 + 23 * i)); },
            [&](int i) { size->setText(QString::number(base + i % 5)); },
            [&](int i) { color->SetColor(QColor::fromHsv(i * 9 % 360, 255, 255)); },
        };
        std::vector<Shown> times;
        for (int i = 0; i < kRedraws; ++i)
            times.push_back(TimeShown([&] { changes[i % 4](i); }));
        Report(what, times);
        x->setText("10");
        y->setText("10");
        TimeShown([&] { size->setText("8"); });
    }

    // A press, then moves across the picture no faster than a screen refreshes; the
    // exact picture once the pointer rests.
    void Drag()
    {
        const QRect area = picture_->rect().adjusted(40, 40, -40, -40);
        SendMouse(QEvent::MouseButtonPress, area.topLeft(), Qt::NoButton);
        std::vector<double> times;
        for (int i = 0; i < kDragMoves; ++i) {
            const QPointF at = QPointF(area.topLeft()) + QPointF(area.width(), area.height()) * (i + 1) / kDragMoves;
            QElapsedTimer pace;
            pace.start();
            const qint64 before = picture_->Shown().cacheKey();
            const int exactBefore = exactShown_;
            QElapsedTimer timer;
            timer.start();
            SendMouse(QEvent::MouseMove, at, Qt::LeftButton);
            WaitFor([&] { return picture_->Shown().cacheKey() != before; });
            times.push_back(Milliseconds(timer));
            QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, kDragMoveMs - pace.elapsed())));
            if (exactShown_ != exactBefore)
                ++exactDuringDrag_;
        }
        QElapsedTimer rest;
        rest.start();
        const int exactBefore = exactShown_;
        SendMouse(QEvent::MouseButtonRelease, area.bottomRight(), Qt::LeftButton);
        WaitFor([&] { return exactShown_ != exactBefore; });
        const Spread spread = SpreadOf(times);
        std::printf("  drag, each move shown: median %.1f ms, worst %.1f ms; exact pictures during the drag: %d; "
                    "the exact picture %.0f ms after the release\n",
                    spread.median, spread.worst, exactDuringDrag_, Milliseconds(rest));
        TimeShown([&] {
            window_.findChild<QLineEdit*>("IDC_POSX")->setText("10");
            window_.findChild<QLineEdit*>("IDC_POSY")->setText("10");
        });
    }

    // « 500 » typed into the size field, a key every kKeyMs: which sizes were drawn
    // exactly.
    void TypeSize()
    {
        auto* size = window_.findChild<QLineEdit*>("IDC_TEXTSIZE");
        exactDrawn_.clear();
        size->selectAll();
        for (const char key : {'5', '0', '0'}) {
            QElapsedTimer pace;
            pace.start();
            QTest::keyClick(size, key);
            while (pace.elapsed() < kKeyMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        WaitFor([&] { return exactDrawn_.contains("500"); });
        std::printf("  « 500 » typed, a key every %d ms: drawn exactly for", kKeyMs);
        for (const QString& drawn : exactDrawn_)
            std::printf(" %s", qPrintable(drawn));
        std::printf("\n");
        TimeShown([&] { size->setText("8"); });
    }

    // Through the copies that follow, then back to each of the last eight seen but
    // the one on screen, and forward again.
    void BackAndForth(int copies)
    {
        for (int i = 1; i < copies; ++i)
            Step(Qt::Key_Right);
        std::vector<Shown> back;
        std::vector<Shown> forward;
        for (int i = 1; i < 8; ++i)
            back.push_back(Step(Qt::Key_Left));
        for (int i = 1; i < 8; ++i)
            forward.push_back(Step(Qt::Key_Right));
        Report("back to each of the last 8 images seen", back);
        Report("forward again to each", forward);
    }

    // At 100 %: the first paint, which makes the part in view from the image, then
    // each pan by a fifth of the view, which makes a part again once the margin made
    // around the view is passed.
    void ActualSize()
    {
        QScrollBar* across = nullptr;
        for (QScrollBar* bar : picture_->findChildren<QScrollBar*>()) {
            if (bar->orientation() == Qt::Horizontal)
                across = bar;
        }
        picture_->ShowActualSize();
        QElapsedTimer timer;
        timer.start();
        picture_->repaint();
        const double first = Milliseconds(timer);
        std::vector<double> times;
        for (int i = 0; i < kPans; ++i) {
            across->setValue(across->value() + across->pageStep() / 5);
            timer.restart();
            picture_->repaint();
            times.push_back(Milliseconds(timer));
        }
        picture_->Fit();
        const Spread spread = SpreadOf(times);
        std::printf("  at 100 %%: first paint %.1f ms; each pan's paint: median %.1f ms, worst %.1f ms\n", first,
                    spread.median, spread.worst);
    }

private:
    // Times `change` until something new shows, then until its exact picture.
    Shown TimeShown(const std::function<void()>& change)
    {
        const qint64 before = picture_->Shown().cacheKey();
        const qint64 sketchBefore = picture_->Sketch().cacheKey();
        const int exactBefore = exactShown_;
        QElapsedTimer timer;
        timer.start();
        change();
        Shown shown{};
        WaitFor([&] {
            return (picture_->Shown().cacheKey() != before && !picture_->Shown().isNull())
                   || (picture_->Sketch().cacheKey() != sketchBefore && !picture_->Sketch().isNull());
        });
        shown.something = Milliseconds(timer);
        WaitFor([&] { return exactShown_ != exactBefore; });
        shown.exact = Milliseconds(timer);
        return shown;
    }

    Shown Step(Qt::Key key)
    {
        return TimeShown([&] {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(preview_, &press);
        });
    }

    void SendMouse(QEvent::Type type, QPointF at, Qt::MouseButton held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, picture_->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(held | button), {});
        QApplication::sendEvent(picture_, &event);
    }

    static void Report(const char* what, const Shown& shown)
    {
        std::printf("  %s: something shown %.0f ms, the exact picture %.0f ms\n", what, shown.something, shown.exact);
    }

    static void Report(const char* what, const std::vector<Shown>& times)
    {
        std::vector<double> something;
        std::vector<double> exact;
        for (const Shown& shown : times) {
            something.push_back(shown.something);
            exact.push_back(shown.exact);
        }
        const Spread first = SpreadOf(something);
        const Spread last = SpreadOf(exact);
        std::printf("  %s: shown median %.1f ms, worst %.1f ms; exact median %.0f ms, worst %.0f ms\n", what,
                    first.median, first.worst, last.median, last.worst);
    }

    MainWindow window_;
    PreviewWindow* preview_ = nullptr;
    PreviewPicture* picture_ = nullptr;
    int exactShown_ = 0;
    int exactDuringDrag_ = 0;
    QStringList exactDrawn_;
};

}  // namespace

int main(int argc, char** argv)
{
    // On a real display where one is given (make bench runs it under Xvfb and openbox).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList images;
    for (int i = 1; i < argc; ++i)
        images.append(QString::fromLocal8Bit(argv[i]));
    if (images.isEmpty()) {
        for (const QSize size : {QSize(8000, 6000), QSize(11552, 8664)}) {
            images.append(dir.filePath(QStringLiteral("photo-%1.jpg").arg(size.width())));
            if (!MakePhotograph(size.width(), size.height()).save(images.back(), "JPEG", 90))
                return 2;
        }
    }
    QFile list(dir.filePath("liste.txt"));
    if (!list.open(QIODevice::WriteOnly))
        return 2;
    for (int i = 0; i < images.size(); ++i) {
        for (int copy = 0; copy < kCopies; ++copy) {
            const QString name = dir.filePath(QStringLiteral("%1-%2.%3").arg(i).arg(copy).arg(QFileInfo(images[i]).suffix()));
            if (!QFile::link(QFileInfo(images[i]).absoluteFilePath(), name))
                return 2;
            list.write(name.toUtf8() + " Plage de l'Espiguette, août 2026\n");
        }
    }
    list.close();

    PreviewBench bench(list.fileName());
    for (const QString& image : images)
        std::printf("%s: %.1f MB\n", qPrintable(image), QFileInfo(image).size() / 1e6);
    for (int i = 0; i < images.size(); ++i) {
        const QSize size = QImageReader(images[i]).size();
        std::printf("%d×%d (%.0f MP), shown in %d×%d:\n", size.width(), size.height(),
                    size.width() * static_cast<double>(size.height()) / 1e6, kPictureBox.width(), kPictureBox.height());
        if (i == 0)
            bench.Open(size);
        else
            bench.FirstPicture();
        bench.Redraws("a change of x, y, size or colour at 8 points", "8");
        bench.Redraws("a change of x, y, size or colour at 600 points", "600");
        bench.Drag();
        bench.TypeSize();
        bench.ActualSize();
        bench.BackAndForth(kCopies);
        std::printf("  peak resident memory so far: %ld MB\n", PeakMegabytes());
    }
    return 0;
}
