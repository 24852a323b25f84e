#include "trace/frmTrace.h"

#include "common/AccessibleNames.h"
#include "common/FindBox.h"
#include "common/KeyedRows.h"
#include "common/ListFill.h"
#include "common/Prompt.h"
#include "common/WaitCursor.h"
#include "data/Db.h"
#include "data/Globals.h"
#include "requirements/RequirementsFile.h"
#include "trace/TraceExport.h"
#include "ui_frmTrace.h"

#include <QDir>
#include <algorithm>
#include <QHeaderView>
#include <QLocale>
#include <QStandardPaths>

namespace {

const char* levelName(TraceModel::Level level)
{
    switch (level) {
    case TraceModel::Level::Process:
        return "Process";
    case TraceModel::Level::Cycle:
        return "Cycle";
    case TraceModel::Level::Schedule:
        return "Schedule";
    default:
        return "Requirement";
    }
}

TraceModel::Level levelOf(TraceStore::Gap::Kind kind)
{
    switch (kind) {
    case TraceStore::Gap::Kind::CycleInNoSchedule:
        return TraceModel::Level::Cycle;
    case TraceStore::Gap::Kind::ScheduleCycleGone:
        return TraceModel::Level::Schedule;
    default:
        return TraceModel::Level::Process;
    }
}

std::function<void(frmTrace&)>& testDriver()
{
    static std::function<void(frmTrace&)> driver;
    return driver;
}

} // namespace

frmTrace::frmTrace(Globals& globals, Opener opener, Printer printer, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmTrace>())
    , ui(*m_form)
    , m_globals(globals)
    , m_opener(std::move(opener))
    , m_printer(std::move(printer))
{
    ui.setupUi(this);
    const int version = globals.CurrentVersionKey;
    const int environment = globals.CurrentEnvironmentKey;
    TraceModel::Reader reader{
        [&globals, version](int key) { return TraceStore::processesOf(globals.repo(), version, key); },
        [&globals, environment](int key) {
            return TraceStore::cyclesOf(globals.repo(), environment, key);
        },
        [&globals, environment](int key) {
            return TraceStore::schedulesOf(globals.repo(), environment, key);
        }};
    m_tree = std::make_unique<TraceModel>(std::move(reader), version);
    m_tree->setErrorHandler([](const QString& message) {
        Prompt::error(QStringLiteral("Error while tracing Requirements: ") + message);
    });
    ui.tvTrace->setModel(m_tree.get());
    m_gapRows = std::make_unique<KeyedRowsModel>();
    ui.lbTraceGaps->setModel(m_gapRows.get());
    FindBox::attach(ui.tvTrace);
    FindBox::attach(ui.lbTraceGaps);
    AccessibleNames::nameControls(this, {{ui.tvTrace, QStringLiteral("Requirements traced")},
                                         {ui.lbTraceGaps, QStringLiteral("Gaps")}});
    ui.tvTrace->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    ui.tvTrace->header()->setStretchLastSection(true);
    ui.tvTrace->setColumnWidth(0, fontMetrics().averageCharWidth() * 50);

    for (QCheckBox* box : {ui.ckUncoveredOnly, ui.ckUnrunOnly, ui.ckUnscheduledOnly})
        connect(box, &QCheckBox::toggled, this, &frmTrace::showRequirements);
    connect(ui.tabTrace, &QTabWidget::currentChanged, this, [this](int page) {
        if (ui.tabTrace->widget(page) == ui.pgTraceGaps)
            showGaps();
    });
    connect(ui.tvTrace, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        const auto level = TraceModel::Level(index.data(TraceModel::LevelRole).toInt());
        if (level != TraceModel::Level::Requirement)
            open(level, index.data(TraceModel::KeyRole).toInt(),
                 index.siblingAtColumn(0).data().toString());
    });
    connect(ui.lbTraceGaps, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        const int row = ListFill::rowOfIndex(ui.lbTraceGaps, index);
        if (row >= 0 && row < m_gaps.size())
            open(levelOf(m_gaps[row].kind), m_gaps[row].key, m_gaps[row].name);
    });
    connect(ui.cmdPrintTrace, &QPushButton::clicked, this, [this] { m_printer(filters()); });
    connect(ui.cmdExportTrace, &QPushButton::clicked, this, &frmTrace::exportPaths);
    connect(ui.cmdTraceClose, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the find box or on an entry is not a press of Print.
    for (QPushButton* b : {ui.cmdPrintTrace, ui.cmdExportTrace, ui.cmdTraceClose})
        b->setAutoDefault(false);
    if (parent)
        resize(std::max(width(), parent->width() * 3 / 4), std::max(height(), parent->height() * 3 / 4));
    ui.tvTrace->setFocus();
}

frmTrace::~frmTrace() = default;

bool frmTrace::failed(const DbError& e)
{
    Prompt::error(QStringLiteral("Error while tracing Requirements: ") + e.message());
    return false;
}

bool frmTrace::load()
{
    WaitCursor wait;
    try {
        m_requirements = TraceStore::requirements(m_globals.repo(), m_globals.CurrentVersionKey,
                                                  m_globals.CurrentEnvironmentKey);
    } catch (const DbError& e) {
        wait.pause();
        return failed(e);
    }
    ui.lblTraceSummary->setText(TraceStore::summaryText(TraceStore::summarize(m_requirements)));
    showRequirements();
    return true;
}

void frmTrace::setTestDriver(std::function<void(frmTrace&)> driver)
{
    testDriver() = std::move(driver);
}

void frmTrace::run()
{
    if (testDriver()) {
        show();
        testDriver()(*this);
        if (isVisible())
            reject();
        return;
    }
    exec();
}

int frmTrace::filters() const
{
    return (ui.ckUncoveredOnly->isChecked() ? TraceStore::Uncovered : 0) |
           (ui.ckUnrunOnly->isChecked() ? TraceStore::Unrun : 0) |
           (ui.ckUnscheduledOnly->isChecked() ? TraceStore::Unscheduled : 0);
}

void frmTrace::showRequirements()
{
    m_tree->show(m_requirements, filters());
}

// Read when first shown: the gaps of a large version run to many thousands of rows, which the
// tree does not need.
void frmTrace::showGaps()
{
    if (m_gapsRead)
        return;
    WaitCursor wait;
    try {
        m_gaps = TraceStore::gaps(m_globals.repo(), m_globals.CurrentVersionKey,
                                  m_globals.CurrentEnvironmentKey);
    } catch (const DbError& e) {
        wait.pause();
        failed(e);
        return;
    }
    m_gapsRead = true;
    KeyedRowList rows;
    rows.reserve(m_gaps.size());
    for (const TraceStore::Gap& g : m_gaps)
        rows.push_back({g.text(), g.key});
    m_gapRows->setRows(std::move(rows));
    ui.tabTrace->setTabText(ui.tabTrace->indexOf(ui.pgTraceGaps),
                            QStringLiteral("Gaps (%1)").arg(QLocale().toString(m_gaps.size())));
}

void frmTrace::open(TraceModel::Level level, int key, const QString& name)
{
    switch (m_opener(level, key)) {
    case Opened::Yes:
        accept();
        break;
    case Opened::NotListed:
        // A cycle of another version, or a record the list's filter hides.
        Prompt::message(QStringLiteral("The %1 \"%2\" is not in the list of its page, so it cannot "
                                       "be opened from here.")
                            .arg(QLatin1String(levelName(level)), name));
        break;
    case Opened::Cancelled:
        break;
    }
}

void frmTrace::exportPaths()
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const auto file = Prompt::saveFile(QStringLiteral("Export Trace"),
                                       folder.filePath(QStringLiteral("Trace.csv")),
                                       QStringLiteral("CSV files (*.csv)"));
    if (!file)
        return;
    WaitCursor wait;
    QVector<TraceStore::Path> paths;
    try {
        paths = TraceStore::passing(TraceStore::paths(m_globals.repo(),
                                                      m_globals.CurrentVersionKey,
                                                      m_globals.CurrentEnvironmentKey),
                                    filters());
        TraceExport::writeCsv(*file, paths);
    } catch (const DbError& e) {
        wait.pause();
        failed(e);
        return;
    } catch (const FileError& e) {
        wait.pause();
        Prompt::error(QStringLiteral("Error while exporting the trace: ") + e.message());
        return;
    }
    wait.pause();
    Prompt::message(QStringLiteral("Exported %1 to %2.")
                        .arg(paths.size() == 1 ? QStringLiteral("1 path")
                                               : QLocale().toString(paths.size()) +
                                                     QStringLiteral(" paths"),
                             QDir::toNativeSeparators(*file)));
}
