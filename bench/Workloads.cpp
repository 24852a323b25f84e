#include "Workloads.h"

namespace Workloads {

const QVector<Workload>& all()
{
    static const QVector<Workload> list{
        {Id::W1, "W1", "start to main window ready", 5, 0, 250},
        {Id::W2, "W2", "import the requirements file, grid reloaded", 1.5, 5, 0},
        {Id::W3, "W3", "export the version's requirements", 1.5, 1.5, 0},
        {Id::W4, "W4", "Save As of the large process", 2, 3, 0},
        {Id::W5, "W5", "delete that copy", 2, 3, 0},
        {Id::W6, "W6", "insert at cycle position 1, remove it", 2, 3, 0},
        {Id::W7, "W7", "open the large cycle", 2, 3, 0},
        {Id::W8, "W8", "insert into schedule, remove it", 2, 3, 0},
        {Id::W9, "W9", "Save As of the large cycle", 2, 3, 0},
        // Also held to 30 s. The floor paints the rows with no layout: the report's grid, its
        // wrapped cells and rules, and the list of uncovered requirements are Tarsel's own.
        {Id::W10, "W10", "print 100,000 requirements to PDF", 2.5, 2.5, 0},
        {Id::W11, "W11", "check of the large cycle", 2, 3, 0},
        {Id::W12, "W12", "move cycle position 1 to the end, back; remove all, undo", 2, 3, 0},
        // On the generator's second version, added before the runs and removed after them.
        {Id::W13, "W13", "Carry Forward of the large cycle into the next version, in the window", 2,
         2, 0},
        // Lists refilled included, on either side of the ratio only Tarsel's.
        {Id::W14, "W14", "Set Fields: status and owner of 10,000 processes, in the window", 2, 3,
         0},
        // Also held to 300 ms at scale 1, which the table's seconds show.
        {Id::W15, "W15", "open the trace of the requirements", 2, 2, 0},
        // The copy of the SQLite data set into PostgreSQL: a PostgreSQL row only.
        {Id::W16, "W16", "copy-repository of the SQLite data set into PostgreSQL", 0, 2, 0},
        // tarsel-admin's whole run, and under 50 MB on SQLite.
        {Id::W17, "W17", "list processes as JSON", 2, 2, 50},
        {Id::W18, "W18", "undo of a 5,000-position removal, in the window", 2, 2, 0},
        {Id::W19, "W19", "insert at cycle position 1, remove it, in the window", 2, 2, 0},
        {Id::W20, "W20", "drag cycle position 1 to the end, back, in the window", 3, 3, 0},
        {Id::W21, "W21", "sort the grid by Processes, up then down", 3, 3, 0},
        {Id::W22, "W22", "show the Requirements tab again", 2, 2, 0},
        // Per key typed: the three keys' time divided by three, on either side.
        {Id::W23, "W23", "type 3 keys into the requirement choice's Find box", 2, 2, 0},
        // The lists the start leaves to the tabs: the Process, Cycle and Schedule tabs shown. No
        // verdict: its floor reads the rows but builds and paints no tab; read its seconds.
        {Id::W24, "W24", "first show of the Process, Cycle and Schedule tabs", 0, 0, 0},
    };
    return list;
}

const Workload& get(Id id)
{
    for (const Workload& w : all())
        if (w.id == id)
            return w;
    return all().first();
}

std::optional<Id> byName(const QString& name)
{
    for (const Workload& w : all()) {
        if (name.compare(QLatin1String(w.name), Qt::CaseInsensitive) == 0)
            return w.id;
    }
    return std::nullopt;
}

} // namespace Workloads
