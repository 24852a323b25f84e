#pragma once

#include "dialogs/ReportStore.h"

#include <QString>
#include <QStringList>

// The reports' text as HTML for a QTextDocument: one section per record, each record from a
// new page. Every stored text is escaped, so a name is never read as markup.
namespace ReportBuilder {

QString process(const ReportStore::Process& p, bool newPage);
QString cycle(const ReportStore::Cycle& c, bool newPage);
QString schedule(const ReportStore::Schedule& s, bool newPage);
// The requirements with the processes that name each, and those no process names.
QString requirements(const QVector<ReportStore::Requirement>& requirements);

// A whole document from its sections.
QString document(const QStringList& sections);

} // namespace ReportBuilder
