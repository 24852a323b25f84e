#pragma once

#include "trace/TraceStore.h"

#include <QAbstractItemModel>
#include <functional>
#include <vector>

// The trace as a tree: requirement -> the processes that name it -> the cycles that run each ->
// the schedules that hold each cycle. Only the requirements are read up front; each level is
// read from the repository when its parent is first opened.
class TraceModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Level { Requirement, Process, Cycle, Schedule };
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int LevelRole = Qt::UserRole + 1;

    // Reads one level below a node (its level and key); DbError when it fails.
    struct Reader {
        std::function<QVector<TraceStore::Process>(int requirementKey)> processes;
        std::function<QVector<TraceStore::Cycle>(int processKey)> cycles;
        std::function<QVector<TraceStore::Schedule>(int cycleKey)> schedules;
    };

    TraceModel(Reader reader, int versionKey, QObject* parent = nullptr);

    // Shows those of `requirements` that the filters let through, every node closed again.
    void show(const QVector<TraceStore::Requirement>& requirements, int filters);
    // Called with the message when reading a level failed; the node then shows no children.
    void setErrorHandler(std::function<void(const QString&)> handler) { m_error = std::move(handler); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Node {
        Level level = Level::Requirement;
        int key = 0;
        QString name, details;
        int parent = -1; // node number; -1 for a requirement
        int row = 0;     // its row under its parent
        bool hasChildren = false;
        bool fetched = false;
        std::vector<int> children; // node numbers
    };
    int add(Node node);
    const Node* nodeOf(const QModelIndex& index) const;

    Reader m_reader;
    int m_versionKey = 0;
    std::vector<Node> m_nodes;
    std::vector<int> m_top; // the requirements shown
    std::function<void(const QString&)> m_error;
};
