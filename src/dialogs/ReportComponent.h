#pragma once

#include "dialogs/ReportPrinter.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct Globals;
class WaitCursor;
class ReportProgress;

// The report component: created once by the main window at load and handed print requests.
// It lets the user choose what to print and where, lays the reports out and prints them.
class ReportComponent {
public:
    // The report kinds of a print request.
    static constexpr int ProcessReport = 7;
    static constexpr int CycleReport = 6;
    static constexpr int ScheduleReport = 20;
    static constexpr int RequirementsReport = 3;
    // The trace from the requirements to the schedules; the first extra argument holds the
    // filters of the trace view (TraceStore::Filter).
    static constexpr int TraceReport = 30;
    // The current version against another; the first extra argument holds the other's key.
    static constexpr int VersionsReport = 40;

    explicit ReportComponent(Globals& globals);
    void Initialize(int versionKey);
    // One print request: the report kind, the name as its name box shows it, and six zeros.
    // Synchronous; shows the wait cursor while it works and reports its own failures. Returns
    // whether it printed (false also when the user cancelled).
    bool PrintRequest(int kind, const QString& name, int a1, int a2, int a3, int a4, int a5,
                      int a6);

    // Without asking anything, for the command line: the report of `kind` on the records of
    // `keys` (every record of the scope when nullopt) as the PDF file `path`. Returns why it
    // could not be printed; empty when it was.
    QString PrintToPdf(int kind, const std::optional<QVector<int>>& keys, const QString& path);

private:
    bool fail(WaitCursor& wait, const QString& reason);
    // The report: a document per record (all of the scope without keys), or the requirements'
    // rows; nullopt when the user stopped it. Without progress nothing is shown.
    std::optional<ReportPrinter::Report> build(int kind, const std::optional<QVector<int>>& keys,
                                               ReportProgress* progress, int traceFilters = 0);
    ReportPrinter::PageFrame frame(const QString& singular, const QString& versionText) const;

    Globals& m_globals;
    int m_versionKey = 0;
};
