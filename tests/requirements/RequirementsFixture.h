#pragma once

#include "TestRepo.h"

#include <QSqlQuery>

// Rows of tRequirement as the requirements tests write and compare them.
inline int addRequirement(TestRepo& repo, int version, const QString& name, const QVariant& desc)
{
    return repo.insert("tRequirement",
                       {{"iRequirementAppVerKey", version},
                        {"sRequirementName", name},
                        {"sRequirementDesc", desc}},
                       "iRequirementKey");
}

// The version's rows in key order, as "name|description".
inline QStringList stored(TestRepo& repo, int version)
{
    QStringList out;
    QSqlQuery q = repo.db().exec("SELECT sRequirementName, sRequirementDesc FROM tRequirement "
                                 "WHERE iRequirementAppVerKey = ? ORDER BY iRequirementKey",
                                 {version});
    while (q.next())
        out << q.value(0).toString() + '|' + q.value(1).toString();
    return out;
}
