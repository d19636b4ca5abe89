#include "app/preview_window.h"

#include "app/preview_picture.h"
#include "glyphane/list_file.h"
#include "glyphane/utf8_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <new>
#include <utility>

namespace {

const QString kListNotReadText = QStringLiteral("Erreur à l'ouverture du fichier");
const QString kEmptyListText = QStringLiteral("Aucune image dans la liste");

constexpr QSize kInitialSize(640, 480);
constexpr int kGapToMainWindow = 8;

// The preview says a pair is unreadable where the run would skip it, and that is
// what it does short of memory too: it has nothing to show either way.
std::optional<QImage> TryToLoad(const PreviewWindow::ImageLoader& loadImage, const ImageTextPair& pair)
{
    try {
        return loadImage(pair);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

// What opening a list found: its pairs, and the first pair whose image can be read
// with that image, or the first pair without one when none can.
struct PreviewWindow::Opening {
    bool listRead = false;
    PairList pairs;
    std::size_t pairIndex = 0;
    std::optional<QImage> image;
};

PreviewWindow::PreviewWindow(QWidget* parent, ImageLoader loadImage)
    : QWidget(parent, Qt::Window), loadImage_(std::move(loadImage))
{
    setWindowTitle(QStringLiteral("Aperçu - Glyphane"));
    picture_ = new PreviewPicture(this);
    line_ = new QLabel(this);
    line_->setTextFormat(Qt::PlainText);
    line_->setObjectName(QStringLiteral("PreviewLine"));
    previous_ = new QPushButton(QStringLiteral("Précédent"), this);
    next_ = new QPushButton(QStringLiteral("Suivant"), this);
    // The window keeps the keyboard, so that Left and Right always step.
    for (QPushButton* button : {previous_, next_})
        button->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 1);
    layout->addWidget(line_);
    layout->addLayout(buttons);
    resize(kInitialSize);
    UpdateButtons();

    connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
    connect(picture_, &PreviewPicture::PixelPointed, this, &PreviewWindow::TextPlaced);
    connect(picture_, &PreviewPicture::Resized, this, &PreviewWindow::RequestPicture);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::SetSettings(const PreviewSettings& settings)
{
    const bool otherList = settings.listFilePath != settings_.listFilePath;
    settings_ = settings;
    if (!isVisible())
        return;
    if (otherList)
        OpenList();
    else
        RequestPicture();
}

void PreviewWindow::Present()
{
    if (!placed_ && parentWidget() != nullptr) {
        placed_ = true;
        const QRect main = parentWidget()->frameGeometry();
        move(main.right() + kGapToMainWindow, main.top());
    }
    show();
    raise();
    activateWindow();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OpenList();
}

// A hidden preview holds no photograph: it reads its list again when shown.
void PreviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ++imageGeneration_;
    image_.reset();
    canvas_ = QImage();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left)
        Step(-1);
    else if (event->key() == Qt::Key_Right)
        Step(1);
    else
        QWidget::keyPressEvent(event);
}

void PreviewWindow::OpenList()
{
    const unsigned generation = ++imageGeneration_;
    QtConcurrent::run(&tasks_, [path = settings_.listFilePath, loadImage = loadImage_] {
        Opening opening;
        std::optional<ListReading> list = ReadPairList(path);
        if (!list)
            return opening;
        list->file.Close();
        opening.listRead = true;
        opening.pairs = std::move(list->pairs);
        for (std::size_t i = 0; i < opening.pairs.size(); ++i) {
            if ((opening.image = TryToLoad(loadImage, opening.pairs[i]))) {
                opening.pairIndex = i;
                break;
            }
        }
        return opening;
    }).then(this, [this, generation](const Opening& opening) {
        if (generation == imageGeneration_)
            OnListOpened(opening);
    });
}

void PreviewWindow::OnListOpened(const Opening& opening)
{
    pairs_ = opening.pairs;
    pairIndex_ = opening.pairIndex;
    image_ = opening.image;
    UpdateButtons();
    if (!opening.listRead || pairs_.empty()) {
        picture_->Clear();
        line_->setText(opening.listRead ? kEmptyListText : kListNotReadText);
    } else if (!image_) {
        ShowUnreadableImage();
    } else {
        line_->setText(PairLine(ImagePathShown()));
        RequestPicture();
    }
}

// The line names the new pair at once; its picture follows once decoded.
void PreviewWindow::Step(int pairs)
{
    const auto index = static_cast<std::ptrdiff_t>(pairIndex_) + pairs;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(pairs_.size()))
        return;
    pairIndex_ = static_cast<std::size_t>(index);
    UpdateButtons();
    line_->setText(PairLine(ImagePathShown()));
    const unsigned generation = ++imageGeneration_;
    QtConcurrent::run(&tasks_, [pair = pairs_[pairIndex_], loadImage = loadImage_] {
        return TryToLoad(loadImage, pair);
    }).then(this, [this, generation](std::optional<QImage> image) {
        if (generation == imageGeneration_)
            OnImageLoaded(std::move(image));
    });
}

void PreviewWindow::OnImageLoaded(std::optional<QImage> image)
{
    image_ = std::move(image);
    if (image_)
        RequestPicture();
    else
        ShowUnreadableImage();
}

// One picture is made at a time; changes meanwhile are folded into the next one,
// made from the settings as they stand once the one under way is done.
void PreviewWindow::RequestPicture()
{
    if (!image_ || !isVisible())
        return;
    if (pictureUnderWay_) {
        pictureWanted_ = true;
        return;
    }
    StartPicture();
}

void PreviewWindow::StartPicture()
{
    pictureUnderWay_ = true;
    pictureWanted_ = false;
    const unsigned generation = imageGeneration_;
    QtConcurrent::run(&tasks_, [image = *image_, canvas = std::move(canvas_), text = pairs_[pairIndex_].text,
                                settings = settings_, box = picture_->size()]() mutable {
        return DrawPreview(image, std::move(canvas), text, settings, box);
    }).then(this, [this, generation, imageSize = image_->size()](PreviewDrawing drawn) {
        OnPictureMade(generation, std::move(drawn), imageSize);
    });
}

void PreviewWindow::OnPictureMade(unsigned imageGeneration, PreviewDrawing drawn, QSize imageSize)
{
    pictureUnderWay_ = false;
    if (isVisible())
        canvas_ = std::move(drawn.canvas);
    if (imageGeneration == imageGeneration_)
        picture_->SetPicture(std::move(drawn.shown), imageSize);
    if (pictureWanted_)
        RequestPicture();
}

void PreviewWindow::ShowUnreadableImage()
{
    picture_->Clear();
    line_->setText(PairLine(QStringLiteral("image illisible : « %1 »").arg(ImagePathShown())));
}

void PreviewWindow::UpdateButtons()
{
    previous_->setEnabled(pairIndex_ > 0);
    next_->setEnabled(pairIndex_ + 1 < pairs_.size());
}

QString PreviewWindow::ImagePathShown() const
{
    return TextFromUtf8(pairs_[pairIndex_].imagePath);
}

QString PreviewWindow::PairLine(const QString& about) const
{
    return QStringLiteral("%1 / %2 : %3").arg(pairIndex_ + 1).arg(pairs_.size()).arg(about);
}
