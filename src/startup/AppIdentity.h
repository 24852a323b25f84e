#pragma once

// The application's name, desktop entry and icon, set once before any window is made, so the
// main window, its dialogs and the message boxes all carry the same icon.
namespace AppIdentity {

void apply();

} // namespace AppIdentity
