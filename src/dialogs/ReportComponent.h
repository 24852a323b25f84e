#pragma once

#include <QString>

struct Globals;
class QTextDocument;
class WaitCursor;
class ReportProgress;
namespace ReportChoice {
struct Choice;
}

// The report component: created once by the main window at load and handed print requests.
// It lets the user choose what to print and where, lays the reports out and prints them.
class ReportComponent {
public:
    // The report kinds of a print request.
    static constexpr int ProcessReport = 7;
    static constexpr int CycleReport = 6;
    static constexpr int ScheduleReport = 20;
    static constexpr int RequirementsReport = 3;

    explicit ReportComponent(Globals& globals);
    void Initialize(int versionKey);
    // One print request: the report kind, the name as its name box shows it, and six zeros.
    // Synchronous; shows the wait cursor while it works and reports its own failures. Returns
    // whether it printed (false also when the user cancelled).
    bool PrintRequest(int kind, const QString& name, int a1, int a2, int a3, int a4, int a5,
                      int a6);

private:
    bool fail(WaitCursor& wait, const QString& reason);
    // Fills the document with the chosen records; false when the user stopped it.
    bool build(int kind, const ReportChoice::Choice& choice, int namedKey, QTextDocument& doc,
               ReportProgress& progress);

    Globals& m_globals;
    int m_versionKey = 0;
};
