#include "common/Prompt.h"

#include <QApplication>
#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>

namespace {

struct Script {
    bool scripted = false;
    QQueue<Prompt::Answer> answers;
    QQueue<std::pair<QString, QString>> files; // path, chosen filter
    QStringList asked;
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

Prompt::Answer scriptedAnswer(const QString& text, Prompt::Answer fallback)
{
    Script& s = script();
    s.asked << text;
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

std::optional<QString> scriptedFile(const QString& caption, const QString& filter,
                                    QString* selectedFilter)
{
    Script& s = script();
    s.asked << caption;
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
    Script& s = script();
    if (s.scripted) {
        s.asked << text;
        return;
    }
    QMessageBox::information(parentWindow(), title(), text, QMessageBox::Ok);
}

Answer yesNo(const QString& text)
{
    if (script().scripted)
        return scriptedAnswer(text, Answer::No);
    return fromButton(QMessageBox::question(parentWindow(), title(), text,
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
}

Answer yesNoCancel(const QString& text)
{
    if (script().scripted)
        return scriptedAnswer(text, Answer::Cancel);
    return fromButton(QMessageBox::question(
        parentWindow(), title(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Yes));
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
bool isScripted()
{
    return script().scripted;
}
void setNextAnswer(Answer a)
{
    script().answers.enqueue(a);
}
void setNextFileName(const QString& path, const QString& chosenFilter)
{
    script().files.enqueue({path, chosenFilter});
}
QStringList asked()
{
    return script().asked;
}
QStringList unexpected()
{
    return script().unexpected;
}
int pendingAnswers()
{
    return script().answers.size() + script().files.size();
}

void reset()
{
    Script& s = script();
    s.answers.clear();
    s.files.clear();
    s.asked.clear();
    s.unexpected.clear();
}

} // namespace Prompt
