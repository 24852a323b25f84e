#include "Workloads.h"

namespace Workloads {

const QVector<Workload>& all()
{
    static const QVector<Workload> list{
        {Id::W1, "W1", "start to main window ready", 5, 0, 250},
        {Id::W2, "W2", "import the requirements file, grid reloaded", 1.5, 5, 0},
        {Id::W3, "W3", "export the version's requirements", 1.5, 5, 0},
        {Id::W4, "W4", "Save As of the large process", 2, 3, 0},
        {Id::W5, "W5", "delete that copy", 2, 3, 0},
        {Id::W6, "W6", "insert at cycle position 1, remove it", 2, 3, 0},
        {Id::W7, "W7", "open the large cycle", 2, 3, 0},
        {Id::W8, "W8", "insert into schedule, remove it", 2, 3, 0},
        {Id::W9, "W9", "Save As of the large cycle", 2, 3, 0},
        // Held to a time, not to the floor: the PDF of 100,000 requirements in under 30 s.
        {Id::W10, "W10", "print 100,000 requirements to PDF", 0, 0, 0},
        {Id::W11, "W11", "check of the large cycle", 2, 3, 0},
        {Id::W12, "W12", "move cycle position 1 to the end, back; remove all, undo", 2, 3, 0},
        // Also held to 300 ms at scale 1, which the table's seconds show.
        {Id::W15, "W15", "open the trace of the requirements", 2, 2, 0},
        {Id::W21, "W21", "sort the grid by Processes, up then down", 3, 3, 0},
        {Id::W22, "W22", "show the Requirements tab again", 2, 2, 0},
        // Per key typed: the three keys' time divided by three, on either side.
        {Id::W23, "W23", "type 3 keys into the requirement choice's Find box", 2, 2, 0},
    };
    return list;
}

const Workload& get(Id id)
{
    return all().at(int(id));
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
