#include "sequence/SequenceKeys.h"

#include "sequence/SequenceList.h"

#include <QAbstractButton>
#include <QListView>
#include <QShortcut>

namespace SequenceKeys {
namespace {

void onKey(QWidget* on, QKeySequence keys, const std::function<void()>& run)
{
    auto* key = new QShortcut(keys, on);
    key->setContext(Qt::WidgetShortcut);
    QObject::connect(key, &QShortcut::activated, on, run);
}

} // namespace

void install(SequenceList* sequence, QAbstractItemView* available, QAbstractButton* insertAfter,
             QAbstractButton* remove, std::function<void(Sequence::Move)> moveSelected)
{
    QListView* list = sequence->view();
    const auto move = [moveSelected](Sequence::Move how) { return [=] { moveSelected(how); }; };
    onKey(list, QKeySequence(Qt::ALT | Qt::Key_Up), move(Sequence::Move::up()));
    onKey(list, QKeySequence(Qt::ALT | Qt::Key_Down), move(Sequence::Move::down()));
    onKey(list, QKeySequence(Qt::ALT | Qt::Key_Home), move(Sequence::Move::toRow(0)));
    // Clamped to the last rows the selection fits in.
    onKey(list, QKeySequence(Qt::ALT | Qt::Key_End), [moveSelected, sequence] {
        moveSelected(Sequence::Move::toRow(sequence->model()->rowCount()));
    });
    // A click does nothing while the button is disabled, as the mouse's does.
    const auto click = [](QAbstractButton* button) { return [button] { button->click(); }; };
    onKey(list, QKeySequence(Qt::Key_Insert), click(insertAfter));
    onKey(available, QKeySequence(Qt::Key_Insert), click(insertAfter));
    onKey(list, QKeySequence(Qt::Key_Delete), click(remove));
}

} // namespace SequenceKeys
