#pragma once

#include "sequence/ChainCheck.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractItemView;
class QListWidget;
class SequenceModel;

// The check of a sequence as the user sees it: each position with findings carries a warning
// icon and a tooltip naming them, and the panel lists them in order. A click on a listed
// finding selects its position. The entries' texts stay the names the handlers read.
class FindingsPanel : public QObject {
    Q_OBJECT
public:
    using Check = std::function<ChainCheck::Findings()>; // throws DbError
    using Select = std::function<void(int row)>;

    // `positions` is the model `sequence` shows; errorPrefix comes before the database's
    // message when the check fails.
    FindingsPanel(QAbstractItemView* sequence, SequenceModel* positions, QListWidget* findings,
                  QAbstractButton* checkButton, Check check, Select select, QString errorPrefix);

    // Runs the check and shows its findings; a failure is reported and leaves no marks.
    void refresh();
    // After an edit: `recheck` judges again from the findings shown what the edit can change.
    // Without findings shown (none checked yet, a failed check) the whole check runs.
    using Recheck = std::function<ChainCheck::Findings(const ChainCheck::Findings& shown)>;
    void refreshAfter(const Recheck& recheck);
    void clear();
    void show(const ChainCheck::Findings& findings);
    // What the last check found, while it is shown (none after a failed one, or before any).
    std::optional<ChainCheck::Findings> shown() const;

protected:
    // An empty panel after a check says so, so the user sees that the check ran.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(int findingRow);
    void announce(qsizetype count);

    SequenceModel* m_positions;
    QListWidget* m_findings;
    Check m_check;
    Select m_select;
    QString m_errorPrefix;
    bool m_checked = false;
    QStringList m_announced; // the findings a screen reader was last told of
    ChainCheck::Findings m_shown; // what the last check found
};
