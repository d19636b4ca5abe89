// The preview as a user meets it, through the real window and its preview on the
// display given (QT_QPA_PLATFORM; the offscreen platform without one), the picture
// box 800 × 600: for each image, the first picture (the sketch shown while it
// decodes, then the exact picture), the redraw after a change of x, y, size or
// colour, each move of a drag, the paint at 100 % and its pans, and the way back to
// it from the next image. Times are from the change to the picture on the widget; the peak
// memory is the whole process's, both images kept.
//
//   preview_redraw [IMAGE...]   (without any, JPEGs of 48 and 100 megapixels made for the purpose)
#include "app/glyphane_dlg.h"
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
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr QSize kPictureBox(800, 600);
constexpr int kRedraws = 40;
constexpr int kDragMoves = 60;
constexpr int kDragMoveMs = 16;
constexpr int kPans = 20;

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

class PreviewBench {
public:
    explicit PreviewBench(const QString& list)
    {
        window_.findChild<QLineEdit*>("IDC_LISTFILE")->setText(list);
        window_.show();
        preview_ = window_.findChild<PreviewWindow*>();
        picture_ = preview_->findChild<PreviewPicture*>();
    }

    // From opening the preview: the sketch, then the exact picture.
    void Open()
    {
        QElapsedTimer timer;
        timer.start();
        preview_->Present(PreviewWindow::ParentPlace::kByUser);
        preview_->resize(preview_->size() + kPictureBox - picture_->size());
        const double sketch = WaitFor([&] { return !picture_->Sketch().isNull() || !picture_->Shown().isNull(); });
        WaitFor([&] { return !picture_->Shown().isNull() && picture_->size() == kPictureBox; });
        Report("first picture", sketch, Milliseconds(timer));
    }

    void Step(Qt::Key key, const char* what)
    {
        QElapsedTimer timer;
        timer.start();
        PressKey(key);
        const double sketch = WaitFor([&] { return !picture_->Sketch().isNull() || !picture_->Shown().isNull(); });
        WaitFor([&] { return !picture_->Shown().isNull(); });
        Report(what, sketch, Milliseconds(timer));
    }

    // Each change waits for its picture before the next.
    void Redraws()
    {
        auto* x = window_.findChild<QLineEdit*>("IDC_POSX");
        auto* y = window_.findChild<QLineEdit*>("IDC_POSY");
        auto* size = window_.findChild<QLineEdit*>("IDC_TEXTSIZE");
        auto* color = window_.findChild<ColorButton*>("IDC_TEXTCOLOR");
        const std::function<void(int)> changes[] = {
            [&](int i) { x->setText(QString::number(100 + 37 * i)); },
            [&](int i) { y->setText(QString::number(100 + 23 * i)); },
            [&](int i) { size->setText(QString::number(8 + i % 40)); },
            [&](int i) { color->SetColor(QColor::fromHsv(i * 9 % 360, 255, 255)); },
        };
        std::vector<double> times;
        for (int i = 0; i < kRedraws; ++i)
            times.push_back(TimeChange([&] { changes[i % 4](i); }));
        const Spread spread = SpreadOf(times);
        std::printf("  redraw after a change of x, y, size or colour: median %.1f ms, worst %.1f ms\n", spread.median,
                    spread.worst);
    }

    // A press, then moves across the picture no faster than a screen refreshes.
    void Drag()
    {
        const QRect area = picture_->rect().adjusted(40, 40, -40, -40);
        SendMouse(QEvent::MouseButtonPress, area.topLeft(), Qt::NoButton);
        std::vector<double> times;
        for (int i = 0; i < kDragMoves; ++i) {
            const QPointF at = QPointF(area.topLeft()) + QPointF(area.width(), area.height()) * (i + 1) / kDragMoves;
            QElapsedTimer pace;
            pace.start();
            times.push_back(TimeChange([&] { SendMouse(QEvent::MouseMove, at, Qt::LeftButton); }));
            QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, kDragMoveMs - pace.elapsed())));
        }
        SendMouse(QEvent::MouseButtonRelease, area.bottomRight(), Qt::LeftButton);
        const Spread spread = SpreadOf(times);
        std::printf("  drag, each move to its picture: median %.1f ms, worst %.1f ms\n", spread.median, spread.worst);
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
    double TimeChange(const std::function<void()>& change)
    {
        const qint64 before = picture_->Shown().cacheKey();
        QElapsedTimer timer;
        timer.start();
        change();
        WaitFor([&] { return picture_->Shown().cacheKey() != before && !picture_->Shown().isNull(); });
        return Milliseconds(timer);
    }

    void SendMouse(QEvent::Type type, QPointF at, Qt::MouseButton held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, picture_->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(held | button), {});
        QApplication::sendEvent(picture_, &event);
    }

    void PressKey(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(preview_, &press);
    }

    static void Report(const char* what, double sketch, double exact)
    {
        std::printf("  %s: something shown %.0f ms, the exact picture %.0f ms\n", what, sketch, exact);
    }

    CGlyphaneDlg window_;
    PreviewWindow* preview_ = nullptr;
    PreviewPicture* picture_ = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    // On a real display where one is given (make bench runs it under Xvfb and openbox).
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
    for (const QString& image : images)
        list.write(image.toUtf8() + " Plage de l'Espiguette, août 2026\n");
    list.close();

    PreviewBench bench(list.fileName());
    for (const QString& image : images)
        std::printf("%s: %.1f MB\n", qPrintable(image), QFileInfo(image).size() / 1e6);
    for (int i = 0; i < images.size(); ++i) {
        const QSize size = QImageReader(images[i]).size();
        std::printf("%d×%d (%.0f MP), shown in %d×%d:\n", size.width(), size.height(),
                    size.width() * static_cast<double>(size.height()) / 1e6, kPictureBox.width(), kPictureBox.height());
        if (i == 0)
            bench.Open();
        else
            bench.Step(Qt::Key_Right, "first picture");
        bench.Redraws();
        bench.Drag();
        bench.ActualSize();
        if (i > 0) {
            bench.Step(Qt::Key_Left, "back to the previous image");
            bench.Step(Qt::Key_Right, "forward to this one again");
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
