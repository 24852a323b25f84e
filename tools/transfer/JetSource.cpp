#include "JetSource.h"

#include "data/DbError.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <iconv.h>
#include <mdbtools.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace Transfer {

namespace {

// Every bound value lands in a buffer of this size; a memo longer than that (in UTF-8) is
// refused rather than cut. Jet's own forms take 65,535 characters.
constexpr size_t kBindSize = 8 * 1024 * 1024;

// libmdb says why it cannot open a file on standard error only: catch what it writes there.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file.reset(std::tmpfile());
        m_saved = ::dup(STDERR_FILENO);
        if (m_file && m_saved >= 0)
            ::dup2(::fileno(m_file.get()), STDERR_FILENO);
    }
    QString finish()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        if (!m_file)
            return {};
        std::rewind(m_file.get());
        QByteArray text;
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file.get())) > 0)
            text.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(text).simplified();
    }
    ~StderrCapture() { finish(); }

private:
    struct Closer {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, Closer> m_file;
    int m_saved = -1;
};

struct TableCloser {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

MdbColumn* columnAt(MdbTableDef* t, unsigned i)
{
    return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
}

Column columnOf(const MdbColumn* c, bool jet3)
{
    Column out;
    out.name = QString::fromUtf8(c->name);
    switch (c->col_type) {
    case MDB_BOOL:
        out.kind = Kind::Boolean;
        out.sourceType = QStringLiteral("Yes/No");
        break;
    case MDB_BYTE:
        out.kind = Kind::SmallInt; // 0..255
        out.sourceType = QStringLiteral("Byte");
        break;
    case MDB_INT:
        out.kind = Kind::SmallInt;
        out.sourceType = QStringLiteral("Integer");
        break;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        out.kind = Kind::Integer;
        out.sourceType = c->is_long_auto ? QStringLiteral("AutoNumber") : QStringLiteral("Long");
        break;
    case MDB_MONEY:
        out.kind = Kind::Decimal;
        out.precision = 19;
        out.scale = 4;
        out.sourceType = QStringLiteral("Currency");
        break;
    case MDB_FLOAT:
        out.kind = Kind::Single;
        out.sourceType = QStringLiteral("Single");
        break;
    case MDB_DOUBLE:
        out.kind = Kind::Double;
        out.sourceType = QStringLiteral("Double");
        break;
    case MDB_DATETIME:
        out.kind = Kind::DateTime;
        out.sourceType = QStringLiteral("Date/Time");
        break;
    case MDB_NUMERIC:
        // libmdb's reading of precision and scale is not to be trusted for Jet 4: the value
        // goes to an exact decimal of any size instead.
        out.kind = Kind::Decimal;
        out.sourceType = QStringLiteral("Decimal");
        break;
    case MDB_TEXT:
        out.kind = Kind::Text;
        out.length = jet3 ? c->col_size : c->col_size / 2; // Jet 4 counts UCS-2 bytes
        out.sourceType = QStringLiteral("Text(%1)").arg(out.length);
        break;
    case MDB_MEMO:
        out.kind = Kind::Memo;
        out.sourceType = QStringLiteral("Memo");
        break;
    case MDB_REPID:
        out.kind = Kind::Text;
        out.length = 38;
        out.sourceType = QStringLiteral("Replication ID");
        break;
    case MDB_OLE:
        out.kind = Kind::Binary;
        out.sourceType = QStringLiteral("OLE Object");
        break;
    default:
        out.kind = Kind::Binary;
        out.sourceType = QStringLiteral("Binary");
        break;
    }
    return out;
}

// A Jet date is days since 30 December 1899; the fraction is the time of day, also for
// negative days (-1.25 is 29 December 1899, 06:00).
QString jetDate(double days)
{
    const double whole = std::trunc(days);
    qint64 ms = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
    qint64 day = qint64(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        day += days < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    const QTime time = QTime(0, 0).addMSecs(int(ms));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace

struct JetSource::Handle {
    MdbHandle* mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

JetSource::JetSource(const QString& path, const QString& charset)
    : m_path(path)
    , m_handle(std::make_unique<Handle>())
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(path));
    if (!info.isFile())
        throw DbError(QStringLiteral("'%1' is a folder, not a database file.").arg(path));
    if (!charset.isEmpty()) {
        iconv_t probe = iconv_open("UTF-8", charset.toLatin1().constData());
        if (probe == iconv_t(-1))
            throw DbError(QStringLiteral("--charset %1 is no code page this system knows "
                                         "(iconv --list names them).")
                              .arg(charset));
        iconv_close(probe);
    }
    // libmdb reads the Jet 3 code page and the target character set when it opens a file.
    qputenv("MDB_JET3_CHARSET", charset.isEmpty() ? QByteArray("CP1252") : charset.toLatin1());
    qputenv("MDBICONV", "UTF-8");
    QString reason;
    {
        StderrCapture capture;
        m_handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (m_handle->mdb && !mdb_read_catalog(m_handle->mdb, MDB_TABLE)) {
            mdb_close(m_handle->mdb);
            m_handle->mdb = nullptr;
        }
        reason = capture.finish();
    }
    MdbHandle* mdb = m_handle->mdb;
    if (!mdb) {
        if (reason.isEmpty()) {
            // libmdb gives up silently on a file that does not begin as a Jet file does.
            QFile f(path);
            const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
            reason = head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB"
                         ? QStringLiteral("libmdb could not read it")
                         : QStringLiteral("libmdb found no Jet file header");
        }
        throw DbError(QStringLiteral("%1 is not a Jet database, or damaged: %2. Nothing was "
                                     "written.")
                          .arg(path, reason));
    }
    mdb_set_bind_size(mdb, kBindSize);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
}

JetSource::~JetSource() = default;

QString JetSource::describe() const
{
    return QStringLiteral("Jet file %1").arg(m_path);
}

int JetSource::jetVersion() const
{
    // libmdb counts from 0 for Jet 3.
    return m_handle->mdb->f->jet_version + 3;
}

QVector<Table> JetSource::tables()
{
    MdbHandle* mdb = m_handle->mdb;
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
    QVector<Table> out;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        TablePtr t(mdb_read_table(entry));
        if (!t || !mdb_read_columns(t.get()))
            throw DbError(QStringLiteral("%1 is not a Jet database, or damaged: the table %2 "
                                         "cannot be read")
                              .arg(m_path, QString::fromUtf8(entry->object_name)));
        Table table;
        table.name = QString::fromUtf8(t->name);
        for (unsigned c = 0; c < t->num_cols; ++c)
            table.columns.push_back(columnOf(columnAt(t.get(), c), jet3));
        mdb_read_indices(t.get());
        for (unsigned x = 0; x < t->num_idxs; ++x) {
            const auto* index = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, x));
            if (index->index_type != 1) // the primary key
                continue;
            for (unsigned k = 0; k < index->num_keys; ++k) {
                const int n = index->key_col_num[k] - 1;
                if (n >= 0 && n < int(t->num_cols))
                    table.key << table.columns[n].name;
            }
        }
        if (table.key.size() == 1) {
            const int n = table.columnIndex(table.key.first());
            table.identity = columnAt(t.get(), unsigned(n))->is_long_auto != 0;
        }
        out.push_back(table);
    }
    std::sort(out.begin(), out.end(), [](const Table& a, const Table& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

void JetSource::read(const Table& table, const std::function<void(const Row&)>& onRow)
{
    MdbHandle* mdb = m_handle->mdb;
    QByteArray name = table.name.toUtf8();
    TablePtr t(mdb_read_table_by_name(mdb, name.data(), MDB_TABLE));
    if (!t || !mdb_read_columns(t.get()) || int(t->num_cols) != table.columns.size())
        throw DbError(QStringLiteral("the table cannot be read from %1").arg(m_path));
    const int n = int(t->num_cols);
    std::vector<std::unique_ptr<char[]>> buffers(static_cast<size_t>(n));
    std::vector<int> lengths(static_cast<size_t>(n), 0);
    for (int c = 0; c < n; ++c) {
        buffers[size_t(c)].reset(new char[kBindSize]); // untouched pages cost nothing
        mdb_bind_column(t.get(), c + 1, buffers[size_t(c)].get(), &lengths[size_t(c)]);
    }
    mdb_rewind_table(t.get());
    const int keyColumn = table.key.isEmpty() ? -1 : table.columnIndex(table.key.first());
    Row row(n);
    QString error;
    while (mdb_fetch_row(t.get())) {
        for (int c = 0; c < n; ++c) {
            MdbColumn* col = columnAt(t.get(), unsigned(c));
            const Column& column = table.columns[c];
            const char* text = buffers[size_t(c)].get();
            const int length = lengths[size_t(c)];
            QVariant raw;
            if (col->col_type == MDB_BOOL) {
                raw = QByteArray(text, length) == "1";
            } else if (length == 0) {
                // libmdb hands over NULL (and a zero-length text) as nothing
                raw = QVariant();
            } else if (col->col_type == MDB_FLOAT || col->col_type == MDB_DOUBLE ||
                       col->col_type == MDB_DATETIME) {
                // The binary value from the row itself: libmdb's text has fewer digits. Its
                // text checks that the row's page is the one read.
                const double value = col->col_type == MDB_FLOAT
                                         ? double(mdb_get_single(mdb->pg_buf, col->cur_value_start))
                                         : mdb_get_double(mdb->pg_buf, col->cur_value_start);
                const QString libmdb = QString::fromUtf8(text, length);
                if (col->col_type == MDB_DATETIME) {
                    const QString exact = jetDate(value);
                    raw = exact.left(19) == libmdb ? exact : libmdb;
                } else {
                    bool ok = false;
                    const double shown = libmdb.toDouble(&ok);
                    const bool same = ok && (shown == value ||
                                             std::fabs(shown - value) <= std::fabs(value) * 1e-6);
                    raw = same ? QVariant(value) : QVariant(shown);
                    if (col->col_type == MDB_FLOAT)
                        raw = QVariant(float(raw.toDouble()));
                }
            } else if (col->col_type == MDB_OLE) {
                size_t size = 0;
                void* data = mdb_ole_read_full(mdb, col, &size);
                raw = QByteArray(static_cast<const char*>(data), qsizetype(size));
                g_free(data);
            } else if (col->col_type == MDB_BINARY) {
                raw = QByteArray(text, length);
            } else {
                if (col->col_type == MDB_MEMO && size_t(length) >= kBindSize - 1)
                    throw DbError(QStringLiteral("row %1, column %2: the memo is longer than "
                                                 "%3 bytes and cannot be read in full")
                                      .arg(keyColumn >= 0 ? row[keyColumn].toString()
                                                          : QStringLiteral("without a key"),
                                           column.name)
                                      .arg(kBindSize));
                raw = QString::fromUtf8(text, length);
            }
            if (!normalize(column, raw, row[c], error))
                throw DbError(QStringLiteral("row %1, column %2: %3")
                                  .arg(keyColumn >= 0 && keyColumn < c ? row[keyColumn].toString()
                                                                       : QStringLiteral("?"),
                                       column.name, error));
        }
        onRow(row);
    }
}

} // namespace Transfer
