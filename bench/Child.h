#pragma once

#include <QString>
#include <QStringList>

// One workload in a process of its own, so that its peak memory is its own. The parent starts
// the benchmark program again with these arguments:
//   --child ID --context FILE --result FILE [--capture FILE]
// The result file holds "name=value" lines: seconds, statements (round trips to the
// repository while the clock ran), ready (W1: the monotonic clock when the window was ready),
// peak (the process's peak resident memory in MB), error. With --capture, the SELECTs run
// while the clock ran are written to that file.
namespace Child {

bool isChild(int argc, char** argv);
int main(int argc, char** argv);

struct Result {
    double seconds = 0;
    double ready = 0;
    qint64 statements = -1;
    double peakMb = 0; // 0 where the system does not say
    QString error;
};
Result readResult(const QString& path);

// W23: what is typed into the requirement choice's Find box, one more key each time.
QStringList typedTexts();

} // namespace Child
