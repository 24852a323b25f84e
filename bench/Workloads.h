#pragma once

#include <QString>
#include <QVector>
#include <optional>

// The workloads of the benchmark and the targets they are held to.
namespace Workloads {

enum class Id { W1, W2, W3, W4, W5, W6, W7, W8, W9, W10, W11, W12, W13, W14, W15, W16, W17, W18, W19, W20, W21, W22, W23, W24 };

struct Workload {
    Id id;
    const char* name;   // "W1"
    const char* title;  // what the user does
    double sqliteRatio; // Tarsel's median at most this many times the floor's
    double postgresRatio;
    double sqlitePeakMb; // 0: no memory target
};

const QVector<Workload>& all();
const Workload& get(Id id);
std::optional<Id> byName(const QString& name);

} // namespace Workloads
