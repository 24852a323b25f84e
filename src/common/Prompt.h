#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Every message box, question and file choice goes through here, so a test can answer them
// and see what was asked. In the program they are the toolkit's dialogs, titled "Tarsel".
namespace Prompt {

enum class Answer { Ok, Yes, No, Cancel };
enum class Icon { Information, Warning, Critical, Question };

void message(const QString& text); // OK only, for information
void warning(const QString& text); // OK only: what the user asked for was refused
void error(const QString& text);   // OK only: an operation failed (database, file)
// Yes / No; Enter gives `defaultAnswer` (Yes or No).
Answer yesNo(const QString& text, Answer defaultAnswer = Answer::Yes);
// Yes / No / Cancel; Enter gives `defaultAnswer` (Yes, No or Cancel).
Answer yesNoCancel(const QString& text, Answer defaultAnswer = Answer::Yes);
// Yes / No before a deletion: No is the default, so Enter deletes nothing.
Answer confirmDelete(const QString& text);

// A question with answers of its own (their texts, in order) and Cancel: the index of the
// answer, or -1 for Cancel. `defaultChoice` is the answer Enter gives.
int choose(const QString& text, const QStringList& choices, int defaultChoice);

// File choice: the full path, or nullopt when the user cancelled. `filter` may offer several
// filters separated by ";;"; `selectedFilter`, when given, is set to the one chosen.
std::optional<QString> openFile(const QString& caption, const QString& folder,
                                const QString& filter, QString* selectedFilter = nullptr);
std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                const QString& filter, QString* selectedFilter = nullptr);

// --- test seam ---
// Scripted mode: no dialog is ever shown. Questions take the queued answers in order; a
// question without a queued answer is recorded as unexpected and answered Cancel (No for
// Yes/No). File choices take the queued names (an empty string means cancelled), each with
// the filter the user chose (by default the first one offered).
void setScripted(bool on);
bool isScripted();
// With `on`, a scripted message or question first runs the events waiting, as the real box's
// own event loop runs them while it is open (work queued before it is done by then).
void setRunEventsWhileAsking(bool on);
void setNextAnswer(Answer a);
// The answer to the next choose(): an index into its choices, -1 for Cancel.
void setNextChoice(int index);
void setNextFileName(const QString& path, const QString& chosenFilter = QString());
// Everything asked or shown since the last reset, in order, as its text; its icon and the
// default answer (Ok for a message) in the same order.
QStringList asked();
QList<Icon> icons();
QList<Answer> defaults();
// The filters each file choice offered (";;" between them), in order.
QStringList fileFilters();
QStringList unexpected();
int pendingAnswers();
void reset();

} // namespace Prompt
