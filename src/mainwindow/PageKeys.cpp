#include "mainwindow/PageKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

namespace PageKeys {

void install(QTabWidget* pages)
{
    for (int i = 0; i < pages->count() && i < 9; ++i) {
        const QKeySequence keys(Qt::CTRL | Qt::Key(Qt::Key_1 + i));
        auto* key = new QShortcut(keys, pages->window());
        key->setContext(Qt::WindowShortcut);
        QObject::connect(key, &QShortcut::activated, pages, [pages, i] {
            if (pages->isTabEnabled(i))
                pages->setCurrentIndex(i);
        });
        pages->setTabToolTip(i, keys.toString(QKeySequence::NativeText));
    }
}

} // namespace PageKeys
