#include "app/number_field.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// QLineEdit draws its text this far in from either side of the style's contents
// rectangle (QLineEditPrivate::horizontalMargin), which no interface gives.
constexpr int kQtTextIndent = 2;

}  // namespace

NumberField::NumberField(QObject* digitFilter, QWidget* parent) : QLineEdit(parent)
{
    installEventFilter(digitFilter);
    setAcceptDrops(false);
}

// QLineEdit scrolls its text unless the text's width and one pixel for the cursor
// fit between its indents.
int NumberField::WidthShowing(int digits) const
{
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QString(digits, QLatin1Char(digit))));
    const QMargins margins = textMargins();
    const int contents = widest + 1 + 2 * kQtTextIndent + margins.left() + margins.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, height()), this).width();
}
