#pragma once

#include "cycles/ChainCheck.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <functional>

class QAbstractButton;
class QListWidget;

// The check of a sequence as the user sees it: each position with findings carries a warning
// icon and a tooltip naming them, and the panel lists them in order. A click on a listed
// finding selects its position. The entries' texts stay the names the handlers read.
class FindingsPanel : public QObject {
    Q_OBJECT
public:
    using Check = std::function<ChainCheck::Findings()>; // throws DbError
    using Select = std::function<void(int row)>;

    // errorPrefix comes before the database's message when the check fails.
    FindingsPanel(QListWidget* sequence, QListWidget* findings, QAbstractButton* checkButton,
                  Check check, Select select, QString errorPrefix);

    // Runs the check and shows its findings; a failure is reported and leaves no marks.
    void refresh();
    void clear();
    void show(const ChainCheck::Findings& findings);

private:
    void clearMarks();
    void pick(int findingRow);

    QListWidget* m_sequence;
    QListWidget* m_findings;
    // The rows marked last: they follow inserts and removes, and a refill forgets them, so a
    // long sequence is not walked entry by entry on every check.
    QList<QPersistentModelIndex> m_marked;
    Check m_check;
    Select m_select;
    QString m_errorPrefix;
};
