#include "trace/TraceExport.h"

#include "data/AtomicFile.h"
#include "requirements/RequirementsCsv.h"

namespace TraceExport {

void writeCsv(const QString& path, const QVector<TraceStore::Path>& paths)
{
    AtomicFile file(path);
    QByteArray out("\xEF\xBB\xBF" "Requirement,Process,Cycle,Position,Schedule\r\n");
    const auto fail = [&] {
        throw FileError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    };
    if (!file.open())
        fail();
    for (const TraceStore::Path& p : paths) {
        Csv::appendField(out, p.requirement.toUtf8());
        out += ',';
        Csv::appendField(out, p.process.toUtf8());
        out += ',';
        Csv::appendField(out, p.cycle.toUtf8());
        out += ',';
        if (p.cycleKey != 0)
            out += QByteArray::number(p.position);
        out += ',';
        Csv::appendField(out, p.schedule.toUtf8());
        out += "\r\n";
        if (out.size() > (1 << 16)) {
            if (!file.write(out))
                fail();
            out.clear();
        }
    }
    if (!file.write(out) || !file.commit())
        fail();
}

} // namespace TraceExport
