#pragma once
// The tool run in the test's own process: its exit code and what it wrote to stdout and stderr.

#include "cli/CliCommands.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct CliRun {
    int code;
    QString out;
    QString err;
};

inline CliRun runCli(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = Cli::run(args, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}
