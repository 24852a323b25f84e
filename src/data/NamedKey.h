#pragma once

#include <QString>
#include <QVector>

// One entry of a list: the text shown and the 32-bit key it carries.
struct NamedKey {
    int key = 0;
    QString name;
    bool operator==(const NamedKey&) const = default;
};
using NamedKeys = QVector<NamedKey>;
