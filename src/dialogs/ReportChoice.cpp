#include "dialogs/ReportChoice.h"

#include "common/Prompt.h"
#include "dialogs/frmPrintChoice.h"

#include <QApplication>
#include <QQueue>

namespace ReportChoice {

namespace {
struct Script {
    QQueue<std::optional<Choice>> answers;
    QVector<Request> asked;
    QVector<Offer> offered;
    QVector<Request> unexpected;
    QVector<bool> waitCursor;
};

Script& script()
{
    static Script s;
    return s;
}
} // namespace

std::optional<Choice> choose(const Request& request, const Offer& offer)
{
    if (Prompt::isScripted()) {
        Script& s = script();
        s.asked << request;
        s.offered << offer;
        s.waitCursor << (QApplication::overrideCursor() != nullptr);
        if (s.answers.isEmpty()) {
            s.unexpected << request;
            return std::nullopt;
        }
        return s.answers.dequeue();
    }
    frmPrintChoice dialog(offer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

void setNextChoice(const Choice& choice)
{
    script().answers.enqueue(choice);
}
void setNextCancel()
{
    script().answers.enqueue(std::nullopt);
}
QVector<Request> asked()
{
    return script().asked;
}
QVector<Offer> offered()
{
    return script().offered;
}
QVector<Request> unexpected()
{
    return script().unexpected;
}
QVector<bool> waitCursorWhenAsked()
{
    return script().waitCursor;
}

void reset()
{
    Script& s = script();
    s.answers.clear();
    s.asked.clear();
    s.offered.clear();
    s.unexpected.clear();
    s.waitCursor.clear();
}

} // namespace ReportChoice
