#include "common/AccessibleNames.h"

#include "common/FindBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>

namespace AccessibleNames {
namespace {

// The group box a view stands in, when it is the only view there (a heading of one list).
QString headingOf(const QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* group = qobject_cast<QGroupBox*>(p)) {
            if (group->findChildren<QAbstractItemView*>().size() == 1)
                return captionText(group->title());
            return {};
        }
    }
    return {};
}

// The first widget of a layout item (a control may share its cell with its Find box).
QWidget* firstWidget(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    if (item->widget())
        return item->widget();
    if (QLayout* inner = item->layout()) {
        for (int i = 0; i < inner->count(); ++i) {
            if (QWidget* w = firstWidget(inner->itemAt(i)))
                return w;
        }
    }
    return nullptr;
}

// The control that stands right of `label` in the layout that holds it.
QWidget* besideLabel(QLayout* layout, QLabel* label)
{
    if (!layout)
        return nullptr;
    const int at = layout->indexOf(label);
    if (at >= 0) {
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
            return firstWidget(grid->itemAtPosition(row, column + columnSpan));
        }
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            int row;
            QFormLayout::ItemRole role;
            form->getItemPosition(at, &row, &role);
            return role == QFormLayout::LabelRole
                       ? firstWidget(form->itemAt(row, QFormLayout::FieldRole))
                       : nullptr;
        }
        if (qobject_cast<QBoxLayout*>(layout))
            return firstWidget(layout->itemAt(at + 1));
        return nullptr;
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* w = besideLabel(layout->itemAt(i)->layout(), label))
            return w;
    }
    return nullptr;
}

// A box above a list is read, and reached by Tab, right before it. Where the list is the
// first control of its page, the box has to go between the page and the list: the toolkit
// orders only widgets that take the focus, so the page takes it while the box moves.
void placeBefore(QWidget* box, QWidget* target)
{
    QWidget* next = box->nextInFocusChain();
    // Passing the page itself means the box is last in the page's chain, not first.
    while (next != box && next != target && next->focusPolicy() == Qt::NoFocus &&
           !next->isAncestorOf(target))
        next = next->nextInFocusChain();
    if (next == target)
        return;
    QWidget* before = target->previousInFocusChain();
    const Qt::FocusPolicy policy = before->focusPolicy();
    if (policy == Qt::NoFocus)
        before->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(before, box);
    QWidget::setTabOrder(box, target);
    if (policy == Qt::NoFocus)
        before->setFocusPolicy(policy);
}

bool interactive(const QWidget* w)
{
    return w && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QLabel*>(w);
}

} // namespace

QString captionText(const QString& caption)
{
    QString text = caption;
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text.replace(QLatin1String("&&"), QLatin1String("&"));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

void nameControls(QWidget* root, std::initializer_list<std::pair<QWidget*, QString>> names)
{
    for (const auto& [widget, name] : names) {
        if (widget && widget->accessibleName().isEmpty())
            widget->setAccessibleName(name);
    }
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->buddy() || !label->text().trimmed().endsWith(QLatin1Char(':')))
            continue;
        QWidget* holder = label->parentWidget();
        QWidget* control = holder ? besideLabel(holder->layout(), label) : nullptr;
        if (interactive(control))
            label->setBuddy(control);
    }
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        // A combo's own drop-down is named by the combo.
        if (!view->accessibleName().isEmpty() || qobject_cast<QComboBox*>(view->parentWidget()))
            continue;
        const QString heading = headingOf(view);
        if (!heading.isEmpty())
            view->setAccessibleName(heading);
    }
    for (FindBox* box : root->findChildren<FindBox*>()) {
        if (!box->accessibleName().isEmpty() || !box->parentWidget())
            continue;
        for (QWidget* target :
             box->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (target == box || FindBox::nameFor(target->objectName()) != box->objectName())
                continue;
            QString name = target->accessibleName();
            if (name.isEmpty()) {
                // A choice box is named by its caption label.
                for (QLabel* label : root->findChildren<QLabel*>()) {
                    if (label->buddy() == target)
                        name = captionText(label->text());
                }
            }
            if (!name.isEmpty())
                box->setAccessibleName(QStringLiteral("Find in ") + name);
            if (qobject_cast<QAbstractItemView*>(target))
                placeBefore(box, target);
            break;
        }
    }
}

} // namespace AccessibleNames
