#include "AdminArguments.h"

namespace AdminCli {

Arguments::Arguments(const QStringList& args, const QStringList& valueOptions,
                     const QStringList& positionals, const QStringList& flags,
                     const QStringList& mayBeEmpty)
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QString& name : valueOptions)
        m_parser.addOption(
            QCommandLineOption(QStringList{name}, QString(), QStringLiteral("value")));
    for (const QString& name : flags)
        m_parser.addOption(QCommandLineOption(QStringList{name}));
    m_parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("help"), QStringLiteral("h")}));
    // QCommandLineParser expects the program name first.
    if (!m_parser.parse(QStringList{QStringLiteral("tarsel-admin")} + args))
        throw UsageError{m_parser.errorText()};
    m_help = m_parser.isSet(QStringLiteral("help"));
    if (m_help)
        return;
    for (const QString& name : valueOptions) {
        const QStringList values = m_parser.values(name);
        if (values.size() > 1)
            throw UsageError{QStringLiteral("--%1 is given more than once.").arg(name)};
        if (values.size() == 1 && values.first().isEmpty() && !mayBeEmpty.contains(name))
            throw UsageError{QStringLiteral("--%1 needs a value.").arg(name)};
    }
    const QStringList pos = m_parser.positionalArguments();
    qsizetype required = 0;
    for (const QString& p : positionals)
        required += p.startsWith(QLatin1Char('[')) ? 0 : 1;
    // A last name ending in "..." ("NAME...") takes any number of arguments, one at least.
    const bool many = !positionals.isEmpty() && positionals.last().endsWith(QLatin1String("..."));
    if (!many && pos.size() > positionals.size())
        throw UsageError{
            QStringLiteral("Unexpected argument '%1'.").arg(pos.at(positionals.size()))};
    if (pos.size() < required)
        throw UsageError{QStringLiteral("Missing %1.").arg(positionals.at(pos.size()))};
    for (const QString& p : pos)
        if (p.isEmpty())
            throw UsageError{QStringLiteral("An empty argument is no file or folder name.")};
}

} // namespace AdminCli
