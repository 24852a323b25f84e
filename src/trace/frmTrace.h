#pragma once

#include "trace/TraceModel.h"
#include "trace/TraceStore.h"

#include <QDialog>
#include <functional>
#include <memory>

class DbError;
struct Globals;
class KeyedRowsModel;
namespace Ui {
class frmTrace;
}

// Where the requirements of the current version are tested: the tree from each requirement
// through its processes and their cycles to the schedules, filtered to the gaps a test manager
// asks about, and the gaps the other way round (processes without a requirement, ...). Printing
// and opening a record are the window's; the dialog says which.
class frmTrace : public QDialog {
    Q_OBJECT
public:
    // Opens a record in its editor, after the save question.
    enum class Opened { Yes, Cancelled, NotListed };
    using Opener = std::function<Opened(TraceModel::Level level, int key)>;
    // Prints the trace of the requirements the filters let through.
    using Printer = std::function<void(int filters)>;

    frmTrace(Globals& globals, Opener opener, Printer printer, QWidget* parent = nullptr);
    ~frmTrace() override;

    // Reads the requirements; false (and said so) when the repository could not be read.
    bool load();
    // Modal; a test driver, when set, gets the dialog shown instead.
    void run();
    static void setTestDriver(std::function<void(frmTrace&)> driver);
    int filters() const;

private:
    void showRequirements();
    void showGaps();
    void open(TraceModel::Level level, int key, const QString& name);
    void exportPaths();
    bool failed(const DbError& e);

    std::unique_ptr<Ui::frmTrace> m_form;
    Ui::frmTrace& ui;
    Globals& m_globals;
    Opener m_opener;
    Printer m_printer;
    std::unique_ptr<TraceModel> m_tree;
    std::unique_ptr<KeyedRowsModel> m_gapRows;
    QVector<TraceStore::Requirement> m_requirements;
    QVector<TraceStore::Gap> m_gaps;
    bool m_gapsRead = false;
};
