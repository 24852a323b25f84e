#include "MainWindowHarness.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "dialogs/frmRecordInfo.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "schedules/ScheduleEditor.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

using InfoStore::Kind;

namespace {

const QDateTime kCreated(QDate(2026, 3, 14), QTime(9, 26, 53));
const QDateTime kModified(QDate(2026, 11, 2), QTime(17, 5, 0));

// The driver runs while the dialog is shown; it is removed again on every way out.
struct Driver {
    explicit Driver(std::function<void(frmRecordInfo&)> f)
    {
        frmRecordInfo::setTestDriver(std::move(f));
    }
    ~Driver() { frmRecordInfo::setTestDriver({}); }
};

struct Shown {
    QString name, desc, createdBy, dateCreated, modifiedBy, dateModified;
};

// The name and description labels are named after the dialog's kind.
const char* kindName(const frmRecordInfo& d)
{
    switch (d.kind()) {
    case InfoStore::Kind::Process:
        return "Process";
    case InfoStore::Kind::Cycle:
        return "Cycle";
    default:
        return "Schedule";
    }
}
QLabel* nameLabel(frmRecordInfo& d)
{
    return child<QLabel>(&d, qPrintable(QStringLiteral("lbl%1Name").arg(kindName(d))));
}
QLabel* descLabel(frmRecordInfo& d)
{
    return child<QLabel>(&d, qPrintable(QStringLiteral("lbl%1Desc").arg(kindName(d))));
}

Shown shown(frmRecordInfo& d)
{
    return {nameLabel(d)->text(),
            descLabel(d)->text(),
            RecordInfoForm(&d).lblCreatedBy->text(),
            RecordInfoForm(&d).lblDateCreated->text(),
            RecordInfoForm(&d).lblModifiedBy->text(),
            RecordInfoForm(&d).lblDateModified->text()};
}

// Active as the application sees it: the window's activation events have been delivered.
bool isActive(QWidget& w)
{
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; });
}

bool activate(QWidget& w)
{
    w.activateWindow();
    return isActive(w);
}

// One stored record of the kind; a NULL name, description or date where the QVariant is null.
int insertRecord(TestRepo& repo, Kind kind, const QVariant& name, const QVariant& desc,
                 const QVariant& creator, const QVariant& created, const QVariant& modifier,
                 const QVariant& modified, int version)
{
    switch (kind) {
    case Kind::Process:
        return repo.addProcess(version, 0, name.toString(),
                               {{"sProcessName", name},
                                {"mProcessDesc", desc},
                                {"bProcessCompiled", QVariant()},
                                {"iProcessCreatorKey", creator},
                                {"dProcessCreateDate", created},
                                {"iProcessLastModifierKey", modifier},
                                {"dProcessLastModifyDate", modified}});
    case Kind::Cycle:
        return repo.addCycle(version, 0, name.toString(),
                             {{"sCycleName", name},
                              {"mCycleDesc", desc},
                              {"iCycleCreatorKey", creator},
                              {"dCycleCreateDate", created},
                              {"iCycleLastModifierKey", modifier},
                              {"dCycleLastModifiedDate", modified}});
    default:
        return repo.addSchedule(1, 0, name.toString(),
                                {{"sScheduleName", name},
                                 {"sScheduleDesc", desc},
                                 {"iScheduleCreatorKey", creator},
                                 {"dScheduleCreateDate", created},
                                 {"iScheduleLastModifierKey", modifier},
                                 {"dScheduleLastModifiedDate", modified}});
    }
}

const char* table(Kind kind)
{
    return kind == Kind::Process ? "tProcess" : kind == Kind::Cycle ? "tCycle" : "tSchedule";
}

const char* keyColumn(Kind kind)
{
    return kind == Kind::Process ? "iProcessKey"
           : kind == Kind::Cycle ? "iCycleKey"
                                 : "iScheduleKey";
}

const char* nameColumn(Kind kind)
{
    return kind == Kind::Process ? "sProcessName"
           : kind == Kind::Cycle ? "sCycleName"
                                 : "sScheduleName";
}

QAbstractItemView* recordList(frmMainForm* w, Kind kind)
{
    return kind == Kind::Process ? static_cast<QAbstractItemView*>(
                                       ProcessEditorForm(&w->processEditor()).lbProcessList)
           : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).lbCycleList
                                 : ScheduleEditorForm(&w->scheduleEditor()).lbScheduleList;
}

QPushButton* infoButton(frmMainForm* w, Kind kind)
{
    return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).cmdProcessInfo
           : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).cmdCycleInfo
                                 : ScheduleEditorForm(&w->scheduleEditor()).cmdScheduleInfo;
}

// Opens the record as the user does, by clicking it in its editor's list; the editor then
// holds its key and enables Info.
QPushButton* open(frmMainForm* w, Kind kind, const QString& name)
{
    static const int tabs[] = {1, 2, 3};
    MainWindowForm(w).SSMainTab->setCurrentIndex(tabs[int(kind)]);
    QAbstractItemView* list = recordList(w, kind);
    const int row = ListIndexByText(list, name);
    if (row < 0)
        return nullptr;
    setCurrentRow(list, row);
    return infoButton(w, kind);
}

// A record the lists cannot show (a NULL name): its key set as an open would set it.
QPushButton* openByKey(frmMainForm* w, Kind kind, int key)
{
    MainState& s = w->state();
    (kind == Kind::Process ? s.iCurrentProcessKey
     : kind == Kind::Cycle ? s.iCurrentCycleKey
                           : s.iCurrentScheduleKey) = key;
    infoButton(w, kind)->setEnabled(true);
    return infoButton(w, kind);
}

QLineEdit* nameBox(frmMainForm* w, Kind kind)
{
    return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).txtProcessName
           : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).txtCycleName
                                 : ScheduleEditorForm(&w->scheduleEditor()).txtScheduleName;
}

QString date(const QDateTime& dt)
{
    return QLocale().toString(dt, QLocale::ShortFormat);
}

void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("process") << int(Kind::Process);
    QTest::newRow("cycle") << int(Kind::Cycle);
    QTest::newRow("schedule") << int(Kind::Schedule);
}

} // namespace

class tst_recordinfo : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void captionsAndLabels_data() { addKinds(); }
    void captionsAndLabels();
    void showsTheStoredRow_data();
    void showsTheStoredRow();
    void showsTheStoredStateNotUnsavedEdits_data() { addKinds(); }
    void showsTheStoredStateNotUnsavedEdits();
    void fillsAgainEachTimeItBecomesActive_data() { addKinds(); }
    void fillsAgainEachTimeItBecomesActive();
    void errorKeepsTheLabelsAndTheDialogOpen_data();
    void errorKeepsTheLabelsAndTheDialogOpen();
};

void tst_recordinfo::captionsAndLabels()
{
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    TestRepo repo;
    const auto b = repo.seedBasics();
    insertRecord(repo, k, "Nightly", "Runs at night", b.user, kCreated, b.user, kModified,
                 b.version);
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    static const char* names[][4] = {
        {"frmProcessInfo", "Process Info", "lblProcessName", "lblProcessDesc"},
        {"frmCycleInfo", "Cycle Info", "lblCycleName", "lblCycleDesc"},
        {"frmScheduleInfo", "Schedule Info", "lblScheduleName", "lblScheduleDesc"}};
    const auto& n = names[kind];
    bool ran = false;
    Driver driver([&](frmRecordInfo& d) {
        ran = true;
        QVERIFY(isActive(d));
        QCOMPARE(d.objectName(), QString(n[0]));
        QCOMPARE(d.windowTitle(), QString(n[1]));
        QCOMPARE(d.parentWidget(), static_cast<QWidget*>(w));
        QCOMPARE(d.findChild<QLabel*>(n[2]), nameLabel(d));
        QCOMPARE(d.findChild<QLabel*>(n[3]), descLabel(d));
        QStringList captions;
        for (QLabel* l :
             {RecordInfoForm(&d).lblNameCaption, RecordInfoForm(&d).lblDescCaption,
              RecordInfoForm(&d).lblCreatedByCaption, RecordInfoForm(&d).lblDateCreatedCaption,
              RecordInfoForm(&d).lblModifiedByCaption, RecordInfoForm(&d).lblDateModifiedCaption})
            captions << l->text();
        QCOMPARE(captions, QStringList({"Name:", "Description:", "Created by:", "Date Created:",
                                        "Last modified by:", "Date last modified:"}));
        QCOMPARE(RecordInfoForm(&d).cmdOK->text(), QString("&OK"));
        if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT"))
            d.grab().save(
                QStringLiteral("%1/%2.png").arg(qEnvironmentVariable("TARSEL_SCREENSHOT"), n[0]));
        QTest::mouseClick(RecordInfoForm(&d).cmdOK, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    });
    QPushButton* info = open(w, k, "Nightly");
    QVERIFY(info && info->isEnabled());
    QTest::mouseClick(info, Qt::LeftButton);
    QVERIFY(ran);
}

void tst_recordinfo::showsTheStoredRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("creator"); // user, user2, solo, unknown or null
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<bool>("nullTexts"); // name, description and dates NULL
    QTest::addColumn<QString>("createdBy");
    QTest::addColumn<QString>("modifiedBy");
    QTest::newRow("process, two known users") << int(Kind::Process) << "user"
                                              << "user2" << false << "Jane Doe"
                                              << "Rick Roe";
    QTest::newRow("process, unknown and NULL user") << int(Kind::Process) << "unknown"
                                                    << "null" << false << "Unknown User"
                                                    << "Unknown User";
    QTest::newRow("cycle, empty last name") << int(Kind::Cycle) << "solo"
                                            << "user" << false << "Solo "
                                            << "Jane Doe";
    QTest::newRow("cycle, NULL texts and dates") << int(Kind::Cycle) << "null"
                                                 << "unknown" << true << "Unknown User"
                                                 << "Unknown User";
    QTest::newRow("schedule, known and empty last name") << int(Kind::Schedule) << "user2"
                                                         << "solo" << false << "Rick Roe"
                                                         << "Solo ";
    QTest::newRow("schedule, NULL texts and dates") << int(Kind::Schedule) << "user"
                                                    << "null" << true << "Jane Doe"
                                                    << "Unknown User";
}

void tst_recordinfo::showsTheStoredRow()
{
    QFETCH(int, kind);
    QFETCH(QString, creator);
    QFETCH(QString, modifier);
    QFETCH(bool, nullTexts);
    QFETCH(QString, createdBy);
    QFETCH(QString, modifiedBy);
    const Kind k = Kind(kind);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int solo = repo.insert(
        "tUser", {{"sUserID", "solo"}, {"sUserFirst", "Solo"}, {"sUserLast", ""}}, "iUserKey");
    auto user = [&](const QString& which) -> QVariant {
        if (which == "user")
            return b.user;
        if (which == "user2")
            return b.user2;
        if (which == "solo")
            return solo;
        if (which == "unknown")
            return 999;
        return QVariant(QMetaType(QMetaType::Int));
    };
    const QVariant nullText(QMetaType(QMetaType::QString));
    const QVariant nullDate(QMetaType(QMetaType::QDateTime));
    const int key = insertRecord(repo, k, nullTexts ? nullText : QVariant("Nightly <b>run</b>"),
                                 nullTexts ? nullText : QVariant("Runs & reports"), user(creator),
                                 nullTexts ? nullDate : QVariant(kCreated), user(modifier),
                                 nullTexts ? nullDate : QVariant(kModified), b.version);
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    Prompt::reset(); // the lists refuse a NULL name; the dialog does not
    Shown s;
    Driver driver([&](frmRecordInfo& d) {
        QVERIFY(isActive(d));
        s = shown(d);
    });
    QPushButton* info = nullTexts ? openByKey(w, k, key) : open(w, k, "Nightly <b>run</b>");
    QVERIFY(info && info->isEnabled());
    QTest::mouseClick(info, Qt::LeftButton);
    QCOMPARE(s.name, nullTexts ? QString() : QString("Nightly <b>run</b>"));
    QCOMPARE(s.desc, nullTexts ? QString() : QString("Runs & reports"));
    QCOMPARE(s.createdBy, createdBy);
    QCOMPARE(s.modifiedBy, modifiedBy);
    QCOMPARE(s.dateCreated, nullTexts ? QString() : date(kCreated));
    QCOMPARE(s.dateModified, nullTexts ? QString() : date(kModified));
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_recordinfo::showsTheStoredStateNotUnsavedEdits()
{
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    TestRepo repo;
    const auto b = repo.seedBasics();
    insertRecord(repo, k, "Stored", "Stored text", b.user, kCreated, b.user, kModified, b.version);
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QPushButton* info = open(w, k, "Stored");
    QVERIFY(info && info->isEnabled());
    QTest::keyClicks(nameBox(w, k), " edited");
    QCOMPARE(nameBox(w, k)->text(), QString("Stored edited"));
    QString name;
    Driver driver([&](frmRecordInfo& d) {
        QVERIFY(isActive(d));
        name = nameLabel(d)->text();
    });
    QTest::mouseClick(info, Qt::LeftButton);
    QCOMPARE(name, QString("Stored"));
}

void tst_recordinfo::fillsAgainEachTimeItBecomesActive()
{
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int key =
        insertRecord(repo, k, "First", "", b.user, kCreated, b.user, kModified, b.version);
    const int other =
        insertRecord(repo, k, "Other", "", b.user2, kCreated, b.user2, kModified, b.version);
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QStringList names;
    QStringList modifiers;
    Driver driver([&](frmRecordInfo& d) {
        QVERIFY(isActive(d));
        names << nameLabel(d)->text();
        // Another user renames the record and saves it meanwhile.
        repo.db().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                           .arg(table(k), nameColumn(k), keyColumn(k)),
                       {"Renamed", key});
        QVERIFY(activate(*w));
        QVERIFY(activate(d));
        names << nameLabel(d)->text();
        // The schedule dialog reads the main window's current schedule whenever it fills.
        w->state().iCurrentScheduleKey = other;
        QVERIFY(activate(*w));
        QVERIFY(activate(d));
        modifiers << RecordInfoForm(&d).lblModifiedBy->text();
    });
    QPushButton* info = open(w, k, "First");
    QVERIFY(info && info->isEnabled());
    QTest::mouseClick(info, Qt::LeftButton);
    QCOMPARE(names, QStringList({"First", "Renamed"}));
    QCOMPARE(modifiers, QStringList({k == Kind::Schedule ? "Rick Roe" : "Jane Doe"}));
}

void tst_recordinfo::errorKeepsTheLabelsAndTheDialogOpen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("goneBeforeInfo"); // else while the dialog is open
    QTest::addColumn<QString>("prefix");
    const QString prefixes[] = {
        "Error while displaying Process info: ", "Error while displaying Cycle info: ",
        "Error while displaying Schedule info: "};
    for (int kind : {int(Kind::Process), int(Kind::Cycle), int(Kind::Schedule)}) {
        const char* name = kind == int(Kind::Process) ? "process"
                           : kind == int(Kind::Cycle) ? "cycle"
                                                      : "schedule";
        QTest::addRow("%s, gone while open", name) << kind << false << prefixes[kind];
        QTest::addRow("%s, gone before Info", name) << kind << true << prefixes[kind];
    }
}

void tst_recordinfo::errorKeepsTheLabelsAndTheDialogOpen()
{
    QFETCH(int, kind);
    QFETCH(bool, goneBeforeInfo);
    QFETCH(QString, prefix);
    const Kind k = Kind(kind);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int key = insertRecord(repo, k, "Doomed", "Soon gone", b.user, kCreated, b.user2,
                                 kModified, b.version);
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    // Another user deletes the record, before Info is pressed or while its dialog is open.
    auto remove = [&] {
        repo.db().exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table(k), keyColumn(k)),
                       {key});
    };
    Shown before, after;
    bool stayedOpen = false;
    Driver driver([&](frmRecordInfo& d) {
        QVERIFY(isActive(d));
        before = shown(d);
        if (!goneBeforeInfo)
            remove();
        QVERIFY(activate(*w));
        QVERIFY(activate(d));
        after = shown(d);
        stayedOpen = d.isVisible();
        QTest::mouseClick(RecordInfoForm(&d).cmdOK, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    });
    QPushButton* info = open(w, k, "Doomed");
    QVERIFY(info && info->isEnabled());
    if (goneBeforeInfo)
        remove();
    QTest::mouseClick(info, Qt::LeftButton);
    QCOMPARE(before.name, goneBeforeInfo ? QString() : QString("Doomed"));
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.modifiedBy, goneBeforeInfo ? QString() : QString("Rick Roe"));
    QVERIFY(stayedOpen);
    // Once for each failed fill, never again for coming back from the message itself.
    const QString message = prefix + noCurrentRecordMessage();
    QCOMPARE(Prompt::asked(),
             goneBeforeInfo ? QStringList({message, message}) : QStringList({message}));
}

TARSEL_TEST_MAIN(tst_recordinfo)
#include "tst_recordinfo.moc"
