#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

// The commands a pipeline runs against a repository: list, show, export-requirements,
// import-requirements, copy, print. Each signs in as the program does and works through the
// stores.
namespace AutomationCommands {

// Arguments after the command's name; returns the exit status (0, 1 refused or failed, 2 bad
// arguments) and has written its messages to err.
using Command = std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)>;

std::optional<Command> command(const QString& name);
// Whether the command lays out reports, which takes a (headless) graphical application.
bool needsGui(const QString& name);
// Their part of the companion command's usage text.
QString usage();

} // namespace AutomationCommands
