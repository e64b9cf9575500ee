/*
 * Forwards reads and edits to the owning query, keeping no value itself.
 */
#include "platform/db/Field.h"

#include "platform/db/Query.h"

namespace pendrec::db {

const Variant& Field::value() const {
    return owner_->value(index_);
}

void Field::setValue(const Variant& v) {
    owner_->setEditValue(index_, v);
}

} // namespace pendrec::db
