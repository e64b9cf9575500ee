#pragma once

#include <QAbstractTableModel>
#include <QVector>

namespace pendrec::db {
class Query;
}

namespace pendrec::forms {

// A table model over an open query that reads its rows on demand: the view asks for more
// (canFetchMore/fetchMore) as it scrolls, so a result of a million rows shows its first screen
// at once. Opening or closing the query resets the model.
//
// Columns are bound to fields: by default grid column i shows field i; setColumnFields() binds
// them explicitly (-1 leaves a column unbound and empty). One column may show a field as a
// check box, whose ticks are local edits of the query's rows (never written to the database).
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);
    ~QueryModel() override;

    void setQuery(db::Query* query);
    db::Query* query() const { return query_; }

    // An empty list shows every field in query order.
    void setColumnFields(const QVector<int>& fields);
    int fieldOfColumn(int column) const;
    int columnOfField(int field) const;

    void setCheckColumn(int column, const QString& checked, const QString& unchecked);
    int checkColumn() const { return checkColumn_; }
    void setHeaderText(int column, const QString& text); // replaces the field name

    // Rows fetched by the query outside the model (moving through it) join the model.
    void sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Rows read from the database per fetchMore().
    static constexpr int kBatch = 256;

private:
    void queryChanged(int change);
    void reset();

    db::Query* query_ = nullptr;
    int observer_ = 0;
    int rows_ = 0;
    QVector<int> columnFields_;
    QVector<QString> headers_;
    int checkColumn_ = -1;
    QString checked_, unchecked_;
};

} // namespace pendrec::forms
