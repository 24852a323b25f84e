#pragma once

#include "dialogs/ReportFlow.h"
#include "dialogs/ReportStore.h"
#include "trace/TraceStore.h"

#include <QString>
#include <QStringList>

// The reports' text: HTML for a QTextDocument, one document per record, or for the requirements
// the rows to paint. Stored text is escaped in the HTML, so a name is never read as markup.
namespace ReportBuilder {

QString process(const ReportStore::Process& p);
QString cycle(const ReportStore::Cycle& c);
QString schedule(const ReportStore::Schedule& s);
// The requirements with the processes that name each, then the coverage and the requirements
// no process names. Painted row by row rather than laid out as a document: it may hold a
// hundred thousand rows.
ReportFlow requirements(const QVector<ReportStore::Requirement>& requirements);

// The trace of the requirements whose paths are given (by requirement, process, cycle, position
// and schedule), as an indented table: a requirement, under it its processes, under each the
// cycles that run it, under each the schedules that hold it. `summary` heads it.
ReportFlow trace(const QVector<TraceStore::Path>& paths, const QString& summary,
                 const QString& filtersText);

// A whole document around a record's body.
QString document(const QString& body);

} // namespace ReportBuilder
