#pragma once

#include <QString>

struct Globals;

// The report component: created once by the main window at load and handed print requests.
class ReportComponent {
public:
    explicit ReportComponent(Globals& globals);
    void Initialize(int versionKey);
    // One print request: the report kind (7 process, 6 cycle, 20 schedule, 3 requirements),
    // the name as its name box shows it, and six zeros. Returns whether it printed.
    bool PrintRequest(int kind, const QString& name, int a1, int a2, int a3, int a4, int a5, int a6);

private:
    Globals& m_globals;
    int m_versionKey = 0;
};
