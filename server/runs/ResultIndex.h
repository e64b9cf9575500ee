#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// Where each group of a finished JSON result lies in its file, so that a browser can open one
// group after another without the server ever reading the file whole. One pass over the file
// (a read of bounded pieces) finds every group, its key, caption and totals, and the byte ranges
// of its titles, with the offset of every page's first title; a page of titles is then read
// from its offset. Memory grows with the number of groups, not of titles.
//
// Groups are named by their path: the positions of the group and its outer groups, outermost
// first, from 0 ("3.0.12"). The report itself is the group of the empty path: its totals are the
// report's, and its groups the outermost ones (or its titles, when the run has no grouping).
class ResultIndex {
public:
    static constexpr int kTitlesPerPage = 100;
    static constexpr int kGroupsPerPage = 200;

    struct Group {
        int level = 0; // 0: the report itself
        int parent = -1;
        QJsonValue key;
        QString caption;
        QJsonArray totals;
        QList<int> groups;        // the groups inside, by index
        qint64 titles = 0;        // the titles inside, when it holds titles
        qint64 titlesEnd = -1;    // offset of the title list's closing bracket
        QList<qint64> pageStarts; // offset of the first title of each page
    };

    // Reads the file; nullopt (with `why`) when it cannot be read or is not a report's JSON.
    static std::optional<ResultIndex> build(const QString& file, QString* why = nullptr);

    // The group of a path ("" for the report); nullptr for a path that names none. A path is a
    // position in this index only: it never reaches the file system.
    const Group* group(const QString& path) const;
    const Group& report() const { return groups_.front(); }
    // Path of the i-th group inside `parent` (the child's path, for links).
    static QString childPath(const QString& parentPath, int position);

    // The report's own members other than its groups and titles: code, title, emission, filters,
    // levels, columns and totals.
    const QJsonObject& head() const { return head_; }

    // A page of the group's titles, in file order or sorted by `column` (ascending unless
    // `descending`; ties keep file order). Empty when the page is past the end.
    QJsonArray titles(const Group& group, int page, const QString& column = QString(),
                      bool descending = false) const;

    qint64 fileSize() const { return size_; }

private:
    QString file_;
    qint64 size_ = 0;
    std::vector<Group> groups_;
    QJsonObject head_;
};
