/*
 * Presents the fetched rows of a query as table rows. rows_ is the row count announced to the
 * view; it may trail the query's fetchedCount(), and sync() closes the gap with insert signals.
 * The view pulls further batches through fetchMore(), while an observer on the query resets the
 * model on open, close and destruction and refreshes the current row after a post. Cells are
 * reached through fieldOfColumn(), which maps a view column to a query field.
 */
#include "platform/forms/QueryModel.h"

#include "platform/db/Query.h"
#include "platform/forms/Guard.h"

#include <QFont>

namespace pendrec::forms {

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

QueryModel::~QueryModel() {
    // The observer's callback captures this model, so it must not stay registered once the model
    // is gone.
    if (query_)
        query_->removeObserver(observer_);
}

void QueryModel::setQuery(db::Query* query) {
    if (query_)
        query_->removeObserver(observer_);
    query_ = query;
    if (query_)
        observer_ =
            query_->addObserver([this](db::Query::Change c) { queryChanged(static_cast<int>(c)); });
    reset();
}

void QueryModel::queryChanged(int change) {
    switch (static_cast<db::Query::Change>(change)) {
    case db::Query::Change::Opened:
    case db::Query::Change::Closed:
        reset();
        break;
    case db::Query::Change::Posted: {
        // The posted row may not be announced yet, so sync() comes first. recNo() counts from 1:
        // record 1 is row 0.
        sync();
        const int row = query_->recNo() - 1;
        if (row >= 0 && row < rows_)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case db::Query::Change::Destroyed:
        // Cleared before reset(), which would otherwise ask the dying query for its row count; it
        // also keeps the destructor from touching it.
        query_ = nullptr;
        reset();
        break;
    }
}

void QueryModel::reset() {
    beginResetModel();
    rows_ = query_ ? query_->fetchedCount() : 0;
    endResetModel();
}

void QueryModel::sync() {
    const int fetched = query_ ? query_->fetchedCount() : 0;
    // With rows_ at 256 and 300 rows fetched, rows 256 to 299 are announced. A lower count changes
    // nothing here; only reset() shrinks the model.
    if (fetched > rows_) {
        beginInsertRows({}, rows_, fetched - 1);
        rows_ = fetched;
        endInsertRows();
    }
}

void QueryModel::setColumnFields(const QVector<int>& fields) {
    beginResetModel();
    columnFields_ = fields;
    // Header texts belong to column positions, so a new binding drops them; call setHeaderText()
    // after setColumnFields().
    headers_.clear();
    endResetModel();
}

void QueryModel::setHeaderText(int column, const QString& text) {
    if (headers_.size() <= column)
        headers_.resize(column + 1);
    // A null text is stored as a non-null one, because headerData() reads a null entry as not set
    // and shows the field name. The entries that resizing adds are null for the same reason.
    headers_[column] = text.isNull() ? QStringLiteral("") : text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int QueryModel::fieldOfColumn(int column) const {
    if (column < 0)
        return -1;
    // Without a binding, column 3 shows field 3 as long as the query has that many fields.
    if (columnFields_.isEmpty())
        return query_ && column < query_->fieldCount() ? column : -1;
    return column < columnFields_.size() ? columnFields_.at(column) : -1;
}

int QueryModel::columnOfField(int field) const {
    for (int c = 0; c < columnCount(); ++c)
        if (fieldOfColumn(c) == field)
            return c;
    return -1;
}

void QueryModel::setCheckColumn(int column, const QString& checked, const QString& unchecked) {
    checkColumn_ = column;
    checked_ = checked;
    unchecked_ = unchecked;
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    if (!columnFields_.isEmpty())
        return int(columnFields_.size());
    return query_ && query_->active() ? query_->fieldCount() : 0;
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!query_ || !index.isValid() || index.row() >= rows_)
        return {};
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return {};
    const Variant& v = query_->valueAt(index.row(), field);
    // The check column answers no role but the check state, so the field's text does not appear
    // beside the box.
    if (index.column() == checkColumn_) {
        if (role == Qt::CheckStateRole)
            return v.toString() == checked_ ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return v.toString();
    return {};
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!query_ || index.column() != checkColumn_ || role != Qt::CheckStateRole)
        return false;
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    // The value is written through the query's current record, so ticking a box also moves the
    // query to that row. No dataChanged is emitted here; the repaint relies on the Posted change
    // handled in queryChanged().
    query_->moveTo(index.row());
    query_->edit();
    query_->field(field).setValue(Variant(on ? checked_ : unchecked_));
    query_->post();
    return true;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The row indicator column carries no numbers.
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole)
        return {};
    if (section < headers_.size() && !headers_.at(section).isNull())
        return headers_.at(section);
    const int field = fieldOfColumn(section);
    if (!query_ || field < 0 || field >= query_->fieldCount())
        return QString();
    return query_->field(field).fieldName();
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == checkColumn_)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !query_)
        return false;
    // Also true when the query has run ahead of the model, so that rows it already holds get
    // announced.
    return query_->fetchedCount() > rows_ || query_->canFetchMore();
}

void QueryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !query_)
        return;
    // Reads a batch only when the model has caught up: with 300 rows fetched and rows_ at 256, the
    // 44 waiting rows are announced without another read. sync() runs even after a failed read and
    // picks up whatever rows did arrive.
    if (query_->fetchedCount() == rows_)
        runGuarded([this] { query_->fetchMore(kBatch); });
    sync();
}

} // namespace pendrec::forms
