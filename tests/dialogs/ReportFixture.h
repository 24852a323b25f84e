#pragma once

#include "TestRepo.h"

#include <QDateTime>

// A small repository with one of everything the reports show, in version 1.0 of
// "Order Entry", environment 1.
struct ReportFixture {
    TestRepo::Basics b;
    int solo = 0; // a user without a last name
    int clerk = 0;
    int req1 = 0, req2 = 0;
    int customers = 0; // record layout
    int login = 0, enterOrder = 0, checkStock = 0;
    int smoke = 0, orders = 0, nightlyKeyword = 0;
    int nightly = 0, regression = 0; // regression belongs to version 2.0
    int weekend = 0;
    QDateTime created, modified;

    explicit ReportFixture(TestRepo& repo);
};
