#include "dialogs/ReportComponent.h"

#include "carry/VersionCompare.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "common/WaitCursor.h"
#include "data/Globals.h"
#include "dialogs/ReportBuilder.h"
#include "dialogs/ReportChoice.h"
#include "dialogs/ReportPrinter.h"
#include "dialogs/ReportStore.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {

struct KindText {
    int kind;
    const char* singular;
    const char* plural;
};

const KindText* kindText(int kind)
{
    static const KindText kinds[] = {
        {ReportComponent::ProcessReport, "Process", "Processes"},
        {ReportComponent::CycleReport, "Cycle", "Cycles"},
        {ReportComponent::ScheduleReport, "Schedule", "Schedules"},
        {ReportComponent::RequirementsReport, "Requirements", "Requirements"},
        {ReportComponent::TraceReport, "Trace", "Trace"},
        {ReportComponent::VersionsReport, "Version Comparison", "Version Comparisons"}};
    for (const KindText& k : kinds) {
        if (k.kind == kind)
            return &k;
    }
    return nullptr;
}

} // namespace

// Progress of a long report, shown once it takes a while; the user may stop it there.
class ReportProgress {
public:
    ReportProgress()
        : m_dialog(QApplication::activeWindow())
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setWindowTitle(QApplication::applicationName());
    }
    // False once the user pressed Cancel.
    bool show(const QString& label, int done, int total)
    {
        if (total > 0 && done >= total) {
            m_dialog.reset();
            return true;
        }
        if (m_dialog.labelText() != label)
            m_dialog.setLabelText(label);
        if (m_dialog.maximum() != total)
            m_dialog.setRange(0, total);
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    }
    // Out of the way of the print dialogs; showing progress again brings it back.
    void hide() { m_dialog.reset(); }

private:
    QProgressDialog m_dialog;
};

namespace {

// One document per record, each printed from a new page; nullopt when the user stopped it.
template <typename Record>
std::optional<ReportPrinter::Report>
documents(const QVector<Record>& records, QString (*body)(const Record&), ReportProgress* progress)
{
    const QString label = QStringLiteral("Laying out the report...");
    const int total = static_cast<int>(records.size());
    ReportPrinter::Report out;
    out.documents.reserve(total);
    for (int i = 0; i < total; ++i) {
        if (progress && i % 50 == 0 && !progress->show(label, i, total))
            return std::nullopt;
        out.documents << ReportBuilder::document(body(records[i]));
    }
    return out;
}

// ---- the steps of a print request ----

// What the chooser offers for a report of `kind`: its texts, the scope, the record by the name
// the editor shows and the records a group is chosen from. `versionText` receives the version
// for the page frame.
ReportChoice::Offer offerFor(Db& db, int kind, const KindText& text, const QString& name,
                             int versionKey, int environmentKey, QString& versionText)
{
    ReportChoice::Offer offer;
    offer.title = QStringLiteral("Print ") + QLatin1String(text.plural);
    offer.singular = QLatin1String(text.singular);
    offer.plural = QLatin1String(text.plural);
    offer.name = name;
    versionText = ReportStore::versionText(db, versionKey);
    offer.scope = QStringLiteral("of ") + versionText;
    switch (kind) {
    case ReportComponent::ProcessReport:
        offer.namedKey = ReportStore::processByName(db, versionKey, name);
        for (const auto& p : ReferenceStore::processes(db, versionKey))
            offer.records.push_back({p.key, p.name});
        break;
    case ReportComponent::CycleReport:
        offer.namedKey = ReportStore::cycleByName(db, versionKey, name);
        offer.records = ReferenceStore::cycles(db, versionKey);
        break;
    case ReportComponent::ScheduleReport:
        offer.scope = QStringLiteral("of this environment");
        offer.namedKey = ReportStore::scheduleByName(db, environmentKey, name);
        offer.records = ReferenceStore::schedules(db, environmentKey);
        break;
    default:
        offer.groups = false;
        break;
    }
    return offer;
}

// The user's choice and, for a PDF, the file to write; nullopt when the user cancelled.
struct Asked {
    ReportChoice::Choice choice;
    QString pdfPath;
};

std::optional<Asked> ask(const ReportChoice::Request& request, const ReportChoice::Offer& offer,
                         const QString& singular)
{
    const std::optional<ReportChoice::Choice> choice = ReportChoice::choose(request, offer);
    if (!choice)
        return std::nullopt;
    Asked asked{*choice, QString()};
    if (choice->output == ReportPrinter::Output::Pdf) {
        const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        const auto file =
            Prompt::saveFile(QStringLiteral("Save Report as PDF"),
                             folder.filePath(singular + QStringLiteral(" report.pdf")),
                             QStringLiteral("PDF files (*.pdf)"));
        if (!file)
            return std::nullopt;
        asked.pdfPath = *file;
    }
    return asked;
}

// The records the choice names; nullopt for every record of the scope.
std::optional<QVector<int>> chosenKeys(const ReportChoice::Offer& offer,
                                       const ReportChoice::Choice& choice)
{
    if (offer.groups && choice.scope == ReportChoice::Scope::Named)
        return QVector<int>{offer.namedKey};
    if (offer.groups && choice.scope == ReportChoice::Scope::Chosen)
        return choice.keys;
    return std::nullopt;
}

// The documents to the printer, the preview or the PDF file, each page in its frame.
ReportPrinter::Result deliver(const Asked& asked, const ReportPrinter::Report& report,
                              const ReportPrinter::PageFrame& frame, WaitCursor& wait,
                              ReportProgress& progress, QString* error)
{
    return ReportPrinter::deliver(
        asked.choice.output, report, frame, asked.pdfPath, wait,
        [&progress](const QString& label, int done, int total) {
            return progress.show(label, done, total);
        },
        error);
}

} // namespace

ReportComponent::ReportComponent(Globals& globals)
    : m_globals(globals)
{
}

void ReportComponent::Initialize(int versionKey)
{
    m_versionKey = versionKey;
}

bool ReportComponent::fail(WaitCursor& wait, const QString& reason)
{
    wait.pause();
    Prompt::error(QStringLiteral("The report could not be printed: ") + reason);
    return false;
}

bool ReportComponent::PrintRequest(int kind, const QString& name, int a1, int a2, int a3, int a4,
                                   int a5, int a6)
{
    WaitCursor wait;
    const ReportChoice::Request request{kind, name, {a1, a2, a3, a4, a5, a6}};
    const KindText* text = kindText(kind);
    if (!text)
        return fail(wait, QStringLiteral("there is no report of kind %1.").arg(kind));
    const QString singular = QLatin1String(text->singular);
    const QString plural = QLatin1String(text->plural);

    ReportChoice::Offer offer;
    QString versionText;
    try {
        offer = offerFor(m_globals.repo(), kind, *text, name, m_versionKey,
                         m_globals.CurrentEnvironmentKey, versionText);
    } catch (const DbError& e) {
        return fail(wait, e.message());
    }

    // The user chooses with the normal cursor.
    wait.pause();
    const std::optional<Asked> asked = ask(request, offer, singular);
    if (!asked)
        return false;
    wait.resume();

    if (offer.groups && asked->choice.scope == ReportChoice::Scope::Named && offer.namedKey == 0)
        return fail(wait, QStringLiteral("no stored %1 is named \"%2\".").arg(singular, name));
    const std::optional<QVector<int>> keys = chosenKeys(offer, asked->choice);

    ReportProgress progress;
    std::optional<ReportPrinter::Report> report;
    try {
        report = build(kind, keys, &progress, a1);
    } catch (const DbError& e) {
        return fail(wait, e.message());
    }
    if (!report)
        return false;
    if (report->isEmpty())
        return fail(wait, QStringLiteral("there are no %1 to print.").arg(plural));
    progress.hide();

    QString error;
    switch (deliver(*asked, *report, frame(singular, versionText), wait, progress, &error)) {
    case ReportPrinter::Result::Done:
        return true;
    case ReportPrinter::Result::Cancelled:
        return false;
    default:
        return fail(wait, error);
    }
}

ReportPrinter::PageFrame ReportComponent::frame(const QString& singular,
                                                const QString& versionText) const
{
    return {singular + QStringLiteral(" Report"), versionText,
            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)};
}

QString ReportComponent::PrintToPdf(int kind, const std::optional<QVector<int>>& keys,
                                    const QString& path)
{
    WaitCursor wait;
    const KindText* text = kindText(kind);
    if (!text)
        return QStringLiteral("there is no report of kind %1.").arg(kind);
    std::optional<ReportPrinter::Report> report;
    QString versionText;
    try {
        // Schedules are the environment's: printed without a version, none is read.
        if (kind != ScheduleReport || m_versionKey != 0)
            versionText = ReportStore::versionText(m_globals.repo(), m_versionKey);
        report = build(kind, keys, nullptr);
    } catch (const DbError& e) {
        return e.message();
    }
    if (!report || report->isEmpty())
        return QStringLiteral("there are no %1 to print.").arg(QLatin1String(text->plural));
    QString error;
    if (ReportPrinter::deliver(ReportPrinter::Output::Pdf, *report,
                               frame(QLatin1String(text->singular), versionText), path, wait, {},
                               &error) != ReportPrinter::Result::Done)
        return error.isEmpty() ? QStringLiteral("nothing was printed.") : error;
    return QString();
}

std::optional<ReportPrinter::Report>
ReportComponent::build(int kind, const std::optional<QVector<int>>& keys, ReportProgress* progress,
                       int traceFilters)
{
    Db& db = m_globals.repo();
    if (progress)
        progress->show(QStringLiteral("Reading the records..."), 0, 0);
    switch (kind) {
    case ProcessReport:
        return documents(ReportStore::processes(db, m_versionKey, keys), &ReportBuilder::process,
                         progress);
    case CycleReport:
        return documents(ReportStore::cycles(db, m_versionKey, keys), &ReportBuilder::cycle,
                         progress);
    case ScheduleReport:
        return documents(ReportStore::schedules(db, m_globals.CurrentEnvironmentKey, keys),
                         &ReportBuilder::schedule, progress);
    case TraceReport: {
        const int environment = m_globals.CurrentEnvironmentKey;
        const QVector<TraceStore::Path> paths = TraceStore::paths(db, m_versionKey, environment);
        ReportPrinter::Report report;
        report.flow = ReportBuilder::trace(
            TraceStore::passing(paths, traceFilters),
            TraceStore::summaryText(TraceStore::summarize(TraceStore::requirementsOf(paths))),
            TraceStore::filtersText(traceFilters));
        return report;
    }
    case VersionsReport: {
        // The extra argument names the other version.
        const int other = traceFilters;
        ReportPrinter::Report report;
        report.documents << ReportBuilder::document(VersionCompare::reportHtml(
            VersionCompare::compare(db, m_versionKey, other),
            ReportStore::versionText(db, m_versionKey), ReportStore::versionText(db, other)));
        return report;
    }
    default: {
        ReportPrinter::Report report;
        report.flow = ReportBuilder::requirements(ReportStore::requirements(db, m_versionKey));
        return report;
    }
    }
}
