#include "dialogs/ReportComponent.h"

#include "data/Globals.h"
#include "dialogs/Prompt.h"
#include "dialogs/ReportBuilder.h"
#include "dialogs/ReportChoice.h"
#include "dialogs/ReportPrinter.h"
#include "dialogs/ReportStore.h"
#include "dialogs/WaitCursor.h"
#include "mainwindow/ReferenceStore.h"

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
        {ReportComponent::RequirementsReport, "Requirements", "Requirements"}};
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
std::optional<QStringList> documents(const QVector<Record>& records, QString (*body)(const Record&),
                                     ReportProgress& progress)
{
    const QString label = QStringLiteral("Laying out the report...");
    const int total = static_cast<int>(records.size());
    QStringList out;
    out.reserve(total);
    for (int i = 0; i < total; ++i) {
        if (i % 50 == 0 && !progress.show(label, i, total))
            return std::nullopt;
        out << ReportBuilder::document(body(records[i]));
    }
    return out;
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

    Db& db = m_globals.repo();
    ReportChoice::Offer offer;
    offer.title = QStringLiteral("Print ") + plural;
    offer.singular = singular;
    offer.plural = plural;
    offer.name = name;
    QString versionText;
    try {
        versionText = ReportStore::versionText(db, m_versionKey);
        offer.scope = QStringLiteral("of ") + versionText;
        switch (kind) {
        case ProcessReport:
            offer.namedKey = ReportStore::processByName(db, m_versionKey, name);
            for (const auto& p : ReferenceStore::processes(db, m_versionKey))
                offer.records.push_back({p.key, p.name});
            break;
        case CycleReport:
            offer.namedKey = ReportStore::cycleByName(db, m_versionKey, name);
            offer.records = ReferenceStore::cycles(db, m_versionKey);
            break;
        case ScheduleReport:
            offer.scope = QStringLiteral("of this environment");
            offer.namedKey = ReportStore::scheduleByName(db, m_globals.CurrentEnvironmentKey, name);
            offer.records = ReferenceStore::schedules(db, m_globals.CurrentEnvironmentKey);
            break;
        default:
            offer.groups = false;
            break;
        }
    } catch (const DbError& e) {
        return fail(wait, e.message());
    }

    // The user chooses with the normal cursor.
    wait.pause();
    const std::optional<ReportChoice::Choice> choice = ReportChoice::choose(request, offer);
    if (!choice)
        return false;
    QString pdfPath;
    if (choice->output == ReportPrinter::Output::Pdf) {
        const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        const auto file =
            Prompt::saveFile(QStringLiteral("Save Report as PDF"),
                             folder.filePath(singular + QStringLiteral(" report.pdf")),
                             QStringLiteral("PDF files (*.pdf)"));
        if (!file)
            return false;
        pdfPath = *file;
    }
    wait.resume();

    std::optional<QVector<int>> keys;
    if (offer.groups && choice->scope == ReportChoice::Scope::Named) {
        if (offer.namedKey == 0)
            return fail(wait, QStringLiteral("no stored %1 is named \"%2\".").arg(singular, name));
        keys = QVector<int>{offer.namedKey};
    } else if (offer.groups && choice->scope == ReportChoice::Scope::Chosen) {
        keys = choice->keys;
    }

    ReportProgress progress;
    std::optional<QStringList> docs;
    try {
        docs = build(kind, keys, progress);
    } catch (const DbError& e) {
        return fail(wait, e.message());
    }
    if (!docs)
        return false;
    if (docs->isEmpty())
        return fail(wait, QStringLiteral("there are no %1 to print.").arg(plural));
    progress.hide();

    const ReportPrinter::PageFrame frame{
        singular + QStringLiteral(" Report"), versionText,
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)};
    QString error;
    switch (ReportPrinter::deliver(
        choice->output, *docs, frame, pdfPath, wait,
        [&progress](const QString& label, int done, int total) {
            return progress.show(label, done, total);
        },
        &error)) {
    case ReportPrinter::Result::Done:
        return true;
    case ReportPrinter::Result::Cancelled:
        return false;
    default:
        return fail(wait, error);
    }
}

std::optional<QStringList> ReportComponent::build(int kind, const std::optional<QVector<int>>& keys,
                                                  ReportProgress& progress)
{
    Db& db = m_globals.repo();
    progress.show(QStringLiteral("Reading the records..."), 0, 0);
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
    default:
        return ReportBuilder::requirements(
            ReportStore::requirements(db, m_versionKey), [&progress](int done, int total) {
                return progress.show(QStringLiteral("Laying out the report..."), done, total);
            });
    }
}
