#pragma once

#include <QFileDialog>

// The open-file dialog behind "Choisir": Qt's own dialog, so that it looks and
// behaves the same on every desktop. It offers "Text Files (*.txt)" (selected) and
// "All Files (*.*)", which shows every file as on Windows; it opens with "*.txt" in
// its name box in the process's current folder, adds "txt" to a name typed without
// extension, and confirms one existing file only. Every instance starts alike:
// nothing of an earlier one carries over.
class ListFileChooser : public QFileDialog {
    Q_OBJECT
public:
    explicit ListFileChooser(QWidget* parent);
};
