// tarsel-onelist: the memory a plain Qt program needs to show a version's processes. It reads
// the rows Tarsel's process list reads, with the same SELECT, into one list model and shows them
// in one QListView; then it prints the rows, the time to the first paint and its peak memory.
// The benchmark README compares Tarsel's peak with this one's.
//
//   tarsel-onelist REPOSITORY.db VERSIONKEY
#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>
#include <cstdio>

namespace {

struct Row {
    QString name;
    int key = 0;
};

class Rows : public QAbstractListModel {
public:
    explicit Rows(QVector<Row> rows)
        : m_rows(std::move(rows))
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Row& r = m_rows.at(index.row());
        if (role == Qt::DisplayRole)
            return r.name;
        if (role == Qt::UserRole)
            return r.key;
        return {};
    }

private:
    QVector<Row> m_rows;
};

// The high-water mark of the resident set, in MB.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarsel-onelist REPOSITORY.db VERSIONKEY\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QVector<Row> rows;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT iProcessKey, sProcessName, iProcessType FROM tProcess "
                                 "WHERE iProcessVerKey = ? ORDER BY sProcessName"));
        q.addBindValue(QString::fromLocal8Bit(argv[2]).toInt());
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
        while (q.next())
            rows.push_back({q.value(1).toString(), q.value(0).toInt()});
    }
    const int count = int(rows.size());
    Rows model(std::move(rows));
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(400, 600);
    view.show();
    QApplication::processEvents();
    std::printf("rows %d, %.1f ms to the first paint, peak %.0f MB\n", count,
                clock.nsecsElapsed() / 1e6, peakMb());
    return 0;
}
