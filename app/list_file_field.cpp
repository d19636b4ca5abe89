#include "app/list_file_field.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The full path of the drop's first item, or an empty text when it has none.
QString FirstLocalPath(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() ? QString() : urls.first().toLocalFile();
}

// The field only reads the path: offering Copy keeps a file manager from treating
// the drop as a move and deleting its source.
void AcceptAsCopy(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// A drag over the field is taken only where its drop would give a path; an enter
// is a move too (QDragEnterEvent is a QDragMoveEvent).
void AnswerDrag(QDragMoveEvent* event)
{
    if (FirstLocalPath(event->mimeData()).isEmpty())
        event->ignore();
    else
        AcceptAsCopy(event);
}

}  // namespace

ListFileField::ListFileField(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

void ListFileField::dragEnterEvent(QDragEnterEvent* event)
{
    AnswerDrag(event);
}

void ListFileField::dragMoveEvent(QDragMoveEvent* event)
{
    AnswerDrag(event);
}

void ListFileField::dropEvent(QDropEvent* event)
{
    const QString path = FirstLocalPath(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    setText(path);
    AcceptAsCopy(event);
}
