/*
 * Keeps the type descriptions in four lists, one for each kind of entry, appended to at
 * registration and searched linearly from the front. Lookups and listings hand out raw pointers to
 * entries that stay owned here; a growing list moves only the owning unique_ptr, so pointers given
 * out earlier remain valid. Complex types and element classes share one list and are told apart
 * only when looked up by name.
 */
#include "platform/soap/RemotableTypeRegistry.h"

namespace pendrec::soap {

namespace {

template <class T>
bool matches(const T& entry, QStringView name, QStringView ns, QStringView owner) {
    // An empty owner matches entries of any owner, while an empty ns matches only entries whose
    // own namespace is empty.
    return entry.name == name && entry.ns == ns && (owner.isEmpty() || entry.owner == owner);
}

template <class T>
std::vector<const T*> ofOwner(const std::vector<std::unique_ptr<T>>& all, QStringView owner) {
    std::vector<const T*> result;
    for (const auto& e : all)
        if (owner.isEmpty() || e->owner == owner)
            result.push_back(e.get());
    return result;
}

template <class T>
const T* first(const std::vector<std::unique_ptr<T>>& all, QStringView name, QStringView ns,
               QStringView owner) {
    for (const auto& e : all)
        if (matches(*e, name, ns, owner))
            return e.get();
    return nullptr;
}

} // namespace

RemotableTypeRegistry& RemotableTypeRegistry::instance() {
    static RemotableTypeRegistry registry;
    return registry;
}

// Duplicates are not rejected: a repeated name, namespace and owner adds another entry, which
// classes() lists but the name lookups pass over in favour of the earlier one.
const ClassInfo* RemotableTypeRegistry::registerClass(std::unique_ptr<ClassInfo> info) {
    Q_ASSERT(info);
    classes_.push_back(std::move(info));
    // info is empty after the move, so the pointer has to come from the stored entry.
    return classes_.back().get();
}

const ArrayInfo* RemotableTypeRegistry::registerArray(std::unique_ptr<ArrayInfo> info) {
    Q_ASSERT(info);
    arrays_.push_back(std::move(info));
    return arrays_.back().get();
}

const EnumInfo* RemotableTypeRegistry::registerEnumeration(std::unique_ptr<EnumInfo> info) {
    Q_ASSERT(info);
    enumerations_.push_back(std::move(info));
    return enumerations_.back().get();
}

const StreamInfo* RemotableTypeRegistry::registerStream(std::unique_ptr<StreamInfo> info) {
    Q_ASSERT(info);
    streams_.push_back(std::move(info));
    return streams_.back().get();
}

// The class is found by address, since copies held for other owners can share its name. Only its
// own members are searched, so an inherited member name changes nothing.
void RemotableTypeRegistry::registerArrayItemName(const ClassInfo& cls, QStringView member,
                                                  const QString& itemName) {
    for (const auto& c : classes_) {
        if (c.get() != &cls)
            continue;
        for (MemberInfo& m : c->ownMembers)
            if (m.name == member)
                m.itemName = itemName;
    }
}

const ClassInfo* RemotableTypeRegistry::findClass(QStringView name, QStringView ns,
                                                  QStringView owner) const {
    // If an element class Order was registered before a type Order in the same namespace, the
    // first test passes over it and the type is still found.
    for (const auto& c : classes_)
        if (!c->isElementClass() && matches(*c, name, ns, owner))
            return c.get();
    return nullptr;
}

const ClassInfo* RemotableTypeRegistry::findElementClass(QStringView name, QStringView ns,
                                                         QStringView owner) const {
    for (const auto& c : classes_)
        if (c->isElementClass() && matches(*c, name, ns, owner))
            return c.get();
    return nullptr;
}

const ArrayInfo* RemotableTypeRegistry::findArray(QStringView name, QStringView ns,
                                                  QStringView owner) const {
    return first(arrays_, name, ns, owner);
}

const EnumInfo* RemotableTypeRegistry::findEnumeration(QStringView name, QStringView ns,
                                                       QStringView owner) const {
    return first(enumerations_, name, ns, owner);
}

std::vector<const ClassInfo*> RemotableTypeRegistry::classes(QStringView owner) const {
    return ofOwner(classes_, owner);
}

std::vector<const ArrayInfo*> RemotableTypeRegistry::arrays(QStringView owner) const {
    return ofOwner(arrays_, owner);
}

std::vector<const EnumInfo*> RemotableTypeRegistry::enumerations(QStringView owner) const {
    return ofOwner(enumerations_, owner);
}

std::vector<const StreamInfo*> RemotableTypeRegistry::streams(QStringView owner) const {
    return ofOwner(streams_, owner);
}

} // namespace pendrec::soap
