#pragma once

#include "Context.h"
#include "Report.h"
#include "SqlTrace.h"
#include "Workloads.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

class Db;

// The benchmark run: the data sets, then each workload on each engine, Tarsel and the floor
// in turn, each run undone before the next.
class Bench {
public:
    struct Options {
        double scale = 1;
        std::uint64_t seed = 1;
        QString work;
        QString dsn;        // PostgreSQL through this data source, when set
        bool sqlite = true; // measure SQLite (its data set is made in any case)
        int runs = 5;
        QVector<Workloads::Id> workloads;
        QString csv;
        bool history = false; // each engine measured again with the change history kept
    };

    // One side of a run: Tarsel's or the floor's, each with copies of its own.
    struct Side {
        bool floor;
        QString processCopy, cycleCopy, exportFile;
    };

    explicit Bench(Options options);
    ~Bench();
    int run();

private:
    void measureEngine(Context& c, QVector<Report::Row>& rows, bool history = false);
    void measure(Workloads::Id id, Context& c, Db& repo, Report::Row& row);
    void capture(Workloads::Id id, const Context& sqlite, QVector<SqlTrace::Statement>& out);

    // One run of Tarsel's side, set up and undone around it; its seconds.
    double tarselRun(Workloads::Id id, Context& c, Db& repo, Report::Row& row);
    // One run of the floor, set up and undone around it; its seconds.
    double floorRun(Workloads::Id id, Context& c, Db& repo);
    // W17 on either side, a whole program run: its seconds; Tarsel's peak memory into `row`.
    double listProcesses(Context& c, Db& repo, const Side& side, Report::Row* row);
    // Around each run: what it needs, whether it did the work, and its undoing.
    void setUp(Workloads::Id id, Context& c, Db& repo, const Side& side);
    void check(Workloads::Id id, Context& c, Db& repo, const Side& side);
    void undo(Workloads::Id id, Context& c, Db& repo, const Side& side);
    // Set-up and undo that a workload needs once, around all its runs.
    void before(Workloads::Id id, Context& c, Db& repo);
    void after(Workloads::Id id, Context& c, Db& repo);

    double replaySelects(const QVector<SqlTrace::Statement>& statements, const Context& c,
                         bool wholeProcesses);
    double script(const Context& c, const QString& name, QVariantMap values);
    QVariantMap scriptValues(const Context& c) const;
    void removeImported(Context& c, Db& repo);
    void addRequirementsUpTo(Context& c, Db& repo, int total);
    void saveSetFields(const Context& c, Db& repo);
    void restoreSetFields(const Context& c, Db& repo);
    QVector<QVariantList> m_setFieldsSaved; // W14's processes: status, owner, modifier, date, key
    static constexpr int kPrintedRequirements = 100000; // W10
    static constexpr int kSetFieldsCount = 10000;       // W14
    void vacuum(const Context& c, Db& repo, const QString& tables);
    QString log(const QString& name) const;
    // W16
    void prepareCopyTarget(const Context& c);
    void emptyCopyTarget(const Context& c);
    void checkCopyTarget(Db& repo, bool floor);
    double copyRun(Context& c, Db& repo, Report::Row& row);
    double copyFloor(Context& c, Db& repo);
    void copyBack(const Context& c);
    QString m_copyIni, m_copyReport;

    Options m_options;
    Context m_sqlite; // the data set the SELECTs are captured on
    QVector<SqlTrace::Statement> m_startSelects, m_openSelects, m_tabSelects;
    int m_importedFrom = 0; // W3, W10: the requirement keys above this one were added for it
};
