#pragma once

#include "data/Globals.h"

#include <QStringList>
#include <memory>

namespace AdminCli {
class Arguments;
}

// Signing in for a command as the program does at start-up: the settings file's repository,
// or the one --sqlite FILE / --dsn NAME names; the settings' user, or --user ID; the
// settings' environment, or --environment KEY.
namespace AutomationSession {

// The options every automation command takes for it.
QStringList options();
QString optionsUsage();

// A failure to sign in or a refusal: exit status 1, the message on standard error.
struct Refused {
    QString message;
};

// Refused with start-up's own message when it cannot sign in.
std::unique_ptr<Globals> signIn(const AdminCli::Arguments& a);

// --version KEY: a version of the environment, as the start-up dialog offers them; fixes the
// version, its application and its text in `g`. UsageError when it is missing or no number,
// Refused when the environment has no such version.
void useVersion(Globals& g, const AdminCli::Arguments& a);

// A whole number above 0 given with --name; UsageError otherwise.
int keyOption(const AdminCli::Arguments& a, const QString& name);

} // namespace AutomationSession
