#pragma once

#include "dialogs/ReportStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The reports' text as HTML for a QTextDocument, one document per record. Every stored text is
// escaped, so a name is never read as markup.
namespace ReportBuilder {

QString process(const ReportStore::Process& p);
QString cycle(const ReportStore::Cycle& c);
QString schedule(const ReportStore::Schedule& s);
// The requirements with the processes that name each, and those no process names, as whole
// documents of at most `RequirementsPart` rows each (the grid's header repeated in each): a
// table's layout time grows faster than its rows, and parts let the print show its progress and
// stop between them. Each part is printed from a new page, like the records of the other
// reports. `progress(done, total)` is asked as the parts are made; false stops (nullopt).
constexpr int RequirementsPart = 250;
std::optional<QStringList>
requirements(const QVector<ReportStore::Requirement>& requirements,
             const std::function<bool(int done, int total)>& progress = {});

// A whole document around a record's body.
QString document(const QString& body);

} // namespace ReportBuilder
