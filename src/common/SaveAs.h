#pragma once

#include "data/DbError.h"

// The steps of a Save As of a process, cycle or schedule: the new record's row, its keywords,
// what it holds (a process's steps, a cycle's processes, a schedule's cycles), and the commit.
// A process copies its keywords after its steps; a cycle and a schedule before their sequence.
enum class SaveAsStep { Header, Keywords, Contents, Commit };

// A Save As that failed: the database's message and the step it failed at, so that the caller
// can say which part of the copy went wrong. Nothing of the copy is stored.
class SaveAsError : public DbError {
public:
    SaveAsError(SaveAsStep step, const QString& message)
        : DbError(message)
        , m_step(step)
    {
    }
    SaveAsStep step() const { return m_step; }

private:
    SaveAsStep m_step;
};
