#pragma once

#include <QString>
#include <initializer_list>
#include <utility>

class QWidget;

// What a screen reader reads for the controls of a page, set once where the page is built.
namespace AccessibleNames {

// Names the controls under `root` that have no accessible name yet: first the given ones (a
// list or grid by its heading, where its group box title alone says too little), then every
// other list, tree or grid by the title of the group box it stands in, each Find box "Find in"
// and the name of what it narrows (and, above a list, comes right before it in the Tab order).
// A caption label ("Name:") becomes the buddy of the control
// beside it, which gives that control its name and the label-for relation.
void nameControls(QWidget* root, std::initializer_list<std::pair<QWidget*, QString>> names = {});

// A caption without its mnemonic marker and trailing colon: "&Status:" -> "Status".
QString captionText(const QString& caption);

} // namespace AccessibleNames
