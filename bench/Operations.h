#pragma once

#include "cycles/CycleStore.h"
#include "processes/ProcessStore.h"

#include <QString>

class Db;
struct Context;

// The editors' actions as the editors run them: the checks they make first, then the stores'
// operations they call (Save As, Delete), or, for a sequence edit, the store calls inside the
// transaction the page opens. The sequence workloads time them; the parent uses them to set up
// and undo a workload's rows between runs (the window's own Save As and Delete are timed
// through the window).
namespace Operations {

// Names of the copies the workloads make; anything by these names is the benchmark's own.
inline const QString kProcessCopy = QStringLiteral("BIG Process (bench copy)");
inline const QString kProcessFloorCopy = QStringLiteral("BIG Process (floor copy)");
inline const QString kCycleCopy = QStringLiteral("BIG Cycle (bench copy)");
inline const QString kCycleFloorCopy = QStringLiteral("BIG Cycle (floor copy)");

// The big process as the editor shows it, under a new name (read before the clock starts).
ProcessStore::Header shownProcess(Db& db, const Context& c, const QString& name);
// The editor's Save As: the name checked, then the copy with its steps and keywords in one
// transaction. Returns the copy's key.
int saveProcessAs(Db& db, const Context& c, const ProcessStore::Header& shown);
// The editor's Delete after its question: the checks, then the process and all that is its own.
void deleteProcess(Db& db, const Context& c, int processKey);

void deleteCycle(Db& db, int cycleKey);

// Insert at the first position, then remove it again, each with its status change in its own
// transaction, as the sequence pages store them.
void insertAndRemoveCyclePosition(Db& db, const Context& c);
void insertAndRemoveSchedulePosition(Db& db, const Context& c);
// The first position moved to the end, then back to the top, each move with its status change
// in its own transaction, as the sequence pages store them. Fails unless it ends where it began.
void moveFirstCyclePositionToTheEndAndBack(Db& db, const Context& c, EditStamp& opened);
// Every position of the big cycle removed at once, then the removal undone, each in its own
// transaction with the cycle's stamp and status, as the page stores them. `keys`: the positions
// in list order, as the page's list holds them. Fails unless every position came back.
void removeAllCyclePositionsAndUndo(Db& db, const Context& c, const QVector<int>& keys,
                                    EditStamp& opened);
// The big cycle's positions in list order, and its stamp: what the open page holds.
QVector<int> cyclePositionKeys(Db& db, const Context& c);
EditStamp cycleStamp(Db& db, const Context& c);

// The key of a process or cycle of the large version by its name; 0 when there is none.
int processByName(Db& db, const Context& c, const QString& name);
int cycleByName(Db& db, const Context& c, const QString& name);

} // namespace Operations
