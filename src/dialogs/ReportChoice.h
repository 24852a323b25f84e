#pragma once

#include "data/NamedKey.h"
#include "dialogs/ReportPrinter.h"

#include <QString>
#include <QVector>
#include <array>
#include <optional>

// What the user chooses before a report is made: the record named in the editor, all records
// of the scope or a chosen set of them, and where the report goes. Behind a seam, so a test
// answers it and sees what was asked.
namespace ReportChoice {

// A print request as the report component received it.
struct Request {
    int kind = 0;
    QString name;
    std::array<int, 6> extra{};
    bool operator==(const Request&) const = default;
};

enum class Scope { Named, All, Chosen };

// What the chooser offers.
struct Offer {
    QString title;      // window title: "Print Processes"
    QString singular;   // "Process"
    QString plural;     // "Processes"
    QString scope;      // "of Order Entry - 1.0", "of this environment"
    QString name;       // the name as the editor shows it
    int namedKey = 0;   // the stored record of that name; 0 when none has it
    bool groups = true; // false where there is one report only (the requirements)
    NamedKeys records;  // the records a group is chosen from, in list order
};

struct Choice {
    Scope scope = Scope::Named;
    QVector<int> keys; // Chosen: the records, in list order
    ReportPrinter::Output output = ReportPrinter::Output::Preview;
};

// The user's choice, or nullopt when cancelled.
std::optional<Choice> choose(const Request& request, const Offer& offer);

// --- test seam ---
// While the prompts are scripted no dialog is shown: each request takes the next queued
// answer; one without an answer is recorded as unexpected and cancelled.
void setNextChoice(const Choice& choice);
void setNextCancel();
QVector<Request> asked();
QVector<Offer> offered();
QVector<Request> unexpected();
// For each request: whether the wait cursor was showing while the user was asked.
QVector<bool> waitCursorWhenAsked();
void reset();

} // namespace ReportChoice
