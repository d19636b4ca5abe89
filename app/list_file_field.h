#pragma once

#include <QLineEdit>

// The list-file field. Files dropped on it from a file manager put the full path of
// the drop's first item in the field, replacing its whole text; a folder counts
// like a file. A drop that carries no local path (plain text, a web address) is
// refused, unlike QLineEdit's own text drops.
class ListFileField : public QLineEdit {
    Q_OBJECT
public:
    explicit ListFileField(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
