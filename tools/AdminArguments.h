#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The companion command's argument parsing, shared by its commands.
namespace AdminCli {

// Bad arguments: exit status 2.
struct UsageError {
    QString message;
};

// Parses one command's arguments: the options that take a value, the options that stand
// alone (flags), and the positional arguments by the names the usage text gives them; a name
// in brackets ("[NAME]") is optional, every other one required; a last one ending in "..."
// ("NAME...") takes one or more. A value option given with an
// empty value is bad, unless it is one of `mayBeEmpty` (a name, which the command itself
// refuses with its own message).
class Arguments {
public:
    Arguments(const QStringList& args, const QStringList& valueOptions,
              const QStringList& positionals = {}, const QStringList& flags = {},
              const QStringList& mayBeEmpty = {});

    bool help() const { return m_help; }
    QString value(const QString& name) const { return m_parser.value(name); }
    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString positional(int i) const { return m_parser.positionalArguments().at(i); }
    int positionalCount() const { return int(m_parser.positionalArguments().size()); }
    QStringList positionals() const { return m_parser.positionalArguments(); }

private:
    QCommandLineParser m_parser;
    bool m_help = false;
};

} // namespace AdminCli
