#pragma once

#include <QLabel>

// A one-line label that never asks for more width than the window gives it: a text
// too long for its width shows with its middle elided (a path keeps its start and its
// file name), and whole in the label's tooltip. text() is the whole text.
//
// A text that must be read whole (why an image is refused) is wrapped instead, over
// as many lines as the width needs, anywhere in a word: a path has no spaces to
// break at, and breaking only there would widen the window.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    enum class Fit { kElided, kWrapped };
    void SetLine(const QString& text, Fit fit = Fit::kElided);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fit fit_ = Fit::kElided;
};
