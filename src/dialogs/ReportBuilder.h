#pragma once

#include "dialogs/ReportStore.h"

#include <QString>
#include <QStringList>

// The reports' text as HTML for a QTextDocument, one document per record. Every stored text is
// escaped, so a name is never read as markup.
namespace ReportBuilder {

QString process(const ReportStore::Process& p);
QString cycle(const ReportStore::Cycle& c);
QString schedule(const ReportStore::Schedule& s);
// The requirements with the processes that name each, and those no process names.
QString requirements(const QVector<ReportStore::Requirement>& requirements);

// A whole document around a record's body.
QString document(const QString& body);

} // namespace ReportBuilder
