#include "HistoryCommand.h"

#include "AdminArguments.h"
#include "AutomationSession.h"
#include "CommandOutput.h"
#include "data/Db.h"
#include "history/HistoryStore.h"

namespace HistoryCommand {

namespace {

using AdminCli::Arguments;
using AdminCli::UsageError;
using AutomationSession::Refused;

QDateTime parseSince(const QString& text)
{
    QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            when = day.startOfDay();
    }
    if (!when.isValid())
        throw UsageError{QStringLiteral("--since needs a date (yyyy-mm-dd) or a date and time "
                                        "(yyyy-mm-ddThh:mm:ss), not '%1'.")
                             .arg(text)};
    return when;
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "  history process|cycle|schedule|requirement NAME|KEY [--version KEY]\n"
        "          [--since DATE] [--format table|json|csv]\n"
        "  history --since DATE [--format table|json|csv]\n"
        "      The change history: who changed the record, when, and each field from what to\n"
        "      what, newest first; or every change since DATE (yyyy-mm-dd or\n"
        "      yyyy-mm-ddThh:mm:ss). A name is that of a record of --version KEY (of any\n"
        "      version without it), or the last name of one renamed or deleted since.\n");
}

int run(const QStringList& args, QTextStream& out, const QString& help)
{
    const Arguments a(args,
                      AutomationSession::options() + QStringList{QStringLiteral("version"),
                                                                 QStringLiteral("since"),
                                                                 QStringLiteral("format")},
                      {QStringLiteral("[KIND]"), QStringLiteral("[RECORD]")});
    if (a.help()) {
        out << help;
        return 0;
    }
    const CommandOutput::Format format =
        CommandOutput::parseFormat(a.value(QStringLiteral("format")));
    HistoryStore::Filter filter;
    if (a.isSet(QStringLiteral("since")))
        filter.since = parseSince(a.value(QStringLiteral("since")));
    QString record;
    if (a.positionalCount() == 0) {
        if (!filter.since.isValid())
            throw UsageError{QStringLiteral("history needs a record (KIND NAME|KEY) or --since "
                                            "DATE.")};
        if (a.isSet(QStringLiteral("version")))
            throw UsageError{QStringLiteral("history --since takes --version only with a record.")};
    } else {
        ChangeLog::Kind kind;
        if (!ChangeLog::kindFromName(a.positional(0), &kind))
            throw UsageError{QStringLiteral("history shows process|cycle|schedule|requirement, "
                                            "not '%1'.")
                                 .arg(a.positional(0))};
        if (a.positionalCount() < 2)
            throw UsageError{
                QStringLiteral("history %1 needs a name or a key.").arg(a.positional(0).toLower())};
        if (kind == ChangeLog::Kind::Schedule && a.isSet(QStringLiteral("version")))
            throw UsageError{QStringLiteral("history schedule takes no --version.")};
        filter.kind = kind;
        record = a.positional(1);
    }

    auto g = AutomationSession::signIn(a);
    Db& db = g->repo();
    if (!ChangeLog::isKept(db))
        throw Refused{HistoryStore::notKeptText()};
    std::optional<int> version;
    if (a.isSet(QStringLiteral("version"))) {
        AutomationSession::useVersion(*g, a);
        version = g->CurrentVersionKey;
    }
    if (filter.kind) {
        bool isKey = false;
        const int key = record.toInt(&isKey);
        if (isKey && key > 0) {
            filter.recordKey = key;
        } else {
            const QVector<int> keys = HistoryStore::recordsNamed(db, *filter.kind, record, version);
            const QString kind = ChangeLog::kindName(*filter.kind).toLower();
            if (keys.isEmpty())
                throw Refused{
                    QStringLiteral("No %1 is or was named \"%2\"%3.")
                        .arg(kind, record,
                             version ? QStringLiteral(" in version %1").arg(*version) : QString())};
            if (keys.size() > 1) {
                QStringList listed;
                for (const int k : keys)
                    listed << QString::number(k);
                throw Refused{QStringLiteral("%1 %2s are or were named \"%3\" (keys %4): give "
                                             "--version KEY or the key.")
                                  .arg(keys.size())
                                  .arg(kind, record, listed.join(QStringLiteral(", ")))};
            }
            filter.recordKey = keys.first();
        }
    }

    using CommandOutput::Column;
    const QVector<Column> columns{{"change", "Change"}, {"when", "When"},   {"who", "Who"},
                                  {"kind", "Kind"},     {"key", "Key"},     {"name", "Name"},
                                  {"action", "Action"}, {"field", "Field"}, {"old", "Old"},
                                  {"new", "New"}};
    std::optional<CommandOutput::JsonWriter> json;
    if (format == CommandOutput::Format::Json)
        json.emplace(out);
    CommandOutput::RowOutput rows(format, out, columns, json ? &*json : nullptr);
    HistoryStore::each(db, filter, [&](const HistoryStore::Line& l) {
        const bool field = !l.column.isEmpty();
        rows.add({l.changeKey, l.when.toString(Qt::ISODate), l.who, ChangeLog::kindName(l.kind),
                  l.recordKey, l.recordName, l.action,
                  field ? CommandOutput::Value(HistoryStore::columnLabel(l.column))
                        : CommandOutput::Value(),
                  field ? CommandOutput::Value(l.oldShown) : CommandOutput::Value(),
                  field ? CommandOutput::Value(l.newShown) : CommandOutput::Value()});
    });
    rows.finish();
    return 0;
}

} // namespace HistoryCommand
