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
#include <QTextDocument>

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

// Progress of a long report, shown only once it takes a while; the user may stop it.
} // namespace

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
    void stage(const QString& label, int steps)
    {
        m_dialog.setLabelText(label);
        m_dialog.setRange(0, steps);
        m_dialog.setValue(0);
    }
    bool step(int value, const QString& label = QString())
    {
        if (!label.isEmpty())
            m_dialog.setLabelText(label);
        m_dialog.setValue(value);
        return !m_dialog.wasCanceled();
    }
    // Out of the way of the print dialogs; a later stage shows it again.
    void hide() { m_dialog.reset(); }

private:
    QProgressDialog m_dialog;
};

namespace {

template <typename Record, typename Section>
bool sections(const QVector<Record>& records, Section section, ReportProgress& progress,
              const QString& label, QStringList& out)
{
    progress.stage(label, static_cast<int>(records.size()));
    out.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i % 50 == 0 && !progress.step(static_cast<int>(i)))
            return false;
        out << section(records[i], i > 0);
    }
    return true;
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
    Prompt::message(QStringLiteral("The report could not be printed: ") + reason);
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
    QString pdfPath;
    if (choice && choice->output == ReportPrinter::Output::Pdf) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const auto file =
            Prompt::saveFile(QStringLiteral("Save Report as PDF"),
                             QDir(folder).filePath(singular + QStringLiteral(" report.pdf")),
                             QStringLiteral("PDF files (*.pdf)"));
        if (!file)
            return false;
        pdfPath = *file;
    }
    wait.resume();
    if (!choice)
        return false;
    if (offer.groups && choice->scope == ReportChoice::Scope::Named && offer.namedKey == 0)
        return fail(wait, QStringLiteral("no stored %1 is named \"%2\".").arg(singular, name));
    if (choice->scope == ReportChoice::Scope::Chosen && choice->keys.isEmpty())
        return fail(wait, QStringLiteral("no %1 was chosen.").arg(singular));

    QTextDocument doc;
    ReportProgress progress;
    try {
        if (!build(kind, *choice, offer.namedKey, doc, progress))
            return false;
    } catch (const DbError& e) {
        return fail(wait, e.message());
    }
    progress.hide();

    const ReportPrinter::PageFrame frame{
        singular + QStringLiteral(" Report"), versionText,
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)};
    const ReportPrinter::Progress pageProgress = [&progress](int page, int pages) {
        if (page == 0)
            progress.stage(QString(), pages);
        return progress.step(page,
                             QStringLiteral("Printing page %1 of %2...").arg(page + 1).arg(pages));
    };
    QString error;
    switch (
        ReportPrinter::deliver(choice->output, doc, frame, pdfPath, wait, pageProgress, &error)) {
    case ReportPrinter::Result::Done:
        return true;
    case ReportPrinter::Result::Cancelled:
        return false;
    default:
        return fail(wait, error);
    }
}

bool ReportComponent::build(int kind, const ReportChoice::Choice& choice, int namedKey,
                            QTextDocument& doc, ReportProgress& progress)
{
    Db& db = m_globals.repo();
    std::optional<QVector<int>> keys;
    if (choice.scope == ReportChoice::Scope::Named)
        keys = QVector<int>{namedKey};
    else if (choice.scope == ReportChoice::Scope::Chosen)
        keys = choice.keys;

    progress.stage(QStringLiteral("Reading the records..."), 0);
    const QString layingOut = QStringLiteral("Laying out the report...");
    QStringList parts;
    bool complete = true;
    switch (kind) {
    case ProcessReport:
        complete = sections(ReportStore::processes(db, m_versionKey, keys), ReportBuilder::process,
                            progress, layingOut, parts);
        break;
    case CycleReport:
        complete = sections(ReportStore::cycles(db, m_versionKey, keys), ReportBuilder::cycle,
                            progress, layingOut, parts);
        break;
    case ScheduleReport:
        complete = sections(ReportStore::schedules(db, m_globals.CurrentEnvironmentKey, keys),
                            ReportBuilder::schedule, progress, layingOut, parts);
        break;
    default:
        parts << ReportBuilder::requirements(ReportStore::requirements(db, m_versionKey));
        break;
    }
    if (!complete)
        return false;
    progress.stage(layingOut, 0);
    doc.setHtml(ReportBuilder::document(parts));
    return true;
}
