#pragma once

#include "MainWindowHarness.h"
#include "TestRepo.h"

class frmMainForm;

// The setup most window tests share: a repository with the basics, the window's harness on it
// (its own settings file), and the window once open() is called. Rows a test adds go in before
// open(): the window reads its lists as it loads.
struct WindowFixture {
    WindowFixture()
        : b(repo.seedBasics())
        , h(repo)
    {
    }
    // The window loaded on `versionKey` (0: the version dialog's preselection), or nullptr.
    frmMainForm* open(int versionKey = 0)
    {
        w = h.open(versionKey);
        return w;
    }

    TestRepo repo;
    TestRepo::Basics b;
    MainWindowHarness h;
    frmMainForm* w = nullptr;
};
