#pragma once

class QTabWidget;

// Ctrl+1, Ctrl+2, ... bring the window's pages to the front, in the order their tabs stand;
// each tab's tooltip names its key.
namespace PageKeys {
void install(QTabWidget* pages);
}
