#include "common/Prompt.h"

#include <QApplication>
#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace {

struct Script {
    bool scripted = false;
    bool runEvents = false;
    QQueue<Prompt::Answer> answers;
    QQueue<int> choices;
    QQueue<std::pair<QString, QString>> files; // path, chosen filter
    QStringList asked;
    QList<Prompt::Icon> icons;
    QList<Prompt::Answer> defaults;
    QStringList fileFilters;
    QStringList unexpected;
};

Script& script()
{
    static Script s;
    return s;
}

QString title()
{
    const QString name = QApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Tarsel") : name;
}

QWidget* parentWindow()
{
    return QApplication::activeWindow();
}

void recordAsked(const QString& text, Prompt::Icon icon, Prompt::Answer defaultAnswer)
{
    Script& s = script();
    s.asked << text;
    s.icons << icon;
    s.defaults << defaultAnswer;
    if (s.runEvents)
        QCoreApplication::processEvents();
}

Prompt::Answer scriptedAnswer(const QString& text, Prompt::Answer fallback,
                              Prompt::Answer defaultAnswer)
{
    Script& s = script();
    recordAsked(text, Prompt::Icon::Question, defaultAnswer);
    if (s.answers.isEmpty()) {
        s.unexpected << text;
        qWarning() << "Unexpected prompt:" << text;
        return fallback;
    }
    return s.answers.dequeue();
}

Prompt::Answer fromButton(int b)
{
    switch (b) {
    case QMessageBox::Yes:
        return Prompt::Answer::Yes;
    case QMessageBox::No:
        return Prompt::Answer::No;
    case QMessageBox::Ok:
        return Prompt::Answer::Ok;
    default:
        return Prompt::Answer::Cancel;
    }
}

void show(const QString& text, Prompt::Icon icon)
{
    if (script().scripted) {
        recordAsked(text, icon, Prompt::Answer::Ok);
        return;
    }
    const QMessageBox::Icon shown = icon == Prompt::Icon::Critical  ? QMessageBox::Critical
                                    : icon == Prompt::Icon::Warning ? QMessageBox::Warning
                                                                    : QMessageBox::Information;
    QMessageBox box(shown, title(), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

Prompt::Answer ask(const QString& text, QMessageBox::StandardButtons buttons,
                   Prompt::Answer defaultAnswer, Prompt::Answer fallback)
{
    if (script().scripted)
        return scriptedAnswer(text, fallback, defaultAnswer);
    const QMessageBox::StandardButton defaultButton =
        defaultAnswer == Prompt::Answer::No       ? QMessageBox::No
        : defaultAnswer == Prompt::Answer::Cancel ? QMessageBox::Cancel
                                                  : QMessageBox::Yes;
    return fromButton(QMessageBox::question(parentWindow(), title(), text, buttons, defaultButton));
}

std::optional<QString> scriptedFile(const QString& caption, const QString& filter,
                                    QString* selectedFilter)
{
    Script& s = script();
    recordAsked(caption, Prompt::Icon::Question, Prompt::Answer::Ok);
    s.fileFilters << filter;
    if (s.files.isEmpty()) {
        s.unexpected << caption;
        qWarning() << "Unexpected file choice:" << caption;
        return std::nullopt;
    }
    const auto [f, chosen] = s.files.dequeue();
    if (f.isEmpty())
        return std::nullopt;
    if (selectedFilter)
        *selectedFilter = chosen.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : chosen;
    return f;
}

} // namespace

namespace Prompt {

void message(const QString& text)
{
    show(text, Icon::Information);
}

void warning(const QString& text)
{
    show(text, Icon::Warning);
}

void error(const QString& text)
{
    show(text, Icon::Critical);
}

Answer yesNo(const QString& text, Answer defaultAnswer)
{
    return ask(text, QMessageBox::Yes | QMessageBox::No, defaultAnswer, Answer::No);
}

Answer yesNoCancel(const QString& text, Answer defaultAnswer)
{
    return ask(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, defaultAnswer,
               Answer::Cancel);
}

Answer confirmDelete(const QString& text)
{
    return ask(text, QMessageBox::Yes | QMessageBox::No, Answer::No, Answer::No);
}

int choose(const QString& text, const QStringList& choices, int defaultChoice)
{
    Script& s = script();
    if (s.scripted) {
        recordAsked(text, Icon::Question, Answer::Ok);
        if (s.choices.isEmpty()) {
            s.unexpected << text;
            qWarning() << "Unexpected prompt:" << text;
            return -1;
        }
        return s.choices.dequeue();
    }
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, parentWindow());
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    if (defaultChoice >= 0 && defaultChoice < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[defaultChoice]));
    box.setEscapeButton(cancel);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

std::optional<QString> openFile(const QString& caption, const QString& folder,
                                const QString& filter, QString* selectedFilter)
{
    if (script().scripted)
        return scriptedFile(caption, filter, selectedFilter);
    const QString f =
        QFileDialog::getOpenFileName(parentWindow(), caption, folder, filter, selectedFilter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                const QString& filter, QString* selectedFilter)
{
    if (script().scripted)
        return scriptedFile(caption, filter, selectedFilter);
    // The chosen file is replaced whole by the caller, which asks nothing more.
    const QString f = QFileDialog::getSaveFileName(parentWindow(), caption, suggestedPath, filter,
                                                   selectedFilter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

void setScripted(bool on)
{
    script().scripted = on;
}
void setRunEventsWhileAsking(bool on)
{
    script().runEvents = on;
}
bool isScripted()
{
    return script().scripted;
}
void setNextAnswer(Answer a)
{
    script().answers.enqueue(a);
}
void setNextChoice(int index)
{
    script().choices.enqueue(index);
}
void setNextFileName(const QString& path, const QString& chosenFilter)
{
    script().files.enqueue({path, chosenFilter});
}
QStringList asked()
{
    return script().asked;
}
QList<Icon> icons()
{
    return script().icons;
}
QList<Answer> defaults()
{
    return script().defaults;
}
QStringList fileFilters()
{
    return script().fileFilters;
}
QStringList unexpected()
{
    return script().unexpected;
}
int pendingAnswers()
{
    return script().answers.size() + script().choices.size() + script().files.size();
}

void reset()
{
    Script& s = script();
    s.answers.clear();
    s.choices.clear();
    s.files.clear();
    s.asked.clear();
    s.icons.clear();
    s.defaults.clear();
    s.fileFilters.clear();
    s.unexpected.clear();
}

} // namespace Prompt
