#include "AdminCli.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarsel-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return AdminCli::run(app.arguments().mid(1), out, err);
}
