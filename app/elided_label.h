#pragma once

#include <QLabel>

// A one-line label that never asks for more width than the window gives it: a text
// too long for its width shows with its middle elided (a path keeps its start and its
// file name), and whole in the label's tooltip. text() is the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetLine(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
