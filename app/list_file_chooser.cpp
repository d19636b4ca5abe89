#include "app/list_file_chooser.h"

#include <QComboBox>
#include <QDir>

namespace {

const QString kTextFiles = QStringLiteral("Text Files (*.txt)");
// On Linux "*.*" would hide every name without a dot, so the filter matches "*"
// and only its label says "*.*".
const QString kAllFiles = QStringLiteral("All Files (*)");
const QString kAllFilesLabel = QStringLiteral("All Files (*.*)");

void RelabelAllFiles(QFileDialog& dialog)
{
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (types == nullptr)
        return;
    const int index = types->findText(kAllFiles);
    if (index >= 0)
        types->setItemText(index, kAllFilesLabel);
}

}  // namespace

ListFileChooser::ListFileChooser(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters({kTextFiles, kAllFiles});
    RelabelAllFiles(*this);
    setDefaultSuffix(QStringLiteral("txt"));
    // Qt would otherwise open in the folder of the last dialog of this process.
    setDirectory(QDir::currentPath());
    selectFile(QStringLiteral("*.txt"));
}
