#pragma once

#include <QString>
#include <functional>

class QWidget;

// The editors' Save As, in one shape: the checks that may refuse it, then the copy, each
// failure shown with the prefix of the stage it failed at.
namespace SaveAsCommand {

struct Messages {
    // A failure of the checks, of the copy's own row, or of any step without a prefix below.
    QString save;
    // A failure copying what the record holds (steps, processes, cycles).
    QString contents;
    // A failure copying the keywords; empty: `save`.
    QString keywords;
    // A failed commit counts as a failure copying the contents.
    bool commitIsContents = false;
    // Where the focus goes when the copy finds its name taken (nullptr: it stays).
    QWidget* nameBox = nullptr;
};

// `refused` runs the checks and shows their warnings itself (true: refused); it may read the
// repository. `copy` stores the copy (throws SaveAsError, or DbError, or NameTaken when another
// user took the name since `refused` looked: refused the same way). True when the copy is
// stored; otherwise nothing of it is.
bool run(const Messages& messages, const std::function<bool()>& refused,
         const std::function<void()>& copy);

} // namespace SaveAsCommand
