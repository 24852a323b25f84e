#include "requirements/RequirementStore.h"

#include "data/Db.h"
#include "data/Values.h"
#include "requirements/clsNameDescPair.h"

namespace RequirementStore {

namespace {
const QString InsertOne = QStringLiteral(
    "INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, sRequirementDesc) "
    "VALUES (?, ?, ?)");

QString multiRowInsert(int rows)
{
    QString sql = QStringLiteral("INSERT INTO tRequirement (iRequirementAppVerKey, "
                                 "sRequirementName, sRequirementDesc) VALUES ");
    sql.reserve(sql.size() + rows * 10);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QLatin1String("(?,?,?)") : QLatin1String(",(?,?,?)");
    return sql;
}
} // namespace

void load(Db& db, int versionKey, clsNameDescPair& store)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT iRequirementKey, sRequirementName, "
                               "sRequirementDesc FROM tRequirement "
                               "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName"),
                {versionKey});
    while (q.next()) {
        store.Add(Values::requireText(q.value(1)), Values::textOr(q.value(2)),
                  Values::requireInt(q.value(0)), false);
    }
}

void save(Db& db, int versionKey, const clsNameDescPair& store)
{
    Transaction t(db);
    const int n = store.Count();
    for (int i = 0; i < n; ++i) {
        const QString name = store.GetValue(i, clsNameDescPair::FieldID);
        const QString desc = store.GetValue(i, clsNameDescPair::FieldDesc);
        if (store.IsNew(i)) {
            db.execCached(InsertOne, {versionKey, name, desc});
        } else if (store.IsDirty(i)) {
            db.execOneRow(QStringLiteral("UPDATE tRequirement SET sRequirementName = ?, "
                                         "sRequirementDesc = ? WHERE iRequirementKey = ?"),
                          {name, desc, store.GetValue(i, clsNameDescPair::FieldKey).toInt()});
        }
    }
    t.commit();
}

void remove(Db& db, int requirementKey)
{
    db.execOneRow(QStringLiteral("DELETE FROM tRequirement WHERE iRequirementKey = ?"),
                  {requirementKey});
}

void insert(Db& db, int versionKey, const NameDesc* rows, int count)
{
    static const QString full = multiRowInsert(RowsPerInsert);
    QVariantList values;
    while (count > 0) {
        const int chunk = qMin(count, RowsPerInsert);
        values.clear();
        values.reserve(chunk * 3);
        for (int i = 0; i < chunk; ++i) {
            values.append(versionKey);
            values.append(rows[i].name);
            values.append(rows[i].description);
        }
        if (chunk == RowsPerInsert)
            db.execCached(full, values);
        else if (chunk == 1)
            db.execCached(InsertOne, values);
        else
            db.exec(multiRowInsert(chunk), values); // the tail, once per import
        rows += chunk;
        count -= chunk;
    }
}

void forEach(Db& db, int versionKey,
             const std::function<void(const QString& name, const QString& description)>& row)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT sRequirementName, sRequirementDesc "
                                         "FROM tRequirement WHERE iRequirementAppVerKey = ? "
                                         "ORDER BY sRequirementName"),
                          {versionKey});
    while (q.next())
        row(Values::textOr(q.value(0)), Values::textOr(q.value(1)));
}

} // namespace RequirementStore
